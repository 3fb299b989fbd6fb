#pragma once
// What the host tool writes: one line per call and per event, as JSON objects (--json) or
// as readable text with result-code names. Lines come from several threads (events arrive
// from the status monitor and completion tasks), so every line is written whole under a
// lock and flushed at once.
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/interface_table.h"

namespace fptr::tool {

// The version of the JSON record layout (docs/json-records.md); every record carries it.
inline constexpr int kJsonRecordVersion = 1;

struct CallRecord {
  const MethodInfo* method = nullptr;
  int line = 0;                          // the script line (0: none, as for the tool's own calls)
  std::string source;                    // the call as written (readable output)
  const std::vector<ArgValue>* args = nullptr;  // after the call: out values filled in
  int32_t rc = 0;                        // pRC (methods that have one)
  int32_t resultCode = 0;                // properties 6, 7 and 9 read right after the call
  int32_t resultCodeExtended = 0;
  int32_t state = 0;
  // Property accessors leave ResultCode alone except in a few cases: whether this call
  // changed ResultCode or ResultCodeExtended (readable output shows them only then).
  bool resultChanged = true;
  std::string deviceText;                // text of the device result, when there is one
};

struct EventField {
  std::string name;
  int32_t number = 0;
  bool isText = false;
  std::u16string text;
};

struct EventRecord {
  std::string name;  // "SOStatusUpdate", "SOOutputComplete", "SOError", "SODirectIO"
  std::vector<EventField> fields;
};

// The JSON name of a method's out or in/out parameter: "Number" and "String" for the
// property accessors, the parameter's own name otherwise.
std::string OutName(const MethodInfo& method, const ParamInfo& param);

// The line for a call or an event, without the line end.
std::string FormatCallJson(const CallRecord& call);
std::string FormatCallText(const CallRecord& call);
std::string FormatEventJson(const EventRecord& event);
std::string FormatEventText(const EventRecord& event);
// The JSON records of a script line that is not a call: a directive, or a line refused with
// its reason.
std::string FormatDirectiveJson(int line, const std::string& source, const std::string& directive, int32_t value);
std::string FormatRejectedJson(int line, const std::string& source, const std::string& reason);

class Output {
 public:
  Output(std::ostream& out, bool json) : out_(out), json_(json) {}
  bool json() const { return json_; }
  void Call(const CallRecord& call);
  void Event(const EventRecord& event);
  // Records of JSON output only: a directive's line, and a line refused with its reason.
  void Directive(int line, const std::string& source, const std::string& directive, int32_t value);
  void Rejected(int line, const std::string& source, const std::string& reason);
  // A line of readable output only (prompts, the paper roll); JSON output leaves it out.
  void Note(const std::string& text);
  // Text written in either mode (the shell's help and messages); may span several lines.
  void Text(const std::string& text);

 private:
  void Line(const std::string& line);

  std::mutex mutex_;
  std::ostream& out_;
  const bool json_;
};

}  // namespace fptr::tool
