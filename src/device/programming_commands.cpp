/*
 * Programs the device's clock, lines, operators, items, VAT rates, parameters and clients. Each
 * builder checks its arguments before it writes, so a refusal leaves the output untouched, then
 * appends fields through a FieldWriter in wire order. The CVornFP methods wrap a builder in a
 * lambda and hand it to BuildAndExecute, which sends the data only when the builder returned
 * kResultOk. Because builders append, they need to be given empty command data.
 */
#include "device/programming_commands.h"

#include "device/command_codes.h"
#include "device/command_transaction.h"
#include "device/device_result.h"
#include "device/field_encoding.h"
#include "device/vorn_fp.h"

namespace fptr {

namespace {

constexpr size_t kItemNameWidth = 20;
constexpr size_t kItemNameContinuation = 12;  // characters 21 to 32 of the name
constexpr size_t kAccessCodeWidth = 6;

// The two unit-code characters; a missing character is a space.
std::string UnitCodeField(std::string_view unitCode) {
  return EncodeText(unitCode, 2);
}

}  // namespace

int32_t BuildSetDateTime(uint32_t day, uint32_t month, uint32_t year, uint32_t hour, uint32_t minute,
                         CommandData* out) {
  if (day < 1 || day > 31 || month < 1 || month > 12 || year > 99 || hour > 23 || minute > 59) return kResultBadInput;
  // 5 March 24 at 9:07 becomes "05-03-24 09:07:00"; the seconds are always sent as zero.
  FieldWriter(out).Raw(FormatText("%02u-%02u-%02u %02u:%02u:00", day, month, year, hour, minute));
  return kResultOk;
}

int32_t BuildProgramLine(uint32_t lineIndex, std::string_view text, CommandData* out) {
  // The highest index is 207, which gives 0xFF; 208 would wrap round to a zero byte.
  if (lineIndex > 0xFFu - 0x30u) return kResultBadInput;  // the index travels as one character
  FieldWriter(out).Char(static_cast<char>(0x30 + lineIndex)).Sep().FreeText(text);
  return kResultOk;
}

int32_t BuildProgramOperator(uint32_t operatorNumber, std::string_view name, std::string_view password,
                             CommandData* out) {
  if (!IsOperatorNumber(operatorNumber)) return kResultBadInput;
  // The password field has a fixed width of four here and does not follow
  // CommandContext::passwordWidth.
  FieldWriter(out).Unsigned(operatorNumber).Sep().Text(name, 20).Sep().Password(password, 4);
  return kResultOk;
}

int32_t BuildProgramItem(uint32_t itemNumber, std::string_view name, int32_t taxGroup, uint32_t subgroup,
                         std::string_view unitCode, uint32_t extra, double price, CommandData* out) {
  // 99999 is the largest number five digits hold. The price range is written as a negated test so
  // that NaN, for which both comparisons are false, is refused too.
  if (itemNumber > 99999 || !(price >= -999999999.0 && price <= 9999999999.0) || subgroup > 99) return kResultBadInput;
  bool quantityRecord = taxGroup == kItemQuantityRecord;
  bool special = quantityRecord || taxGroup == kItemExtraRecord;
  FieldWriter w(out);
  // The special records carry a fixed 1.0 in the price field. For the quantity record the price
  // argument holds the quantity, which is written as the last field instead.
  w.Digits(itemNumber, 5).Sep().Text(name, kItemNameWidth).Sep().Amount(special ? 1.0 : price).Sep();
  // The high bit keeps small subgroups clear of the control bytes: subgroup 10 would otherwise be
  // 0x0A, the end of a frame, and is sent as 0x8A. Readers get the number back with AND 0x7F.
  w.TaxGroup(taxGroup).Sep().Char(static_cast<char>(subgroup | 0x80u));
  bool longName = name.size() > kItemNameWidth;
  // The short form ends after the subgroup; a quantity or extra value is written only in the long
  // form.
  if (!longName && unitCode.empty()) return kResultOk;
  w.Sep().Raw(UnitCodeField(unitCode));
  // A 35-character name sends characters 1 to 20 above and 21 to 32 here, and the last three are
  // dropped. A short name that has a unit code sends twelve spaces, so the following field keeps
  // its place.
  std::string_view rest = longName ? name.substr(kItemNameWidth, kItemNameContinuation) : std::string_view();
  w.Sep().Text(rest, kItemNameContinuation);
  if (quantityRecord) w.Sep().Quantity(price);
  else if (extra != kItemNoExtra) w.Sep().Unsigned(extra);
  return kResultOk;
}

int32_t BuildItemDatabaseErase(CommandData* out) {
  // The name fits in 20 characters and the unit code is empty, so this takes the short form:
  // "00000", the padded name, "0000000.00", "$" and the byte 0x80.
  return BuildProgramItem(0, kItemDatabaseEraseName, kItemEraseRecord, 0, std::string_view(), kItemNoExtra, 0, out);
}

int32_t BuildProgramVatRates(std::string_view accessCode, const double rates[8], CommandData* out) {
  if (accessCode.empty() || rates == nullptr) return kResultBadInput;
  // The limit applies to the first three rates; the negated comparison also refuses NaN.
  for (int k = 0; k < 3; ++k)
    if (!(rates[k] <= 100)) return kResultBadInput;
  FieldWriter w(out);
  w.SecretText(accessCode, kAccessCodeWidth);
  for (int k = 0; k < 8; ++k) w.Sep().Raw(FormatText("%.2f%%", rates[k]));
  return kResultOk;
}

int32_t BuildProgramParameters(const DeviceParameters& r, CommandData* out) {
  if (r.posNumber > 9999) return kResultBadInput;
  FieldWriter w(out);
  w.Digits(r.posNumber, 4);
  for (uint32_t p : {r.param1, r.param2, r.param3, r.param4, r.param5}) w.Sep().Flag(p != 0);
  // Without bit 15 the record has seven fields, and the whole of extra shrinks to one flag: 0
  // sends "0", any other value "1".
  if (!(r.extra & kParametersEightFields)) {
    w.Sep().Flag(r.extra != 0);
    return kResultOk;
  }
  w.Sep().Flag(r.extra & 0x1u).Sep().Flag(r.extra & 0x2u);
  // Bit 14 counts only together with bit 15. Example: 0xC005 has bits 0 and 2 set, so the last
  // four fields are 1, 0, 1, 0.
  if (r.extra & kParametersTenFields) w.Sep().Unsigned((r.extra >> 2) & 1u).Sep().Unsigned((r.extra >> 3) & 1u);
  return kResultOk;
}

int32_t BuildProgramClient(uint32_t clientNumber, std::string_view text13, std::string_view text18a,
                           std::string_view text18b, std::string_view text18c, std::string_view text18d,
                           CommandData* out) {
  if (clientNumber < 1 || clientNumber > 9999) return kResultBadInput;
  FieldWriter w(out);
  w.Raw("P;").Digits(clientNumber, 4).Sep().Left(text13, 13);
  // These fields are padded but not cut: a text longer than its width goes out whole and moves the
  // fields after it.
  for (std::string_view t : {text18a, text18b, text18c, text18d}) w.Sep().Left(t, 18);
  return kResultOk;
}

}  // namespace fptr

