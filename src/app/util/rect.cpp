/*
 * Builds and combines rectangles by plain edge arithmetic, without checking pointers or the order
 * of the edges. Each result is complete before it is stored, so the output may be one of the
 * inputs.
 */
#include "app/util/rect.h"

#include <algorithm>

void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  *r = Rect{left, top, right, bottom};
}

void SetRectSize(Rect* r, int32_t left, int32_t top, int32_t width, int32_t height) {
  *r = Rect{left, top, left + width, top + height};
}

void UnionRect(const Rect* a, const Rect* b, Rect* out) {
  *out = Rect{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
}

void IntersectRect(const Rect* a, const Rect* b, Rect* out) {
  *out = Rect{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
              std::min(a->bottom, b->bottom)};
}

bool PointInRect(const Rect* r, Point p) {
  // A rectangle with equal or inverted edges holds no point, so kEmptyRect does not even contain
  // (-1, -1).
  return p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
