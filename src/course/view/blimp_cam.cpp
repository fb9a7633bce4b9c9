#include "course/view/blimp_cam.h"

// Nothing is held until the camera draws its map.
void BlimpCam::FreeMap() {}
ErrorCode BlimpCam::LoadSpinIcons() { return ERR_NONE; }
void BlimpCam::FreeSpinIcons() { FreeMap(); }
SpriteBank* BlimpCam::GetSpinBank(int) { return nullptr; }
void BlimpCam::SetView(Camera*) {}
