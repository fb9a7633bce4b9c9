// The statistics page of a golfer: its lifetime counters as sixteen lines
// of label and value under a "Player: NAME" title. The round's statistics
// dialog draws it for a roster player, the golfers screen's profile panel
// for a golfer read from its file. The page draws text only: the caller
// has drawn the background and selected the font, its colour and
// alignment.
#pragma once
#include <cstdint>

struct Golfer;

constexpr int kStatisticsLines = 16;
constexpr int kStatisticsTextSize = 96;
// Where the page's lines start below the title, and their spacing.
constexpr int32_t kStatisticsFirstLineOffset = 28;
constexpr int32_t kStatisticsLineSpacing = 17;

struct GolferStatisticsPage {
  char title[kStatisticsTextSize];
  const char* labels[kStatisticsLines];
  char values[kStatisticsLines][kStatisticsTextSize];
};

// The page's texts for the golfer (its statistics block is made when it has
// none); false when the block cannot be had.
bool FormatGolferStatistics(Golfer* golfer, GolferStatisticsPage* page);
// Draws the page with its title at (x, y) into the current text target.
void DrawGolferStatistics(Golfer* golfer, int32_t x, int32_t y);
// The page of the game's roster player in that slot, at (200, 150).
void DrawPlayerStatistics(int32_t slot);

// label alone when the denominator is 0, else "label format" printed with
// numerator / denominator as a double.
void FormatStatRatio(char* out, const char* label, const char* format, int32_t numerator, int32_t denominator);
// label alone when the value is 0, else "label value suffix".
void FormatStatCount(char* out, const char* label, int32_t value, const char* suffix);

// Called by the club panel after it redrew, and after it showed the club or
// the toolbar refreshed; neither has anything to do.
void NotifyClubPanelRedrawn(int32_t flag);
int32_t NotifyClubShown();
