#include "roundui/in_round_screen.h"

#include "app/res/block_loaders.h"
#include "app/res/brush.h"
#include "app/res/vfile.h"
#include "app/util/file_spec.h"

namespace {

Brush gUiBrushes[2] = {};
MemHandle gBallShapes[4] = {};

constexpr const char* kUiBrushFiles[2] = {"bluebar.fsh", "tear.fsh"};
constexpr const char* kBallFiles[3] = {"ball.fsh", "ballshad.fsh", "ballroug.fsh"};
constexpr uint32_t kBallWorkBytes = 1044;
constexpr uint16_t kBallMemFlags = 0x300;

}  // namespace

ErrorCode LoadInRoundImages(FileSpec* uiFolder) {
  FreeInRoundImages();
  FileSpec folder{};
  if (uiFolder) {
    folder = *uiFolder;
  } else {
    if (const ErrorCode e = FileSpec::SetProgramFolder(&folder); e != ERR_NONE) return e;
    if (const ErrorCode e = FileSpec::AppendPath(&folder, "DATA|UI"); e != ERR_NONE) return e;
  }
  const ErrorCode pushed = PushBigFile(&folder, "ui.viv");
  if (pushed == ERR_NONE) {
    for (int i = 0; i < 2; ++i)
      if (Brush::Load(&gUiBrushes[i], &folder, kUiBrushFiles[i], BRUSH_UNPACK_ON_LOAD, 0, 0, 0) != ERR_NONE)
        Brush::Free(&gUiBrushes[i]), gUiBrushes[i] = Brush{};
    for (int i = 0; i < 3; ++i) gBallShapes[i] = LoadFsh(&folder, kBallFiles[i], kBallMemFlags);
  }
  // A refused push changed nothing; any other leaves a level to pop.
  if (pushed != ERR_UNKNOWN) PopBigFile();
  gBallShapes[3] = AllocHandle(kBallWorkBytes, kBallMemFlags | MEM_ZERO);
  return gBallShapes[3] ? ERR_NONE : ERR_MEMORY_FULL;
}

void FreeInRoundImages() {
  for (Brush& b : gUiBrushes) {
    Brush::Free(&b);
    b = Brush{};
  }
  for (MemHandle& h : gBallShapes) {
    if (h) {
      while (HandleLockCount(h) > 0) UnlockHandle(h);
      FreeHandle(h);
    }
    h = 0;
  }
}

MemHandle GetBallShape(uint32_t index) { return index < 4 ? gBallShapes[index] : 0; }

Brush* GetUiShapeBank(uint32_t index) {
  if (index >= 2 || !gUiBrushes[index].loaded) return nullptr;
  return &gUiBrushes[index];
}
