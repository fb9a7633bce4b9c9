/*
 * Checks the eight object lists by reading their bytes back and comparing them with an expectation
 * computed another way. ReadList parses a list and verifies its layout as it goes, while
 * LineAndPlace derives a cell's line and order by formula, without using the walk functions under
 * test. The remaining tests pin down the empty hole, the starts of the diagonal lines, and
 * rebuilding or refusing the lists.
 */
#include "course/load/object_cell_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "course/load/hole_testing.h"
#include "lib/sys/byteorder.h"

namespace {

struct Entry {
  int i, j;
  uint32_t id;
  bool operator==(const Entry&) const = default;
};

// A list read back: its lines' entries, checked against its own table.
std::vector<std::vector<Entry>> ReadList(MemHandle list, int lines) {
  const std::vector<uint8_t> b = HeldHole::Bytes(list);
  std::vector<std::vector<Entry>> out(static_cast<size_t>(lines));
  // The first block must begin right after the table, and each later one where the block before it
  // ended; this rules out gaps and overlaps.
  uint32_t expect = 4u * static_cast<uint32_t>(lines);
  for (int n = 0; n < lines; ++n) {
    const uint32_t at = getle32(&b[4 * static_cast<size_t>(n)]);
    EXPECT_EQ(at, expect) << "line " << n << " follows the one before";
    const uint32_t count = getle32(&b[at]);
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t* e = &b[at + 4 + 8 * k];
      out[static_cast<size_t>(n)].push_back({getle16(e), getle16(e + 2), getle32(e + 4)});
    }
    expect = at + 4 + 8 * count;
  }
  EXPECT_EQ(expect, b.size()) << "the handle holds the list exactly";
  return out;
}

// The line of cell (i, j) in list k and its place along the walk, worked
// out from the line's constant (row, column or diagonal).
std::pair<int, int> LineAndPlace(int list, int i, int j, int w, int h) {
  switch (list) {
    case 0: return {j, i};
    case 1: return {w - 1 - i + j, j};
    case 2: return {w - 1 - i, j};
    case 3: return {w + h - 2 - (i + j), j};
    case 4: return {h - 1 - j, -i};
    case 5: return {i - j + h - 1, -j};
    case 6: return {i, -j};
    default: return {i + j, -j};
  }
}

TEST(ObjectCellLists, AHoleWithoutObjects) {
  HeldHole hole(5, 3);
  ASSERT_EQ(BuildObjectCellLists(), ERR_NONE);
  const int lines[8] = {3, 7, 5, 7, 3, 7, 5, 7};
  for (int k = 0; k < 8; ++k) {
    // An empty line still costs 8 bytes, its table entry and a count of zero, so list 0 with its
    // three rows takes 24.
    EXPECT_EQ(GetHandleSize(gObjectCellLists[k]), 8u * static_cast<uint32_t>(lines[k])) << k;
    for (const auto& line : ReadList(gObjectCellLists[k], lines[k])) EXPECT_TRUE(line.empty());
  }
  EXPECT_EQ(GetHandleSize(gObjectCellLists[0]), 4u * 3 + 4u * 3);
}

