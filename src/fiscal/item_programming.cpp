// Automatic item programming of "BA" devices, where every item sold must exist in the
// device's item database: an item line without an item number finds its item by name in the
// PC item file's index, or programs a free slot of the device (and reads it back into the PC
// file); a priced sale writes its price back into the PC item file.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/fiscal_printer.h"
#include "fiscal/receipt_state.h"
#include "dataservices/data_services.h"
#include "dataservices/data_transfers.h"
#include "dataservices/direct_io_request.h"
#include "dataservices/file_rewrite.h"
#include "device/device_result.h"
#include "device/programming_commands.h"
#include "fiscal/opos_text.h"
#include "platform/file_open.h"

namespace fptr {

namespace {

constexpr size_t kItemNameChars = 39;    // of the description, before the name width
constexpr size_t kItemNameWidth = 32;    // the device's name and its continuation
constexpr int32_t kTaxGroupsConflict = 9;  // the device's command result "Tax groups conflict"
constexpr int32_t kSingleItemRead = 260;   // the item synchronisation's single-record read

// The unit code an item programmed here gets for the line's unit name.
const char* UnitCodeOf(const std::u16string& unitName) {
  struct Unit {
    const char16_t* name;
    const char* code;
  };
  static constexpr Unit kUnits[] = {{u"g", "02"}, {u"kg", "03"}, {u"t", "04"},  {u"l", "05"},
                                    {u"m", "06"}, {u"m2", "07"}, {u"m3", "08"}};
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c; };
  for (const Unit& unit : kUnits) {
    const std::u16string_view name(unit.name);
    if (name.size() == unitName.size() &&
        std::equal(name.begin(), name.end(), unitName.begin(), [&](char16_t a, char16_t b) { return a == lower(b); }))
      return unit.code;
  }
  return "01";
}

// Whether a VAT character of the item file names VAT group v.
bool SameVatGroup(char vat, int32_t v) {
  return static_cast<int32_t>(static_cast<unsigned char>(vat)) == v || (v <= 9 && vat == static_cast<char>('0' + v));
}

bool IsRetryableRefusal(int32_t r) { return r > 0 && r < 256 && (CommandResultOf(r) == 2 || CommandResultOf(r) == 3); }

}  // namespace

int32_t COPOSFiscalPrinter::FindOrProgramItem(const std::u16string& UnitName, const std::u16string& Description,
                                              int32_t* n, int32_t v, double p) {
  Receipt().LastItemNumber = 0;
  int32_t r = kResultOk;
  if (!IsCountry(u"BA") || *n > 0) return r;
  *n = 0;

  std::string name = DeviceTextOf(Description, kItemNameChars);
  const int32_t described = PropertyNumber(PIDXFptr_DescriptionLength);
  name.resize(std::min(name.size(), std::min(kItemNameWidth, static_cast<size_t>(std::max(described, 0)))));
  while (!name.empty() && name.back() == ' ') name.pop_back();

  const int32_t count = ReadRegistryDword(u"SyncItemCount", 0);
  const int32_t slots = std::min(count, ItemIndex::kCapacity);
  for (int32_t i = 0; i < slots; ++i) {
    if (Data().itemIndex.Name(i) != name) continue;
    if (!SameVatGroup(Data().itemIndex.Vat(i), v)) r = kTaxGroupsConflict;
    *n = i + 1;
    break;
  }
  // An item found with a price is sold with its programmed data.
  if (*n > 0 && Data().itemIndex.Price(*n - 1) != 0) {
    Receipt().LastItemNumber = *n;
    return r;
  }

  // Otherwise the found slot, or the first free one, is programmed with the line's data.
  bool programmed = false;
  const char* unitCode = UnitCodeOf(UnitName);
  for (int32_t i = *n > 0 ? *n - 1 : 0; i < slots; ++i) {
    if (Data().itemIndex.Price(i) != 0) continue;
    r = Device().ProgramItem(static_cast<uint32_t>(i + 1), name, v, Data().documentData.NewItemSubgroup, unitCode,
                       kItemNoExtra, p);
    if (r == kResultOk) {
      *n = i + 1;
      programmed = true;
      break;
    }
    if (!IsRetryableRefusal(r)) break;  // the refusal is the line's result
  }

  if (programmed) {
    // The PC item file takes the item as the device now holds it.
    const std::string number = "#" + std::to_string(*n);
    DirectIORequest read;
    read.command = kDirectIOValid | kDirectIOExtended;
    read.function = kSingleItemRead;
    read.text = number;
    int32_t data = kSingleItemRead;
    std::u16string text(number.begin(), number.end());
    int32_t rc = 0;
    const int32_t readBack = Transfers().Run(read, &data, &text, &rc);
    if (readBack != kResultOk) r = readBack;
    LogOperation("_ProgItem\tCode=%d, Name \"%s\", Price %.2lf, UnitCode %s, Subgroup %d", *n, name.c_str(), p, unitCode,
                 static_cast<int>(Data().documentData.NewItemSubgroup));
    if (Data().SyncItemID != -1) Data().StoreSyncItemID((Data().SyncItemID + 1) % 65536);  // its result is not examined
  }
  Receipt().LastItemNumber = *n;
  return r;
}

