/*
 * Checks the data text that the receipt builders write into a CommandData, mostly through tables.
 * A row holds a case name, a lambda that calls one builder, the expected return value and the
 * expected text; rows refused with 257 expect an empty text. The helpers at the top make valid
 * requests and a row changes just the fields it is about, so an edit to a helper shifts the
 * expected text of many rows. Two plain tests at the end cover what the rows do not state: which
 * characters are marked secret, and how a subtotal answer is read.
 */
#include "device/receipt_commands.h"

#include <gtest/gtest.h>

#include "command_case.h"

namespace fptr {
namespace {

using test::BuildCase;

std::string Sp(size_t n) { return std::string(n, ' '); }
// Fills on the right and never cuts: a text already n or longer comes back unchanged. The
// comparison comes before the subtraction because size_t would wrap to a huge count. Rows that
// expect a cut text therefore spell it out with substr or a literal.
std::string Pad(const std::string& s, size_t n) { return s + Sp(n > s.size() ? n - s.size() : 0); }

// The opening builders fill or cut the password to passwordWidth: at width 6, "12" becomes "12"
// and four spaces, and "1234567" becomes "123456". In receiptFlags the rows use 1 for deferred
// print one and 0x20 for deferred print two, so 0x21 sets both. A non-fiscal opening with its zero
// answers bit 1 with a further ";1".
CommandContext Ctx(int32_t passwordWidth = 4, uint32_t receiptFlags = 0) {
  CommandContext c;
  c.passwordWidth = passwordWidth;
  c.receiptFlags = receiptFlags;
  return c;
}

// Leaves clientCode and note untouched, and the rows depend on that. With clientCode left alone,
// the note "REF1" is expected as "$REF1" straight after the mode; with clientCode set to an empty
// text, a note follows a field of 13 spaces. An empty code without a note adds nothing at all.
SalesReceiptOpening Sales(bool detailed = false, bool vat = false, uint32_t kind = 0) {
  SalesReceiptOpening o;
  o.operatorNumber = 1;
  // Four characters fill the default width exactly, so the fill shows up only in the row with
  // width 6, as "0000" and two spaces.
  o.password = "0000";
  o.detailed = detailed;
  o.printVat = vat;
  // Of the caller's bits only 4, the refund, is seen to reach the mode: 0x19, which is 16 + 8 + 1,
  // still gives mode 0. Deferred print one adds 2, so a refund with it gives 6.
  o.kind = kind;
  return o;
}

InvoiceReceiptOpening Invoice() {
  InvoiceReceiptOpening o;
  o.operatorNumber = 1;
  o.password = "1";
  // A filled client26 selects the written-out client form. When it is empty and client13a starts
  // with '#', the row expects only "#12" filled to five characters, with no other client text and
  // no client number. With "Firm" in place the same "#12" is sent as plain text in its 13 places.
  o.client26 = "Firm";
  o.client16 = "Addr";
  o.client13a = "123";
  o.client13b = "BG123";
  o.client30 = "City";
  // The number goes out without fill, as ";7", and the row with -3 expects ";-3", so it is not
  // range-tested, unlike the operator number, where 0 is refused.
  o.clientNumber = 7;
  return o;
}

// The expected image of the five texts set in Invoice(), 26 + 16 + 13 + 13 + 30 characters and
// four separators, 102 in all; a change there needs the same change here. It has to stay above
// kOpenCases, since objects in one source file are initialized in order of definition and the
// table reads this string while it is built.
const std::string kInvoiceClients =
    Pad("Firm", 26) + ";" + Pad("Addr", 16) + ";" + Pad("123", 13) + ";" + Pad("BG123", 13) + ";" + Pad("City", 30);

// Leaves d4 unset, which selects the short form: D1, then D2 filled to 6, D3 and D5. Once a row
// sets d4, it takes the second place, right-aligned in 10 characters, and D2 moves behind D3, as
// in "R;  20240301;X3;12    ; 0000123".
DocumentReceiptOpening Document() {
  DocumentReceiptOpening o;
  o.operatorNumber = 2;
  o.password = "ab";
  // Seen as 1 in the short form only; the rows with D4 expect 0 in that place although the flag is
  // still set.
  o.detailed = true;
  o.d1 = 'R';
  o.d2 = "12";
  o.d3 = "X3";
  // Seven characters, one short of the field, so the expected text shows the alignment: a space in
  // front, not behind. Nine characters are cut to the first eight, and an empty D5 becomes eight
  // spaces.
  o.d5 = "0000123";
  return o;
}

// The mode field is the least obvious part of these rows. An invoice starts at 1 and a deferred
// print adds 2 for one or 4 for two, giving 3 or 5. A document uses a letter counted from '@': D4
// adds 1, deferred one adds 2 and deferred two adds 4, so D4 with deferred two is '@' + 5, or 'E'.
// With both bits set the two forms differ: the invoice takes two and sends 5, the document takes
// one and sends 'B'.
const BuildCase kOpenCases[] = {
    {"non-fiscal operator 3 width 6 with zero", [](CommandData* d) { return BuildOpenNonFiscalReceipt(Ctx(6), 3, "12", true, d); },
     0, "3;12    ;0"},
    {"non-fiscal without zero", [](CommandData* d) { return BuildOpenNonFiscalReceipt(Ctx(), 3, "12", false, d); }, 0,
     "3;12  "},
    {"non-fiscal deferred print one", [](CommandData* d) { return BuildOpenNonFiscalReceipt(Ctx(4, 1), 3, "12", true, d); },
     0, "3;12  ;0;1"},
    {"non-fiscal deferred print two only", [](CommandData* d) { return BuildOpenNonFiscalReceipt(Ctx(4, 0x20), 3, "12", false, d); },
     0, "3;12  "},
    {"non-fiscal long password truncated", [](CommandData* d) { return BuildOpenNonFiscalReceipt(Ctx(6), 9, "1234567", false, d); },
     0, "9;123456"},
    {"non-fiscal absent password", [](CommandData* d) { return BuildOpenNonFiscalReceipt(Ctx(), 1, "", false, d); }, 0,
     "1;    "},
    {"non-fiscal operator 0 refused", [](CommandData* d) { return BuildOpenNonFiscalReceipt(Ctx(), 0, "1", true, d); }, 257, ""},
    {"non-fiscal operator 10 refused", [](CommandData* d) { return BuildOpenNonFiscalReceipt(Ctx(), 10, "1", true, d); }, 257, ""},

    {"sales example", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(), Sales(true), d); }, 0, "1;0000;1;0;0"},
    {"sales VAT flag", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(), Sales(false, true), d); }, 0, "1;0000;0;1;0"},
    {"refund kind", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(), Sales(false, false, 4), d); }, 0, "1;0000;0;0;4"},
    {"mode with deferred print one", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(4, 1), Sales(), d); }, 0,
     "1;0000;0;0;2"},
    {"mode with both deferred bits and refund", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(4, 0x21), Sales(false, false, 4), d); },
     0, "1;0000;0;0;6"},
    {"mode ignores other caller bits", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(), Sales(false, false, 0x19), d); },
     0, "1;0000;0;0;0"},
    {"sales password width 6", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(6), Sales(), d); }, 0, "1;0000  ;0;0;0"},
    {"sales note without client code",
     [](CommandData* d) { auto o = Sales(); o.note = "REF1"; return BuildOpenFiscalReceipt(Ctx(), o, d); }, 0,
     "1;0000;0;0;0$REF1"},
    {"sales empty client code and empty note send nothing",
     [](CommandData* d) { auto o = Sales(); o.clientCode = ""; return BuildOpenFiscalReceipt(Ctx(), o, d); }, 0,
     "1;0000;0;0;0"},
    {"empty client code with note",
     [](CommandData* d) { auto o = Sales(false, false, 4); o.clientCode = ""; o.note = "0000123"; return BuildOpenFiscalReceipt(Ctx(), o, d); },
     0, "1;0000;0;0;4;" + Sp(13) + ";0000123"},
    {"client code without note",
     [](CommandData* d) { auto o = Sales(); o.clientCode = "123"; return BuildOpenFiscalReceipt(Ctx(), o, d); }, 0,
     "1;0000;0;0;0;123" + Sp(10)},
    {"client code starting with a space is 13 spaces",
     [](CommandData* d) { auto o = Sales(); o.clientCode = " 12"; o.note = "N"; return BuildOpenFiscalReceipt(Ctx(), o, d); },
     0, "1;0000;0;0;0;" + Sp(13) + ";N"},
    {"long client code sent whole",
     [](CommandData* d) { auto o = Sales(); o.clientCode = "12345678901234"; return BuildOpenFiscalReceipt(Ctx(), o, d); },
     0, "1;0000;0;0;0;12345678901234"},

    {"invoice client form", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(), Invoice(), d); }, 0,
     "1;1   ;0;0;1;" + kInvoiceClients + ";7"},
    {"invoice deferred one", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(4, 1), Invoice(), d); }, 0,
     "1;1   ;0;0;3;" + kInvoiceClients + ";7"},
    {"invoice deferred two wins", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(4, 0x21), Invoice(), d); }, 0,
     "1;1   ;0;0;5;" + kInvoiceClients + ";7"},
    {"invoice client from the device list",
     [](CommandData* d) { auto o = Invoice(); o.client26 = ""; o.client13a = "#12"; return BuildOpenFiscalReceipt(Ctx(), o, d); },
     0, "1;1   ;0;0;1;#12  "},
    {"invoice hash client needs an empty first text",
     [](CommandData* d) { auto o = Invoice(); o.client13a = "#12"; return BuildOpenFiscalReceipt(Ctx(), o, d); }, 0,
     "1;1   ;0;0;1;" + Pad("Firm", 26) + ";" + Pad("Addr", 16) + ";" + Pad("#12", 13) + ";" + Pad("BG123", 13) + ";" +
         Pad("City", 30) + ";7"},
    {"invoice note truncated to 24",
     [](CommandData* d) { auto o = Invoice(); o.client26 = ""; o.client13a = "#5"; o.note = std::string(30, 'n'); return BuildOpenFiscalReceipt(Ctx(), o, d); },
     0, "1;1   ;0;0;1;#5   $" + std::string(24, 'n')},
    {"invoice operator 0 refused",
     [](CommandData* d) { auto o = Invoice(); o.operatorNumber = 0; return BuildOpenFiscalReceipt(Ctx(), o, d); }, 257, ""},
    {"invoice negative client number",
     [](CommandData* d) { auto o = Invoice(); o.clientNumber = -3; return BuildOpenFiscalReceipt(Ctx(), o, d); }, 0,
     "1;1   ;0;0;1;" + kInvoiceClients + ";-3"},

    {"document without D4", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(), Document(), d); }, 0,
     "2;ab  ;1;0;@;R;12    ;X3; 0000123"},
    {"document without D4 with note",
     [](CommandData* d) { auto o = Document(); o.note = "NOTE"; return BuildOpenFiscalReceipt(Ctx(), o, d); }, 0,
     "2;ab  ;1;0;@;R;12    ;X3; 0000123;NOTE"},
    {"document D5 truncated to 8 and long note to 24",
     [](CommandData* d) { auto o = Document(); o.d5 = "123456789"; o.note = std::string(26, 'x'); return BuildOpenFiscalReceipt(Ctx(), o, d); },
     0, "2;ab  ;1;0;@;R;12    ;X3;12345678;" + std::string(24, 'x')},
    {"document absent D5 is 8 spaces",
     [](CommandData* d) { auto o = Document(); o.d5 = ""; return BuildOpenFiscalReceipt(Ctx(), o, d); }, 0,
     "2;ab  ;1;0;@;R;12    ;X3;" + Sp(8)},
    {"document deferred one", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(4, 1), Document(), d); }, 0,
     "2;ab  ;1;0;B;R;12    ;X3; 0000123"},
    {"document deferred two", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(4, 0x20), Document(), d); }, 0,
     "2;ab  ;1;0;D;R;12    ;X3; 0000123"},
    {"document deferred one wins over two", [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(4, 0x21), Document(), d); },
     0, "2;ab  ;1;0;B;R;12    ;X3; 0000123"},
    {"document D4 with client code",
     [](CommandData* d) { auto o = Document(); o.d4 = "20240301"; o.clientCode = "12"; return BuildOpenFiscalReceipt(Ctx(), o, d); },
     0, "2;ab  ;0;0;A;#0012;R;  20240301;X3;12    ; 0000123"},
    {"document D4 with client code deferred two",
     [](CommandData* d) { auto o = Document(); o.d4 = "1"; o.clientCode = "7"; return BuildOpenFiscalReceipt(Ctx(4, 0x20), o, d); },
     0, "2;ab  ;0;0;E;#0007;R;         1;X3;12    ; 0000123"},
    {"document D4 without client code",
     [](CommandData* d) {
       // With D4 but no client code the five client texts and the client number are written out,
       // in the same layout as for an invoice. With a client code they give way to '#' and four
       // zero-filled digits, "12" becoming "#0012".
       auto o = Document(); o.d4 = "20240301"; o.client26 = "Firm"; o.client16 = "Addr"; o.client13a = "123";
       o.client13b = "BG123"; o.client30 = "City"; o.clientNumber = 7; o.note = "N";
       // Deferred print one on a document with D4 gives '@' + 1 + 2, the 'C' expected below.
       return BuildOpenFiscalReceipt(Ctx(4, 1), o, d);
     },
     0, "2;ab  ;0;0;C;" + kInvoiceClients + ";7;R;  20240301;X3;12    ; 0000123;N"},
    {"document operator not range-tested",
     [](CommandData* d) { auto o = Document(); o.operatorNumber = 12; return BuildOpenFiscalReceipt(Ctx(), o, d); }, 0,
     "12;ab  ;1;0;@;R;12    ;X3; 0000123"},
};
// The suite name has to be the same in both macros, here and below the other two tables.
FPTR_BUILD_CASE_TEST(OpenReceiptData)
FPTR_BUILD_CASES(OpenReceiptData, kOpenCases);

