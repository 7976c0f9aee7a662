// The glyph cache of a font: one slot per glyph index, all empty at first,
// memory only for the slots used.

#include "imagefont/glyph_slots.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace cellfont {
namespace {

using Slots = GlyphSlots<int>;

// Every slot in index order: its value, or -1 when empty.
std::vector<int> Contents(const Slots& slots) {
  std::vector<int> values;
  for (const std::shared_ptr<int>& slot : slots) values.push_back(slot ? *slot : -1);
  return values;
}

struct SlotCase {
  const char* what;
  size_t count;
  std::vector<std::pair<size_t, int>> filled;  // index, value, in the order filled
  std::vector<int> contents;
};

const SlotCase kSlotCases[] = {
    {"no slot", 0, {}, {}},
    {"every slot empty", 4, {}, {-1, -1, -1, -1}},
    {"filled in order", 4, {{0, 10}, {1, 11}, {3, 13}}, {10, 11, -1, 13}},
    {"filled out of order", 5, {{4, 14}, {0, 10}, {2, 12}}, {10, -1, 12, -1, 14}},
    {"filled again", 3, {{1, 11}, {1, 21}}, {-1, 21, -1}},
};

TEST(GlyphSlots, HoldWhatWasPutWhereItWasPut) {
  for (const SlotCase& c : kSlotCases) {
    SCOPED_TRACE(c.what);
    Slots slots;
    slots.resize(c.count);
    for (const auto& [index, value] : c.filled) slots[index] = std::make_shared<int>(value);
    EXPECT_EQ(slots.size(), c.count);
    EXPECT_EQ(Contents(slots), c.contents);
    for (const auto& [index, value] : c.filled) {
      ASSERT_NE(slots[index], nullptr);
      EXPECT_EQ(*slots[index], c.contents[index]);
    }
  }
}

TEST(GlyphSlots, LookingAtAnEmptySlotLeavesItEmpty) {
  Slots slots;
  slots.resize(3);
  EXPECT_EQ(slots[2], nullptr);
  EXPECT_EQ(Contents(slots), (std::vector<int>{-1, -1, -1}));
}

TEST(GlyphSlots, ShrinkingDropsTheSlotsBeyond) {
  Slots slots;
  slots.resize(6);
  for (const size_t index : {1, 3, 5})
    slots[index] = std::make_shared<int>(static_cast<int>(index));
  const std::weak_ptr<int> beyond = slots[5];
  slots.resize(4);
  EXPECT_TRUE(beyond.expired());
  EXPECT_EQ(Contents(slots), (std::vector<int>{-1, 1, -1, 3}));
  slots.resize(6);
  EXPECT_EQ(Contents(slots), (std::vector<int>{-1, 1, -1, 3, -1, -1}));
}

// A face of 65,535 glyphs: every slot is visited, the one used is filled.
TEST(GlyphSlots, VisitEverySlotOfALargeFace) {
  Slots slots;
  slots.resize(65535);
  slots[65534] = std::make_shared<int>(7);
  int filled = 0, empty = 0;
  for (const std::shared_ptr<int>& slot : slots) (slot ? filled : empty) += 1;
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(empty, 65534);
}

}  // namespace
}  // namespace cellfont
