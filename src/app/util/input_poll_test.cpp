#include "app/util/input_poll.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "os/input.h"
#include "os/message.h"
#include "os/time.h"
#include "os/window.h"
#include "lib/sys/windisplay.h"
#include "os/thread.h"
#include "tests/support/clock_driver.h"

namespace {

os::lresult QueueProc(os::hwnd w, uint32_t m, os::wparam wp, os::lparam lp) {
  return os::defwindowproc(w, m, wp, lp);
}

os::lparam Pos(int x, int y) { return os::lparam((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }

// What another thread does while a poll waits, on a thread of ours: on the
// test clock it then happens at its own game time, before time moves on,
// however late a busy machine would have run it.
class Meanwhile {
 public:
  explicit Meanwhile(std::function<void()> fn)
      : fn_(std::move(fn)), t_(os::startthread([](void* p) { (*static_cast<std::function<void()>*>(p))(); }, &fn_, 0)) {}
  ~Meanwhile() { Join(); }
  void Join() {
    os::jointhread(t_);
    t_ = nullptr;
  }

 private:
  std::function<void()> fn_;
  os::Thread* t_;
};

class InputPolls : public testing::Test {
 protected:
  void SetUp() override {
    gMainWindow = os::createwindow("input poll test", QueueProc, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(gMainWindow, 0u);
    os::clearkeystate();
    gMouseX = gMouseY = 0;
    gMouseButtonDown = gKeyDown = 0;
  }
  void TearDown() override {
    os::destroywindow(gMainWindow);
    gMainWindow = 0;
    os::clearkeystate();
  }
  void Post(uint32_t message, os::wparam wp = 0, os::lparam lp = 0) {
    ASSERT_TRUE(os::postmessage(gMainWindow, message, wp, lp));
  }
  // What is left in the queue, in order.
  std::vector<uint32_t> Drain() {
    std::vector<uint32_t> left;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE))
      if (m.message != os::WM_PAINT && m.message != os::WM_TIMER) left.push_back(m.message);
    return left;
  }
};

}  // namespace

TEST_F(InputPolls, PollMouseButtonsReadsHeldButtonsAndDrainsButtonMessages) {
  Post(os::WM_LBUTTONDOWN, 0, Pos(120, 45));
  Post(os::WM_KEYDOWN, 'A');
  Post(os::WM_MOUSEMOVE, 0, Pos(1, 1));
  Post(os::WM_RBUTTONDBLCLK, 0, Pos(130, -2));
  os::setkeyheld(os::VK_RBUTTON, true);
  EXPECT_EQ(PollMouseButtons(), 1);
  EXPECT_EQ(gMouseButtonDown, 1);
  EXPECT_EQ(gMouseX, 130);
  EXPECT_EQ(gMouseY, -2);
  EXPECT_EQ(gInputPollFlag, 1);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{os::WM_KEYDOWN, os::WM_MOUSEMOVE}));
  os::setkeyheld(os::VK_RBUTTON, false);
  EXPECT_EQ(PollMouseButtons(), 0);
  EXPECT_EQ(gMouseButtonDown, 0);
}

TEST_F(InputPolls, FlushInputDiscardsAClickMadeJustBefore) {
  Post(os::WM_LBUTTONDOWN, 0, Pos(10, 10));
  Post(os::WM_USER + 5);
  Post(os::WM_LBUTTONUP, 0, Pos(10, 10));
  Post(os::WM_KEYDOWN, os::VK_SPACE);
  Post(os::WM_CHAR, ' ');
  gMouseButtonDown = 1;
  gKeyDown = 1;
  os::setkeyheld(os::VK_LBUTTON, true);
  os::setkeyheld(os::VK_SPACE, true);
  FlushInput();
  EXPECT_EQ(gMouseButtonDown, 0);
  EXPECT_EQ(gKeyDown, 0);
  EXPECT_EQ(os::getkeystate(os::VK_LBUTTON), 0);
  EXPECT_EQ(os::getkeystate(os::VK_SPACE), 0);
  EXPECT_EQ(gInputPollFlag, 1);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{os::WM_USER + 5}));
}

