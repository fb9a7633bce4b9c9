#include "app/util/error_box.h"

#include <cstring>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/control.h"
#include "app/ui/ui_testing.h"
#include "app/util/app_globals.h"
#include "lib/sys/fatal.h"
#include "lib/sys/windisplay.h"
#include "os/msgbox.h"
#include "os/window.h"
#include "roundui/golf_dialog.h"

TEST(ErrorTable, RowsAreFixedAndTerminated) {
  EXPECT_STREQ(ErrorTable[ERR_NONE], "No Error");
  EXPECT_STREQ(ErrorTable[ERR_MEMORY_FULL], "memory was full");
  EXPECT_STREQ(ErrorTable[ERR_DUPLICATE_NAME], "A duplicate file or directory name was used");
  EXPECT_STREQ(ErrorTable[ERR_SEEK], "Error seeking file");
  // The rest of each row is zero.
  for (int code = 0; code < kErrorCount; ++code) {
    size_t n = std::strlen(ErrorTable[code]);
    ASSERT_LT(n, size_t(kErrorRowSize));
    ASSERT_GT(n, 0u) << code;
    for (size_t i = n; i < size_t(kErrorRowSize); ++i) ASSERT_EQ(ErrorTable[code][i], 0) << code;
  }
}

TEST(MapWin32Error, TableOfSystemErrors) {
  struct Case { uint32_t win; ErrorCode code; };
  const Case cases[] = {
      {0, ERR_NONE},           {2, ERR_FILE_NOT_FOUND},   {3, ERR_FILE_NOT_FOUND},
      {6, ERR_INVALID_HANDLE}, {8, ERR_MEMORY_FULL},      {14, ERR_MEMORY_FULL},
      {15, ERR_VOLUME_NOT_FOUND}, {20, ERR_VOLUME_NOT_FOUND}, {53, ERR_VOLUME_NOT_FOUND},
      {55, ERR_VOLUME_NOT_FOUND}, {39, ERR_DISK_FULL},    {112, ERR_DISK_FULL},
      {52, ERR_DUPLICATE_NAME}, {80, ERR_DUPLICATE_NAME}, {183, ERR_DUPLICATE_NAME},
      {157, ERR_FREE_BLOCK},   {5, ERR_UNKNOWN},          {1, ERR_UNKNOWN},
      // Only the low 16 bits count.
      {0x80070002u, ERR_FILE_NOT_FOUND}, {0x12340000u, ERR_NONE}, {0xFFFF0070u, ERR_DISK_FULL},
  };
  for (const Case& c : cases) EXPECT_EQ(MapWin32Error(c.win), c.code) << c.win;
}

TEST(ErrorBoxDeathTest, FatalBoxEndsWithNonZeroStatus) {
  EXPECT_EXIT(ErrorBox(ERR_MEMORY_FULL, 1), testing::ExitedWithCode(FATAL_EXIT_STATUS), "memory was full");
  EXPECT_EXIT(ErrorBoxText("Files missing, please reinstall!", 1), testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "Files missing, please reinstall!");
  EXPECT_EXIT(ErrorBox(77, 1), testing::ExitedWithCode(FATAL_EXIT_STATUS), "An Unknown Error Has Occured");
}

