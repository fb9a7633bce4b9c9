#include "lib/sys/winthread.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "lib/sys/fatal.h"
#include "lib/sys/input.h"
#include "lib/sys/timer.h"
#include "os/input.h"
#include "os/msgbox.h"
#include "os/time.h"

namespace {

int handlera(WinDisplay*, os::hwnd, uint32_t, os::wparam, os::lparam, os::lresult* r) {
  *r = 'a';
  return 1;
}
int handlerb(WinDisplay*, os::hwnd, uint32_t, os::wparam, os::lparam, os::lresult* r) {
  *r = 'b';
  return 1;
}

std::vector<uint32_t> tableorder() {
  std::vector<uint32_t> out;
  for (int i = 0; i < msghandlercount(); ++i) out.push_back(msghandlermessage(i));
  return out;
}

// Uses message numbers that nothing else registers, and removes them again.
TEST(HandlerTable, KeepsOrderThroughAddReplaceAndRemove) {
  const uint32_t base = 0x7F000;
  int before = msghandlercount();
  for (uint32_t m : {base + 5, base + 1, base + 9, base + 3}) EXPECT_EQ(setmsghandler(m, handlera), 1);
  EXPECT_EQ(msghandlercount(), before + 4);
  auto order = tableorder();
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(setmsghandler(base + 3, handlerb), 1);  // replace: no new entry
  EXPECT_EQ(msghandlercount(), before + 4);
  EXPECT_EQ(getmsghandler(base + 3), handlerb);
  EXPECT_EQ(setmsghandler(base + 5, nullptr), 1);
  EXPECT_EQ(setmsghandler(base + 5, nullptr), 0);  // nothing to remove
  order = tableorder();
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  // Every other entry is still found by the bisection.
  EXPECT_EQ(getmsghandler(base + 1), handlera);
  EXPECT_EQ(getmsghandler(base + 9), handlera);
  EXPECT_EQ(getmsghandler(base + 3), handlerb);
  EXPECT_EQ(getmsghandler(base + 5), nullptr);
  for (uint32_t m : {base + 1, base + 9, base + 3}) setmsghandler(m, nullptr);
  EXPECT_EQ(msghandlercount(), before);
}

TEST(HandlerTable, RefusesThe129thEntryButStillReplaces) {
  const uint32_t base = 0x7E000;
  int before = msghandlercount();
  int room = MSGHANDLER_MAX - before;
  // Added in descending order so that every add has to sort.
  for (int i = room - 1; i >= 0; --i) ASSERT_EQ(setmsghandler(base + static_cast<uint32_t>(i), handlera), 1);
  EXPECT_EQ(msghandlercount(), MSGHANDLER_MAX);
  EXPECT_EQ(setmsghandler(base + 1000, handlera), 0);
  EXPECT_EQ(getmsghandler(base + 1000), nullptr);
  EXPECT_EQ(setmsghandler(base + 7, handlerb), 1);
  EXPECT_EQ(getmsghandler(base + 7), handlerb);
  auto order = tableorder();
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  for (int i = 0; i < room; ++i) EXPECT_EQ(getmsghandler(base + static_cast<uint32_t>(i)), i == 7 ? handlerb : handlera);
  for (int i = 0; i < room; ++i) setmsghandler(base + static_cast<uint32_t>(i), nullptr);
  EXPECT_EQ(msghandlercount(), before);
}

TEST(TranslateVkey, SpecialCodesOnlyForKeyDowns) {
  struct Case {
    uint32_t message, vk, code;
  } cases[] = {
      {os::WM_KEYDOWN, os::VK_LEFT, 0x4B00},      {os::WM_KEYDOWN, os::VK_PRIOR, 0x4900},
      {os::WM_SYSKEYDOWN, os::VK_DELETE, 0x5300}, {os::WM_KEYDOWN, os::VK_F1, 0x3B00},
      {os::WM_KEYDOWN, os::VK_F10, 0x4400},       {os::WM_KEYDOWN, os::VK_F11, 0x8700},
      {os::WM_KEYDOWN, os::VK_F12, 0x8800},       {os::WM_KEYDOWN, os::VK_NUMPAD0, 0x5200},
      {os::WM_KEYDOWN, os::VK_NUMPAD0 + 1, 'Z'},  {os::WM_KEYDOWN, os::VK_NUMPAD0 + 5, 0x4C00},
      {os::WM_KEYDOWN, os::VK_NUMPAD0 + 9, 'E'},  {os::WM_KEYDOWN, 'A', 0},
      {os::WM_KEYDOWN, os::VK_RETURN, 0},         {os::WM_KEYUP, os::VK_LEFT, 0},
      {os::WM_CHAR, os::VK_LEFT, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(translatevkey(c.message, c.vk), c.code) << std::hex << c.message << " " << c.vk;
}

std::vector<std::pair<int, int>> gHookCalls;
int hookcallback(int a, int b) {
  gHookCalls.push_back({a, b});
  return a == 0x38 ? 1 : 0;  // swallow Alt combinations only
}

TEST(KeyHook, FiltersSystemCombinations) {
  displayactive.store(1);
  const uint32_t alt = os::KF_ALTDOWN;
  setkeyhook(1, nullptr);
  EXPECT_EQ(keyhookfilter(os::VK_LWIN, 0), 1);
  EXPECT_EQ(keyhookfilter(os::VK_TAB, alt), 1);
  EXPECT_EQ(keyhookfilter(os::VK_ESCAPE, alt), 1);
  EXPECT_EQ(keyhookfilter('A', alt), 0);
  EXPECT_EQ(keyhookfilter(os::VK_TAB, 0), 0);
  os::setkeyheld(os::VK_CONTROL, true);
  EXPECT_EQ(keyhookfilter(os::VK_ESCAPE, 0), 1);
  os::setkeyheld(os::VK_CONTROL, false);
  EXPECT_EQ(keyhookfilter(os::VK_ESCAPE, 0), 0);
  // Without Alt combinations, Alt+Tab passes, the Windows key does not.
  setkeyhook(0, nullptr);
  EXPECT_EQ(keyhookfilter(os::VK_TAB, alt), 0);
  EXPECT_EQ(keyhookfilter(os::VK_APPS, alt), 1);
  // The callback decides and is told the scan codes.
  gHookCalls.clear();
  setkeyhook(1, hookcallback);
  EXPECT_EQ(keyhookfilter(os::VK_TAB, alt), 1);
  EXPECT_EQ(keyhookfilter(os::VK_RWIN, 0), 0);
  EXPECT_EQ(gHookCalls, (std::vector<std::pair<int, int>>{{0x38, 0x0F}, {0, static_cast<int>(os::VK_RWIN)}}));
  // Inactive or removed: everything passes.
  displayactive.store(0);
  EXPECT_EQ(keyhookfilter(os::VK_TAB, alt), 0);
  displayactive.store(1);
  removekeyhook();
  EXPECT_EQ(keyhookfilter(os::VK_LWIN, 0), 0);
}

TEST(SendWinMessage, FailsWithoutWindowOrThread) {
  ASSERT_EQ(windisplay.window.load(), 0u);
  EXPECT_EQ(sendwinmessage(0x8200, 0, 0, 0), 0);
}

// The window thread with its SDL window, under the dummy video driver.
class WindowThread : public ::testing::Test {
 protected:
  void SetUp() override {
    initmainthread();
    if (!timerhz.load()) inittimer(120);
    displaywidth.store(640);
    displayheight.store(480);
    w_ = openmainwindow(640, 480, 0);
    ASSERT_NE(w_, 0u);
    clearkeyqueue();
  }
  void TearDown() override {
    closemainwindow();
    EXPECT_EQ(windisplay.window.load(), 0u);
    EXPECT_FALSE(os::iswindow(w_));
    restorekeytable();
  }
  static void push(const SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&e)), 1); }
  static void key(bool down, SDL_Scancode sc, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    push(e);
  }
  static SDL_Event keydown(SDL_Scancode sc, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    return e;
  }
  static SDL_Event textinput(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    snprintf(e.text.text, sizeof e.text.text, "%s", t);
    return e;
  }
  // Events added to SDL's queue in one step, as SDL's own keyboard handling
  // adds a key-down and the text it types: the window thread, which pumps on
  // its own, never sees the key-down without what comes with it.
  static void together(std::vector<SDL_Event> events) {
    const int n = int(events.size());
    ASSERT_EQ(SDL_PeepEvents(events.data(), n, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), n);
  }
  // Waits for the window thread to queue a key.
  static uint32_t nextkey(uint32_t ms = 2000) {
    uint32_t start = os::ticks();
    while (os::ticks() - start < ms) {
      if (uint32_t k = getkeyqueue()) return k;
      os::sleepms(2);
    }
    return 0;
  }
  // Lets the window thread work through what is queued.
  static void settle() {
    std::atomic<bool> done{false};
    os::posttask(windisplay.window.load(), [&] { done = true; });
    while (!done) os::sleepms(1);
    os::sleepms(20);  // and one more pump of SDL events
    done = false;
    os::posttask(windisplay.window.load(), [&] { done = true; });
    while (!done) os::sleepms(1);
  }
  os::hwnd w_ = 0;
};

