// The in-round message dialog: a short message in capitals with one to
// three picture buttons, answered by a button or through the keyboard modal
// loop. Only its answer is here yet; its controls, its drawing and
// RunGolfDialog come with the in-round interface.
#pragma once
#include <cstdint>

#include "app/ui/screen.h"

class GolfDialog : public Screen {
 public:
  // 1, 2 or 3: written by a button or by the keyboard modal loop.
  int32_t result = 0;
};
