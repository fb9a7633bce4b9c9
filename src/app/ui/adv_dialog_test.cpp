#include "app/ui/adv_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/edit_field.h"
#include "app/ui/live_screen_testing.h"
#include "app/ui/ui_testing.h"
#include "app/util/file_spec.h"
#include "lib/sys/byteorder.h"
#include "os/message.h"
#include "os/time.h"
#include "round/game/game.h"

namespace {

using uitest::kH;
using uitest::kW;
using uitest::PictureBank;
using uitest::UiTest;

constexpr uint16_t kBack = 0x8410;                           // the screen below
constexpr uint16_t kHalf = uint16_t((kBack >> 1) & 0x7BEF);  // the panel's darkening of it
constexpr uint32_t kGolfMessage = 0x700;

// A screen that counts its redraws.
class CountingScreen : public Screen {
 public:
  void Draw(int32_t update) override {
    ++draws;
    Screen::Draw(update);
  }
  int draws = 0;
};

int TestIdle();

class CountingDialog : public AdvDialog {
 public:
  CountingDialog(int32_t x, int32_t y, int32_t w, int32_t h) : AdvDialog(nullptr, nullptr, x, y, nullptr, nullptr, w, h) {}
  void Draw(int32_t update) override {
    ++draws;
    AdvDialog::Draw(update);
  }
  // The main loop's idle pass reaches the dialog while it is on top.
  bool Idle() override {
    TestIdle();
    return AdvDialog::Idle();
  }
  int draws = 0;
};

// The current game's modal-dialog flag as the dialog's own code saw it
// (99 while there is no game).
std::vector<uint32_t> gFlagSeen;
void NoteGameFlag() { gFlagSeen.push_back(gGame ? gGame->modalDialogUp : 99u); }

// A derived dialog with key handling of its own.
class KeyDialog : public CountingDialog {
 public:
  KeyDialog() : CountingDialog(40, 30, 80, 40) {}
  bool KeyDown(int16_t key) override {
    NoteGameFlag();
    seen.push_back(key);
    return CountingDialog::KeyDown(key);
  }
  std::vector<int16_t> seen;
};

// A control that keeps the keys it is given.
class KeyRecorder : public Control {
 public:
  KeyRecorder() : Control(CONTROL_ENABLED | CONTROL_VISIBLE, 9, 1, 0, nullptr) { rect = kEmptyRect; }
  bool KeyDown(int16_t key) override {
    keys.push_back(key);
    return true;
  }
  void Draw(int32_t) override {}
  void Erase(int32_t) override {}
  std::vector<int16_t> keys;
};

// A control of the screen below that the pointer lights.
using Spot = uitest::PointerSpot;

// What the window procedure of the test's own window saw, in order.
std::vector<uint32_t> gHandled;
os::lresult RecordingProc(os::hwnd, uint32_t message, os::wparam, os::lparam) {
  gHandled.push_back(message);
  return 0;
}

// The dialog's idle pass in the modal loop: runs a test's hook, then gives
// the processor back for a moment.
void (*gOnIdle)() = nullptr;
int gIdlePasses = 0;
int TestIdle() {
  ++gIdlePasses;
  NoteGameFlag();
  if (gOnIdle) gOnIdle();
  os::sleepms(1);
  return 1;
}

AdvDialog* gEnding = nullptr;
int gButtonFires = 0;
void EndWithOne(GenericControl*) {
  ++gButtonFires;
  // The game's flag is up while the dialog's actions run.
  NoteGameFlag();
  EXPECT_EQ(gFlagSeen.back(), 1u);
  gEnding->EndModal(1);
}

class Dialogs : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Fill(EraseBuffer(), kBack);
    Fill(Drawn(), kBack);
    Fill(gDisplay, 0);
    gCurrentScreen = &below;
    gOnIdle = nullptr;
    gIdlePasses = 0;
    gHandled.clear();
    gFlagSeen.clear();
    gButtonFires = 0;
    gGame = &game_;
    window_ = os::createwindow("dialog test window", RecordingProc, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(window_, 0u);
    gHandled.clear();  // its creation
  }
  void TearDown() override {
    os::settickoffset(0);
    os::destroywindow(window_);
    gGame = nullptr;
    gCurrentScreen = nullptr;
    UiTest::TearDown();
  }
  static void PostChar(int c) { os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(c), 0); }

  CountingScreen below;
  Game game_;
  os::hwnd window_ = 0;
};

