// The blimp camera's overhead map and its spin sprites. Only the least of
// it is here yet: the hole loader frees the map and the common shapes load
// and close the spin sprites; the camera itself comes with the views.
#pragma once
#include "app/util/error_box.h"

struct Camera;

class BlimpCam {
 public:
  static void FreeMap();
  static ErrorCode LoadSpinIcons();
  static void FreeSpinIcons();
  // Opens the spin sprites again in the camera's view.
  static void SetView(Camera* camera);
};
