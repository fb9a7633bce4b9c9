#include "roundui/notice_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/ui/graphic_button.h"
#include "app/ui/main_loop_testing.h"
#include "app/ui/static_graphic.h"
#include "app/util/app_flags.h"
#include "front/menu_object.h"
#include "tests/support/box_capture.h"

namespace {

// The screen under the notice: it counts its draws.
class Below : public Screen {
 public:
  void Draw(int32_t update) override {
    ++draws;
    Screen::Draw(update);
  }
  int draws = 0;
};

class CountedMenu : public MenuObject {
 public:
  explicit CountedMenu(int* deleted) : deleted_(deleted) {}
  ~CountedMenu() override { ++*deleted_; }

 private:
  int* deleted_;
};

int gFinished = 0;
void OnFinish() { ++gFinished; }

class Notices : public uitest::MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    // The game's sounds come back with its focus after an error box; the
    // fixture runs no timer for the real sound system.
    SetSoundLibrary(&sounds_);
    gFinished = 0;
    gCurrentScreen = &below;
  }
  void TearDown() override {
    if (gCurrentScreen != &below) delete gCurrentScreen;
    audiotest::ResetAudio();
    SetSoundLibrary(nullptr);
    SetCurrentBrushTable(table_);
    delete roundTable_;
    delete gMenuObject;
    gMenuObject = nullptr;
    MainLoopTest::TearDown();
  }
  // A round, with the in-round interface's pictures.
  void InRound() {
    game.roundRunning = 1;
    gGame = &game;
    UseRoundTable(true);
  }
  void UseRoundTable(bool on) {
    if (!roundTable_) {
      FileSpec ui{};
      EXPECT_EQ(FileSpec::SetProgramFolder(&ui), ERR_NONE);
      FileSpec::AppendPath(&ui, "DATA|UI");
      roundTable_ = new BrushTable(kRoundImageTable, &ui);
    }
    SetCurrentBrushTable(on ? roundTable_ : table_);
  }
  BrushTable* roundTable_ = nullptr;
  audiotest::FakeLibrary sounds_;
  // Runs a modal notice while the player confirms it with Enter. An error
  // box shown while the notice is built (a missing picture) gives the game
  // its focus back once answered, and the game then lets go of any input
  // that came before: a player who sees the notice still up presses again.
  void RunModal(uint32_t fatal) {
    std::atomic<bool> closed{false};
    {
      Player p([&closed] {
        for (int i = 0; i < 20 && !closed; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 30 : 250));
          if (!closed) TapEnter();
        }
      });
      RunNoticeDialog(fatal, nullptr, "The course disc", "is missing.", nullptr, nullptr, 0, OnFinish, 1);
      closed = true;
    }
    // An Enter pressed as the notice closed is not left for the screen below.
    os::Msg m;
    while (os::peekmessage(&m, 0, os::WM_KEYFIRST, os::WM_KEYLAST, os::PM_REMOVE)) {
    }
  }
  // The golf messages waiting for the game.
  static std::vector<os::wparam> GolfMessages() {
    std::vector<os::wparam> got;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, WM_GOLF_MESSAGE, WM_GOLF_MESSAGE, os::PM_REMOVE)) got.push_back(m.wp);
    return got;
  }
  static Rect Around(const Control* c) { return c->rect; }
  Below below;
  Game game;
};