void COPOSFiscalPrinter::UpdateItemFilePrice(int32_t n, double p) {
  const int64_t offset = Data().BuildItemIndex(n);
  if (offset < 0 || Data().itemIndex.path().empty()) return;
  const std::string& path = Data().itemIndex.path();
  // Opened for reading and writing, as an edit of it would be: a file that may not be
  // written is left alone.
  std::FILE* in = OpenFile(path, "r+b");
  if (in == nullptr) return;
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{in};
  if (std::fseek(in, 0, SEEK_END) != 0) return;
  const long size = std::ftell(in);
  if (size < 0 || std::fseek(in, static_cast<long>(offset), SEEK_SET) != 0) return;

  // The price column of line n: the text between its second and third tab, within the
  // line's first 256 bytes. A line end stops the search, so a short line never reaches into
  // the next line.
  char head[256];
  const size_t got = std::fread(head, 1, sizeof head, in);
  int tabs = 0;
  size_t secondTab = 0;
  size_t thirdTab = 0;
  for (size_t i = 0; i < got && tabs < 3; ++i) {
    if (head[i] == '\r' || head[i] == '\n') break;
    if (head[i] != '\t') continue;
    ++tabs;
    if (tabs == 2) secondTab = i;
    if (tabs == 3) thirdTab = i;
  }
  if (tabs < 3) return;
  const std::string_view column(head + secondTab + 1, thirdTab - secondTab - 1);
  const int64_t columnStart = offset + static_cast<int64_t>(secondTab) + 1;

  double old = -1;
  if (column.size() < 32) {
    double value = 0;
    const auto [end, error] = std::from_chars(column.data(), column.data() + column.size(), value);
    (void)end;
    if (error == std::errc()) old = value;
  }
  char priceText[64];
  const auto [priceEnd, priceError] = std::to_chars(priceText, priceText + sizeof priceText, p, std::chars_format::fixed, 2);
  if (priceError != std::errc()) return;
  const std::string_view price(priceText, static_cast<size_t>(priceEnd - priceText));
  if (price.size() == column.size() ? p == old : size >= 50000000) return;

  // The new file: everything before the column, the new price, everything after it, written
  // beside the old file and renamed over it.
  FileRewrite out;
  if (!out.Begin(path) || std::fseek(in, 0, SEEK_SET) != 0) return;
  char chunk[65536];
  auto copy = [&](int64_t count) {
    while (count > 0) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(sizeof chunk)));
      const size_t read = std::fread(chunk, 1, want, in);
      if (read == 0 || !out.Write(std::string_view(chunk, read))) return false;
      count -= static_cast<int64_t>(read);
    }
    return true;
  };
  if (!copy(columnStart) || !out.Write(price)) return;
  if (std::fseek(in, static_cast<long>(columnStart + static_cast<int64_t>(column.size())), SEEK_SET) != 0) return;
  if (!copy(static_cast<int64_t>(size) - columnStart - static_cast<int64_t>(column.size()))) return;
  out.Commit();  // on failure the old file stays
}

}  // namespace fptr
