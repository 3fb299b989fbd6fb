// Building the PC item and client indexes from the files the configuration names.
#include "core/fiscal_printer.h"
#include "platform/utf8.h"

namespace fptr {

namespace {
constexpr size_t kPathBufferBytes = 520;  // paths of up to 259 characters
}  // namespace

int64_t COPOSFiscalPrinter::BuildItemIndex(int32_t lineNumber) {
  itemIndex.Clear();
  std::u16string path;
  if (!ReadRegistryString(u"SyncItemDB", kPathBufferBytes, &path)) return -1;
  return itemIndex.Build(Utf8FromWide(path), lineNumber);
}

void COPOSFiscalPrinter::BuildClientIndex() {
  clientIndex.Clear();
  int32_t count = ReadRegistryDword(u"SyncClientCount", 0);
  if (count <= 0) return;
  std::u16string path;
  ReadRegistryString(u"SyncClientDB", kPathBufferBytes, &path);  // not set: every entry empty
  clientIndex.Build(Utf8FromWide(path), count);
}

}  // namespace fptr