// The item text takes 36 places, so "Bread" is followed by 31 spaces. Like the two texts below, it
// must be defined before kSellCases, which joins it into expected texts during initialization.
const std::string kBread = Pad("Bread", 36);
// 26 capitals and 10 digits fill the 36 places, so the lowercase tail "abcd" is exactly what goes
// past the field and must appear after '#'.
const std::string kLong40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
// The tail past place 36 now has 14 characters, "abcdefghijklmn". The continuation takes ten of
// them, so "klmn" must be missing from the expected text.
const std::string kLong50 = kLong40 + "efghijklmn";

// Price and quantity take ten characters, with two and three decimals; a minus sign uses one of
// the places, as in "-000012.50". A price too long for that loses its decimals and is rounded,
// 12345678.9 becoming "12345679", and 100000000 is refused. An adjustment follows as ',' and a
// percentage or as ':' and an amount, and the range belongs to the kind: 1000 is refused as a
// percentage but sent as an amount. Programmed items allow larger quantities than items sold by
// text: 5000000 passes there, while 1000000 is refused here.
const BuildCase kSellCases[] = {
    {"sell example", [](CommandData* d) { return BuildSellItem("Bread", 2, false, 1.5, 2, 0, d); }, 0,
     kBread + ";2;0000001.50*000002.000"},
    {"sell percent adjustment", [](CommandData* d) { return BuildSellItem("Bread", 2, false, 1.5, 2, 5, d); }, 0,
     kBread + ";2;0000001.50*000002.000,005.00%"},
    {"sell percent discount", [](CommandData* d) { return BuildSellItem("Bread", 2, false, 1.5, 2, -10, d); }, 0,
     kBread + ";2;0000001.50*000002.000,-10.00%"},
    {"sell amount adjustment", [](CommandData* d) { return BuildSellItem("Bread", 2, true, 1.5, 2, -1.5, d); }, 0,
     kBread + ";2;0000001.50*000002.000:-000001.50"},
    {"sell amount adjustment beyond percent range", [](CommandData* d) { return BuildSellItem("Bread", 2, true, 1.5, 2, 1000, d); },
     0, kBread + ";2;0000001.50*000002.000:0001000.00"},
    {"sell 40 characters continues with #", [](CommandData* d) { return BuildSellItem(kLong40, 1, false, 1, 1, 0, d); }, 0,
     kLong40.substr(0, 36) + ";1;0000001.00*000001.000#abcd"},
    {"sell 50 characters sends characters 37 to 46",
     [](CommandData* d) { return BuildSellItem(kLong50, 1, false, 1, 1, 5, d); }, 0,
     kLong40.substr(0, 36) + ";1;0000001.00*000001.000,005.00%#abcdefghij"},
    {"sell negative price", [](CommandData* d) { return BuildSellItem("Bread", 0, false, -12.5, 1, 0, d); }, 0,
     kBread + ";0;-000012.50*000001.000"},
    {"sell price above 9999999.99 without decimals", [](CommandData* d) { return BuildSellItem("Bread", 2, false, 12345678.9, 1, 0, d); },
     0, kBread + ";2;12345679*000001.000"},
    {"sell quantity above 999999.999 without decimals", [](CommandData* d) { return BuildSellItem("Bread", 2, false, 1, 999999.999, 0, d); },
     0, kBread + ";2;0000001.00*999999.999"},
    {"sell tax group character", [](CommandData* d) { return BuildSellItem("Bread", 'A', false, 1, 1, 0, d); }, 0,
     kBread + ";A;0000001.00*000001.000"},
    {"sell highest price", [](CommandData* d) { return BuildSellItem("Bread", 2, false, 99999999, 1, 0, d); }, 0,
     kBread + ";2;99999999*000001.000"},
    {"sell price above range refused", [](CommandData* d) { return BuildSellItem("Bread", 2, false, 100000000, 1, 0, d); }, 257, ""},
    {"sell price below range refused", [](CommandData* d) { return BuildSellItem("Bread", 2, false, -100000000, 1, 0, d); }, 257, ""},
    {"sell quantity -1 refused", [](CommandData* d) { return BuildSellItem("Bread", 2, false, 1, -1, 0, d); }, 257, ""},
    {"sell quantity above range refused", [](CommandData* d) { return BuildSellItem("Bread", 2, false, 1, 1000000, 0, d); }, 257, ""},
    {"sell percent above 999 refused", [](CommandData* d) { return BuildSellItem("Bread", 2, false, 1, 1, 1000, d); }, 257, ""},
    {"sell percent below -999 refused", [](CommandData* d) { return BuildSellItem("Bread", 2, false, 1, 1, -1000, d); }, 257, ""},

    {"programmed void example", [](CommandData* d) { return BuildSellProgrammedItem(42, true, 1, 0, 0, std::nullopt, d); }, 0,
     "-00042*000001.000"},
    {"programmed sale with price", [](CommandData* d) { return BuildSellProgrammedItem(7, false, 3, 0, 0, 2.5, d); }, 0,
     "+00007$0000002.50*000003.000"},
    {"programmed percent adjustment", [](CommandData* d) { return BuildSellProgrammedItem(99999, false, 1, -5, 0, std::nullopt, d); },
     0, "+99999*000001.000,-05.00%"},
    {"programmed amount adjustment", [](CommandData* d) { return BuildSellProgrammedItem(1, false, 1, 5, 1, 3, d); }, 0,
     "+00001$0000003.00*000001.000:0000005.00"},
    {"programmed large quantity", [](CommandData* d) { return BuildSellProgrammedItem(1, false, 5000000, 0, 0, std::nullopt, d); },
     0, "+00001*5000000"},
    {"programmed item above 99999 refused", [](CommandData* d) { return BuildSellProgrammedItem(100000, false, 1, 0, 0, std::nullopt, d); },
     257, ""},
    {"programmed quantity above range refused",
     [](CommandData* d) { return BuildSellProgrammedItem(1, false, 10000000000.0, 0, 0, std::nullopt, d); }, 257, ""},
    {"programmed negative quantity refused", [](CommandData* d) { return BuildSellProgrammedItem(1, false, -1, 0, 0, std::nullopt, d); },
     257, ""},
    {"programmed adjustment kind 2 refused", [](CommandData* d) { return BuildSellProgrammedItem(1, false, 1, 0, 2, std::nullopt, d); },
     257, ""},
    {"programmed percent 1000 refused", [](CommandData* d) { return BuildSellProgrammedItem(1, false, 1, 1000, 0, std::nullopt, d); },
     257, ""},

    {"department 3", [](CommandData* d) { return BuildSellDepartmentItem("Milk", 3, false, 2.4, 1, 0, d); }, 0,
     Pad("Milk", 36) + ";\x83;0000002.40*000001.000"},
    {"department with high byte 2", [](CommandData* d) { return BuildSellDepartmentItem("Milk", 0x203, false, 2.4, 1, 5, d); }, 0,
     Pad("Milk", 36) + ";\x83;0000002.40*000001.000&B,005.00%"},
    {"department with high byte 8", [](CommandData* d) { return BuildSellDepartmentItem("Milk", 0x810, true, 2.4, 1, 1, d); }, 0,
     Pad("Milk", 36) + ";\x90;0000002.40*000001.000&H:0000001.00"},
    {"department with high byte 9 has no suffix", [](CommandData* d) { return BuildSellDepartmentItem("Milk", 0x903, false, 2.4, 1, 0, d); },
     0, Pad("Milk", 36) + ";\x83;0000002.40*000001.000"},
    {"department long text has no continuation", [](CommandData* d) { return BuildSellDepartmentItem(kLong40, 1, false, 1, 1, 0, d); },
     0, kLong40.substr(0, 36) + ";\x81;0000001.00*000001.000"},
    {"department price refused", [](CommandData* d) { return BuildSellDepartmentItem("Milk", 1, false, 100000000, 1, 0, d); }, 257, ""},
    {"department quantity refused", [](CommandData* d) { return BuildSellDepartmentItem("Milk", 1, false, 1, -0.5, 0, d); }, 257, ""},
    {"department percent refused", [](CommandData* d) { return BuildSellDepartmentItem("Milk", 1, false, 1, 1, 999.5, d); }, 257, ""},
};
// The department rows pack two values into one number. The low byte is added to 0x80 to give the
// group character, and a high byte from 1 to 8 is a letter after '&': 0x203 gives "\x83" and "&B",
// 0x810 gives "\x90" and "&H", and 0x903 gives no suffix. In the expected texts a separator
// follows each \x escape; a hex digit there would be read as part of the escape.
FPTR_BUILD_CASE_TEST(SellData)
FPTR_BUILD_CASES(SellData, kSellCases);

