// The in-round overhead map's picture of the hole. Only the least of it is
// here yet: the hole loader frees the bitmap before the next hole is read,
// and the common shapes release it with the round.
#pragma once

class OverheadMapImage {
 public:
  static void FreeBitmap();
  static void Release();
};
