/*
 * Turns a golfer's counters into label and value strings, and draws them as two columns of text.
 * FormatGolferStatistics copies the counters out of their locked block, releases it, and then
 * fills the page through the ratio, count and money formatters. A quantity with nothing to show is
 * left as a bare colon. The texts come from GameUiTextTable, where a label's row is also its line
 * on the page, so table rows and value lines must be kept in the same order.
 */
#include "roundui/golfer_stats.h"

#include <cstdio>
#include <cstring>

#include "app/res/ffn_font.h"
#include "app/util/memory.h"
#include "app/util/str_util.h"
#include "round/game/game_queries.h"
#include "round/player/golfer.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/game_ui_text.h"
#include "roundui/match_results.h"

namespace {
// The labels are rows 0 to 15, in page order; then the value formats and
// the title.
constexpr int kFormatYardsI = 16, kFormatYardsD = 17, kFormatColon = 18, kFormatCount = 19, kFormatText = 20;
constexpr int kTitleRow = 22;

// The page keeps these pointers without copying the text, so the table has to outlive any page
// made from it.
const char* Text(int row) { return GameUiTextTable[row]; }
}  // namespace

// Works in two passes: the label and format are joined into a new format, which then prints the
// quotient. With ":" and "%1.1f%%", 800 over 14 gives ": 57.1%". The label becomes part of a
// format string, so it must hold no percent sign of its own. The out buffer needs
// kStatisticsTextSize bytes.
void FormatStatRatio(char* out, const char* label, const char* format, int32_t numerator, int32_t denominator) {
  if (denominator == 0) {
    std::snprintf(out, kStatisticsTextSize, "%s", label);
    return;
  }
  char joined[kStatisticsTextSize];
  std::snprintf(joined, sizeof joined, "%s %s", label, format);
  std::snprintf(out, kStatisticsTextSize, joined, double(numerator) / double(denominator));
}

// An empty suffix still leaves the space before it, so 70 comes out as ": 70 " with a trailing
// blank.
void FormatStatCount(char* out, const char* label, int32_t value, const char* suffix) {
  if (value == 0)
    std::snprintf(out, kStatisticsTextSize, "%s", label);
  else
    std::snprintf(out, kStatisticsTextSize, "%s %d %s", label, value, suffix);
}

bool FormatGolferStatistics(Golfer* golfer, GolferStatisticsPage* page) {
  if (!golfer || !page) return false;
  GolferStats* stats = golfer->LockStats();
  if (!stats) return false;
  // The counters are signed on the page.
  int32_t c[27];
  for (int i = 0; i < 27; ++i) c[i] = int32_t(stats->counters[i]);
  // Each successful LockStats needs this unlock. It comes straight after the copy, so nothing
  // below may use stats.
  UnlockHandle(golfer->stats);

  // One byte longer than the field and zeroed, so a name that fills the field without a terminator
  // still ends properly.
  char name[sizeof golfer->name + 1] = {};
  std::memcpy(name, golfer->name, sizeof golfer->name);
  StrToUpperLatin1(name);
  std::snprintf(page->title, sizeof page->title, "%s%s", Text(kTitleRow), name);
  for (int i = 0; i < kStatisticsLines; ++i) page->labels[i] = Text(i);

  const char* colon = Text(kFormatColon);
  char(*v)[kStatisticsTextSize] = page->values;
  std::snprintf(v[0], kStatisticsTextSize, Text(kFormatYardsI), c[0]);
  // In 64 bits: counters of a spoilt file may divide the smallest number by
  // -1, which traps.
  const int32_t average = c[4] ? int32_t(int64_t(c[3]) / c[4]) : 0;
  // Tests the quotient, not the drive count, so a total smaller than the count, such as 3 over 14,
  // also shows the bare colon.
  if (average)
    std::snprintf(v[1], kStatisticsTextSize, Text(kFormatYardsD), average);
  else
    std::snprintf(v[1], kStatisticsTextSize, "%s", colon);
  // The multiplications are 32-bit, as the counters are kept.
  FormatStatRatio(v[2], colon, "%1.1f%%", int32_t(uint32_t(c[1]) * 100u), c[2]);
  FormatStatRatio(v[3], colon, "%1.1f%%", int32_t(uint32_t(c[6]) * 100u), c[5]);
  FormatStatRatio(v[4], colon, "%1.3f", c[7], c[6]);
  FormatStatRatio(v[5], colon, "%1.2f", c[8], c[9]);
  FormatStatCount(v[6], colon, c[16], "");
  FormatStatRatio(v[7], colon, "%1.1f%%", int32_t(uint32_t(c[17]) * 100u), c[5]);
  // The denominator is the holes without a green in regulation: with 12 holes, 6 greens and 3
  // saves it is 300 / 6, or 50.0%. The subtraction is unsigned so that extreme counters wrap
  // instead of overflowing.
  FormatStatRatio(v[8], colon, "%1.1f%%", int32_t(uint32_t(c[18]) * 100u), int32_t(uint32_t(c[5]) - uint32_t(c[6])));
  std::snprintf(v[9], kStatisticsTextSize, Text(kFormatCount), c[19]);
  std::snprintf(v[10], kStatisticsTextSize, Text(kFormatCount), c[20]);
  std::snprintf(v[11], kStatisticsTextSize, Text(kFormatCount), c[21]);
  std::snprintf(v[12], kStatisticsTextSize, Text(kFormatCount), c[25]);
  char money[32];
  if (c[26]) {
    FormatMoney(c[26], money);
    std::snprintf(v[13], kStatisticsTextSize, Text(kFormatText), money);
  } else {
    std::snprintf(v[13], kStatisticsTextSize, "%s", colon);
  }
  std::snprintf(v[14], kStatisticsTextSize, Text(kFormatCount), c[22]);
  if (c[23]) {
    FormatMoney(c[23], money);
    std::snprintf(v[15], kStatisticsTextSize, Text(kFormatText), money);
  } else {
    std::snprintf(v[15], kStatisticsTextSize, "%s", colon);
  }
  return true;
}

void DrawGolferStatistics(Golfer* golfer, int32_t x, int32_t y) {
  GolferStatisticsPage page;
  if (!FormatGolferStatistics(golfer, &page)) return;
  DrawText(x, y, page.title);
  // The widest label sets the value column. (Measured in capitals, as the
  // page once was, the column of our bold face leaves no room for the
  // values inside the profile panel.)
  const int32_t vx = x + GetTextWidth(Text(15), 255) + 10;
  // Labels and values share ly, so both columns step down together.
  int32_t ly = y + kStatisticsFirstLineOffset;
  for (int i = 0; i < kStatisticsLines; ++i, ly += kStatisticsLineSpacing) {
    DrawText(x, ly, page.labels[i]);
    DrawText(vx, ly, page.values[i]);
  }
}

// Without a roster, or with no player in the slot, nothing is drawn.
void DrawPlayerStatistics(int32_t slot) {
  if (!CurrentRoster()) return;
  if (Player* p = CurrentRoster()->GetPlayer(slot)) DrawGolferStatistics(p, 200, 150);
}

void NotifyClubPanelRedrawn(int32_t) {}
int32_t NotifyClubShown() { return 0; }
