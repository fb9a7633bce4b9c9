// The statistics page's texts: a new golfer's, the ratios and averages with
// their denominators, Par Saves over the holes without a green in
// regulation, and earnings as money.
#include "roundui/golfer_stats.h"
#include "roundui/match_results.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/util/memory.h"
#include "round/player/golfer.h"

namespace {

// Formats in the constructor and keeps the result in ok. Check ok before calling Line: on failure
// the labels may still be null, and strcmp cannot take them.
struct Page {
  explicit Page(Golfer* g) { ok = FormatGolferStatistics(g, &page); }
  std::string Line(const char* label) const {
    for (int i = 0; i < kStatisticsLines; ++i)
      if (std::strcmp(page.labels[i], label) == 0) return page.values[i];
    // A label that is not on the page comes back as a readable message, so the failed comparison
    // names it.
    return "(no line " + std::string(label) + ")";
  }
  GolferStatisticsPage page{};
  bool ok = false;
};

// The counters are unsigned, so a negative value is stored wrapped, and the page's signed cast
// brings it back. The assertion leaves this helper alone, not the test that called it.
void Set(Golfer* g, int index, int32_t value) {
  GolferStats* s = g->LockStats();
  ASSERT_NE(s, nullptr);
  s->counters[index] = uint32_t(value);
  UnlockHandle(g->stats);
}

// Compares line by line in page order, so a value moved to another line fails even when its text
// is right.
TEST(GolferStatistics, ANewGolferShowsColonsZeroYardsAndZeroCounts) {
  Golfer g;
  std::strcpy(g.name, "Tester");
  Page p(&g);
  ASSERT_TRUE(p.ok) << "the block is made when there is none";
  EXPECT_STREQ(p.page.title, "Player: TESTER");
  const char* labels[kStatisticsLines] = {"Longest Drive",  "Driving Average", "Driving Accuracy", "Greens In Regulation",
                                          "Putts / G.I.R.", "Scoring Average", "Best Round",       "Par Breakers",
                                          "Par Saves",      "Holes-In-One",    "Eagles",           "Birdies",
                                          "Skins Wins",     "Skins Earnings",  "Tournament Wins",  "Tournament Earnings"};
  const char* values[kStatisticsLines] = {": 0 yards", ":", ":", ":", ":", ":", ":", ":",
                                          ":",         ": 0", ": 0", ": 0", ": 0", ":", ": 0", ":"};
  for (int i = 0; i < kStatisticsLines; ++i) {
    EXPECT_STREQ(p.page.labels[i], labels[i]) << i;
    EXPECT_STREQ(p.page.values[i], values[i]) << labels[i];
  }
}

// The counters are chosen so that a wrong divisor shows: 800 / 14 is 57.1, 600 / 12 is 50.0, 12 /
// 6 is 2.000, 289 / 4 is 72.25 and 300 / 12 is 25.0. Par Saves divides 300 by 12 - 6.
TEST(GolferStatistics, RatiosAveragesAndMoneyUseTheirOwnDenominators) {
  Golfer g;
  std::strcpy(g.name, "Ann");
  struct {
    int index;
    int32_t value;
  } counters[] = {{0, 301}, {1, 8},  {2, 14},  {3, 3500}, {4, 14},   {5, 12},  {6, 6},
                  {7, 12},  {8, 289}, {9, 4},  {16, 70},  {17, 3},   {18, 3},  {21, 2},
                  {23, 25000}, {26, 1234567}};
  for (const auto& c : counters) Set(&g, c.index, c.value);
  Page p(&g);
  ASSERT_TRUE(p.ok);
  struct {
    const char* label;
    const char* value;
  } want[] = {
      {"Longest Drive", ": 301 yards"},     {"Driving Average", ": 250 yards"},
      {"Driving Accuracy", ": 57.1%"},      {"Greens In Regulation", ": 50.0%"},
      {"Putts / G.I.R.", ": 2.000"},        {"Scoring Average", ": 72.25"},
      {"Best Round", ": 70 "},              {"Par Breakers", ": 25.0%"},
      {"Par Saves", ": 50.0%"},             {"Birdies", ": 2"},
      {"Tournament Earnings", ": $25,000"}, {"Skins Earnings", ": $1,234,567"},
  };
  // Looked up by label, so this table need not follow the order of the page.
  for (const auto& w : want) EXPECT_EQ(p.Line(w.label), w.value) << w.label;
}

// Counters from a spoilt golfer file: the page is still made (a division
// of the smallest number by -1 traps the processor, a difference past the
// 32 bits is undefined).
TEST(GolferStatistics, SpoiltCountersStillMakeAPage) {
  // The smallest number over -1 is 2147483648 in 64 bits and turns negative when cut back to 32.
  // In the second case the smallest number less 1 wraps to the largest, and no saves over that is
  // 0.0%.
  struct {
    const char* what;
    int a, b;
    int32_t va, vb;
    const char* label;
    const char* value;
  } cases[] = {
      {"driving distance over -1 drives", 3, 4, INT32_MIN, -1, "Driving Average", ": -2147483648 yards"},
      {"greens past the holes", 5, 6, INT32_MIN, 1, "Par Saves", ": 0.0%"},
      {"every counter at its largest", 3, 4, INT32_MAX, 1, "Driving Average", ": 2147483647 yards"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Golfer g;
    std::strcpy(g.name, "Spoilt");
    Set(&g, c.a, c.va);
    Set(&g, c.b, c.vb);
    Page p(&g);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.Line(c.label), c.value);
  }
}

// The minus sign stands after the dollar sign. Zero is "$0" here, although the statistics page
// shows a bare colon for zero earnings and does not call FormatMoney.
TEST(GolferStatistics, MoneyIsGroupedByThousands) {
  struct {
    int32_t amount;
    const char* text;
  } cases[] = {{0, "$0"}, {999, "$999"}, {1000, "$1,000"}, {25000, "$25,000"}, {-4500, "$-4,500"}};
  for (const auto& c : cases) {
    char out[32];
    FormatMoney(c.amount, out);
    EXPECT_STREQ(out, c.text) << c.amount;
  }
}

}  // namespace
