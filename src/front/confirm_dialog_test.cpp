// The front end's yes-or-no panel over a live screen, with the data set's
// pictures and fonts; its buttons are pressed by their hot keys.
#include "front/confirm_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/audio/game_audio.h"
#include "app/ui/generic_control.h"
#include "app/ui/image_button.h"
#include "front/front_testing.h"
#include "app/util/file_spec.h"
#include "os/message.h"

namespace os {
void notepointer(int x, int y);
}  // namespace os

namespace {

using fronttest::kH;
using fronttest::kW;

std::vector<std::string> gRan;
void OkAction(int32_t arg) { gRan.push_back("ok " + std::to_string(arg)); }
void CancelAction(int32_t arg) { gRan.push_back("cancel " + std::to_string(arg)); }

// A control of the screen below that the pointer lights.
using Spot = uitest::PointerSpot;

void MovePointer(int x, int y) {
  os::notepointer(x, y);
  gMouseX = x;
  gMouseY = y;
}

class Confirm : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Different pictures in the two buffers, so that each must come back
    // from its own copy.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        SetPixel(Drawn(), x, y, uint16_t(x * 3 + y * 7));
        SetPixel(EraseBuffer(), x, y, uint16_t(x * 5 + y * 11 + 1));
      }
    gCurrentScreen = &below_;
    gRan.clear();
  }
  void TearDown() override {
    while (gCurrentScreen && gCurrentScreen != &below_) {
      Screen* s = gCurrentScreen;
      delete s;  // a dialog a test left up gives the screen back
    }
    gCurrentScreen = nullptr;
    DialogTest::TearDown();
  }
  // A key to the screen on top, then its idle passes and deferred clicks
  // as the main loop would run them, until a button has fired (or the
  // time given has passed).
  void Press(int16_t key, int ms = 2000) {
    Screen* top = gCurrentScreen;
    top->KeyDown(key);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (gCurrentScreen == top && std::chrono::steady_clock::now() < until) {
      top->Idle();
      os::Msg m;
      while (gCurrentScreen == top && os::peekmessage(&m, 0, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE))
        DispatchDeferredClick(m.wp, m.lp);
      os::sleepms(1);
    }
  }

  Screen below_;
};

TEST_F(Confirm, EachKeyRunsItsActionAfterThePanelIsGone) {
  struct Case {
    int16_t key;
    ConfirmAction ok, cancel;
    std::vector<std::string> ran;
    bool closed;
  } cases[] = {
      {'o', OkAction, CancelAction, {"ok 0"}, true},
      {KEY_ENTER, OkAction, CancelAction, {"ok 0"}, true},
      {KEY_ENTER, nullptr, nullptr, {}, true},
      {'c', OkAction, CancelAction, {"cancel 0"}, true},
      {KEY_ESCAPE, OkAction, CancelAction, {"cancel 0"}, true},
      // One action for both: no Cancel, so its keys do nothing.
      {'c', OkAction, OkAction, {}, false},
      {KEY_ESCAPE, nullptr, nullptr, {}, false},
      {'o', nullptr, nullptr, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key);
    gRan.clear();
    const std::vector<uint16_t> drawn = Pixels(Drawn()), erase = Pixels(EraseBuffer());
    auto* d = new ConfirmDialog("Are you sure you want to quit?", c.ok, c.cancel, 300, 225);
    EXPECT_EQ(gCurrentScreen, d);
    EXPECT_EQ(d->cancelButton != nullptr, c.ok != c.cancel);
    EXPECT_NE(Pixels(Drawn()), drawn) << "the panel is drawn";
    Press(c.key, c.closed ? 2000 : 200);
    EXPECT_EQ(gRan, c.ran);
    if (!c.closed) {
      EXPECT_EQ(gCurrentScreen, d);
      delete d;
    }
    // The screen looks as it did before the panel came.
    EXPECT_EQ(gCurrentScreen, &below_);
    EXPECT_EQ(Pixels(Drawn()), drawn);
    EXPECT_EQ(Pixels(EraseBuffer()), erase);
  }
}

// The main menu's Quit answered with Cancel by the pointer: the screen
// below takes up the pointer where the panel left it, so the button that
// opened the panel is no longer lit (it was, with its tool-tip, until the
// pointer next moved).
TEST_F(Confirm, TheButtonThatOpenedThePanelGoesDarkWhenThePointerLeftIt) {
  auto* opener = new Spot({10, 10, 30, 20});
  ASSERT_EQ(below_.AddControl(opener), ERR_NONE);
  MovePointer(20, 15);
  below_.Idle();
  ASSERT_EQ(below_.focus, opener);
  auto* d = new ConfirmDialog("Are you sure you want to quit?", OkAction, CancelAction, 300, 225);
  ASSERT_NE(d->cancelButton, nullptr);
  const Rect* cancel = d->cancelButton->GetRectPtr();
  MovePointer((cancel->left + cancel->right) / 2, (cancel->top + cancel->bottom) / 2);
  d->Idle();
  Press('c');
  ASSERT_EQ(gCurrentScreen, &below_);
  below_.Idle();
  EXPECT_EQ(below_.focus, nullptr);
  EXPECT_FALSE(opener->Highlighted());
}

TEST_F(Confirm, MinusOneCentresThePictureAndTheButtonsSitOnItsLowerRight) {
  auto* d = new ConfirmDialog("Quit?", OkAction, CancelAction, -1, -1);
  ASSERT_TRUE(d->picture.loaded);
  const int32_t w = d->picture.width, h = d->picture.height;
  EXPECT_EQ(d->rect, (Rect{kW / 2 - w / 2, kH / 2 - h / 2, kW / 2 - w / 2 + w, kH / 2 - h / 2 + h}));
  // Both buttons inside the picture, OK left of Cancel, 85 pixels apart.
  const Rect ok = *d->okButton->GetRectPtr(), cancel = *d->cancelButton->GetRectPtr();
  for (const Rect& r : {ok, cancel}) {
    EXPECT_GE(r.left, d->rect.left);
    EXPECT_LE(r.right, d->rect.right);
    EXPECT_GE(r.top, d->rect.top);
    EXPECT_LE(r.bottom, d->rect.bottom);
  }
  EXPECT_EQ(cancel.left - ok.left, 85);
  EXPECT_LE(ok.right, cancel.left);
  delete d;
}

TEST_F(Confirm, AQuestionLongerThanALineWrapsInsideTheMargins) {
  auto* d = new ConfirmDialog("Do you really want to delete this golfer and every one of the golfer's statistics?",
                              OkAction, CancelAction, 300, 225);
  const Rect r = d->rect;
  std::vector<int> rows;
  for (int y = r.top; y < r.bottom; ++y) {
    int white = 0;
    for (int x = r.left; x < r.right; ++x) {
      if (Pixel(Drawn(), x, y) != 0xFFFF) continue;
      // Only the text and the buttons' labels are white.
      const bool onButton = d->okButton->GetRectPtr()->left <= x && y >= d->okButton->GetRectPtr()->top;
      if (!onButton) {
        EXPECT_GE(x, r.left + 10) << y;
        EXPECT_LT(x, r.right - 10) << y;
        ++white;
      }
    }
    if (white) rows.push_back(y);
  }
  ASSERT_FALSE(rows.empty());
  // Two lines: a gap of rows without text between two bands.
  int bands = 1;
  for (size_t i = 1; i < rows.size(); ++i) bands += rows[i] != rows[i - 1] + 1;
  EXPECT_GE(bands, 2);
  delete d;
}

}  // namespace