TEST_F(WindowThread, LeftArrowQueuesItsSpecialCodeAndNoCharacter) {
  key(true, SDL_SCANCODE_LEFT, SDLK_LEFT);
  key(false, SDL_SCANCODE_LEFT, SDLK_LEFT);
  EXPECT_EQ(nextkey(), (0x4Bu << 16) | 0x4B00u);
  settle();
  EXPECT_EQ(getkeyqueue(), 0u);
}

TEST_F(WindowThread, LetterQueuesOnlyTheCharacterMessage) {
  together({keydown(SDL_SCANCODE_A, SDLK_a), textinput("a")});
  key(false, SDL_SCANCODE_A, SDLK_a);
  EXPECT_EQ(nextkey(), (0x1Eu << 16) | 'a');
  settle();
  EXPECT_EQ(getkeyqueue(), 0u);
  EXPECT_EQ(keystate[0x1E].load(), 0);
}

// The keyboard filter looks at keys, not at the characters they type: the
// characters of the bracket keys have the numbers of the Windows keys.
TEST_F(WindowThread, TheKeyboardFilterLetsTheCharactersOfTheBracketKeysThrough) {
  setkeyhook(1, nullptr);
  const struct {
    SDL_Scancode scan;
    SDL_Keycode sym;
    const char* text;
  } keys[] = {
      {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, "["},
      {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, "\\"},
      {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, "]"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.text);
    together({keydown(k.scan, k.sym), textinput(k.text)});
    key(false, k.scan, k.sym);
    EXPECT_EQ(nextkey() & 0xFFFF, static_cast<uint32_t>(k.text[0]));
    settle();
  }
  removekeyhook();
}