namespace {

struct Box {
  std::string text, title;
  unsigned style;
};

// The queue window: what it was sent about the game's activation.
std::vector<os::wparam> gActivations;
// What the queue window was sent, in order: 'i' inactive, 'a' active, 'p'
// paint, 'b' the box itself.
std::string gSent;
os::lresult QueueProc(os::hwnd w, uint32_t m, os::wparam wp, os::lparam lp) {
  if (m == os::WM_ACTIVATE) {
    gActivations.push_back(wp);
    gSent += (wp & 0xFFFF) == os::WA_INACTIVE ? 'i' : 'a';
  }
  if (m == os::WM_PAINT) gSent += 'p';
  return os::defwindowproc(w, m, wp, lp);
}

class ErrorBoxes : public testing::Test {
 protected:
  void SetUp() override {
    boxes_.clear();
    gActivations.clear();
    gSent.clear();
    gMainWindow = os::createwindow("error box queue", QueueProc, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(gMainWindow, 0u);
    os::setmessageboxcapture([](const char* text, const char* title, unsigned style) {
      boxes_.push_back({text, title, style});
      gSent += 'b';
      return os::IDOK;
    });
  }
  void TearDown() override {
    os::setmessageboxcapture({});
    os::destroywindow(gMainWindow);
    gMainWindow = 0;
  }
  // A box that takes the focus tells the queue window that the game lost it
  // (its procedure deactivates the application: main_tests).
  static int Deactivations() {
    int n = 0;
    for (os::wparam wp : gActivations) n += (wp & 0xFFFF) == os::WA_INACTIVE ? 1 : 0;
    return n;
  }
  static inline std::vector<Box> boxes_;
};

}  // namespace

TEST_F(ErrorBoxes, NoErrorShowsNothingAndKeepsTheAppActive) {
  ErrorBox(ERR_NONE, 0);
  ErrorBox(ERR_NONE, 1);
  ErrorBoxText(nullptr, 1);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Deactivations(), 0);
}

TEST_F(ErrorBoxes, NonFatalBoxDeactivatesShowsStopIconAndReturns) {
  testing::internal::CaptureStderr();
  ErrorBox(ERR_MEMORY_FULL, 0);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "memory was full");
  EXPECT_EQ(boxes_[0].title, "Fairmoor Links");
  EXPECT_EQ(boxes_[0].style & os::MB_ICONMASK, os::MB_ICONHAND);
  EXPECT_EQ(boxes_[0].style & os::MB_TYPEMASK, os::MB_OK);
  EXPECT_NE(boxes_[0].style & os::MB_SETFOREGROUND, 0u);
  EXPECT_NE(err.find("memory was full"), std::string::npos);  // always on standard error too
  EXPECT_EQ(Deactivations(), 1);
  ErrorBoxText("No courses found, please insert CD!", 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "No courses found, please insert CD!");
  EXPECT_EQ(Deactivations(), 2);
  // Without a display nothing comes back: the next activation restores.
  EXPECT_EQ(gSent, "ibib");
}

namespace {
os::lresult Proc(os::hwnd w, uint32_t m, os::wparam wp, os::lparam lp) { return os::defwindowproc(w, m, wp, lp); }
}  // namespace

TEST_F(ErrorBoxes, NonFatalBoxLeavesTheHiddenQueueWindowHidden) {
  ASSERT_FALSE(os::iswindowvisible(gMainWindow));
  ErrorBoxText("Could not load DirectX drivers", 0);
  ErrorBox(ERR_DISK_FULL, 0);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_FALSE(os::iswindowvisible(gMainWindow));
}

