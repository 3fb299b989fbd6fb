// libFuzzer target: the registry text format (.reg) of the POSIX configuration store.
// Decodes and parses any bytes, sets a DWORD value in the document as the user-file writer
// does, and parses the result again: nothing may crash, the line ranges must lie inside the
// document, and the value written must be the one in force afterwards.
// CMake builds it (fuzz/ in CMakeLists.txt): with -DFPTR_FUZZ=ON under clang as a libFuzzer
// binary, otherwise with the standalone driver that replays fuzz/corpus/fuzz_reg_file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/posix/reg_file_editor.h"

using namespace fptr::regfile;

namespace {

void CheckRanges(const Document& document, const ParsedFile& parsed) {
  for (const Section& section : parsed.sections) {
    if (section.headerLine >= document.lineCount() || section.endLine > document.lineCount()) std::abort();
    for (const Assignment& a : section.assignments) {
      if (a.firstLine > a.lastLine || a.lastLine >= document.lineCount()) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Document document;
  std::string error;
  if (!Document::Decode(bytes, &document, &error)) return 0;
  CheckRanges(document, Parse(document));

  // An unchanged document encodes to bytes that decode to the same lines.
  Document again;
  if (!Document::Decode(document.Encode(), &again, &error) || again.lineCount() != document.lineCount()) std::abort();

  const std::u16string key = u"SOFTWARE\\Quelta\\OPOS\\FiscalPrinter\\DEV1";
  SetDword(&document, Hive::kCurrentUser, key, u"SyncItemID", 0x1234);
  if (!Document::Decode(document.Encode(), &again, &error)) std::abort();
  ParsedFile parsed = Parse(again);
  CheckRanges(again, parsed);
  const fptr::ConfigValue* inForce = nullptr;
  for (const Section& section : parsed.sections) {
    if (section.hive != Hive::kCurrentUser || NormalizeKeyPath(section.keyPath) != NormalizeKeyPath(key)) continue;
    for (const Assignment& a : section.assignments) {
      if (FoldCase(a.name) == u"SYNCITEMID") inForce = &a.value;
    }
  }
  if (!inForce || inForce->type != fptr::ConfigType::kDword || inForce->dword != 0x1234) std::abort();
  return 0;
}