TEST_F(WindowThread, RawModeQueuesScanCodesTranslatedOnRead) {
  initkeytable();
  together({keydown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), keydown(SDL_SCANCODE_Q, SDLK_q), textinput("Q")});
  // Shift gives no key, so the reader skips it and takes Shift+Q.
  EXPECT_EQ(nextkey(), (0x10u << 16) | 'Q');
  key(false, SDL_SCANCODE_Q, SDLK_q);
  key(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
  settle();
  EXPECT_EQ(getkeyqueue() & 0xFFFF, 0u);  // no character message in raw mode
}

// The reader can look between the Shift's entry and the key it shifts: what
// it finds then is no key, not the Shift's scan code.
TEST_F(WindowThread, AQueueOfKeysThatGiveNothingReadsEmpty) {
  initkeytable();
  putkeyqueue(0, 0x2A, 0);  // left Shift
  EXPECT_EQ(getkeyqueue(), 0u);
  putkeyqueue(0, 0x2A, 0);
  putkeyqueue('q', 0x10, 0);
  EXPECT_EQ(getkeyqueue(), (0x10u << 16) | 'q');
  EXPECT_EQ(getkeyqueue(), 0u);
}

TEST_F(WindowThread, RepeatedCharacterFillsTheRingWhichKeeps31) {
  // Repeat count 100: at most 32 are queued, and the ring keeps 31 of them.
  for (int i = 0; i < 3; ++i) putkeyqueue('x', 0x2D, 0);
  ASSERT_TRUE(os::postmessage(w_, os::WM_CHAR, 'z', 100 | (0x2C << 16)));
  settle();
  int got = 0;
  while (uint32_t k = getkeyqueue()) {
    EXPECT_EQ(k, (0x2Cu << 16) | 'z');  // the older keys were dropped
    ++got;
  }
  EXPECT_EQ(got, KEYQUEUE_SIZE - 1);
}

TEST_F(WindowThread, KeysAreSwallowedWhileInactive) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(e);
  settle();
  EXPECT_EQ(displayactive.load(), 0);
  key(true, SDL_SCANCODE_LEFT, SDLK_LEFT);
  settle();
  EXPECT_EQ(getkeyqueue(), 0u);
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  push(e);
  settle();
  EXPECT_EQ(displayactive.load(), 1);
  key(true, SDL_SCANCODE_RIGHT, SDLK_RIGHT);
  EXPECT_EQ(nextkey() & 0xFFFF, 0x4D00u);
}

TEST_F(WindowThread, MouseEventIsClampedToTheDisplayAndMovesThePointer) {
  // A display smaller than the window, so that the pointer can go past it.
  displaywidth.store(400);
  displayheight.store(300);
  mouseready.store(0);
  ASSERT_EQ(initmouse(), 1);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 1;
  e.button.x = 500;
  e.button.y = 350;
  push(e);
  settle();
  EXPECT_EQ(mousestate.x, 400);
  EXPECT_EQ(mousestate.y, 300);
  EXPECT_EQ(readmouse(), 1);
  EXPECT_EQ(mouselastread.x, 400);
  EXPECT_EQ(mouselastread.y, 300);
  settle();
  int px = 0, py = 0;
  os::getpointer(&px, &py);
  EXPECT_EQ(px, 400);
  EXPECT_EQ(py, 300);
  // Let the button go first: a move that the warp queued while it was held
  // would otherwise report it again after the call below.
  e.type = SDL_MOUSEBUTTONUP;
  push(e);
  for (int i = 0; i < 100 && mousestate.buttons != 0; ++i) settle();
  ASSERT_EQ(mousestate.buttons, 0);
  mouseevent(-5, 20, 0, 0);
  EXPECT_EQ(mousestate.x, 0);
  EXPECT_EQ(mousestate.y, 20);
  EXPECT_EQ(mousestate.buttons, 0);
}