TEST_F(Dialogs, EachDialogStacksOnTheCurrentScreenAndPutsItBackWhenDeleted) {
  auto* first = new CountingDialog(20, 20, 60, 40);
  EXPECT_EQ(first->previousScreen, &below);
  EXPECT_EQ(gCurrentScreen, first);
  // Every dialog has its hidden default button from the start.
  ASSERT_EQ(first->ControlCount(), 1u);
  Control* fallback = first->ControlAt(0);
  EXPECT_NE(dynamic_cast<DialogButton*>(fallback), nullptr);
  EXPECT_FALSE(fallback->Visible());
  EXPECT_FALSE(fallback->Enabled());
  EXPECT_EQ(first->frame, (Rect{14, 14, 86, 66}));  // 6 pixels of frame without a picture

  auto* second = new CountingDialog(30, 30, 40, 20);
  EXPECT_EQ(second->previousScreen, first);
  EXPECT_EQ(gCurrentScreen, second);
  delete second;
  EXPECT_EQ(gCurrentScreen, first);
  EXPECT_EQ(first->draws, 1);  // the dialog below is redrawn
  delete first;
  EXPECT_EQ(gCurrentScreen, &below);
  EXPECT_EQ(below.draws, 1);
}

// The screen below takes up the pointer where the dialog left it: the
// control that was lit under the pointer when the dialog opened goes dark
// when the dialog closes with the pointer elsewhere (it kept its light, and
// after a while its tool-tip, until the pointer next moved), the one under
// the pointer is lit; a focus the keys gave stays when the pointer never
// moved while the dialog was up.
TEST_F(Dialogs, TheScreenBelowTakesUpThePointerWhereTheDialogLeftIt) {
  auto* opener = new Spot({10, 10, 30, 20});
  auto* other = new Spot({50, 80, 70, 90});
  ASSERT_EQ(below.AddControl(opener), ERR_NONE);
  ASSERT_EQ(below.AddControl(other), ERR_NONE);
  MovePointer(20, 15);
  below.Idle();
  ASSERT_EQ(below.focus, opener);

  auto* d = new CountingDialog(40, 30, 80, 40);
  MovePointer(60, 50);  // to the dialog's own button
  d->Idle();
  delete d;
  below.Idle();
  EXPECT_EQ(below.focus, nullptr);
  EXPECT_FALSE(opener->Highlighted());

  MovePointer(20, 15);
  below.Idle();
  ASSERT_EQ(below.focus, opener);
  d = new CountingDialog(40, 30, 80, 40);
  MovePointer(60, 85);
  d->Idle();
  delete d;
  below.Idle();
  EXPECT_EQ(below.focus, other);
  EXPECT_TRUE(other->Highlighted());
  EXPECT_FALSE(opener->Highlighted());

  // Focus by the keys, the pointer at rest throughout.
  below.KeyDown(KEY_TAB);
  ASSERT_EQ(below.focus, opener);
  d = new CountingDialog(40, 30, 80, 40);
  d->Idle();
  delete d;
  below.Idle();
  EXPECT_EQ(below.focus, opener);
  EXPECT_TRUE(opener->Highlighted());
}