// Signs and special values carry the meaning here. A subtotal percentage is filled with spaces, "
// 10.00", where the selling rows use zeros, and its range is lopsided: -99.99 passes and -100 does
// not. For a payment, -1 stands for the rest and is sent as "-", 0 is a real amount, and -2 is
// refused. An exact full payment sends a quotation mark in place of the amount, yet the amount is
// still tested, so -0.01 is refused even then.
const BuildCase kTotalCases[] = {
    {"subtotal plain", [](CommandData* d) { return BuildSubtotal(0, 0, d); }, 0, "0;0"},
    {"subtotal both flags", [](CommandData* d) { return BuildSubtotal(3, 0, d); }, 0, "1;1"},
    {"subtotal percentage space-filled", [](CommandData* d) { return BuildSubtotal(kSubtotalFlagOne | kSubtotalPercentage, 10, d); },
     0, "1;0, 10.00%"},
    {"subtotal negative percentage", [](CommandData* d) { return BuildSubtotal(kSubtotalFlagOne | kSubtotalPercentage, -99.99, d); },
     0, "1;0,-99.99%"},
    {"subtotal amount", [](CommandData* d) { return BuildSubtotal(kSubtotalFlagOne, 5, d); }, 0, "1;0:0000005.00"},
    {"subtotal percentage above range", [](CommandData* d) { return BuildSubtotal(kSubtotalPercentage, 1000, d); }, 257, ""},
    {"subtotal percentage below range", [](CommandData* d) { return BuildSubtotal(kSubtotalPercentage, -100, d); }, 257, ""},
    {"subtotal amount above range", [](CommandData* d) { return BuildSubtotal(kSubtotalFlagOne, 10000000001.0, d); }, 257, ""},
    {"subtotal amount below range", [](CommandData* d) { return BuildSubtotal(kSubtotalFlagOne, -1000000000.5, d); }, 257, ""},

    {"payment amount", [](CommandData* d) { return BuildPayment(12.5, d); }, 0, "0;0;0000012.50"},
    {"payment rest", [](CommandData* d) { return BuildPayment(-1, d); }, 0, "0;0;-"},
    {"payment zero", [](CommandData* d) { return BuildPayment(0, d); }, 0, "0;0;0000000.00"},
    {"payment -2 refused", [](CommandData* d) { return BuildPayment(-2, d); }, 257, ""},
    {"payment above range refused", [](CommandData* d) { return BuildPayment(10000000000.0, d); }, 257, ""},
    {"full payment exact", [](CommandData* d) { return BuildPaymentFull(2, 1, true, 0, d); }, 0, "2;0;\";1"},
    {"full payment amount", [](CommandData* d) { return BuildPaymentFull(1, 0, false, 20, d); }, 0, "1;0;0000020.00;0"},
    {"full payment amount tested when exact", [](CommandData* d) { return BuildPaymentFull(0, 1, true, -0.01, d); }, 257, ""},

    {"cash in", [](CommandData* d) { return BuildCashInOut(Ctx(6), 1, "123456", 0, 50, "", d); }, 0, "1;1234;0;0000050.00"},
    {"cash out", [](CommandData* d) { return BuildCashInOut(Ctx(), 2, "1", 3, -20, "", d); }, 0, "2;1   ;3;-000020.00"},
    {"cash with text", [](CommandData* d) { return BuildCashInOut(Ctx(), 1, "1", 0, 5, "Change", d); }, 0,
     "1;1   ;0;0000005.00;@" + Pad("Change", 34)},
    {"cash with long text sent whole", [](CommandData* d) { return BuildCashInOut(Ctx(), 1, "1", 0, 5, std::string(40, 't'), d); },
     0, "1;1   ;0;0000005.00;@" + std::string(40, 't')},
    {"cash operator 0 refused", [](CommandData* d) { return BuildCashInOut(Ctx(), 0, "1", 0, 5, "", d); }, 257, ""},
    {"cash currency 10 refused", [](CommandData* d) { return BuildCashInOut(Ctx(), 1, "1", 10, 5, "", d); }, 257, ""},
    {"cash amount refused", [](CommandData* d) { return BuildCashInOut(Ctx(), 1, "1", 0, -10000000000.0, "", d); }, 257, ""},

    {"text line padded", [](CommandData* d) { CommandContext c; c.messageLength = 10; return BuildPrintTextLine(c, "Hello", d); },
     0, "Hello     "},
    {"text line truncated", [](CommandData* d) { CommandContext c; c.messageLength = 4; return BuildPrintTextLine(c, "Hello", d); },
     0, "Hell"},
    {"text line default width", [](CommandData* d) { return BuildPrintTextLine(CommandContext(), "", d); }, 0, Sp(34)},
};
// The cash rows differ from the openings in two ways: the password stays four characters wide even
// when the context says 6, so "123456" becomes "1234", and a text longer than its 34 places is
// sent whole. A text line, in contrast, is cut to messageLength.
FPTR_BUILD_CASE_TEST(TotalData)
FPTR_BUILD_CASES(TotalData, kTotalCases);