// ---- transactions ------------------------------------------------------------------------

namespace fptr {

int32_t CVornFP::SetDateTime(uint32_t day, uint32_t month, uint32_t year, uint32_t hour, uint32_t minute) {
  // The lambda may capture by reference, here and in the methods below, because BuildAndExecute
  // runs it before returning, while the arguments still exist.
  return BuildAndExecute(*this, cmd::kSetDateTime,
                         [&](CommandData* d) { return BuildSetDateTime(day, month, year, hour, minute, d); });
}

int32_t CVornFP::ProgramLine(uint32_t lineIndex, std::string_view text) {
  return BuildAndExecute(*this, cmd::kProgramLine, [&](CommandData* d) { return BuildProgramLine(lineIndex, text, d); });
}

int32_t CVornFP::ProgramOperator(uint32_t operatorNumber, std::string_view name, std::string_view password) {
  return BuildAndExecute(*this, cmd::kProgramOperator,
                         [&](CommandData* d) { return BuildProgramOperator(operatorNumber, name, password, d); });
}

int32_t CVornFP::ProgramItem(uint32_t itemNumber, std::string_view name, int32_t taxGroup, uint32_t subgroup,
                             std::string_view unitCode, uint32_t extra, double price) {
  return BuildAndExecute(*this, cmd::kProgramItem, [&](CommandData* d) {
    return BuildProgramItem(itemNumber, name, taxGroup, subgroup, unitCode, extra, price, d);
  });
}

int32_t CVornFP::ProgramVatRates(const double rates[8]) {
  // The access code comes from this object, not from the caller; if it is empty the builder
  // refuses and nothing is sent.
  return BuildAndExecute(*this, cmd::kProgramVatRates,
                         [&](CommandData* d) { return BuildProgramVatRates(vatAccessCode(), rates, d); });
}

int32_t CVornFP::ProgramParameters(const DeviceParameters& record) {
  return BuildAndExecute(*this, cmd::kProgramParameters, [&](CommandData* d) { return BuildProgramParameters(record, d); });
}

int32_t CVornFP::ProgramClient(uint32_t clientNumber, std::string_view text13, std::string_view text18a,
                               std::string_view text18b, std::string_view text18c, std::string_view text18d) {
  return BuildAndExecute(*this, cmd::kClient, [&](CommandData* d) {
    return BuildProgramClient(clientNumber, text13, text18a, text18b, text18c, text18d, d);
  });
}

}  // namespace fptr
