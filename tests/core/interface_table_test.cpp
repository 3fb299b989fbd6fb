// The method table of IOPOSFiscalPrinter: identities and parameter kinds, and the invoker
// reaching the right method with the right values.
#include "core/interface_table.h"

#include <gtest/gtest.h>

#include <set>
#include <type_traits>

#include "core/fiscal_printer.h"
#include "core/interface_methods.h"
#include "core/pidx.h"
#include "property_fixture.h"

namespace fptr {
namespace {

// Anyone adding or removing a method has to change the count here, and the first or last name if
// the ends of the table move.
TEST(InterfaceTable, HoldsTheEightyOneMethodsWithUniqueNamesAndDispIds) {
  const auto& methods = InterfaceMethods();
  // Must stop the test on a mismatch, because front() and back() below are undefined on an empty
  // table.
  ASSERT_EQ(methods.size(), 81u);
  std::set<std::string_view> names;
  std::set<int32_t> ids;
  // The loop takes references because the lookups are compared by address: they must return the
  // table's own entry, not an equal one. With a duplicate name or id, both entries would get the
  // same pointer back and one of them would fail.
  for (const MethodInfo& m : methods) {
    names.insert(m.name);
    ids.insert(m.dispId);
    EXPECT_EQ(FindMethod(m.name), &m);
    EXPECT_EQ(FindMethodByDispId(m.dispId), &m);
    EXPECT_NE(m.invoke, nullptr);
  }
  EXPECT_EQ(names.size(), 81u);
  EXPECT_EQ(ids.size(), 81u);
  EXPECT_EQ(methods.front().name, "COFreezeEvents");
  EXPECT_EQ(methods.back().name, "PrintRecItemRefundVoid");
  EXPECT_EQ(FindMethod("printrecitem"), nullptr);  // names are exact
  // The ids have gaps. An id between two used ones must give null and not a neighbouring method.
  EXPECT_EQ(FindMethodByDispId(6), nullptr);
}

TEST(InterfaceTable, OnlyThePropertyAccessorsLackTheResultParameter) {
  for (const MethodInfo& m : InterfaceMethods()) {
    // The lower bound matters: COFreezeEvents has id 0 and does have a result parameter.
    const bool accessor = m.dispId >= 1 && m.dispId <= 4;
    EXPECT_EQ(m.hasResult, !accessor) << m.name;
  }
}

struct Row {
  std::string_view name;
  int32_t dispId;
  std::string_view signature;  // type and direction of each parameter
};

// Joins the parameter kinds with single spaces and leaves input parameters without a prefix, so
// DirectIO gives "int32 inout:int32 inout:BSTR" and a method without parameters gives an empty
// text. The separate result parameter is not in params and so does not appear.
std::string Signature(const MethodInfo& m) {
  std::string s;
  for (const ParamInfo& p : m.params) {
    if (!s.empty()) s += ' ';
    if (p.dir == ParamDir::kOut) s += "out:";
    if (p.dir == ParamDir::kInOut) s += "inout:";
    s += ParamTypeName(p.type);
  }
  return s;
}

class InterfaceRow : public ::testing::TestWithParam<Row> {};

TEST_P(InterfaceRow, MatchesTheInterface) {
  const Row& row = GetParam();
  const MethodInfo* m = FindMethod(row.name);
  // Stops here for an unknown name, since the next lines dereference the pointer.
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->dispId, row.dispId);
  EXPECT_EQ(Signature(*m), row.signature);
}

// Several rows guard names that are easily confused: PrintRecVoidItem (176) ends in an int32 but
// PrintRecItemVoid (198) in a BSTR, and ResetStatistics takes its BSTR as input while
// RetrieveStatistics also hands one back.
INSTANTIATE_TEST_SUITE_P(
    Rows, InterfaceRow,
    ::testing::Values(Row{"COFreezeEvents", 0, "BOOL"}, Row{"GetPropertyNumber", 1, "int32 out:int32"},
                      Row{"GetPropertyString", 3, "int32 out:BSTR"},
                      Row{"OpenService", 5, "BSTR BSTR IDispatch*"}, Row{"ClearOutput", 34, ""},
                      Row{"DirectIO", 36, "int32 inout:int32 inout:BSTR"}, Row{"GetOpenResult", 49, ""},
                      Row{"BeginFiscalReceipt", 141, "BOOL"}, Row{"GetData", 157, "int32 inout:int32 out:BSTR"},
                      Row{"GetDate", 158, "out:BSTR"}, Row{"GetVatEntry", 160, "int32 int32 out:int32"},
                      Row{"PrintRecItem", 167, "BSTR CY int32 int32 CY BSTR"},
                      Row{"PrintRecTotal", 174, "CY CY BSTR"},
                      Row{"PrintRecVoidItem", 176, "BSTR CY int32 int32 CY int32"},
                      Row{"SetHeaderLine", 182, "int32 BSTR BOOL"},
                      Row{"PrintRecItemFuel", 190, "BSTR CY int32 int32 CY BSTR CY BSTR"},
                      Row{"ResetStatistics", 41, "BSTR"}, Row{"RetrieveStatistics", 42, "inout:BSTR"},
                      Row{"CompareFirmwareVersion", 46, "BSTR out:int32"},
                      Row{"PrintRecItemAdjustmentVoid", 199, "int32 BSTR CY int32"},
                      Row{"PrintRecItemVoid", 198, "BSTR CY int32 int32 CY BSTR"},
                      Row{"PrintRecItemRefundVoid", 201, "BSTR CY int32 int32 CY BSTR"}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The parameter lists the method list generates for forwarding faces are the class's own: a
// face generated from them forwards every method unchanged.
#define FPTR_CHECK_DECLARATION(name, dispId, hasResult, signature, params, args)                    \
  static_assert(std::is_same_v<decltype(&COPOSFiscalPrinter::name), int32_t(COPOSFiscalPrinter::*) params>, \
                #name " is declared as the method list says");
// Expands to one assertion per listed method, so a mismatch stops the build instead of failing a
// test. The types must be identical, return type included, and an overloaded method would not
// compile here because its address is ambiguous.
FPTR_INTERFACE_METHODS(FPTR_CHECK_DECLARATION)
#undef FPTR_CHECK_DECLARATION

struct ListedMethod {
  std::string_view name;
  int32_t dispId;
  bool hasResult;
  std::string_view signature;
};
#define FPTR_LISTED_METHOD(name, dispId, hasResult, signature, params, args) {#name, dispId, hasResult, signature},
// Expands the same list a second time, now as data: the row order is the list order, and the
// params and args columns are dropped.
const ListedMethod kListed[] = {FPTR_INTERFACE_METHODS(FPTR_LISTED_METHOD)};
#undef FPTR_LISTED_METHOD

TEST(InterfaceTable, IsTheMethodListInItsOrder) {
  const auto& methods = InterfaceMethods();
  // The loop indexes kListed with the table's size, so unequal sizes must end the test first.
  ASSERT_EQ(methods.size(), std::size(kListed));
  for (size_t i = 0; i < methods.size(); ++i) {
    const MethodInfo& m = methods[i];
    const ListedMethod& listed = kListed[i];
    // The list's words for the table's parameters: "direction:type:name", pRC included.
    std::string signature;
    for (const ParamInfo& p : m.params) {
      // A method without the separate result parameter returns its value through its last output
      // parameter, which the list calls retval. GetPropertyNumber therefore becomes an "in"
      // followed by a "retval", not an "out". The address comparison picks the last parameter and
      // needs p to be a reference.
      const bool retval = !m.hasResult && &p == &m.params.back() && p.dir == ParamDir::kOut;
      const char* dir = retval ? "retval" : p.dir == ParamDir::kOut ? "out" : p.dir == ParamDir::kInOut ? "inout" : "in";
      std::string_view type = ParamTypeName(p.type);
      // The list writes this type without the star that ParamTypeName adds.
      if (type == "IDispatch*") type = "IDispatch";
      signature += std::string(signature.empty() ? "" : " ") + dir + ":" + std::string(type) + ":" + std::string(p.name);
    }
    // pRC is not among the table's parameters, so it is added at the end. For ClearOutput, which
    // has none, the whole text is "retval:int32:pRC" with no leading space.
    if (m.hasResult) signature += std::string(signature.empty() ? "" : " ") + "retval:int32:pRC";
    EXPECT_EQ(m.name, listed.name) << i;
    EXPECT_EQ(m.dispId, listed.dispId) << m.name;
    EXPECT_EQ(m.hasResult, listed.hasResult) << m.name;
    EXPECT_EQ(signature, listed.signature) << m.name;
  }
}

class InvokeMethodTest : public testing::PropertyTest {};

TEST_F(InvokeMethodTest, PassesInValuesAndReturnsOutValues) {
  std::vector<ArgValue> set = {ArgValue::Int32(PIDXFptr_PostLine), ArgValue::Bstr(u"after")};
  EXPECT_EQ(InvokeMethod(*so, *FindMethod("SetPropertyString"), set, nullptr), 0);
  // The second value is an empty slot for the invoker to fill. The argument vector must have a
  // place for output parameters too, and the accessors take a null result pointer because they
  // have no result to write.
  std::vector<ArgValue> get = {ArgValue::Int32(PIDXFptr_PostLine), ArgValue()};
  EXPECT_EQ(InvokeMethod(*so, *FindMethod("GetPropertyString"), get, nullptr), 0);
  EXPECT_EQ(get[1].str, u"after");

  // The output slot starts at -7, so reading 9 afterwards proves that it was overwritten.
  std::vector<ArgValue> number = {ArgValue::Int32(PIDXFptr_QuantityLength), ArgValue::Int32(-7)};
  InvokeMethod(*so, *FindMethod("GetPropertyNumber"), number, nullptr);
  EXPECT_EQ(number[1].i32, 9);
}

// The method's result arrives through the pointer, apart from InvokeMethod's own return value, and
// does not count as an argument: ClearError is called with an empty vector. Setting rc to -1
// before each call shows that the call wrote it, above all where 0 is expected.
TEST_F(InvokeMethodTest, WritesTheResultParameter) {
  std::vector<ArgValue> none;
  int32_t rc = -1;
  std::vector<ArgValue> buffer = {ArgValue::Bstr(u"")};
  InvokeMethod(*so, *FindMethod("ResetStatistics"), buffer, &rc);
  EXPECT_EQ(rc, 106);
  rc = -1;
  InvokeMethod(*so, *FindMethod("ClearError"), none, &rc);
  EXPECT_EQ(rc, 0);
}

// SetPropertyString takes a property number and a text, but only the number is given. The refusal
// comes as InvokeMethod's return value, and the caller's rc keeps its -1.
TEST_F(InvokeMethodTest, RefusesAWrongArgumentCountWithoutCalling) {
  std::vector<ArgValue> tooFew = {ArgValue::Int32(PIDXFptr_PostLine)};
  int32_t rc = -1;
  EXPECT_EQ(InvokeMethod(*so, *FindMethod("SetPropertyString"), tooFew, &rc), kHrBadParamCount);
  EXPECT_EQ(rc, -1);
}

}  // namespace
}  // namespace fptr
