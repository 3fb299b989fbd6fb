// The property store on its own: which indexes have a place, and that no two share one.
#include "core/property_values.h"

#include <gtest/gtest.h>

#include <set>

namespace fptr {
namespace {

struct IndexRow {
  int32_t index;
  bool number;  // has a numeric entry
  bool text;    // has a string slot
};

class PropertyStoreIndex : public ::testing::TestWithParam<IndexRow> {};

TEST_P(PropertyStoreIndex, HasAPlaceOnlyInsideItsRange) {
  PropertyStore store;
  const IndexRow& row = GetParam();
  EXPECT_EQ(store.Number(row.index) != nullptr, row.number);
  EXPECT_EQ(store.String(row.index) != nullptr, row.text);
  if (row.number) {
    EXPECT_EQ(store.Number(row.index)->load(), 0);
  }
  if (row.text) {
    EXPECT_TRUE(store.String(row.index)->empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, PropertyStoreIndex,
                         ::testing::Values(IndexRow{-1, false, false}, IndexRow{0, true, false},
                                           IndexRow{505, true, false}, IndexRow{506, false, false},
                                           IndexRow{15999, false, false}, IndexRow{16000, true, false},
                                           IndexRow{16556, true, false}, IndexRow{16557, false, false},
                                           IndexRow{999999, false, false}, IndexRow{1000000, false, true},
                                           IndexRow{1000004, false, true}, IndexRow{1000005, false, false},
                                           IndexRow{1015999, false, false}, IndexRow{1016000, false, true},
                                           IndexRow{1016008, false, true}, IndexRow{1016009, false, false}));

// The two string ranges share one array: the last common slot and the first fiscal one differ.
TEST(PropertyStore, EveryStringIndexHasASlotOfItsOwn) {
  PropertyStore store;
  std::set<const std::u16string*> slots;
  for (int32_t i = 1000000; i <= 1000004; ++i) slots.insert(store.String(i));
  for (int32_t i = 1016000; i <= 1016008; ++i) slots.insert(store.String(i));
  EXPECT_EQ(slots.size(), 14u);
}

}  // namespace
}  // namespace fptr
