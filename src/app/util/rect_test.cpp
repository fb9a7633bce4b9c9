/*
 * Checks the rectangle helpers on small literal cases, including the inverted and empty rectangles
 * that they pass through unchanged in kind.
 */
#include "app/util/rect.h"

#include <gtest/gtest.h>

TEST(Rect, SetRectSignExtendsSixteenBitEdges) {
  Rect r;
  // As a signed 16-bit value 0x8000 is -32768; widening it without the sign would give 32768.
  SetRect(&r, -1, -1, int16_t(0x8000), 799);
  EXPECT_EQ(r, (Rect{-1, -1, -32768, 799}));
  SetRectSize(&r, 10, 20, 30, 40);
  EXPECT_EQ(r, (Rect{10, 20, 40, 60}));
}

TEST(Rect, UnionAndIntersection) {
  const Rect a{0, 0, 10, 10}, b{5, 5, 20, 8};
  Rect out;
  UnionRect(&a, &b, &out);
  EXPECT_EQ(out, (Rect{0, 0, 20, 10}));
  IntersectRect(&a, &b, &out);
  EXPECT_EQ(out, (Rect{5, 5, 10, 8}));
  // Disjoint: inverted, not normalised.
  const Rect c{30, 40, 50, 60};
  IntersectRect(&a, &c, &out);
  // The left edge is max(0, 30) and the right edge min(10, 50), so left ends up beyond right.
  EXPECT_EQ(out, (Rect{30, 40, 10, 10}));
  // The empty rectangle is not special to the union.
  UnionRect(&kEmptyRect, &b, &out);
  EXPECT_EQ(out, (Rect{-1, -1, 20, 8}));
}

TEST(Rect, PointInRectIsHalfOpen) {
  const Rect r{2, 3, 5, 7};
  EXPECT_TRUE(PointInRect(&r, {2, 3}));
  EXPECT_TRUE(PointInRect(&r, {4, 6}));
  EXPECT_FALSE(PointInRect(&r, {5, 3}));
  EXPECT_FALSE(PointInRect(&r, {2, 7}));
  EXPECT_FALSE(PointInRect(&r, {1, 4}));
}