TEST_F(WindowThread, HandlersRunOnTheWindowThreadInTableOrder) {
  static std::atomic<uint64_t> ranon{0};
  static std::atomic<int> hits{0};
  ranon = 0;  // the counters outlive one run of the test
  hits = 0;
  auto h = [](WinDisplay* d, os::hwnd w, uint32_t, os::wparam wp, os::lparam lp, os::lresult*) -> int {
    ranon = os::currentthreadid();
    if (d == &windisplay && w == windisplay.window.load() && wp == 2 && lp == 1) ++hits;
    return 1;
  };
  ASSERT_EQ(setmsghandler(0x8200, h), 1);
  EXPECT_EQ(sendwinmessage(0x8200, 1, 2, 0), 1);  // lParam first
  EXPECT_EQ(sendwinmessage(0x8200, 1, 2, 1), 1);  // sent without waiting
  settle();
  EXPECT_EQ(hits.load(), 2);
  EXPECT_EQ(ranon.load(), winthreadinfo.threadid);
  EXPECT_NE(ranon.load(), os::currentthreadid());
  setmsghandler(0x8200, nullptr);
}

TEST_F(WindowThread, OpeningAgainReplacesTheWindow) {
  os::hwnd again = openmainwindow(320, 200, 0);
  ASSERT_NE(again, 0u);
  EXPECT_NE(again, w_);
  EXPECT_FALSE(os::iswindow(w_));
  EXPECT_EQ(windisplay.width, 320);
  w_ = again;
}

std::atomic<int> gEarlySent{0};
std::atomic<int> gEarlyGot{0};
int earlyhandler(WinDisplay*, os::hwnd, uint32_t, os::wparam wp, os::lparam lp, os::lresult*) {
  if (wp == 6 && lp == 5) ++gEarlyGot;
  return 1;
}
// The window's creation message: it runs on the window thread before the
// library knows the window, so the send can only go to the thread's queue.
int earlysend(WinDisplay*, os::hwnd, uint32_t, os::wparam, os::lparam, os::lresult*) {
  if (!gEarlySent && !windisplay.window.load() && sendwinmessage(0x8201, 5, 6, 0)) gEarlySent = 1;
  return 0;
}

TEST(WindowThreadStart, MessageSentBeforeTheWindowExistsReachesTheThread) {
  initmainthread();
  gEarlySent = 0;
  gEarlyGot = 0;
  ASSERT_EQ(setmsghandler(0x8201, earlyhandler), 1);
  const MsgHandler oldcreate = getmsghandler(os::WM_CREATE);
  ASSERT_EQ(setmsghandler(os::WM_CREATE, earlysend), 1);
  os::hwnd w = openmainwindow(320, 240, 0);
  setmsghandler(os::WM_CREATE, oldcreate);
  ASSERT_NE(w, 0u);
  ASSERT_EQ(gEarlySent.load(), 1);
  uint32_t start = os::ticks();
  while (!gEarlyGot && os::ticks() - start < 2000) os::sleepms(1);
  EXPECT_EQ(gEarlyGot.load(), 1);
  closemainwindow();
  setmsghandler(0x8201, nullptr);
}

// The user closes the window: WM_CLOSE becomes WM_QUIT on the window
// thread, which hands the exit to the primary thread's next system task.
TEST(WindowThreadDeath, UserCloseEndsTheProgramThroughTheExitList) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        initmainthread();
        inittimer(120);
        onexit([] { std::fprintf(stderr, "exit list ran\n"); });
        if (!openmainwindow(640, 480, 0)) _exit(5);
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
        uint32_t start = os::ticks();
        while (os::ticks() - start < 5000) {
          systemtask(0);
          threadsleep(1);
        }
        _exit(6);  // not reached
      },
      ::testing::ExitedWithCode(0), "exit list ran");
}

TEST(WindowThreadDeath, FatalErrorHidesTheWindowBeforeItsBox) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        initmainthread();
        inittimer(120);
        if (!openmainwindow(640, 480, 0)) _exit(5);
        os::setmessageboxcapture([](const char*, const char*, unsigned) {
          bool hidden = !os::iswindowvisible(windisplay.window.load());
          std::fprintf(stderr, "window %s, cursor %s\n", hidden ? "hidden" : "shown",
                       os::cursorshown() ? "shown" : "hidden");
          return os::IDOK;
        });
        FATAL("test - FATAL WITH A WINDOW.\n");
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "window hidden, cursor shown");
}

}  // namespace
