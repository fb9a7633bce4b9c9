// The start-up pictures: the title, a coastal links under the game's name
// with a plain corner for the version stamp, and the legal notice. Both are
// 800 x 600 16-bit packed brushes in a shape bank.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

constexpr int kTitleWidth = 800, kTitleHeight = 600;
// The plain bottom-right corner under the stamp (left, top; to the edges),
// and its colour.
constexpr int kStampCornerLeft = 600, kStampCornerTop = 572;
constexpr uint32_t kStampCornerColour = 0x0C2418;

// The legal notice's lines, top to bottom.
extern const char* const kLegalLines[];

// RGB565 pixels, row by row; empty when FreeType or the DejaVu fonts are
// missing (the text cannot be drawn).
std::vector<uint16_t> titlepicture();
std::vector<uint16_t> legalpicture();

// Writes the picture as a one-image shape bank ("grfx", packed).
bool writepicture(const std::string& path, const std::vector<uint16_t>& rgb565);

}  // namespace mkdata
