// The in-round message dialog on the live display with the built
// installation's in-round pictures: its controls and their places, the
// capitals, the answers of the keys and of a click, and the front end's
// menu object that keeps it from showing.
#include "roundui/golf_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/util/app_globals.h"
#include "app/res/brush_table.h"
#include "app/ui/graphic_button.h"
#include "app/ui/main_loop_testing.h"
#include "app/ui/static_graphic.h"
#include "course/anim/anim_list.h"
#include "front/menu_object.h"
#include "round/game/game.h"
#include "tests/support/box_capture.h"

namespace {

class GolfDialogs : public uitest::MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    saved_ = GetCurrentBrushTable();
    savedUi_ = gUiDir;
    // The program's interface folder, as start-up sets it; the dialog finds
    // its own pictures there, whatever table is current.
    ASSERT_EQ(FileSpec::SetProgramFolder(&gUiDir), ERR_NONE);
    FileSpec::AppendPath(&gUiDir, "DATA|UI");
    SetCurrentBrushTable(nullptr);
    game_.roundRunning = 1;
    gGame = &game_;
    gCurrentScreen = &below_;
  }
  void TearDown() override {
    gCurrentScreen = nullptr;
    gGame = nullptr;
    SetCurrentBrushTable(saved_);
    gUiDir = savedUi_;
    delete gMenuObject;
    gMenuObject = nullptr;
    MainLoopTest::TearDown();
    // The main window procedure saw its window go with the fixture: the
    // next fixture's window is a live one.
    gMainWindowDestroyed = 0;
  }
  // Runs the dialog while the player answers.
  int32_t Answer(int32_t buttons, const std::function<void()>& answer) {
    int32_t result = -1;
    {
      Player p([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        answer();
      });
      result = RunGolfDialog("Play on?", buttons, 1);
    }
    return result;
  }
  // The messages still on their way, handled as the main loop would.
  static void Drain() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    os::Msg m;
    while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) {
      os::translatemessage(&m);
      os::dispatchmessage(&m);
    }
  }
  static Point TopLeft(Control* c) { return Point{c->rect.left, c->rect.top}; }

  BrushTable* saved_ = nullptr;
  FileSpec savedUi_{};
  Game game_;
  Screen below_;
};

}  // namespace

