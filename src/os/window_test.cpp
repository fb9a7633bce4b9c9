#include "os/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "os/input.h"
#include "os/thread.h"
#include "os/time.h"
#include "os/window_sdl.h"

namespace os {
namespace {

std::vector<Msg> gSeen;
lresult recordproc(hwnd w, uint32_t m, wparam wp, lparam lp) {
  Msg x;
  x.window = w;
  x.message = m;
  x.wp = wp;
  x.lp = lp;
  gSeen.push_back(x);
  return defwindowproc(w, m, wp, lp);
}

TEST(Messages, RangeFilterLeavesOthersQueuedInOrder) {
  hwnd w = createwindow("range", nullptr, 0, 0, 0, 0, 10, 10);
  ASSERT_NE(w, 0u);
  for (uint32_t m : {0x700u, 0x201u, 0x701u, 0x100u, 0x702u}) ASSERT_TRUE(postmessage(w, m, m, 0));
  Msg msg;
  // Only the key and mouse messages, oldest first.
  ASSERT_TRUE(peekmessage(&msg, w, WM_KEYFIRST, WM_MOUSELAST, PM_REMOVE));
  EXPECT_EQ(msg.message, 0x201u);
  ASSERT_TRUE(peekmessage(&msg, w, WM_KEYFIRST, WM_MOUSELAST, PM_REMOVE));
  EXPECT_EQ(msg.message, 0x100u);
  EXPECT_FALSE(peekmessage(&msg, w, WM_KEYFIRST, WM_MOUSELAST, PM_REMOVE));
  // Peeking without removal sees the same message twice.
  ASSERT_TRUE(peekmessage(&msg, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, 0x700u);
  std::vector<uint32_t> rest;
  while (peekmessage(&msg, 0, 0, 0, PM_REMOVE)) rest.push_back(msg.message);
  EXPECT_EQ(rest, (std::vector<uint32_t>{0x700, 0x701, 0x702}));
  destroywindow(w);
}

TEST(Messages, PostToThreadBeforeItsWindowExists) {
  std::atomic<uint64_t> tid{0};
  std::atomic<bool> go{false};
  std::atomic<int> got{0};
  std::atomic<uintptr_t> gotwp{0};
  std::thread t([&] {
    tid = makequeue();
    while (!go) os::yield();
    hwnd w = createwindow("late", nullptr, 0, 0, 0, 0, 1, 1);
    Msg m;
    // The thread message posted before the window was made is still there.
    if (getmessage(&m, 0, 0, 0) && m.window == 0) {
      got = static_cast<int>(m.message);
      gotwp = m.wp;
    }
    destroywindow(w);
  });
  while (!tid) os::yield();
  EXPECT_TRUE(postthreadmessage(tid, WM_USER + 102, 7, 0));
  go = true;
  t.join();
  EXPECT_EQ(got.load(), static_cast<int>(WM_USER + 102));
  EXPECT_EQ(gotwp.load(), 7u);
  // Its queue went with the thread: posts fail now.
  EXPECT_FALSE(postthreadmessage(tid, WM_USER, 0, 0));
}

// A worker's wait ends on a thread message of its range, on a stop request
// and on its time-out; messages outside the range leave it waiting.
struct WaitProbe {
  std::atomic<uint64_t> tid{0};
  std::atomic<bool> waiting{false};
  std::atomic<int> result{-1};
  std::atomic<uint32_t> elapsed{0};
  uint32_t timeout = 0xFFFFFFFFu;
};
void waitprobe(void* p) {
  auto* w = static_cast<WaitProbe*>(p);
  w->tid = makequeue();
  w->waiting = true;
  const uint32_t start = ticks();
  w->result = static_cast<int>(waitmessageorstop(0x1400, 0x1401, w->timeout));
  w->elapsed = ticks() - start;
}

TEST(Messages, WaitMessageOrStopEndsOnItsRangeAStopOrTheTimeOut) {
  {
    WaitProbe w;
    Thread* t = startthread(waitprobe, &w, 0);
    while (!w.waiting) os::yield();
    EXPECT_TRUE(postthreadmessage(w.tid, WM_USER, 0, 0));
    sleepms(60);
    EXPECT_EQ(w.result.load(), -1) << "a message outside the range";
    EXPECT_TRUE(postthreadmessage(w.tid, 0x1401, 0, 0));
    jointhread(t);
    EXPECT_EQ(w.result.load(), static_cast<int>(WaitResult::message));
  }
  {
    WaitProbe w;
    Thread* t = startthread(waitprobe, &w, 0);
    while (!w.waiting) os::yield();
    sleepms(20);
    requeststop(t);
    jointhread(t);
    EXPECT_EQ(w.result.load(), static_cast<int>(WaitResult::stop));
  }
  {
    WaitProbe w;
    w.timeout = 50;
    Thread* t = startthread(waitprobe, &w, 0);
    jointhread(t);
    EXPECT_EQ(w.result.load(), static_cast<int>(WaitResult::timeout));
    EXPECT_GE(w.elapsed.load(), 49u);
  }
  // A stop asked before the wait begins is seen at once.
  {
    WaitProbe w;
    w.timeout = 10000;
    struct Late {
      static void run(void* p) {
        while (!stoprequested()) os::yield();
        waitprobe(p);
      }
    };
    Thread* t = startthread(Late::run, &w, 0);
    requeststop(t);
    jointhread(t);
    EXPECT_EQ(w.result.load(), static_cast<int>(WaitResult::stop));
    EXPECT_LT(w.elapsed.load(), 1000u);
  }
}

TEST(Messages, SendNotifyFromAnotherThreadRunsAheadOfPosted) {
  gSeen.clear();
  hwnd w = createwindow("notify", recordproc, 0, 0, 0, 0, 1, 1);
  gSeen.clear();  // WM_CREATE
  postmessage(w, 0x700, 1, 0);
  std::thread t([&] { EXPECT_TRUE(sendnotifymessage(w, 0x800, 2, 0)); });
  t.join();
  EXPECT_TRUE(gSeen.empty());  // nothing runs until this thread looks at its queue
  Msg m;
  ASSERT_TRUE(peekmessage(&m, 0, 0, 0, PM_REMOVE));
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].message, 0x800u);
  EXPECT_EQ(m.message, 0x700u);
  destroywindow(w);
}

// A thread that posts its next call while the last one runs (as a present
// does for every frame) never holds the owner in its queue: a look at the
// queue runs the calls that were waiting and returns, so SDL's events are
// read between them.
// A modal loop's wait for its own messages: one of the game's left in the
// queue does not end it (the loop would spin), one in its range does.
TEST(Messages, WaitMessageInEndsOnlyOnItsRange) {
  struct Probe {
    std::atomic<int> result{-1};
    std::atomic<bool> waiting{false};
    std::atomic<uint64_t> tid{0};
  } w;
  std::thread t([&] {
    w.tid = makequeue();
    w.waiting = true;
    w.result = waitmessagein(0, 0x3FF, 5000) ? 1 : 0;
  });
  while (!w.waiting) os::yield();
  EXPECT_TRUE(postthreadmessage(w.tid, 0x1401, 0, 0));
  sleepms(60);
  EXPECT_EQ(w.result.load(), -1) << "a message above the range ended the wait";
  EXPECT_TRUE(postthreadmessage(w.tid, 0x0200, 0, 0));
  t.join();
  EXPECT_EQ(w.result.load(), 1);
}

TEST(Messages, CallsPostedWhileOthersRunWaitForTheNextLook) {
  hwnd w = createwindow("calls", nullptr, 0, 0, 0, 0, 1, 1);
  std::atomic<int> ran{0};
  std::atomic<bool> stop{false};
  std::binary_semaphore go{0}, posted{0};
  std::function<void()> call = [&] {
    ++ran;
    go.release();     // the sender posts the next call now
    posted.acquire();  // and it waits before this one ends
  };
  std::thread sender([&] {
    for (int i = 0; i < 200 && !stop; ++i) {
      posttask(w, call);
      posted.release();
      go.acquire();
    }
    posted.release();
  });
  posted.acquire();  // the first call is waiting
  Msg m;
  EXPECT_FALSE(peekmessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(ran.load(), 1) << "only the call that waited when the look began";
  stop = true;
  go.release();
  sender.join();
  while (peekmessage(&m, 0, 0, 0, PM_REMOVE)) {
  }
  destroywindow(w);
}

TEST(Messages, QuitComesAfterPostedAndGetReturnsZero) {
  postmessage(0, 0x1400, 0, 0);
  postquitmessage(4);
  Msg m;
  EXPECT_EQ(getmessage(&m, 0, 0, 0), 1);
  EXPECT_EQ(m.message, 0x1400u);
  EXPECT_EQ(getmessage(&m, 0, 0, 0), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wp, 4u);
  EXPECT_FALSE(peekmessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST(Messages, TimersArriveWhenDueAndStopWhenKilled) {
  hwnd w = createwindow("timer", nullptr, 0, 0, 0, 0, 1, 1);
  // The clock is read before the timer is set: a thread held off the processor
  // between the two would otherwise see the timer "early" by the time it lost.
  uint32_t start = ticks();
  ASSERT_EQ(settimer(w, 5, 20), 5u);
  Msg m;
  EXPECT_FALSE(peekmessage(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE));
  ASSERT_EQ(getmessage(&m, w, 0, 0), 1);
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wp, 5u);
  EXPECT_GE(ticks() - start, 15u);
  // A posted message wins over a due timer.
  os::sleepms(25);
  postmessage(w, 0x700, 0, 0);
  ASSERT_TRUE(peekmessage(&m, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, 0x700u);
  ASSERT_TRUE(peekmessage(&m, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_TRUE(killtimer(w, 5));
  EXPECT_FALSE(killtimer(w, 5));
  EXPECT_FALSE(waitmessage(40));
  destroywindow(w);
}

TEST(Messages, PaintIsMadeUntilValidatedAndDestroyRemovesTheWindow) {
  gSeen.clear();
  hwnd w = createwindow("QRFQW", recordproc, 0, 0, 10000, 10000, 10, 10);
  EXPECT_EQ(findwindow("QRFQW"), w);
  EXPECT_EQ(findwindow("qrfqw"), 0u);
  EXPECT_EQ(windowthread(w), currentthreadid());
  invalidatewindow(w);
  Msg m;
  ASSERT_TRUE(peekmessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  dispatchmessage(&m);  // the default procedure validates
  EXPECT_FALSE(peekmessage(&m, 0, 0, 0, PM_REMOVE));
  postmessage(w, 0x700, 0, 0);
  // WM_CLOSE through the default procedure destroys the window.
  sendmessage(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(iswindow(w));
  EXPECT_EQ(findwindow("QRFQW"), 0u);
  EXPECT_FALSE(peekmessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_FALSE(postmessage(w, 0x700, 0, 0));
  ASSERT_GE(gSeen.size(), 2u);
  EXPECT_EQ(gSeen.back().message, WM_DESTROY);
}

TEST(Messages, OnlyTheOwnerDestroysAndAltF4BecomesClose) {
  gSeen.clear();
  hwnd w = createwindow("own", recordproc, 0, 0, 0, 0, 1, 1);
  std::thread t([&] { EXPECT_FALSE(destroywindow(w)); });
  t.join();
  EXPECT_TRUE(iswindow(w));
  defwindowproc(w, WM_SYSKEYDOWN, VK_F4, static_cast<lparam>(KF_ALTDOWN | (0x3E << 16) | 1));
  EXPECT_FALSE(iswindow(w));
  std::vector<uint32_t> seen;
  for (auto& x : gSeen) seen.push_back(x.message);
  EXPECT_EQ(seen, (std::vector<uint32_t>{WM_CREATE, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
}

int gDestroys = 0;
lresult destroyagainproc(hwnd w, uint32_t m, wparam wp, lparam lp) {
  if (m == WM_DESTROY) {
    ++gDestroys;
    EXPECT_TRUE(destroywindow(w));  // again, from inside: no second WM_DESTROY
  }
  return defwindowproc(w, m, wp, lp);
}

TEST(Messages, DestroyingFromInsideWmDestroyDoesNotRecurse) {
  gDestroys = 0;
  hwnd w = createwindow("again", destroyagainproc, 0, 0, 0, 0, 1, 1);
  EXPECT_TRUE(destroywindow(w));
  EXPECT_EQ(gDestroys, 1);
  EXPECT_FALSE(iswindow(w));
}

// ---- SDL input, under the dummy video driver

class SdlInput : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = createwindow("Fairmoor", nullptr, WS_VISIBLE | WS_CAPTION, 0, 0, 0, 640, 480);
    ASSERT_NE(w_, 0u);
    ASSERT_NE(sdlwindow(w_), nullptr);
    clearkeystate();
    Msg m;
    while (peekmessage(&m, 0, 0, 0, PM_REMOVE))
      if (m.message == WM_PAINT) validatewindow(w_);
  }
  void TearDown() override {
    destroywindow(w_);
    clearkeystate();
  }
  void key(bool down, SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  void text(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    snprintf(e.text.text, sizeof e.text.text, "%s", t);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  void button(bool down, uint8_t which, int x, int y, uint8_t clicks = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = which;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // Everything that arrives now, key-downs translated as the window thread does.
  std::vector<Msg> drain() {
    std::vector<Msg> out;
    Msg m;
    while (peekmessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.message == WM_PAINT) {
        validatewindow(m.window);
        continue;
      }
      out.push_back(m);
      translatemessage(&m);
    }
    return out;
  }
  hwnd w_ = 0;
};

TEST_F(SdlInput, LetterGivesKeyDownWithVirtualKeyAndScanThenCharacter) {
  key(true, SDL_SCANCODE_A, SDLK_a);
  text("a");
  key(false, SDL_SCANCODE_A, SDLK_a);
  auto got = drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, WM_KEYDOWN);
  EXPECT_EQ(got[0].wp, 'A');
  EXPECT_EQ((got[0].lp >> 16) & 0xFF, 0x1E);
  EXPECT_EQ(got[0].lp & 0xFFFF, 1);  // repeat count
  EXPECT_EQ(got[1].message, WM_CHAR);
  EXPECT_EQ(got[1].wp, 'a');
  EXPECT_EQ(got[2].message, WM_KEYUP);
  EXPECT_TRUE(static_cast<uint32_t>(got[2].lp) & KF_UP);
  EXPECT_EQ(getasynckeystate('A'), 0);
}

TEST_F(SdlInput, LeftArrowIsExtendedAndTypesNothing) {
  key(true, SDL_SCANCODE_LEFT, SDLK_LEFT);
  EXPECT_EQ(drain().size(), 1u);  // pumped now, so the key is held
  EXPECT_NE(getasynckeystate(VK_LEFT), 0);
  key(false, SDL_SCANCODE_LEFT, SDLK_LEFT);
  auto got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_KEYUP);
  EXPECT_EQ(got[0].wp, VK_LEFT);
  EXPECT_EQ((got[0].lp >> 16) & 0xFF, 0x4B);
  EXPECT_TRUE(static_cast<uint32_t>(got[0].lp) & KF_EXTENDED);
}

TEST_F(SdlInput, AltCombinationIsASystemKeyWithItsCharacter) {
  key(true, SDL_SCANCODE_LALT, SDLK_LALT);
  key(true, SDL_SCANCODE_X, SDLK_x);
  text("x");  // dropped: the key-down gives it
  auto got = drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(got[0].wp, VK_MENU);
  EXPECT_EQ(got[1].message, WM_SYSKEYDOWN);
  EXPECT_EQ(got[1].wp, 'X');
  EXPECT_TRUE(static_cast<uint32_t>(got[1].lp) & KF_ALTDOWN);
  EXPECT_EQ(got[2].message, WM_SYSCHAR);
  EXPECT_EQ(got[2].wp, 'x');
  key(false, SDL_SCANCODE_X, SDLK_x);
  key(false, SDL_SCANCODE_LALT, SDLK_LALT);
  got = drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_SYSKEYUP);
  EXPECT_EQ(got[1].message, WM_SYSKEYUP);
}

// AltGr (the right Alt key of most layouts) types the third character of a
// key: that is typing, never an Alt combination that would press a hot key,
// and the character comes where the code page has it. The right Alt key of
// a US layout types nothing of its own and stays Alt.
TEST_F(SdlInput, AltGrTypesTheKeysThirdCharacterAndPressesNoAltCombination) {
  struct Case {
    const char* what;
    SDL_Scancode sc;
    SDL_Keycode sym;
    bool rightalt, shift;
    const char* text;
    uint32_t down, vk, ch;  // the key-down, its virtual key, the character (0: none)
  } cases[] = {
      {"German AltGr+Q", SDL_SCANCODE_Q, SDLK_q, true, false, "@", WM_KEYDOWN, 'Q', '@'},
      {"French AltGr+0", SDL_SCANCODE_0, SDLK_0, true, false, "@", WM_KEYDOWN, '0', '@'},
      {"German AltGr+sharp s", SDL_SCANCODE_MINUS, 0xDF, true, false, "\\", WM_KEYDOWN, VK_OEM_MINUS, '\\'},
      {"US international AltGr+E", SDL_SCANCODE_E, SDLK_e, true, false, "\xC3\xA9", WM_KEYDOWN, 'E', 0xE9},
      {"US international AltGr+Shift+E", SDL_SCANCODE_E, SDLK_e, true, true, "\xC3\x89", WM_KEYDOWN, 'E', 0xC9},
      {"Polish AltGr+S", SDL_SCANCODE_S, SDLK_s, true, false, "\xC5\x9B", WM_KEYDOWN, 'S', 's'},
      {"Polish AltGr+Shift+C", SDL_SCANCODE_C, SDLK_c, true, true, "\xC4\x86", WM_KEYDOWN, 'C', 'C'},
      {"German AltGr+E (the euro sign)", SDL_SCANCODE_E, SDLK_e, true, false, "\xE2\x82\xAC", WM_KEYDOWN, 'E', 0},
      {"US right Alt+Q", SDL_SCANCODE_Q, SDLK_q, true, false, "q", WM_SYSKEYDOWN, 'Q', 'q'},
      {"US right Alt+Shift+Q", SDL_SCANCODE_Q, SDLK_q, true, true, "Q", WM_SYSKEYDOWN, 'Q', 'q'},
      {"left Alt+Q", SDL_SCANCODE_Q, SDLK_q, false, false, "q", WM_SYSKEYDOWN, 'Q', 'q'},
      {"left Alt+1 on AZERTY", SDL_SCANCODE_1, SDLK_1, false, false, "&", WM_SYSKEYDOWN, '1', '1'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SDL_Scancode altsc = c.rightalt ? SDL_SCANCODE_RALT : SDL_SCANCODE_LALT;
    const SDL_Keycode altsym = c.rightalt ? SDLK_RALT : SDLK_LALT;
    const uint16_t mod = (c.rightalt ? KMOD_RALT : KMOD_LALT) | (c.shift ? KMOD_LSHIFT : 0);
    key(true, altsc, altsym, mod);
    if (c.shift) key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, mod);
    key(true, c.sc, c.sym, mod);
    text(c.text);
    key(false, c.sc, c.sym, mod);
    if (c.shift) key(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
    key(false, altsc, altsym);
    std::vector<Msg> got = drain();
    std::vector<Msg> keys;  // those of the key itself
    for (const Msg& m : got)
      if (m.wp == c.vk || m.message == WM_CHAR || m.message == WM_SYSCHAR) keys.push_back(m);
    ASSERT_EQ(keys.size(), c.ch ? 3u : 2u);
    EXPECT_EQ(keys[0].message, c.down);
    EXPECT_EQ(keys[0].wp, c.vk);
    EXPECT_EQ((static_cast<uint32_t>(keys[0].lp) & KF_ALTDOWN) != 0, c.down == WM_SYSKEYDOWN);
    if (c.ch) {
      EXPECT_EQ(keys[1].message, c.down == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR);
      EXPECT_EQ(keys[1].wp, c.ch);
    }
    EXPECT_EQ(keys.back().message, c.down == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP);
    EXPECT_EQ(getasynckeystate(VK_MENU), 0);
  }
  // The key pressed again with the left Alt is an Alt combination again.
  key(true, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT);
  key(true, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT);
  text("@");
  key(false, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT);
  key(false, SDL_SCANCODE_RALT, SDLK_RALT);
  key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
  key(true, SDL_SCANCODE_Q, SDLK_q, KMOD_LALT);
  text("q");
  key(false, SDL_SCANCODE_Q, SDLK_q, KMOD_LALT);
  key(false, SDL_SCANCODE_LALT, SDLK_LALT);
  std::vector<uint32_t> qs;
  for (const Msg& m : drain())
    if (m.wp == 'Q') qs.push_back(m.message);
  EXPECT_EQ(qs, (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}));
}

// Typed text reaches the program in its code page, ISO 8859-1, whether it
// comes with its key or alone: a Latin letter outside it as its letter
// without the mark, anything else outside it not at all (as a number it
// would read as a key code: U+0170 as F1, U+0125 as Left).
TEST_F(SdlInput, TextIsTypedInTheCodePage) {
  struct Case {
    const char* text;
    std::vector<uint32_t> chars;
  } cases[] = {
      {"\xC3\xA9", {0xE9}},                // é
      {"\xC3\xBF", {0xFF}},                // ÿ
      {"\xC5\xB0", {'U'}},                 // Ű, Hungarian
      {"\xC4\xA5", {'h'}},                 // ĥ, Esperanto
      {"\xC4\xAE", {'I'}},                 // Į, Lithuanian
      {"\xC4\xA7", {'h'}},                 // ħ, Maltese
      {"\xC5\x81", {'L'}},                 // Ł, Polish
      {"\xC5\xBF", {'s'}},                 // ſ, the last of the block
      {"\xC8\x9B", {'t'}},                 // ț, Romanian
      {"\xC5\x93", {}},                    // œ, a ligature
      {"\xE2\x82\xAC", {}},               // €
      {"\xD0\xB9", {}},                    // й, Cyrillic
      {"\xC2\x85", {}},                    // a control character of Latin-1
      {"a\xC5\x84" "b\xD0\xB9\xC3\xB1", {'a', 'n', 'b', 0xF1}},  // several at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (bool withkey : {true, false}) {
      if (withkey) key(true, SDL_SCANCODE_S, SDLK_s);
      text(c.text);
      if (withkey) key(false, SDL_SCANCODE_S, SDLK_s);
      std::vector<uint32_t> chars;
      for (const Msg& m : drain())
        if (m.message == WM_CHAR) chars.push_back(static_cast<uint32_t>(m.wp));
      EXPECT_EQ(chars, c.chars) << (withkey ? "with its key" : "alone");
    }
  }
}

TEST_F(SdlInput, CtrlLetterGivesControlCharacterWithoutText) {
  key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
  key(true, SDL_SCANCODE_P, SDLK_p);
  auto got = drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].message, WM_KEYDOWN);
  EXPECT_EQ(got[2].message, WM_CHAR);
  EXPECT_EQ(got[2].wp, 0x10u);
}

// The game posts each key-down from its window thread on to its own window,
// without the text that came with it, and translates only the keypad's
// digits there: with Num Lock on such a key-down still types its digit,
// with Num Lock off the key is a cursor key and types nothing.
TEST_F(SdlInput, KeypadDigitsPostedOnWithoutTheirTextTypeTheirDigit) {
  struct Case {
    const char* name;
    SDL_Scancode sc;
    SDL_Keycode sym;
    bool numlock;
    const char* text;  // what SDL's text input gives with the key
    uint32_t vk;
    uint32_t typed;  // 0: nothing
  } cases[] = {
      {"keypad 5, Num Lock on", SDL_SCANCODE_KP_5, SDLK_KP_5, true, "5", VK_NUMPAD0 + 5, '5'},
      {"keypad 0, Num Lock on", SDL_SCANCODE_KP_0, SDLK_KP_0, true, "0", VK_NUMPAD0, '0'},
      {"keypad 9, Num Lock on", SDL_SCANCODE_KP_9, SDLK_KP_9, true, "9", VK_NUMPAD0 + 9, '9'},
      {"keypad 4, Num Lock off: Left", SDL_SCANCODE_KP_4, SDLK_KP_4, false, "", VK_LEFT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    key(true, c.sc, c.sym, c.numlock ? KMOD_NUM : 0);
    if (*c.text) text(c.text);
    Msg down;
    ASSERT_TRUE(peekmessage(&down, w_, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(down.wp, c.vk);
    ASSERT_TRUE(postmessage(w_, down.message, down.wp, down.lp));
    Msg posted;
    ASSERT_TRUE(peekmessage(&posted, w_, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(translatemessage(&posted), c.typed != 0);
    Msg typed;
    if (c.typed) {
      ASSERT_TRUE(peekmessage(&typed, w_, WM_CHAR, WM_CHAR, PM_REMOVE));
      EXPECT_EQ(typed.wp, c.typed);
    }
    EXPECT_FALSE(peekmessage(&typed, w_, WM_CHAR, WM_CHAR, PM_REMOVE));
    key(false, c.sc, c.sym, c.numlock ? KMOD_NUM : 0);
    drain();
  }
}

TEST_F(SdlInput, MouseButtonsCarryShiftControlAndDoubleClicks) {
  button(true, SDL_BUTTON_LEFT, 100, 50);
  button(false, SDL_BUTTON_LEFT, 100, 50);
  key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
  button(true, SDL_BUTTON_RIGHT, 10, 20);
  key(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL);
  button(true, SDL_BUTTON_LEFT, 1, 2, 2);
  auto got = drain();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(got[0].wp, MK_LBUTTON);
  EXPECT_EQ(lparamx(got[0].lp), 100);
  EXPECT_EQ(lparamy(got[0].lp), 50);
  EXPECT_EQ(got[1].message, WM_LBUTTONUP);
  EXPECT_EQ(got[1].wp, 0u);
  EXPECT_EQ(got[3].message, WM_RBUTTONDOWN);
  EXPECT_EQ(got[3].wp, MK_RBUTTON | MK_SHIFT);
  EXPECT_EQ(got[5].message, WM_LBUTTONDBLCLK);
  EXPECT_EQ(got[5].wp, MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL);
  EXPECT_NE(getasynckeystate(VK_RBUTTON), 0);
}

// A notch is WHEEL_DELTA in the high word, away from the person positive
// whichever way the system's scrolling is set; the place is the pointer's,
// scaled as a press's; a sideways turn and a touch pad's emulated wheel
// give nothing.
TEST_F(SdlInput, TheWheelGivesItsNotchesAtThePointer) {
  setlogicalsize(w_, 320, 240);
  struct Turn {
    int y, x;
    uint32_t direction, which;
    int delta;  // 0: no message
  } turns[] = {{1, 0, SDL_MOUSEWHEEL_NORMAL, 0, WHEEL_DELTA},
               {-2, 0, SDL_MOUSEWHEEL_NORMAL, 0, -2 * WHEEL_DELTA},
               {1, 0, SDL_MOUSEWHEEL_FLIPPED, 0, -WHEEL_DELTA},
               {0, 3, SDL_MOUSEWHEEL_NORMAL, 0, 0},
               {1, 0, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID, 0}};
  key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
  drain();
  for (const Turn& t : turns) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = t.y;
    e.wheel.x = t.x;
    e.wheel.direction = t.direction;
    e.wheel.which = t.which;
    e.wheel.mouseX = 640;
    e.wheel.mouseY = 240;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    auto got = drain();
    if (t.delta == 0) {
      EXPECT_TRUE(got.empty()) << t.y << " " << t.x;
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_MOUSEWHEEL);
    EXPECT_EQ(wheeldelta(got[0].wp), t.delta);
    EXPECT_EQ(got[0].wp & 0xFFFF, MK_SHIFT);
    EXPECT_EQ(lparamx(got[0].lp), 320);
    EXPECT_EQ(lparamy(got[0].lp), 120);
  }
  // Input, as the flushes of input take it.
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 1;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  postmessage(w_, 0x700, 0, 0);
  Msg m;
  ASSERT_TRUE(peekmessage(&m, 0, 0x700, 0x700, PM_NOREMOVE));  // pumps the SDL events
  EXPECT_EQ(removeinputmessages(w_), 1);
}

TEST_F(SdlInput, CoordinatesScaleToTheLogicalSizeAndMovesCoalesce) {
  setlogicalsize(w_, 320, 240);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 10;
  e.motion.y = 10;
  SDL_PushEvent(&e);
  e.motion.x = 640;
  e.motion.y = 240;
  SDL_PushEvent(&e);
  auto got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(lparamx(got[0].lp), 320);
  EXPECT_EQ(lparamy(got[0].lp), 120);
}

// A 320 x 320 picture in the 640 x 480 window is 480 x 480 with bars of 80
// left and right. The pointer stays on the picture as on a full-screen
// game's screen: a press on a bar is a press at the picture's edge (never
// a point beyond the game's screen), and a move onto a bar, with a button
// held or not, stops at the edge.
TEST_F(SdlInput, PointsOnTheBarsBesideThePictureAreKeptOnItsEdge) {
  setlogicalsize(w_, 320, 320);
  struct Case {
    int x, px;
  } cases[] = {{0, 0}, {79, 0}, {80, 0}, {320, 160}, {559, 319}, {560, 319}, {639, 319}};
  for (const Case& c : cases) {
    button(true, SDL_BUTTON_LEFT, c.x, 240);
    button(false, SDL_BUTTON_LEFT, c.x, 240);
    auto got = drain();
    ASSERT_EQ(got.size(), 2u) << c.x;
    EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(got[1].message, WM_LBUTTONUP);
    EXPECT_EQ(lparamx(got[0].lp), c.px) << c.x;
    EXPECT_EQ(lparamy(got[0].lp), 160) << c.x;
    EXPECT_EQ(getasynckeystate(VK_LBUTTON), 0) << c.x;
  }
  auto move = [](int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  };
  struct Move {
    bool held;
    int x, y, px, py;
  } moves[] = {{true, 639, 240, 319, 160}, {true, 2, 479, 0, 319}, {true, 320, 0, 160, 0},
               {false, 639, 240, 319, 160}, {false, 5, 120, 0, 80}};
  for (const Move& m : moves) {
    if (m.held) button(true, SDL_BUTTON_RIGHT, 300, 240);
    drain();
    move(m.x, m.y);
    auto got = drain();
    ASSERT_EQ(got.size(), 1u) << m.x;
    EXPECT_EQ(lparamx(got[0].lp), m.px) << m.x;
    EXPECT_EQ(lparamy(got[0].lp), m.py) << m.x;
    if (m.held) {
      // Let go on the bar: the release is the drag's end, at the edge.
      button(false, SDL_BUTTON_RIGHT, m.x, m.y);
      got = drain();
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].message, WM_RBUTTONUP);
      EXPECT_EQ(lparamx(got[0].lp), m.px);
    }
  }
}

// A full-screen window has the desktop's size, whatever was asked; the
// threads that do not own it (the game's, which scales the pointer by it)
// are told the same size as the owner.
TEST(WindowSize, AFullScreenWindowsSizeIsTheSameOnEveryThread) {
  std::atomic<hwnd> made{0};
  std::atomic<bool> ready{false}, done{false};
  int ownerw = 0, ownerh = 0;
  std::thread owner([&] {
    const hwnd w = createwindow("Fairmoor", nullptr, WS_VISIBLE | WS_POPUP, 0, 0, 0, 800, 600);
    if (w) SDL_GetWindowSize(sdlwindow(w), &ownerw, &ownerh);
    made = w;
    ready = true;
    while (!done) sleepms(1);
    if (w) destroywindow(w);
  });
  while (!ready) sleepms(1);
  const hwnd w = made;
  int w2 = 0, h2 = 0;
  const bool known = w && getclientsize(w, &w2, &h2);
  done = true;
  owner.join();
  ASSERT_TRUE(known);
  EXPECT_EQ(w2, ownerw);
  EXPECT_EQ(h2, ownerh);
}

TEST_F(SdlInput, LosingTheFocusLetsGoOfHeldKeysAndButtons) {
  key(true, SDL_SCANCODE_LEFT, SDLK_LEFT);
  button(true, SDL_BUTTON_LEFT, 10, 10);
  drain();
  ASSERT_NE(getasynckeystate(VK_LEFT), 0);
  ASSERT_NE(getasynckeystate(VK_LBUTTON), 0);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  drain();
  EXPECT_EQ(getasynckeystate(VK_LEFT), 0);
  EXPECT_EQ(getasynckeystate(VK_LBUTTON), 0);
}

TEST_F(SdlInput, TheFocusComingBackActivatesAndThenPaints) {
  drain();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&e);
  std::vector<uint32_t> seen;
  Msg m;
  while (peekmessage(&m, 0, 0, 0, PM_REMOVE)) {
    seen.push_back(m.message);
    if (m.message == WM_PAINT) validatewindow(m.window);
  }
  // The paint comes after the activation, as a deactivated game needs it.
  EXPECT_EQ(seen, (std::vector<uint32_t>{WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_PAINT}));
}

TEST_F(SdlInput, BroughtToTheFrontAWindowWhoseFocusWasTakenIsActivatedOnce) {
  auto names = [](const std::vector<Msg>& got) {
    std::vector<uint32_t> seen;
    for (auto& m : got) seen.push_back(m.message);
    return seen;
  };
  // Already in front: nothing to say.
  ASSERT_TRUE(setforegroundwindow(w_));
  EXPECT_TRUE(drain().empty());
  // Another program's window took the focus; ours asks for it back.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  drain();
  ASSERT_TRUE(setforegroundwindow(w_));
  auto got = drain();
  EXPECT_EQ(names(got), (std::vector<uint32_t>{WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].wp, 1u);
  ASSERT_TRUE(setforegroundwindow(w_));
  EXPECT_TRUE(drain().empty());
  // A window with no SDL window has nothing to bring forward.
  const hwnd hidden = createwindow("hidden", nullptr, 0, 0, 0, 0, 10, 10);
  EXPECT_FALSE(setforegroundwindow(hidden));
  EXPECT_FALSE(setforegroundwindow(0));
  destroywindow(hidden);
}

TEST_F(SdlInput, FocusCloseAndRemovingInput) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);
  auto got = drain();
  std::vector<uint32_t> seen;
  for (auto& m : got) seen.push_back(m.message);
  EXPECT_EQ(seen, (std::vector<uint32_t>{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_CLOSE}));
  EXPECT_EQ(got[2].wp, 0u);

  key(true, SDL_SCANCODE_B, SDLK_b);
  button(true, SDL_BUTTON_LEFT, 1, 1);
  postmessage(w_, 0x700, 0, 0);
  Msg m;
  ASSERT_TRUE(peekmessage(&m, 0, 0x700, 0x700, PM_NOREMOVE));  // pumps the SDL events
  EXPECT_EQ(removeinputmessages(w_), 2);
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, 0x700u);
}

TEST(KeyMapping, ScanCodesAndVirtualKeys) {
  struct Case {
    int sc, sym;
    bool numlock;
    int vk, scan;
    bool ext;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false, VK_ESCAPE, 0x01, false},
      {SDL_SCANCODE_Q, SDLK_q, false, 'Q', 0x10, false},
      {SDL_SCANCODE_M, SDLK_m, false, 'M', 0x32, false},
      {SDL_SCANCODE_Z, SDLK_y, false, 'Y', 0x2C, false},  // German layout: key code follows layout
      {SDL_SCANCODE_0, SDLK_0, false, '0', 0x0B, false},
      {SDL_SCANCODE_F1, SDLK_F1, false, VK_F1, 0x3B, false},
      {SDL_SCANCODE_F12, SDLK_F12, false, VK_F12, 0x58, false},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, false, VK_PRIOR, 0x49, true},
      {SDL_SCANCODE_KP_1, SDLK_KP_1, false, VK_END, 0x4F, false},
      {SDL_SCANCODE_KP_1, SDLK_KP_1, true, VK_NUMPAD0 + 1, 0x4F, false},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, true, VK_NUMPAD0, 0x52, false},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, false, VK_RETURN, 0x1C, true},
      {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, false, VK_NUMLOCK, 0x45, true},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false, VK_SHIFT, 0x36, false},
      {SDL_SCANCODE_RALT, SDLK_RALT, false, VK_MENU, 0x38, true},
      {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, false, VK_CAPITAL, 0x3A, false},
      {SDL_SCANCODE_SLASH, SDLK_SLASH, false, VK_OEM_2, 0x35, false},
      // AZERTY: M where US has the semicolon, the comma where US has M, A and Q swapped.
      {SDL_SCANCODE_SEMICOLON, SDLK_m, false, 'M', 0x27, false},
      {SDL_SCANCODE_M, SDLK_COMMA, false, VK_OEM_COMMA, 0x32, false},
      {SDL_SCANCODE_Q, SDLK_a, false, 'A', 0x10, false},
      {SDL_SCANCODE_COMMA, SDLK_SEMICOLON, false, VK_OEM_COMMA, 0x33, false},
      {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, false, 0xE2, 0x56, false},
      // Dvorak: S where US has the semicolon, the apostrophe where US has Q.
      {SDL_SCANCODE_SEMICOLON, SDLK_s, false, 'S', 0x27, false},
      {SDL_SCANCODE_Q, SDLK_QUOTE, false, VK_OEM_7, 0x10, false},
      // Letters of no ASCII: German umlauts keep their place's key, Cyrillic
      // letters the letter key of their place.
      {SDL_SCANCODE_SEMICOLON, 0xF6, false, VK_OEM_1, 0x27, false},
      {SDL_SCANCODE_Q, 0x439, false, 'Q', 0x10, false},
      {SDL_SCANCODE_MUTE, SDLK_MUTE, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    KeyCode k = keyfromsdl(c.sc, c.sym, c.numlock);
    EXPECT_EQ(k.vk, c.vk) << "scancode " << c.sc;
    EXPECT_EQ(k.scan, c.scan) << "scancode " << c.sc;
    EXPECT_EQ(k.extended, c.ext) << "scancode " << c.sc;
  }
}

// The keyboard state set all up (an input flush) leaves the held state as
// the keys physically are: a modifier held through it, which no repeat
// notes again, still reads held to a polling loop; the keyboard state reads
// it up until the key's next press or release, and a lock key keeps its
// toggle.
TEST(KeyState, TheKeyboardStateSetUpKeepsWhatIsStillHeld) {
  clearkeystate();
  setkeyheld(VK_CONTROL, true);
  setkeyheld(VK_LEFT, true);
  setkeytoggle(VK_CAPITAL, true);
  setkeyboardstateup();
  EXPECT_EQ(getasynckeystate(VK_CONTROL), int16_t(0x8000));
  EXPECT_EQ(getasynckeystate(VK_LEFT), int16_t(0x8000));
  EXPECT_EQ(getkeystate(VK_CONTROL), 0);
  EXPECT_EQ(getkeystate(VK_LEFT), 0);
  EXPECT_EQ(getkeystate(VK_CAPITAL), 1);
  EXPECT_EQ(getasynckeystate('A'), 0) << "a key that was up stays up";
  setkeyheld(VK_LEFT, true);  // its next repeat
  EXPECT_EQ(getkeystate(VK_LEFT), int16_t(0x8000));
  EXPECT_EQ(getkeystate(VK_CONTROL), 0);
  setkeyheld(VK_CONTROL, false);
  EXPECT_EQ(getasynckeystate(VK_CONTROL), 0);
  EXPECT_EQ(getkeystate(VK_CONTROL), 0);
  setkeyheld(VK_CONTROL, true);
  EXPECT_EQ(getkeystate(VK_CONTROL), int16_t(0x8000));
  clearkeystate();
  EXPECT_EQ(getasynckeystate(VK_CONTROL), 0);
  EXPECT_EQ(getasynckeystate(VK_LEFT), 0);
  EXPECT_EQ(getkeystate(VK_CAPITAL), 1);
  setkeytoggle(VK_CAPITAL, false);
}

TEST(KeyState, TogglesAndCursorCounter) {
  setkeytoggle(VK_CAPITAL, true);
  EXPECT_EQ(getkeystate(VK_CAPITAL) & 1, 1);
  EXPECT_EQ(getasynckeystate(VK_CAPITAL), 0);
  setkeytoggle(VK_CAPITAL, false);
  EXPECT_EQ(getkeystate(VK_CAPITAL), 0);
  int base = showcursor(true) - 1;
  EXPECT_EQ(showcursor(false), base);
  EXPECT_EQ(showcursor(false), base - 1);
  EXPECT_EQ(showcursor(true), base);
}

}  // namespace
}  // namespace os

// No display where one was asked for: the window still comes, on SDL's dummy
// driver, and whoever started the program reads why nothing shows.
TEST(WindowDeath, WithoutADisplayTheWindowIsHeadlessAndTheUserIsTold) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process whose video has not started
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("DISPLAY", ":250", 1);  // no server there
        const os::hwnd w = os::createwindow("Fairmoor Links", nullptr, os::WS_VISIBLE, 0, 0, 0, 64, 48);
        const char* driver = SDL_GetCurrentVideoDriver();
        _exit(w && driver && std::string(driver) == "dummy" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "Fairmoor Links: no window could be opened \\(.*\\); running without a display");
}