TEST_F(Dialogs, WithRedrawOwnerOnCloseClearedTheScreenBelowIsNotRedrawn) {
  for (int redraw : {1, 0}) {
    below.draws = 0;
    auto* d = new CountingDialog(20, 20, 60, 40);
    d->SetRedrawOwnerOnClose(redraw);
    EXPECT_EQ(d->GetRedrawOwnerOnClose(), uint32_t(redraw));
    delete d;
    EXPECT_EQ(below.draws, redraw) << "redraw " << redraw;
    EXPECT_EQ(gCurrentScreen, &below);
  }
}

TEST_F(Dialogs, PresentDarkensTheAreaOnTheDisplayAtOnceAndEndModalRestoresIt) {
  for (int hide : {1, 0}) {
    Fill(Drawn(), kBack);
    Fill(gDisplay, 0);
    CountingDialog d(40, 30, 80, 40);
    d.SetHideOnEnd(hide);
    d.Present(1);
    // The content is the screen below at half brightness, on the display
    // already; outside the frame nothing changed.
    EXPECT_EQ(Pixel(Drawn(), 60, 50), kHalf);
    EXPECT_EQ(Pixel(gDisplay, 60, 50), kHalf);
    EXPECT_NE(Pixel(Drawn(), 35, 50), kBack);  // the shaded frame
    EXPECT_EQ(Pixel(Drawn(), 33, 50), kBack);
    EXPECT_EQ(Pixel(gDisplay, 33, 50), 0);

    EXPECT_EQ(d.EndModal(5), 5);
    EXPECT_EQ(d.done, 1u);
    EXPECT_EQ(d.result, 5);
    const uint16_t expected = hide ? kBack : kHalf;
    EXPECT_EQ(Pixel(Drawn(), 60, 50), expected) << "hide " << hide;
    EXPECT_EQ(Pixel(gDisplay, 60, 50), expected) << "hide " << hide;
    EXPECT_EQ(Pixel(Drawn(), 35, 50) == kBack, hide == 1);
    d.SetRedrawOwnerOnClose(0);
  }
}

TEST_F(Dialogs, EscapeAnswersZeroAndOtherCharactersGoToTheDialogsControls) {
  KeyDialog d;
  auto* keys = new KeyRecorder;
  ASSERT_EQ(d.AddControl(keys), ERR_NONE);
  d.result = 9;
  PostChar('a');
  PostChar(0xE9);  // a Latin-1 letter comes as 0xE9, as it does to a menu
  PostChar(KEY_ESCAPE);
  PostChar('b');  // after Escape: left in the queue
  EXPECT_EQ(d.RunModal(), 0);
  EXPECT_EQ(d.seen, (std::vector<int16_t>{'a', 0xE9}));  // Escape never reaches it
  EXPECT_EQ(keys->keys, (std::vector<int16_t>{'a', 0xE9}));
  // The game's flag was up while the loop ran, and is down again.
  ASSERT_FALSE(gFlagSeen.empty());
  for (uint32_t seen : gFlagSeen) EXPECT_EQ(seen, 1u);
  EXPECT_EQ(game_.modalDialogUp, 0u);
  os::Msg m;
  ASSERT_TRUE(os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE));
  EXPECT_EQ(m.message, os::WM_CHAR);
  EXPECT_EQ(m.wp, os::wparam('b'));
}

TEST_F(Dialogs, ATimeOutAnswersItsResultOnceItHasPassedSinceRunModalBegan) {
  CountingDialog d(40, 30, 80, 40);
  d.timeoutMs = 40;
  d.timeoutResult = 7;
  d.timeoutStart = 0;  // RunModal counts from its own start
  const uint32_t start = os::ticks();
  EXPECT_EQ(d.RunModal(), 7);
  EXPECT_GE(os::ticks() - start, 40u);
  EXPECT_GT(gIdlePasses, 0);
  EXPECT_EQ(Pixel(gDisplay, 60, 50), kBack);  // hidden on the display at the end
}