TEST(ObjectCellLists, EveryObjectInTheLineOfEveryWalk) {
  // A square, a wide, a tall and a single-cell grid: the diagonal starts turn the corner at a
  // different line when width and height differ.
  for (auto [w, h] : {std::pair{4, 4}, {7, 3}, {2, 6}, {1, 1}}) {
    HeldHole hole(w, h);
    std::vector<Entry> objects;
    int n = 0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        // Ids run from 0x20 to 0x3D and then repeat, so larger grids could hold the same type in
        // several cells.
        const uint8_t id = static_cast<uint8_t>(0x20 + (n++ % 30));
        // The second condition always puts an object at (w - 1, 0), which the corner check at the
        // end of the loop relies on.
        if ((i * 3 + j * 5) % 4 == 0 || (i == w - 1 && j == 0)) {
          hole.C(i, j).object = id;
          objects.push_back({i, j, id});
        } else if ((i + j) % 3 == 0) {
          hole.C(i, j).object = (i + j) % 2 ? TEE_AIM_2 : 0x85;  // neither is listed
        }
      }
    ASSERT_EQ(BuildObjectCellLists(), ERR_NONE) << w << "x" << h;
    for (int k = 0; k < 8; ++k) {
      const int lines = CellListLineCount(k, w, h);
      std::vector<std::vector<std::pair<int, Entry>>> want(static_cast<size_t>(lines));
      for (const Entry& e : objects) {
        const auto [line, place] = LineAndPlace(k, e.i, e.j, w, h);
        want[static_cast<size_t>(line)].push_back({place, e});
      }
      const auto got = ReadList(gObjectCellLists[k], lines);
      for (int l = 0; l < lines; ++l) {
        auto& line = want[static_cast<size_t>(l)];
        // Objects were gathered row by row; sorting by place puts them in the order in which the
        // walk meets them.
        std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Entry> expect;
        for (const auto& p : line) expect.push_back(p.second);
        EXPECT_EQ(got[static_cast<size_t>(l)], expect) << w << "x" << h << " list " << k << " line " << l;
      }
    }
    // (W-1, 0) is the whole first line of list 1 and the last of list 5.
    const auto first = ReadList(gObjectCellLists[1], w + h - 1).front();
    const auto last = ReadList(gObjectCellLists[5], w + h - 1).back();
    // A diagonal through this corner has just one cell, so exactly one entry is expected whatever
    // the grid's shape.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].i, w - 1);
    EXPECT_EQ(first[0].j, 0);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0], first[0]);
  }
}

TEST(ObjectCellLists, LinesOfTheDiagonalWalksStartWhereTheWalkSays) {
  const int w = 4, h = 3;
  // Six lines, 4 + 3 - 1, written out by hand. Each table passes through a corner that both
  // branches of the start formula could claim, and lists it once.
  const CellCoord list1[] = {{3, 0}, {2, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}};
  const CellCoord list3[] = {{3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}, {0, 0}};
  const CellCoord list5[] = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {3, 1}, {3, 0}};
  const CellCoord list7[] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}};
  const CellCoord* starts[] = {list1, list3, list5, list7};
  for (int d = 0; d < 4; ++d)
    for (int n = 0; n < w + h - 1; ++n) {
      // d counts the odd lists only: 0 to 3 stand for lists 1, 3, 5 and 7.
      const CellCoord c = CellListLineStart(2 * d + 1, n, w, h);
      EXPECT_EQ(c.i, starts[d][n].i) << "list " << 2 * d + 1 << " line " << n;
      EXPECT_EQ(c.j, starts[d][n].j) << "list " << 2 * d + 1 << " line " << n;
    }
}

TEST(ObjectCellLists, ListsAreRebuiltAndRefusedWithoutCells) {
  HeldHole hole(6, 5);
  hole.C(2, 2).object = 0x30;
  ASSERT_EQ(BuildObjectCellLists(), ERR_NONE);
  hole.C(3, 3).object = 0x31;
  ASSERT_EQ(BuildObjectCellLists(), ERR_NONE);
  // Five rows at 8 bytes each plus two entries of 8 bytes: 40 + 16 = 56. The first build had only
  // one entry, so an unreplaced list would be 8 bytes short.
  EXPECT_EQ(GetHandleSize(gObjectCellLists[0]), 8u * 5 + 16u) << "the old list freed, the new one exact";
  EXPECT_TRUE(IsValidHandle(gObjectCellLists[0]));
  // Without the fine cells the build stops before it touches any list.
  FreeHeldHandle(&gHoleData.cells[0]);
  EXPECT_EQ(BuildObjectCellLists(), ERR_INVALID_HANDLE);
}

}  // namespace
