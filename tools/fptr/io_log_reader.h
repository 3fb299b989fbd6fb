#pragma once
// fptr log FILE: an I/O log made readable. Each request is shown with its command named
// ("0x30 open fiscal receipt") and its data; each answer with the command it answers, its
// data and its result described (checksum, device result byte and its text). The detail
// records of "IOLogDetail" (enquiries, polls, short answers, NAK, status blocks) are
// described too. Lines that are no I/O log record are shown as they are, marked "?".
#include <istream>
#include <ostream>
#include <string>

namespace fptr::tool {

// The readable form of one I/O log line (without its line end).
std::string DescribeIoLogLine(const std::string& line);

// The command name of a command code ("open fiscal receipt"), or empty for an unknown code.
std::string CommandName(unsigned code);

// Writes every line of in, described, to out.
void DescribeIoLog(std::istream& in, std::ostream& out);

// fptr log: the file described on out; 1 (with the reason on err) when it cannot be read.
int ShowIoLog(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace fptr::tool