// The fake clock of the input test: every idle pass moves os::ticks() on by
// a whole simulated second, so the few real milliseconds that a busy machine
// adds between two passes cannot decide when the time-out falls due.
constexpr uint32_t kPassMs = 1000;
uint32_t gClockOffset = 0;
os::hwnd gInputWindow = 0;
uint32_t gInputStart = 0;
uint32_t gInputFor = 0;
uint32_t gLastInput = 0;
// One message a pass until one has gone at or after the end of the while.
void PostInputForAWhile() {
  gClockOffset += kPassMs;
  os::settickoffset(gClockOffset);
  if (gLastInput - gInputStart >= gInputFor) return;
  gLastInput = os::ticks();
  os::postmessage(gInputWindow, os::WM_MOUSEMOVE, 0, 0);
}

TEST_F(Dialogs, InputRestartsTheTimeOutOnlyWhenAskedTo) {
  CountingDialog d(40, 30, 80, 40);
  d.timeoutMs = 30 * kPassMs;
  d.timeoutResult = 4;
  d.inputRestartsTimeout = 1;
  gInputWindow = window_;
  gClockOffset = 0;
  os::settickoffset(0);
  const uint32_t start = os::ticks();
  gInputStart = gLastInput = start;
  gInputFor = 60 * kPassMs;
  gOnIdle = PostInputForAWhile;
  EXPECT_EQ(d.RunModal(), 4);
  // Input went on for 60 s and each message restarted the 30 s.
  EXPECT_GE(os::ticks() - start, 90 * kPassMs);
  EXPECT_FALSE(gHandled.empty());
  EXPECT_EQ(gHandled[0], os::WM_MOUSEMOVE);  // dispatched to its window
}

TEST_F(Dialogs, AGolfMessagePostedWhileTheDialogIsOpenIsHandledAfterItCloses) {
  auto* d = new CountingDialog(40, 30, 80, 40);
  gEnding = d;
  auto* ok = new DialogButton(60, 50, "OK", nullptr, d, 'O', kAlignLeft, 1, CONTROL_KIND_BUTTON,
                              CONTROL_ENABLED | CONTROL_VISIBLE, 0, "click1");
  ok->fireCallback = EndWithOne;
  ASSERT_EQ(d->AddControl(ok), ERR_NONE);
  os::postmessage(window_, kGolfMessage, 3, 0);
  os::postmessage(window_, os::WM_TIMER, 1, 0);
  // The button's action arrives as a deferred click, as its idle tick posts it.
  os::postmessage(gMainWindow, WM_DEFERRED_CLICK, DEFERRED_CLICK_FIRE, reinterpret_cast<os::lparam>(ok));
  EXPECT_EQ(d->RunModal(), 1);
  EXPECT_EQ(gButtonFires, 1);
  EXPECT_EQ(game_.modalDialogUp, 0u);
  // The timer went through; the golf message is still waiting.
  EXPECT_EQ(gHandled, std::vector<uint32_t>{os::WM_TIMER});
  delete d;
  EXPECT_EQ(gCurrentScreen, &below);
  os::Msg m;
  while (os::peekmessage(&m, window_, 0, 0, os::PM_REMOVE)) os::dispatchmessage(&m);
  EXPECT_EQ(gHandled, (std::vector<uint32_t>{os::WM_TIMER, kGolfMessage}));
}


TEST_F(Dialogs, TheGamesModalFlagIsUpOnlyWhileADialogsLoopRunsAndNeedsNoGame) {
  for (bool withGame : {true, false}) {
    SCOPED_TRACE(withGame ? "with a game" : "without a game");
    Game game;
    gGame = withGame ? &game : nullptr;
    gFlagSeen.clear();
    {
      CountingDialog d(40, 30, 80, 40);
      d.timeoutMs = 20;
      d.timeoutResult = 5;
      EXPECT_EQ(d.RunModal(), 5);
    }
    ASSERT_FALSE(gFlagSeen.empty());
    for (uint32_t seen : gFlagSeen) EXPECT_EQ(seen, withGame ? 1u : 99u);
    EXPECT_EQ(game.modalDialogUp, 0u);
  }
}

