// The in-round screen's images that the 3-D view and the ball animations
// use. Only the least of the screen is here yet: its bar images ("bluebar.fsh",
// "tear.fsh") and the ball banks ("ball.fsh", "ballshad.fsh",
// "ballroug.fsh", each nine 32-bit images with alpha for the sizes 1 to 9
// pixels) with the ball's 1044-byte work block, taken from "ui.viv" in
// DATA\UI.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/memory.h"

struct Brush;
struct FileSpec;

// Loads what "ui.viv" in the folder (DATA\UI of the installation when
// null) holds of them; a missing image is left out (its view draws without
// it). ERR_MEMORY_FULL when the work block cannot be had.
ErrorCode LoadInRoundImages(FileSpec* uiFolder);
void FreeInRoundImages();
// 0 ball, 1 shadow, 2 ball half hidden in grass, 3 the work block; 0 when
// not loaded.
MemHandle GetBallShape(uint32_t index);
// 0 the bottom bar, 1 the torn edge above it; null when not loaded.
Brush* GetUiShapeBank(uint32_t index);
