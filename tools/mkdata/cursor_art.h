// The game cursor's art in DATA/MENUS: the arrow ("mouseptr.fsh", one image
// "grfx" with its centre point at the tip) and the wait cursor's looping
// animation ("animwait.fsh", frames of a turning ring of dots).
//
// Both are 16-bit images drawn without their key colour 0, no larger than
// the cursor's 25 x 25 save-under, and placed from their top-left corner
// at the pointer, so that the cursor puts back everything they cover.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

// Colours of the art (RGB565); none is the key colour.
constexpr uint16_t kCursorOutline = 0x0841;
constexpr uint16_t kCursorFill = 0xFFFF;
constexpr uint16_t kWaitLead = 0xFFFF;   // the dot at the head of the ring
constexpr uint16_t kWaitTrail = 0xBDF7;  // the dot behind it
constexpr uint16_t kWaitDot = 0x6B4D;    // every other dot

constexpr int kWaitFrames = 8;

ShapeImage cursorarrow();
std::vector<ShapeImage> waitframes();

// Writes both files into outdir/DATA/MENUS; false after a message on
// standard error when one cannot be written.
bool writecursorart(const std::string& outdir);

}  // namespace mkdata