TEST_F(Dialogs, APictureSetsTheSizeCentresTheDialogAndIsRepaintedBehindItsButtons) {
  char tmpl[] = "/tmp/fm-dialog-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const auto bytes = PictureBank(40, 20, 0x07E0);
  std::ofstream(dir + "/panel.fsh", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  setenv("FAIRMOOR_HOME", dir.c_str(), 1);
  FileSpec folder{};
  ASSERT_EQ(FileSpec::SetProgramFolder(&folder), ERR_NONE);
  {
    AdvDialog d(&folder, "panel.fsh", 3, 3, nullptr, nullptr, 10, 10);
    EXPECT_EQ(d.hasBackground, 1u);
    EXPECT_EQ(d.width, 40);
    EXPECT_EQ(d.height, 20);
    EXPECT_EQ(d.x, (kW - 40) / 2);
    EXPECT_EQ(d.y, (kH - 20) / 2);
    EXPECT_EQ(d.frame, (Rect{80, 50, 120, 70}));  // no shaded frame around a picture
    d.Present(0);
    EXPECT_EQ(Pixel(Drawn(), 80, 50), 0x07E0);
    EXPECT_EQ(Pixel(Drawn(), 79, 50), kBack);

    // A dialog button is erased to the picture, a plain screen's to the
    // Erase buffer.
    FfnFont face = MakeFfnFont(4, 6);
    DialogButton mine(82, 52, "OK", face, &d, 0, kAlignLeft, 1, CONTROL_KIND_BUTTON,
                      CONTROL_ENABLED | CONTROL_VISIBLE, 0, "click1");
    Screen plain;
    DialogButton other(2, 2, "OK", face, &plain, 0, kAlignLeft, 1, CONTROL_KIND_BUTTON,
                       CONTROL_ENABLED | CONTROL_VISIBLE, 0, "click1");
    EXPECT_TRUE(mine.IsActive());  // with no fire callback
    mine.Draw(0);
    other.Draw(0);
    ASSERT_NE(Pixel(Drawn(), 83, 53), 0x07E0);
    mine.Erase(0);
    other.Erase(0);
    EXPECT_EQ(Pixel(Drawn(), 83, 53), 0x07E0);
    EXPECT_EQ(Pixel(Drawn(), 3, 3), kBack);
    FreeFfnFont(&face);
  }
  unsetenv("FAIRMOOR_HOME");
  std::filesystem::remove_all(dir);
}

// Option buttons.

class Options : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    face_ = MakeFfnFont(4, 6);
    dialog_ = new CountingDialog(20, 20, 160, 80);
    dialog_->SetRedrawOwnerOnClose(0);
  }
  void TearDown() override {
    delete dialog_;
    FreeFfnFont(&face_);
    Dialogs::TearDown();
  }
  OptionButton* Add(const char* const* choices) {
    auto* b = new OptionButton(30, 40, 150, 40, choices, face_, dialog_, 'S', 2, CONTROL_ENABLED | CONTROL_VISIBLE);
    EXPECT_EQ(dialog_->AddControl(b), ERR_NONE);
    return b;
  }
  FfnFont face_ = nullptr;
  CountingDialog* dialog_ = nullptr;
};

int gOptionFires = 0;
void CountOption(GenericControl*) { ++gOptionFires; }

