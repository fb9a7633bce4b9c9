#include "app/ui/credits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/res/ffn_font.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/memory.h"
#include "lib/sys/memman.h"
#include "os/time.h"
#include "os/window.h"
#include "tests/support/paths.h"

namespace {

// Which page and column each row of the table lands in; -1 for none.
std::vector<int> PageOfRow(const std::vector<CreditsPage>& pages) {
  std::vector<int> of(kCreditsRows, -1);
  for (size_t p = 0; p < pages.size(); ++p)
    for (int32_t i = 0; i < pages[p].columns * pages[p].rowsPerColumn; ++i) {
      const int32_t row = pages[p].firstRow + i;
      if (row < kCreditsRows) of[size_t(row)] = int(p);
    }
  return of;
}

}  // namespace

TEST(Credits, TheTableHoldsHeadingsNamesAndEmptyRows) {
  int headings = 0, names = 0, empty = 0;
  for (const CreditsRow& r : kCredits) {
    if (!r.text) ++empty;
    else if (r.colour == 0xFFEA) ++headings;
    else if (r.colour == 0xFFFF) ++names;
  }
  EXPECT_EQ(headings, 40);
  EXPECT_EQ(names, 108);
  EXPECT_EQ(empty, 43);
}

TEST(Credits, PagesForAFontSixteenPixelsHigh) {
  // Line 12, 35 rows a column: rows 0-104, then 105-190, and no third page.
  const std::vector<CreditsPage> pages = CreditsPages(16);
  ASSERT_EQ(pages.size(), 2u);
  for (const CreditsPage& p : pages) {
    EXPECT_EQ(p.columns, 3);
    EXPECT_EQ(p.rowsPerColumn, 35);
    EXPECT_EQ(p.lineHeight, 12);
    EXPECT_EQ(p.emptyStep, 12);  // a full line on pages 1 and 2
    EXPECT_EQ(p.centres[0], 210);
    EXPECT_EQ(p.centres[2], 630);
  }
  EXPECT_EQ(pages[0].firstRow, 0);
  EXPECT_EQ(pages[1].firstRow, 105);
}

TEST(Credits, TheThirdPageHasTwoColumnsOfOneRowMore) {
  // A large font: line 30, 14 rows a column.
  const std::vector<CreditsPage> pages = CreditsPages(40);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(pages[2].firstRow, 84);
  EXPECT_EQ(pages[2].columns, 2);
  EXPECT_EQ(pages[2].rowsPerColumn, 15);
  EXPECT_EQ(pages[2].emptyStep, 22);
  EXPECT_EQ(pages[2].centres[0], 260);
  EXPECT_EQ(pages[2].centres[1], 575);
  EXPECT_EQ(pages[3].firstRow, 114);
  EXPECT_EQ(pages[3].columns, 3);
}

// The builder's 14-pixel font, measured as the credits measure it (with the
// shadow): every row is on one page, none is left out, no page is empty.
TEST(Credits, TheBuiltFontShowsEveryRowOnce) {
  if (arenabase()) restorememman();
  InitMemorySystem();
  setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
  FileSpec fonts{};
  ASSERT_EQ(FileSpec::SetProgramFolder(&fonts), ERR_NONE);
  FileSpec::AppendPath(&fonts, "DATA|FONTS");
  FfnFont font = nullptr;
  ASSERT_EQ(LoadFfnFont(&font, &fonts, kCreditsFont, 8), ERR_NONE) << "build the data target";
  SetFfnFont(font, nullptr, kAlignCentre, 0xFFFF, 0, 0, 1);
  const int32_t height = GetFontHeight();
  SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  FreeFfnFont(&font);
  unsetenv("FAIRMOOR_HOME");
  restorememman();
  EXPECT_GE(height, 14);
  const std::vector<CreditsPage> pages = CreditsPages(height);
  ASSERT_FALSE(pages.empty());
  const std::vector<int> of = PageOfRow(pages);
  for (int r = 0; r < kCreditsRows; ++r) EXPECT_GE(of[size_t(r)], 0) << "row " << r;
  for (size_t p = 0; p < pages.size(); ++p) EXPECT_LT(pages[p].firstRow, kCreditsRows);
  // The rows of a column fit the credits area.
  for (const CreditsPage& p : pages)
    EXPECT_LE(p.rowsPerColumn * p.lineHeight, kCreditsArea.bottom - kCreditsArea.top + p.lineHeight);
  // A heading and its names stand in one column: a heading left at the foot
  // of a column, or a name carried over to the next column or page, reads
  // as if it belonged to another heading.
  std::vector<int> column(kCreditsRows, -1);
  int index = 0;
  for (const CreditsPage& p : pages)
    for (int32_t c = 0; c < p.columns; ++c, ++index)
      for (int32_t i = 0; i < p.rowsPerColumn; ++i)
        if (const int32_t row = p.firstRow + c * p.rowsPerColumn + i; row < kCreditsRows) column[size_t(row)] = index;
  int heading = -1;
  for (int r = 0; r < kCreditsRows; ++r) {
    if (!kCredits[r].text) continue;
    if (kCredits[r].colour == 0xFFEA) {
      heading = r;
    } else if (heading >= 0) {
      EXPECT_EQ(column[size_t(r)], column[size_t(heading)])
          << kCredits[r].text << " (row " << r << ") apart from its heading " << kCredits[heading].text;
    }
  }
}

class CreditsWait : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gMainWindow;
    gMainWindow = os::createwindow("credits test", os::defwindowproc, 0, 0, 0, 0, 10, 10);
    ASSERT_NE(gMainWindow, 0u);
    gKeyDown = 0;
  }
  void TearDown() override {
    os::settickoffset(0);
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
    }
    os::destroywindow(gMainWindow);
    gMainWindow = saved_;
    gKeyDown = 0;
  }
  os::hwnd saved_ = 0;
};

TEST_F(CreditsWait, APageStaysEightSeconds) {
  os::settickoffset(0);
  std::atomic<bool> ended{false}, endedEarly{false};
  std::thread clock([&] {
    // The fake clock: most of the page's time passes at once...
    os::sleepms(30);
    os::settickoffset(7700);  // about 7.73 s in, and 7.83 s when looked at
    os::sleepms(100);
    endedEarly = ended.load();
    // ...then the rest.
    os::settickoffset(8000);
  });
  const uint32_t start = os::ticks();
  const bool interrupted = WaitCreditsPage(kCreditsPageMs, nullptr);
  ended = true;
  const uint32_t took = os::ticks() - start;
  clock.join();
  EXPECT_FALSE(interrupted);
  EXPECT_FALSE(endedEarly.load());
  EXPECT_GE(took, 8000u);
  EXPECT_LT(took, 9000u);
}

TEST_F(CreditsWait, AClickOrAKeyEndsThePageAtOnce) {
  const struct {
    uint32_t down, up;
  } cases[] = {
      {os::WM_LBUTTONDOWN, os::WM_LBUTTONUP},  // a click already over when the credits look
      {os::WM_RBUTTONDOWN, os::WM_RBUTTONUP},
      {os::WM_KEYDOWN, os::WM_KEYUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.down);
    gKeyDown = 0;
    os::postmessage(gMainWindow, c.down, c.down == os::WM_KEYDOWN ? 'A' : 0, 0);
    os::postmessage(gMainWindow, c.up, c.down == os::WM_KEYDOWN ? 'A' : 0, 0);
    const uint32_t start = os::ticks();
    EXPECT_TRUE(WaitCreditsPage(kCreditsPageMs, nullptr));
    EXPECT_LT(os::ticks() - start, 500u);
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
    }
  }
}
