// The global cameras and the view and inset choices, put back as a test
// found them when the fixture that holds this goes.
#pragma once
#include "course/view/camera.h"
#include "tests/support/restore.h"

namespace cameratest {

struct KeptCameras : fmtest::Restore {
  KeptCameras() : Restore(gMainCamera, gSecondCamera, gThirdCamera, gArcCamera, gViewCamera, gInsetCamera) {}
};

}  // namespace cameratest