TEST_F(ErrorBoxes, NonFatalBoxBringsTheDisplayWindowBack) {
  const os::hwnd display = os::createwindow("error box display", Proc, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(display, 0u);
  windisplay.window.store(display);
  for (int text = 0; text < 2; ++text) {
    // Put down before the box (as the player may have done, too): the
    // window the box restores is the display, shown again.
    os::showwindow(display, os::SW_HIDE);
    if (text)
      ErrorBoxText("Could not load DirectX drivers", 0);
    else
      ErrorBox(ERR_DISK_FULL, 0);
    EXPECT_TRUE(os::iswindowvisible(display)) << text;
  }
  EXPECT_EQ(boxes_.size(), 2u);
  // With the display back the game has its focus again and paints: nothing
  // else would activate it where the display never lost the focus to the
  // box, and the game would draw nothing more.
  EXPECT_EQ(gSent, "ibapibap");
  windisplay.window.store(0);
  os::destroywindow(display);
}

TEST_F(ErrorBoxes, CodeOutsideTheTableShowsTheUnknownText) {
  ErrorBox(31, 0);
  ErrorBox(-5, 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, "An Unknown Error Has Occured");
  EXPECT_EQ(boxes_[1].text, "An Unknown Error Has Occured");
}

using ErrorBoxesDeathTest = ErrorBoxes;

TEST_F(ErrorBoxesDeathTest, FatalBoxUsesExclamationIcon) {
  EXPECT_EXIT(
      {
        os::setmessageboxcapture([](const char*, const char*, unsigned style) {
          std::fprintf(stderr, "icon=%x\n", style & os::MB_ICONMASK);
          return os::IDOK;
        });
        ErrorBox(ERR_DISK_FULL, 1);
      },
      testing::ExitedWithCode(FATAL_EXIT_STATUS), "icon=30");
}

namespace {

struct ModalLog {
  int idles = 0;
  std::vector<uint32_t> dispatched;
};
ModalLog gModal;

// The in-round message dialog, keeping the keys its Screen::KeyDown is given.
class KeyDialog : public GolfDialog {
 public:
  bool KeyDown(int16_t key) override {
    keys.push_back(key);
    return true;
  }
  std::vector<int16_t> keys;
};
os::hwnd gModalWindow = 0;
void (*gOnIdle)() = nullptr;

// The queue window: the idle steps the loop asks for, and what it dispatched.
os::lresult ModalProc(os::hwnd w, uint32_t m, os::wparam wp, os::lparam lp) {
  if (m == WM_IDLE_STEP) {
    EXPECT_EQ(wp, 1u) << "the main loop's own step, exit clean-up and all";
    ++gModal.idles;
    if (gOnIdle) gOnIdle();
    return 0;
  }
  if (m != os::WM_PAINT && m != os::WM_TIMER) gModal.dispatched.push_back(m);
  return os::defwindowproc(w, m, wp, lp);
}

class KeyModal : public testing::Test {
 protected:
  void SetUp() override {
    gModal = ModalLog{};
    gModalWindow = os::createwindow("key modal test", ModalProc, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(gModalWindow, 0u);
    gMainWindow = gModalWindow;
    gOnIdle = nullptr;
    os::Msg m;
    while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) os::dispatchmessage(&m);
    gModal = ModalLog{};
    SetModalDone(0);
  }
  void TearDown() override {
    gCurrentScreen = nullptr;
    gMainWindow = 0;
    os::destroywindow(gModalWindow);
  }
  static void Char(uint32_t c) { os::postmessage(gModalWindow, os::WM_CHAR, c, 0); }
  KeyDialog dialog_;
};

}  // namespace

TEST_F(KeyModal, EnterConfirmsAndOtherCharactersGoToTheDialog) {
  Char('a');
  os::postmessage(gModalWindow, 0x700, 1, 2);  // a golf message waits
  os::postmessage(gModalWindow, os::WM_KEYUP, 'A', 0);
  Char(0xE9);  // sign-extended from 8 bits
  Char(13);
  Char('b');  // after the end: left alone
  EXPECT_EQ(RunKeyModalLoop(&dialog_, &dialog_.result), 0);
  EXPECT_EQ(dialog_.keys, (std::vector<int16_t>{'a', int16_t(-23)}));
  EXPECT_EQ(dialog_.result, 1);
  EXPECT_EQ(gModal.dispatched, (std::vector<uint32_t>{os::WM_KEYUP}));
  // What the loop did not take is still there, in order.
  std::vector<uint32_t> left;
  os::Msg m;
  while (os::peekmessage(&m, gModalWindow, 0, 0, os::PM_REMOVE))
    if (m.message != os::WM_PAINT && m.message != os::WM_TIMER) left.push_back(m.message);
  EXPECT_EQ(left, (std::vector<uint32_t>{0x700, os::WM_CHAR}));
}

TEST_F(KeyModal, DotEndsTheDialogAsEscapeDoesAndIdleStepsRunMeanwhile) {
  static uint32_t endKey = 0;
  for (uint32_t key : {uint32_t('.'), uint32_t(27)}) {
    endKey = key;
    gModal = ModalLog{};
    dialog_.result = 0;
    SetModalDone(0);
    gOnIdle = [] {
      if (gModal.idles == 3) Char(endKey);
    };
    gCurrentScreen = &dialog_;
    RunKeyModalLoop(&dialog_, &dialog_.result);
    EXPECT_EQ(gModal.idles, 3) << key;
    EXPECT_EQ(dialog_.result, 3) << key;
    EXPECT_TRUE(dialog_.keys.empty()) << key;
  }
}

TEST_F(KeyModal, AFlagSetBeforehandEndsAtOnce) {
  SetModalDone(1);
  Char('x');
  RunKeyModalLoop(&dialog_, &dialog_.result);
  EXPECT_TRUE(dialog_.keys.empty());
  EXPECT_EQ(dialog_.result, 0);
}

namespace {

// A picture button of the message dialog: its hot key answers, as the
// dialog's button handler does.
class AnswerButton : public Control {
 public:
  AnswerButton(Screen* owner, int16_t key, int32_t answer) : Control(0, 1, 1, key, owner), answer_(answer) {}
  bool KeyDown(int16_t key) override {
    keys.push_back(key);
    if (key != hotKeys[0]) return false;
    SetModalDone(1);
    static_cast<GolfDialog*>(gCurrentScreen)->result = answer_;
    return true;
  }
  std::vector<int16_t> keys;

 private:
  int32_t answer_;
};

// The loop over a real message dialog whose controls take the keys.
class KeyModalDialog : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dialog_ = new GolfDialog;
    button_ = new AnswerButton(dialog_, 'n', 2);
    ASSERT_EQ(dialog_->AddControl(button_), ERR_NONE);
    saved_ = gCurrentScreen;
    gCurrentScreen = dialog_;
  }
  void TearDown() override {
    gCurrentScreen = saved_;
    delete dialog_;
    UiTest::TearDown();
  }
  // Runs the loop over the typed characters; the result the dialog holds.
  int32_t Run(const std::string& typed) {
    for (char c : typed) os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(uint8_t(c)), 0);
    dialog_->result = 0;
    SetModalDone(0);
    EXPECT_EQ(RunKeyModalLoop(dialog_, &dialog_->result), 0);
    return dialog_->result;
  }
  GolfDialog* dialog_ = nullptr;
  AnswerButton* button_ = nullptr;
  Screen* saved_ = nullptr;
};

}  // namespace