TEST_F(Notices, TheLooksTheirPicturesAndTheirTitles) {
  const struct {
    bool inRound;
    uint32_t fatal, tall;
    int16_t plate;
    Point at;
    const char* title;
  } cases[] = {
      {false, 0, 0, kNoticePlate, {103, 136}, "SORRY"},
      {false, 1, 1, kNoticeTallPlate, {188, 125}, "FATAL ERROR"},
      {true, 0, 0, kRoundNoticePlate, {65, 31}, "SORRY"},
      {true, 0, 1, kRoundNoticeTallPlate, {125, 159}, "SORRY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plate);
    gGame = c.inRound ? &game : nullptr;
    game.roundRunning = 1;
    UseRoundTable(c.inRound);
    NoticeDialog d(c.fatal, nullptr, "a", nullptr, nullptr, nullptr, c.tall, nullptr, 0);
    EXPECT_EQ(d.frontEnd, c.inRound ? 0u : 1u);
    EXPECT_EQ(d.ready, 1u);
    EXPECT_EQ(d.returnScreen, &below);
    EXPECT_STREQ(d.title, c.title);
    ASSERT_NE(d.backdrop, nullptr);
    EXPECT_EQ(d.backdrop->image, ResolveImage(c.plate));
    EXPECT_EQ(d.backdrop->rect.left, c.at.x);
    EXPECT_EQ(d.backdrop->rect.top, c.at.y);
    EXPECT_EQ(d.okText != nullptr, !c.inRound);
    EXPECT_EQ(d.okImage != nullptr, c.inRound);
    // The OK is a button picture whichever the look (the menus' image 13
    // is a twinkle of the sparkle).
    GraphicButton* ok = c.inRound ? d.okImage : d.okText;
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(ok->image, nullptr);
    EXPECT_GT(ok->image->width, ok->image->height);
    EXPECT_EQ(d.remapTable[0x11], c.inRound ? 0x11 : 0xDC);
    EXPECT_EQ(d.remapTable[0xC1], c.inRound ? 0xDC : 0xC1);
    EXPECT_EQ(gNoticeDone, 0);
  }
}

TEST_F(Notices, TheFrontEndsOkShowsItsLabelAndAClickClosesTheNotice) {
  RunNoticeDialog(0, "SORRY", "No courses found,", "please insert CD!", nullptr, nullptr, 0, OnFinish, 0);
  auto* notice = dynamic_cast<NoticeDialog*>(gCurrentScreen);
  ASSERT_NE(notice, nullptr);
  ASSERT_NE(notice->okText, nullptr);
  const Rect ok = Around(notice->okText);
  EXPECT_EQ(ok.left, 260);
  EXPECT_EQ(ok.top, 305);
  // The face is drawn, and the white label on it.
  EXPECT_TRUE(Inked(ok));
  bool white = false;
  for (int y = ok.top; y < ok.bottom; ++y)
    for (int x = ok.left; x < ok.right; ++x) white = white || Pixel(Drawn(), x, y) == 0xFFFF;
  EXPECT_TRUE(white);
  const int x = (ok.left + ok.right) / 2, y = (ok.top + ok.bottom) / 2;
  RunLoop([x, y] { Click(x, y); });
  EXPECT_EQ(gNoticeDone, 1);
  EXPECT_EQ(gCurrentScreen, &below);
  EXPECT_EQ(below.draws, 1);
  EXPECT_EQ(gFinished, 1);
}

TEST_F(Notices, TheTextIsDrawnInTheSlotsFontLineByLine) {
  RunNoticeDialog(0, nullptr, "first", "second", nullptr, "fourth", 0, nullptr, 0);
  SlotFontMetrics m{};
  ASSERT_TRUE(SelectSlotFont(kNoticeFontSlot, &Drawn(), kAlignCentre, nullptr, &m));
  ASSERT_GT(m.spacing, 0);
  auto band = [&](int32_t baseline) { return Rect{200, baseline - m.ascent, 440, baseline}; };
  // White text over the plate's blue: its brightest pixels.
  auto lit = [&](const Rect& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (Pixel(Drawn(), x, y) == 0xFFFF) return true;
    return false;
  };
  const int32_t first = 161 + 2 * m.spacing;
  EXPECT_TRUE(lit(band(161)));                      // the title
  EXPECT_TRUE(lit(band(first)));                    // line 1
  EXPECT_TRUE(lit(band(first + m.spacing)));        // line 2
  EXPECT_FALSE(lit(band(first + 2 * m.spacing)));   // the missing line keeps its place
  EXPECT_TRUE(lit(band(first + 3 * m.spacing)));    // line 4
}

TEST_F(Notices, OnlyANonModalNoticeCallsItsFinish) {
  // Modal: Enter in its own loop ends it, and nothing of the deleted
  // notice is read afterwards (the sanitizers watch).
  RunModal(0);
  EXPECT_EQ(gNoticeDone, 1);
  EXPECT_EQ(gCurrentScreen, &below);
  EXPECT_EQ(gFinished, 0);
  // Non-modal, in round: its image OK takes the click.
  InRound();
  RunNoticeDialog(0, nullptr, "Hole loaded", nullptr, nullptr, nullptr, 0, OnFinish, 0);
  auto* notice = dynamic_cast<NoticeDialog*>(gCurrentScreen);
  ASSERT_NE(notice, nullptr);
  ASSERT_NE(notice->okImage, nullptr);
  const Rect ok = notice->okImage->rect;
  RunLoop([ok] { Click((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2); });
  EXPECT_EQ(gCurrentScreen, &below);
  EXPECT_EQ(gFinished, 1);
}

TEST_F(Notices, AFatalInRoundNoticeQuitsTheGame) {
  InRound();
  RunModal(1);
  EXPECT_EQ(gNoticeDone, 1);
  EXPECT_EQ(GolfMessages(), std::vector<os::wparam>{GM_QUIT});
  EXPECT_EQ(gQuitRequested, 0);
  EXPECT_EQ(gFinished, 0);
}

TEST_F(Notices, AFatalFrontEndNoticeEndsTheProgram) {
  int deleted = 0;
  gMenuObject = new CountedMenu(&deleted);
  RunModal(1);
  EXPECT_EQ(gNoticeDone, 1);
  EXPECT_EQ(gQuitRequested, 1);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(gMenuObject, nullptr);
  EXPECT_TRUE(GolfMessages().empty());
}

TEST_F(Notices, ANoticeWithoutItsPicturesStillEndsOnEnter) {
  SetCurrentBrushTable(nullptr);
  fmtest::BoxCapture boxes;  // the missing pictures are reported
  RunModal(0);
  EXPECT_EQ(gNoticeDone, 1);
  EXPECT_EQ(gCurrentScreen, &below);
}

}  // namespace
