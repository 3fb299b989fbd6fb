// Text fields of the command builders never carry a byte below 0x20: such a byte in a
// description, message, header or trailer line, name or document field would be read by the
// device as frame structure (0x0A ends a frame, 0x02 starts one). Each becomes a space, in
// place, so the field keeps its width and the fields after it their positions.
#include <gtest/gtest.h>

#include <string>

#include "command_case.h"
#include "device/programming_commands.h"
#include "device/receipt_commands.h"

namespace fptr {
namespace {

using test::BuildCase;

// Every byte the frame codec or the device could mistake for structure, and NUL.
const std::string kControls("A\x02" "B\x03" "C\x0A" "D\x15" "E" "\0" "F\x1D\x1F", 13);
const std::string kSpaced = "A B C D E F  ";  // the same text as the device must get it

std::string Sp(size_t n) { return std::string(n, ' '); }

CommandContext Ctx() { return CommandContext(); }

DocumentReceiptOpening DocumentWith(const std::string& text) {
  DocumentReceiptOpening o;
  o.operatorNumber = 2;
  o.password = "ab";
  o.d1 = '\x0A';
  o.d2 = "\x02";
  o.d3 = text;
  o.d5 = "\x03";
  o.note = text;
  return o;
}

const BuildCase kCases[] = {
    {"item description and its continuation",
     [](CommandData* d) { return BuildSellItem(kControls + Sp(23) + kControls, 1, true, 1, 1, 0, d); }, 0,
     kSpaced + Sp(23) + ";1;0000001.00*000001.000#" + kSpaced.substr(0, 10)},
    {"department item description",
     [](CommandData* d) { return BuildSellDepartmentItem(kControls, 3, true, 1, 1, 0, d); }, 0,
     kSpaced + Sp(23) + ";\x83;0000001.00*000001.000"},
    {"free text line",
     [](CommandData* d) {
       CommandContext c;
       c.messageLength = 13;
       return BuildPrintTextLine(c, kControls, d);
     },
     0, kSpaced},
    {"cash in text",
     [](CommandData* d) { return BuildCashInOut(Ctx(), 1, "0", 0, 5, kControls, d); }, 0,
     "1;0   ;0;0000005.00;@" + kSpaced + Sp(21)},
    {"sales receipt client code and note",
     [](CommandData* d) {
       SalesReceiptOpening o;
       o.operatorNumber = 1;
       o.password = "\x0A\x0A";
       o.clientCode = std::string("\x02" "12");
       o.note = kControls;
       return BuildOpenFiscalReceipt(Ctx(), o, d);
     },
     0, "1;    ;0;0;0; 12" + Sp(10) + ";" + kSpaced},
    {"invoice client texts and note",
     [](CommandData* d) {
       InvoiceReceiptOpening o;
       o.operatorNumber = 1;
       o.password = "1";
       o.client26 = kControls;
       o.client16 = "\x0A";
       o.client13a = "\x15";
       o.client13b = "\x03";
       o.client30 = "\x02";
       o.note = kControls;
       return BuildOpenFiscalReceipt(Ctx(), o, d);
     },
     0,
     "1;1   ;0;0;1;" + kSpaced + Sp(13) + ";" + Sp(16) + ";" + Sp(13) + ";" + Sp(13) + ";" + Sp(30) + ";0$" +
         kSpaced},
    {"document fields",
     [](CommandData* d) { return BuildOpenFiscalReceipt(Ctx(), DocumentWith(kControls), d); }, 0,
     "2;ab  ;0;0;@; ;      ;" + kSpaced + ";       " + " ;" + kSpaced},
    {"header line", [](CommandData* d) { return BuildProgramLine(1, kControls, d); }, 0, "1;" + kSpaced},
    {"operator name", [](CommandData* d) { return BuildProgramOperator(1, kControls, "\x0A", d); }, 0,
     "1;" + kSpaced + Sp(7) + ";    "},
    {"item name and unit code",
     [](CommandData* d) { return BuildProgramItem(7, kControls + kControls, '1', 0, "\x0A\x02", kItemNoExtra, 2, d); },
     0, "00007;" + kSpaced + kSpaced.substr(0, 7) + ";0000002.00;1;\x80;  ;" + kSpaced.substr(7) + Sp(6)},
    {"client texts",
     [](CommandData* d) { return BuildProgramClient(5, kControls, "\x0A", "\x02", "\x03", "\x15", d); }, 0,
     "P;0005;" + kSpaced + ";" + Sp(18) + ";" + Sp(18) + ";" + Sp(18) + ";" + Sp(18)},
};

FPTR_BUILD_CASE_TEST(TextFieldControlBytes)
FPTR_BUILD_CASES(TextFieldControlBytes, kCases);

TEST(TextFieldControlBytes, BytesFromTheUpperHalfStay) {
  CommandData data;
  ASSERT_EQ(BuildProgramLine(1, "\x80\xC1\xFF", &data), 0);
  EXPECT_EQ(test::DataText(data), "1;\x80\xC1\xFF");
}

}  // namespace
}  // namespace fptr
