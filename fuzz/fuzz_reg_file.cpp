// Fuzz target: the .reg configuration file format, decoded and parsed from arbitrary bytes,
// then written back.
#include <cstdint>
#include <string>

#include "platform/posix/reg_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fptr::regfile;
  Document document;
  std::string error;
  if (!Document::Decode(std::string(reinterpret_cast<const char*>(data), size), &document, &error)) return 0;
  ParsedFile parsed = Parse(document);
  for (const auto& section : parsed.sections) NormalizeKeyPath(section.keyPath);
  document.Encode();
  return 0;
}