TEST_F(Options, TheChoiceListEndsAtAnEmptyNameOrANullPointer) {
  static const char* const kEmptyEnd[] = {"Sounds: ", "On", "Off", "", "Never"};
  static const char* const kNullEnd[] = {"Speed: ", "Slow", "Medium", "Fast", nullptr};
  struct Case {
    const char* const* list;
    uint32_t count;
  } cases[] = {{kEmptyEnd, 2}, {kNullEnd, 3}};
  for (const auto& c : cases) {
    OptionButton* b = Add(c.list);
    EXPECT_EQ(b->caption, c.list[0]);
    EXPECT_EQ(b->choiceCount, c.count);
    EXPECT_EQ(b->GetChoice(), 0u);
    EXPECT_STREQ(b->text, c.list[1]);
    EXPECT_EQ(b->alignment, kAlignRight);
    EXPECT_EQ(b->fireCallback, nullptr);
    EXPECT_TRUE(b->IsActive());
    // The caption's box: left-aligned at the caption point, the font's
    // height with its shadow.
    const int32_t w = int32_t(std::strlen(c.list[0])) * 4;
    EXPECT_EQ(b->captionRect, (Rect{30, 40, 30 + w, 40 + 8}));
  }
}

TEST_F(Options, EachClickOrArrowStepsToTheNextChoiceAndWrapsToTheFirst) {
  static const char* const kList[] = {"Sounds: ", "On", "Off", ""};
  OptionButton* b = Add(kList);
  b->fireCallback = CountOption;
  gOptionFires = 0;
  std::vector<std::string> seen{b->text};
  // A click, Right, Left, then a click again; each goes through the click
  // sound and the deferred click as any button's activation does.
  b->SetHighlight(1);
  const int16_t steps[] = {0, KEY_RIGHT, KEY_LEFT, 0};
  for (int16_t key : steps) {
    if (key)
      EXPECT_TRUE(dialog_->KeyDown(key));
    else
      b->Activate(0);
    for (int i = 0; i < 100 && !DispatchPending(); ++i) b->Idle();
    seen.push_back(b->text);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"On", "Off", "On", "Off", "On"}));
  EXPECT_EQ(gOptionFires, 4);
  EXPECT_TRUE(b->Highlighted());

  // Other keys, and arrows while not highlighted, are not the button's.
  EXPECT_FALSE(b->KeyDown(KEY_UP));
  b->SetHighlight(0);
  EXPECT_FALSE(b->KeyDown(KEY_RIGHT));
}

TEST_F(Options, SetChoiceAtOrPastTheCountSelectsTheFirst) {
  static const char* const kList[] = {"View: ", "Near", "Far", "High", nullptr};
  OptionButton* b = Add(kList);
  const struct {
    uint32_t index, expected;
  } cases[] = {{2, 2}, {3, 0}, {1, 1}, {99, 0}, {0xFFFFFFFF, 0}};
  for (const auto& c : cases) {
    b->SetChoice(c.index);
    EXPECT_EQ(b->GetChoice(), c.expected) << c.index;
    EXPECT_STREQ(b->text, kList[1 + c.expected]);
  }
}

TEST_F(Options, DrawPutsTheCaptionOverTheDialogsBackgroundAndEraseTakesBothAway) {
  static const char* const kList[] = {"Sounds: ", "On", "Off", ""};
  OptionButton* b = Add(kList);
  const Rect choice = b->rect;
  // The dialog's first paint draws its controls: caption and choice.
  dialog_->Present(0);
  EXPECT_EQ(Pixel(Drawn(), 25, 70), kHalf);
  EXPECT_NE(Pixel(Drawn(), 31, 41), kHalf);
  EXPECT_NE(Pixel(Drawn(), choice.left + 2, choice.top + 1), kHalf);
  b->Erase(0);
  EXPECT_EQ(Pixel(Drawn(), 31, 41), kHalf);
  EXPECT_EQ(Pixel(Drawn(), choice.left + 2, choice.top + 1), kHalf);
  b->Draw(0);
  EXPECT_NE(Pixel(Drawn(), 31, 41), kHalf);
  // Hidden, it draws nothing at all.
  b->Show(0, 1);
  EXPECT_EQ(Pixel(Drawn(), 31, 41), kHalf);
  b->Draw(0);
  EXPECT_EQ(Pixel(Drawn(), 31, 41), kHalf);
}