TEST_F(GolfDialogs, TheKeysAnswerForOneAndThreeButtons) {
  struct Case {
    int32_t buttons;
    const char* keys;  // typed; "\r" Enter, "\x1b" Escape
    int32_t answer;
  } cases[] = {
      {1, "\r", 1}, {1, "o", 1}, {1, "\x1b", 3}, {1, ".", 3},
      {3, "o", 1},  {3, "n", 2}, {3, "c", 3},    {2, "n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " with " + std::to_string(c.buttons));
    const std::string keys = c.keys;
    const auto start = std::chrono::steady_clock::now();
    const int32_t got = Answer(c.buttons, [keys] {
      if (keys == "\r")
        TapEnter();
      else if (keys == "\x1b")
        TapEscape();
      else
        Type(keys);
    });
    EXPECT_EQ(got, c.answer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "answered at once";
    EXPECT_EQ(gCurrentScreen, &below_) << "the screen before it is current again";
    EXPECT_EQ(game_.modalDialogUp, 0u);
    // What is left of the typing (the key's release) goes before the next.
    Drain();
  }
}

TEST_F(GolfDialogs, AClickOnNoAnswersTwo) {
  const int32_t got = Answer(3, [] {
    Move(198, 295);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Button(true, 198, 295);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Button(false, 198, 295);
  });
  EXPECT_EQ(got, 2);
}

// The screen below compares the pointer with where it last saw it: a
// control of its own under the answered button lights at its next pass
// and so takes the next click there, though the pointer did not move after
// the answer. Each case is how the pointer came to NO.
TEST_F(GolfDialogs, TheScreenBelowTakesThePointerUpWhereItLastSawIt) {
  const struct {
    const char* name;
    bool jumped;  // the press came with the move, no pass between
  } cases[] = {{"moved, then pressed", false}, {"jumped with its press", true}};
  auto* under = new GolfButton(CONTROL_ENABLED | CONTROL_VISIBLE, 99, CONTROL_KIND_BUTTON, 0, &below_);
  under->rect = Rect{180, 280, 230, 310};
  ASSERT_EQ(below_.AddControl(under), ERR_NONE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    below_.focus = nullptr;
    under->SetHighlight(0);
    SetSeenMousePosition(Point{40, 40});  // the screen below saw it there last
    const bool jumped = c.jumped;
    const int32_t got = Answer(3, [jumped] {
      Move(198, 295);
      if (!jumped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Button(true, 198, 295);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      Button(false, 198, 295);
    });
    EXPECT_EQ(got, 2);
    Drain();
    EXPECT_EQ(SeenMousePosition().x, 40);
    EXPECT_EQ(SeenMousePosition().y, 40);
    below_.Idle();
    EXPECT_EQ(below_.focus, under) << "the control under the pointer lights";
    EXPECT_TRUE(under->Highlighted());
  }
}

TEST_F(GolfDialogs, TheButtonsStandWhereTheirCountPutsThemAndTheTextIsInCapitals) {
  struct Case {
    int32_t buttons;
    std::vector<std::pair<uint16_t, Point>> controls;  // after the backdrop, in order of creation
  } cases[] = {
      {1, {{kGolfDialogOk, {270, 275}}}},
      {2, {{kGolfDialogNo, {150, 275}}, {kGolfDialogOk, {390, 275}}}},
      {3, {{kGolfDialogCancel, {270, 275}}, {kGolfDialogNo, {150, 275}}, {kGolfDialogOk, {390, 275}}}},
      {0, {}},
      {4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    GolfDialog d("Out of memory reading course info! Game will exit.", c.buttons);
    EXPECT_EQ(d.ready, 1);
    EXPECT_STREQ(d.text, "OUT OF MEMORY READING COURSE INFO! GAME WILL EXIT.");
    ASSERT_EQ(d.ControlCount(), 1 + c.controls.size());
    EXPECT_EQ(TopLeft(d.ControlAt(0)).x, 130);
    EXPECT_EQ(TopLeft(d.ControlAt(0)).y, 155);
    EXPECT_NE(dynamic_cast<ErasingGraphic*>(d.ControlAt(0)), nullptr);
    for (size_t k = 0; k < c.controls.size(); ++k) {
      Control* b = d.ControlAt(uint32_t(k + 1));
      ASSERT_NE(dynamic_cast<GraphicButton*>(b), nullptr);
      EXPECT_EQ(b->id, c.controls[k].first);
      EXPECT_EQ(TopLeft(b).x, c.controls[k].second.x);
      EXPECT_EQ(TopLeft(b).y, c.controls[k].second.y);
      EXPECT_TRUE(b->Enabled() && b->Visible());
    }
  }
}

// The dialog is shown from the front end (the course information's reader
// runs there) and in a round, where no table is current once the front
// end's has gone with it: in both it takes its pictures from the in-round
// interface's own table, and the table that was current stays current.
TEST_F(GolfDialogs, ItsPicturesAreTheInRoundOnesWhateverTableIsCurrent) {
  FileSpec menus{};
  ASSERT_EQ(FileSpec::SetProgramFolder(&menus), ERR_NONE);
  FileSpec::AppendPath(&menus, "DATA|MENUS");
  BrushTable* menuTable = new BrushTable(kMenuImageTable, &menus);
  const struct {
    const char* name;
    BrushTable* current;
  } cases[] = {{"in a round, no table", nullptr}, {"in the front end, the menus' table", menuTable}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCurrentBrushTable(c.current);
    BrushTable* before = GetCurrentBrushTable();
    fmtest::BoxCapture boxes;
    {
      GolfDialog d("Out of memory reading course info! Game will exit.", 3);
      ASSERT_EQ(d.ControlCount(), 4u);
      // The plate is the notice's tall one, each button the dialog's face.
      const struct {
        uint32_t at;
        int32_t width, height;
      } pictures[] = {{0, 390, 176}, {1, 96, 40}, {2, 96, 40}, {3, 96, 40}};
      for (const auto& p : pictures) {
        auto* g = dynamic_cast<StaticGraphic*>(d.ControlAt(p.at));
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->image, nullptr) << "control " << p.at;
        EXPECT_EQ(g->image->width, p.width) << "control " << p.at;
        EXPECT_EQ(g->image->height, p.height) << "control " << p.at;
      }
      EXPECT_EQ(GetCurrentBrushTable(), before);
    }
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text;
  }
  SetCurrentBrushTable(nullptr);
  delete menuTable;
}

TEST_F(GolfDialogs, ThePresentedDialogShowsItsPlateButtonsAndText) {
  const Rect all{0, 0, kWidth, kHeight};
  FillBufferRect(&EraseBuffer(), 0, 0, kWidth, kHeight, 0x2104);
  FillBufferRect(&Drawn(), 0, 0, kWidth, kHeight, 0x2104);
  GolfDialog d("Save the game before you quit?", 3);
  gCurrentScreen = &d;
  d.Screen::Draw(0);
  std::vector<uint16_t> bare;
  for (int y = 175; y < 260; ++y)
    for (int x = 150; x < 494; ++x) bare.push_back(Pixel(Drawn(), x, y));
  d.Present();
  CopyBufferRect(&gDisplay, &all, &Drawn(), &all);
  // The plate, each button's face, and letters inside the text's box.
  EXPECT_NE(Pixel(Drawn(), 135, 160), 0x2104);
  for (int x : {198, 318, 438}) EXPECT_NE(Pixel(Drawn(), x, 280), 0x2104) << x;
  int ink = 0;
  size_t k = 0;
  for (int y = 175; y < 260; ++y)
    for (int x = 150; x < 494; ++x) ink += Pixel(Drawn(), x, y) != bare[k++];
  EXPECT_GT(ink, 50) << "the message's letters";
  WriteScreen(std::getenv("FM_GOLF_DIALOG_PPM"));
  gCurrentScreen = &below_;
}

TEST_F(GolfDialogs, WhileAMenuObjectExistsNothingIsShown) {
  gMenuObject = new MenuObject;
  FillBufferRect(&Drawn(), 0, 0, kWidth, kHeight, 0x2104);
  EXPECT_EQ(RunGolfDialog("Anything", 1, 1), 0);
  EXPECT_EQ(gCurrentScreen, &below_);
  EXPECT_EQ(game_.modalDialogUp, 0u);
  EXPECT_EQ(Pixel(Drawn(), 135, 160), 0x2104);
}