TEST(ReceiptSecrets, PasswordFieldsAreSecret) {
  CommandData d;
  ASSERT_EQ(BuildOpenNonFiscalReceipt(Ctx(6), 3, "12", true, &d), 0);
  // The mask has one character for each character of the data, here ten for "3;12    ;0". The fill
  // belongs to the secret field: all six places are marked, not just the two that were given.
  EXPECT_EQ(test::SecretMask(d), "..ssssss..");
  // Emptied between builds, so that each mask describes one command and not a leftover of the one
  // before.
  d.Clear();
  ASSERT_EQ(BuildOpenFiscalReceipt(Ctx(), Sales(), &d), 0);
  EXPECT_EQ(test::SecretMask(d), "..ssss......");
  d.Clear();
  ASSERT_EQ(BuildCashInOut(Ctx(), 1, "9876", 0, 5, "", &d), 0);
  // The 13 dots are ";0;" and the ten characters of the amount "0000005.00".
  EXPECT_EQ(test::SecretMask(d), "..ssss" + std::string(13, '.'));
  d.Clear();
  ASSERT_EQ(BuildOpenFiscalReceipt(Ctx(), Document(), &d), 0);
  // Only the operator, the password and the separators around it are compared; the document fields
  // after them are left out of this check.
  EXPECT_EQ(test::SecretMask(d).substr(0, 7), "..ssss.");
}

TEST(SubtotalAnswer, ReadsOneNumber) {
  // A value that neither answer contains, so a failed parse that wrote a number, even 0, would be
  // noticed.
  double v = -7;
  const std::string ok = "123.45";
  EXPECT_EQ(ParseSubtotal(reinterpret_cast<const uint8_t*>(ok.data()), 6, &v), 0);
  EXPECT_DOUBLE_EQ(v, 123.45);
  const std::string bad = "abc";
  v = -7;
  EXPECT_EQ(ParseSubtotal(reinterpret_cast<const uint8_t*>(bad.data()), 3, &v), 262);
  // A refused answer must leave the caller's number alone. Exact comparison is fine because -7 is
  // stored and read back without arithmetic.
  EXPECT_EQ(v, -7);
  // An empty answer is refused like an unreadable one, and with length 0 the null pointer must not
  // be read.
  EXPECT_EQ(ParseSubtotal(nullptr, 0, &v), 262);
}

}  // namespace
}  // namespace fptr
