// Rectangles of the interface: four signed 32-bit edges, right and bottom
// exclusive unless an operation says otherwise. The empty rectangle is
// {-1, -1, -1, -1}.
#pragma once
#include <cstdint>

struct Rect {
  int32_t left, top, right, bottom;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  int32_t x, y;
};

constexpr Rect kEmptyRect{-1, -1, -1, -1};

// The edges come in as 16-bit values and are sign-extended.
void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
void SetRectSize(Rect* r, int32_t left, int32_t top, int32_t width, int32_t height);
// Smallest rectangle holding both; empty inputs are not treated specially.
void UnionRect(const Rect* a, const Rect* b, Rect* out);
// Overlap of both; the result may be empty or inverted and is not normalised.
void IntersectRect(const Rect* a, const Rect* b, Rect* out);
// Left and top inclusive, right and bottom exclusive.
bool PointInRect(const Rect* r, Point p);