TEST_F(KeyModalDialog, EnterEscapeAndTheFullStopAnswerIntoTheDialog) {
  const struct {
    const char* typed;
    int32_t answer;
  } cases[] = {{"\r", 1}, {"\x1b", 3}, {".", 3}, {"xy\r", 1}, {"n", 2}, {"qn.", 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.typed), c.answer) << c.typed;
    // What the loop left of the typing is still queued for the next run.
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
    }
  }
}

TEST_F(KeyModalDialog, OtherCharactersReachTheScreensControlsSignExtended) {
  button_->keys.clear();
  EXPECT_EQ(Run("a\xe9n"), 2);
  // Each character the loop does not answer itself goes to the controls.
  ASSERT_EQ(button_->keys.size(), 3u);
  EXPECT_EQ(button_->keys[0], 'a');
  EXPECT_EQ(button_->keys[1], int16_t(int8_t(0xE9)));
  EXPECT_EQ(button_->keys[2], 'n');
}

TEST_F(KeyModalDialog, GameAndCommMessagesWaitUntilTheLoopEnds) {
  os::postmessage(gMainWindow, 0x700, 7, 0);
  os::postmessage(gMainWindow, 0x1400, 9, 0);
  EXPECT_EQ(Run("\r"), 1);
  os::Msg m;
  ASSERT_TRUE(os::peekmessage(&m, gMainWindow, 0x700, 0x700, os::PM_REMOVE));
  EXPECT_EQ(m.wp, 7u);
  ASSERT_TRUE(os::peekmessage(&m, gMainWindow, 0x1400, 0x1400, os::PM_REMOVE));
  EXPECT_EQ(m.wp, 9u);
}

TEST_F(KeyModalDialog, WithoutAResultFieldTheAnswerOnlyEndsTheLoop) {
  Screen plain;
  os::postmessage(gMainWindow, os::WM_CHAR, '\r', 0);
  SetModalDone(0);
  EXPECT_EQ(RunKeyModalLoop(&plain, nullptr), 0);
  EXPECT_EQ(dialog_->result, 0);
}