TEST_F(InputPolls, WaitKeyToggleStopsAtTheChangeOfItsKey) {
  // Nothing pending: at once.
  gKeyDown = 1;
  EXPECT_EQ(WaitKeyToggle('C'), 1);
  gKeyDown = 0;
  Post(os::WM_KEYDOWN, 'A');
  Post(os::WM_KEYUP, 'C');      // no change: C is already up
  Post(os::WM_MOUSEMOVE);       // not a key message: stays
  Post(os::WM_KEYDOWN, 'C');    // the change
  Post(os::WM_KEYUP, 'A');
  EXPECT_EQ(WaitKeyToggle('C'), 1);
  EXPECT_EQ(gInputPollFlag, 1);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{os::WM_MOUSEMOVE, os::WM_KEYUP}));
  // Any key: the first key-up ends it.
  Post(os::WM_KEYDOWN, 'Q');
  Post(os::WM_KEYUP, 'Z');
  Post(os::WM_KEYDOWN, 'Z');
  EXPECT_EQ(WaitAnyKeyToggle(), 0);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{os::WM_KEYDOWN}));
  // Messages without a change are all taken.
  Post(os::WM_KEYUP, 'A');
  EXPECT_EQ(WaitKeyToggle('A'), 0);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(InputPolls, GetMousePositionCountsAMoveAsInputAndTakesOneMoveMessage) {
  int px = 0, py = 0;
  os::getpointer(&px, &py);
  gMouseX = px + 7;
  gMouseY = py;
  gTickNow = 5000;
  gLastInputTime = 0;
  Post(os::WM_MOUSEMOVE, 0, Pos(1, 1));
  Post(os::WM_MOUSEMOVE, 0, Pos(2, 2));
  int16_t x = -1, y = -1;
  GetMousePosition(&x, &y);
  EXPECT_EQ(x, px);
  EXPECT_EQ(y, py);
  EXPECT_EQ(gMouseX, px);
  EXPECT_EQ(gLastInputTime, 5000u);
  // Not moved: no input.
  gTickNow = 6000;
  GetMousePosition(&x, &y);
  EXPECT_EQ(gLastInputTime, 5000u);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(InputPolls, SetMousePositionWaitsAfterAClick) {
  gLastButtonTime = 10000;
  gTickNow = 10100;
  SetMousePosition(300, 200);
  EXPECT_EQ(gMouseX, 0);
  EXPECT_EQ(gMouseY, 0);
  gTickNow = 10300;
  SetMousePosition(300, 200);
  EXPECT_EQ(gMouseX, 300);
  EXPECT_EQ(gMouseY, 200);
}

TEST_F(InputPolls, PositionIsInDisplayModePixelsWhenTheWindowIsScaled) {
  // A visible window of half the mode's size: the pointer there counts double.
  os::hwnd w = os::createwindow("scaled display", QueueProc, os::WS_VISIBLE, 0, 0, 0, 400, 300);
  if (w == 0) GTEST_SKIP() << "no SDL window can be made here";
  int cw = 0, ch = 0;
  ASSERT_TRUE(os::getclientsize(w, &cw, &ch));
  ASSERT_EQ(cw, 400);
  os::setlogicalsize(w, 800, 600);
  windisplay.window.store(w);
  gScreenWidth = 800;
  gScreenHeight = 600;
  gTickNow = 100000;
  gLastButtonTime = 0;
  SetMousePosition(200, 100);  // moves the pointer to (100, 50) of the window
  gMouseX = gMouseY = 0;
  int16_t x = 0, y = 0;
  GetMousePosition(&x, &y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
  windisplay.window.store(0);
  os::destroywindow(w);
}

TEST_F(InputPolls, QuitPendingSeesTheExitFlagAndAWaitingCloseOrQuitWithoutTakingThem) {
  gQuitRequested = 0;
  Post(os::WM_KEYDOWN, 'A');
  Post(os::WM_USER);
  EXPECT_FALSE(QuitPending());
  gQuitRequested = 1;
  EXPECT_TRUE(QuitPending());
  gQuitRequested = 0;
  Post(os::WM_CLOSE);
  EXPECT_TRUE(QuitPending());
  EXPECT_TRUE(QuitPending()) << "the close stays for the window procedure";
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{os::WM_KEYDOWN, os::WM_USER, os::WM_CLOSE}));
  os::postquitmessage(0);
  EXPECT_TRUE(QuitPending());
  os::Msg m;
  EXPECT_TRUE(os::peekmessage(&m, 0, os::WM_QUIT, os::WM_QUIT, os::PM_REMOVE));
  EXPECT_FALSE(QuitPending());
}