// A button's lit and released looks are drawn over the dialog's own
// panel: redrawn on the view under the dialog, a choice stood in a bright
// box of it once the pointer left the row.
TEST_F(Options, ALitOrReleasedChoiceStaysOnTheDialogsPanel) {
  static const char* const kList[] = {"Green grid: ", "Off", "Square", ""};
  struct Case {
    const char* what;
    void (*act)(OptionButton*);
  } cases[] = {
      {"lit and left", [](OptionButton* b) {
         b->SetHighlight(1);
         b->SetHighlight(0);
       }},
      {"pressed and released off the row", [](OptionButton* b) {
         b->SetHighlight(1);
         EXPECT_FALSE(b->MouseUp(1, 1, 1));
       }},
      {"stepped by a click", [](OptionButton* b) {
         b->SetHighlight(1);
         b->Fire();
         b->SetHighlight(0);
       }},
  };
  const auto bare = [](const Rect& r) {
    int n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) n += Pixel(Drawn(), x, y) == kBack;
    return n;
  };
  OptionButton* b = Add(kList);
  dialog_->Present(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act(b);
    ASSERT_FALSE(b->rect == kEmptyRect);
    EXPECT_EQ(bare(b->rect), 0) << "pixels of the undarkened view in the choice's box";
    EXPECT_EQ(Pixel(Drawn(), 25, 70), kHalf);
  }
  // A plain text button of a dialog (the statistics' "next...") alike.
  DialogButton next(40, 60, "next", face_, dialog_, 0, kAlignLeft, 3, CONTROL_KIND_BUTTON,
                    CONTROL_ENABLED | CONTROL_VISIBLE, 0, "click1");
  next.Draw(0);
  next.SetHighlight(1);
  next.SetHighlight(0);
  ASSERT_FALSE(next.rect == kEmptyRect);
  EXPECT_EQ(bare(next.rect), 0);
  // The focus moved by the dialog itself (Tab, the arrows) alike.
  dialog_->SetFocus(b);
  EXPECT_EQ(bare(b->rect), 0);
}

// A text field on a dialog (the lobby's game name, a saved game's or a
// shot's comment) wipes its old text before each new look: wiped from the
// Erase buffer, the field stood in a band of the screen under the dialog as
// soon as a key or a click changed it.
TEST_F(Options, ATextFieldRedrawnByAKeyOrAClickStaysOnTheDialogsPanel) {
  auto* field = new EditField(30, 50, 100, face_, dialog_, "AB", 31, 0, kAlignLeft, 4, CONTROL_KIND_TEXT_ENTRY,
                              CONTROL_ENABLED | CONTROL_VISIBLE);
  ASSERT_EQ(dialog_->AddControl(field), ERR_NONE);
  field->SetHighlight(1);
  dialog_->Present(0);
  const auto underShowing = [&] {
    int n = 0;
    for (int32_t y = field->rect.top; y < field->rect.bottom; ++y)
      for (int32_t x = field->rect.left; x < field->rect.right; ++x) n += Pixel(Drawn(), x, y) == kBack ? 1 : 0;
    return n;
  };
  ASSERT_EQ(underShowing(), 0);
  const struct {
    const char* what;
    int16_t key;  // 0: a click in the field
    const char* text;
  } cases[] = {{"a letter", 'C', "ABC"}, {"Backspace", KEY_BACKSPACE, "AB"}, {"a click", 0, "AB"}};
  for (const auto& c : cases) {
    if (c.key)
      field->KeyDown(c.key);
    else
      field->MouseUp(field->rect.left + 1, field->rect.top + 1, 1);
    EXPECT_STREQ(field->buffer, c.text) << c.what;
    EXPECT_EQ(underShowing(), 0) << c.what;
  }
}

}  // namespace
