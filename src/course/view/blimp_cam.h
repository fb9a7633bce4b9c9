// The blimp camera's overhead map and its spin sprites. Only the least of
// it is here yet: the hole loader frees the map and the common shapes load
// and close the spin sprites; the camera itself comes with the views.
#pragma once
#include "app/util/error_box.h"

struct SpriteBank;
struct Camera;

class BlimpCam {
 public:
  static void FreeMap();
  static ErrorCode LoadSpinIcons();
  static void FreeSpinIcons();
  // Spin sprite bank 0 "drawspin.fsh", 1 "backspin.fsh", 2 "fadespin.fsh";
  // null while it is not loaded.
  static SpriteBank* GetSpinBank(int index);
  // Opens the spin sprites again in the camera's view.
  static void SetView(Camera* camera);
};