TEST_F(InputPolls, TakeReleaseWaitsForAReleaseStillOnItsWayUnlessAPollTookIt) {
  // Marked up, the message not yet here: it is taken when it comes, 10 ms
  // into the poll's wait of 50.
  fmtest::ClockDriver clock(1);
  os::setkeyheld(os::VK_LBUTTON, false);
  Meanwhile late([] {
    os::sleepms(10);
    os::postmessage(gMainWindow, os::WM_LBUTTONUP, 0, Pos(3, 4));
  });
  TakeRelease(0);
  late.Join();
  EXPECT_EQ(gMouseX, 3);
  EXPECT_TRUE(Drain().empty());
  // A poll that took the release already: nothing more is waited for or taken.
  Post(os::WM_LBUTTONUP, 0, Pos(5, 6));
  int32_t releases = 0;
  EXPECT_EQ(PollMouseButtons(&releases), 0);
  EXPECT_EQ(releases, 1);
  Post(os::WM_LBUTTONUP, 0, Pos(7, 8));
  TakeRelease(releases);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{os::WM_LBUTTONUP}));
}

TEST_F(InputPolls, WaitForInputEndsOnInputAndTakesNothing) {
  // Nothing comes: the whole wait, other messages do not end it.
  fmtest::ClockDriver clock(1);
  Post(os::WM_USER + 3);
  uint32_t t0 = os::ticks();
  EXPECT_FALSE(WaitForInput(120));
  EXPECT_GE(os::ticks() - t0, 110u);
  // A key waiting already ends it at once; a click posted during the wait
  // ends it when it comes. Both stay in the queue.
  Post(os::WM_KEYDOWN, os::VK_LEFT);
  t0 = os::ticks();
  EXPECT_TRUE(WaitForInput(500));
  EXPECT_LT(os::ticks() - t0, 100u);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{os::WM_USER + 3, os::WM_KEYDOWN}));
  const os::hwnd w = gMainWindow;
  t0 = os::ticks();
  Meanwhile later([w] {
    os::sleepms(60);
    os::postmessage(w, os::WM_LBUTTONDOWN, 0, Pos(5, 5));
  });
  EXPECT_TRUE(WaitForInput(2000));
  EXPECT_LT(os::ticks() - t0, 1000u);
  later.Join();
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{os::WM_LBUTTONDOWN}));
}

TEST_F(InputPolls, TakePressEventGivesEachPressInTurnWithItsTimeAndLeavesTheRest) {
  // A key press, then a click that came later, then another key's press and
  // a move: each press once, in the order they came. Time stands still
  // but for the offset, so that the key's time is its own on any machine.
  fmtest::ClockDriver clock(1);
  os::settickoffset(0);
  const uint32_t t0 = os::ticks();
  Post(os::WM_KEYDOWN, os::VK_SPACE);
  Post(os::WM_KEYUP, os::VK_SPACE);
  os::settickoffset(50);
  Post(os::WM_LBUTTONDOWN, 0, Pos(630, 470));
  Post(os::WM_MOUSEMOVE, 0, Pos(1, 1));
  Post(os::WM_LBUTTONUP, 0, Pos(631, 471));
  Post(os::WM_KEYDOWN, 'A');
  Post(os::WM_KEYDOWN, os::VK_SPACE, os::lparam(os::KF_REPEAT));  // held on: no press
  os::settickoffset(0);
  uint32_t at = 0;
  int32_t releases = 0;
  ASSERT_TRUE(TakePressEvent(os::VK_SPACE, &at, &releases));
  EXPECT_LT(at - t0, 40u) << "the key's own time";
  EXPECT_EQ(gKeyDown, 1);
  ASSERT_TRUE(TakePressEvent(os::VK_SPACE, &at, &releases));
  EXPECT_GE(at - t0, 50u) << "the click's own time, after the key's";
  EXPECT_EQ(gKeyDown, 0) << "the key's release came before the click";
  EXPECT_EQ(gMouseX, 630);
  EXPECT_EQ(gMouseButtonDown, 1);
  EXPECT_FALSE(TakePressEvent(os::VK_SPACE, &at, &releases));
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(gMouseButtonDown, 0);
  EXPECT_EQ(gInputPollFlag, 1);
  EXPECT_EQ(Drain(), (std::vector<uint32_t>{os::WM_MOUSEMOVE}));
}
