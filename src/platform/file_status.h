#pragma once
// What a file name stands for, asked before the file is opened: a read of a FIFO, a device
// such as /dev/zero or a folder would block or never end, so a caller that reads a whole file
// first makes sure that it is a regular file and learns its size.
#include <cstdint>
#include <string>

namespace fptr {

// True when the UTF-8 name names a regular file (links followed); *size := its size in bytes.
// False for anything else (missing, a folder, a FIFO, a device) or when it cannot be asked.
bool RegularFileSize(const std::string& utf8Path, uint64_t* size);

}  // namespace fptr
