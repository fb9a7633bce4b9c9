// The credits: shown page by page over their background, with the small
// logo turning in the corner, when the player quits from the main menu.
#pragma once
#include <cstdint>
#include <vector>

#include "app/util/rect.h"

class ShellAnimation;

struct CreditsRow {
  const char* text;  // null: an empty row
  uint32_t colour;   // RGB565
};
constexpr int kCreditsRows = 191;
extern const CreditsRow kCredits[kCreditsRows];

constexpr Rect kCreditsArea{0, 135, 800, 560};
constexpr uint32_t kCreditsPageMs = 8000;
constexpr const char* kCreditsBackground = "bgcredit.uv";
constexpr const char* kCreditsLogo = "qrfsml.fsh";
constexpr const char* kCreditsFont = "qrfadv14.ffn";

// One page: its first row, its columns and how many rows each holds, the
// line and the step of an empty row, and the columns' centres.
struct CreditsPage {
  int32_t firstRow;
  int32_t columns;
  int32_t rowsPerColumn;
  int32_t lineHeight;
  int32_t emptyStep;
  int32_t centres[3];
};
// The pages of the table for a font of that height, in order.
std::vector<CreditsPage> CreditsPages(int32_t fontHeight);

// Whether the credits are on the screen.
bool CreditsShowing();

// One page's time: keeps the logo turning and the screen flushed; true when
// the player ended the credits (a button or a key down, a click or key
// pressed since the last look, or the window closed).
bool WaitCreditsPage(uint32_t ms, ShellAnimation* logo);

// Runs the credits to their end or until the player interrupts them.
void ShowCredits();
