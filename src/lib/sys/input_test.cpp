/*
 * Drives the input library through its global state and checks the codes that come out: held scan
 * codes in keystate, the key queue, the hot-key slots, a fake joystick and hand-made timer ticks.
 * These globals outlive a test, so tests clear what they depend on first, and several put a known
 * value back at the end. The joystick tests share a fixture whose reader returns gStick, so
 * changing gStick between polls plays the hand on the stick. Time moves there through advance,
 * which makes the repeat delays exact to the tick.
 */
#include "lib/sys/input.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "lib/sys/timer.h"
#include "lib/sys/winthread.h"
#include "os/input.h"

namespace {

// Holds the given scan codes in the key state for one scope.
class Held {
 public:
  // Copies the codes, because an initializer_list does not own its array and the destructor needs
  // them again.
  Held(std::initializer_list<int> scans) : scans_(scans.begin(), scans.end()) {
    for (int s : scans_) keystate[s].store(1);
  }
  // Stores 0, not the earlier value, so a code that an outer Held also holds would be released
  // with it.
  ~Held() {
    for (int s : scans_) keystate[s].store(0);
  }

 private:
  std::vector<int> scans_;
};

constexpr int kShift = 0x2A, kRShift = 0x36, kCtrl = 0x1D, kAlt = 0x38;

// An expected key is a plain character or a code in the high byte over a zero low byte. Scan 0x1E
// gives 'a', 'A' with shift, 0x01 with ctrl and 0x1E00 with alt. The high byte need not be the
// scan code: 0x3B gives 0x3B00 plain but 0x5400 with shift. An expected 0 means that no key comes
// out.
TEST(ScanToKey, EachTableByTheHeldKeys) {
  breakkeyenabled.store(0);  // Ctrl+Esc would end the program
  struct Case {
    // Aggregate initialization keeps the arrays behind these lists alive as long as cases itself.
    std::initializer_list<int> held;
    int scan;
    int key;
  } cases[] = {
      {{}, 0x1E, 'a'},          {{kShift}, 0x1E, 'A'},       {{kRShift}, 0x02, '!'},
      {{kCtrl}, 0x1E, 0x01},    {{kAlt}, 0x1E, 0x1E00},      {{kAlt}, 0x10, 0x1000},
      {{kAlt}, 0x32, 0x3200},   {{kCtrl}, 0x32, 0x3200},     {{kCtrl}, 0x1C, 0x0D},
      {{kShift}, 0x3B, 0x5400}, {{}, 0x3B, 0x3B00},          {{kCtrl}, 0x44, 0x6700},
      {{kAlt}, 0x3B, 0x7800},   {{kAlt}, 0x44, 0x8100},      {{}, 0x57, 0x8700},
      {{kShift}, 0x58, 0x8A00}, {{kCtrl}, 0x57, 0x8B00},     {{kAlt}, 0x58, 0x8E00},
      {{kCtrl}, 0x03, 0},       {{kCtrl}, 0x07, 0x1E},       {{kCtrl}, 0x0C, 0x1F},
      {{kCtrl}, 0x0D, 0x3300},  {{kCtrl}, 0x0E, 0x7F},       {{kShift}, 0x0F, 0x8F00},
      {{kCtrl}, 0x0F, 0x09},    {{kCtrl}, 0x28, ','},        {{kShift}, 0x28, '"'},
      {{kCtrl}, 0x2B, 0x1C},    {{kAlt}, 0x2B, '|'},         {{kCtrl}, 0x33, '<'},
      {{}, 0x37, '*'},          {{kShift}, 0x37, 0},         {{kAlt}, 0x39, ' '},
      {{}, 0x47, 0x4700},       {{kAlt}, 0x4A, '-'},         {{kCtrl}, 0x53, 0x5300},
      {{}, 0x4E, '+'},          {{}, 0x01, 0x1B},            {{kShift}, 0x1A, '{'},
      {{}, 0x1D, 0},            {{}, 0x45, 0},               {{}, 0x54, 0},
      {{}, 0x5A, 0},            {{}, 0x5B, 0},               {{}, 0x7F, 0},
  };
  for (const Case& c : cases) {
    // Lives for one pass, so the keys of this case are up again before the next.
    Held h(c.held);
    EXPECT_EQ(scantokey(c.scan, 0), c.key) << "scan " << std::hex << c.scan;
  }
  breakkeyenabled.store(1);
}

TEST(ScanToKey, CapsLockTogglesAndShiftWins) {
  // The caps state is global and a toggle, so the expected values hold only from a known start.
  resetcapsstate();
  EXPECT_EQ(scantokey(0x3A, 0), 0);
  EXPECT_EQ(capsstate(), 1);
  EXPECT_EQ(scantokey(0x1E, 0), 'A');
  // Caps Lock changes the letter but leaves the digit row alone; shift changes both.
  EXPECT_EQ(scantokey(0x02, 0), '1');
  {
    Held h({kShift});
    EXPECT_EQ(scantokey(0x1E, 0), 'A');
    EXPECT_EQ(scantokey(0x02, 0), '!');
  }
  // The second press switches caps off, which also leaves it off for later tests.
  EXPECT_EQ(scantokey(0x3A, 0), 0);
  EXPECT_EQ(scantokey(0x1E, 0), 'a');
}

TEST(ScanToKey, CtrlEscWithTheBreakKeyEndsTheProgram) {
  // In this style the child process runs the test binary anew instead of going on from a plain
  // fork, which matters once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The key state changes in the child alone. Should scantokey return, _exit(9) gives a status
  // other than the expected 0 and the test fails.
  EXPECT_EXIT(
      {
        keystate[kCtrl].store(1);
        scantokey(0x01, 0);
        _exit(9);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Substitution, NecKeyboardTableAndItsSelection) {
  // Spot values of the table as given, row by row.
  struct Case {
    int in, out;
  } cases[] = {{0x00, 0x01}, {0x0C, 0x00}, {0x0D, 0x2B}, {0x1A, 0x29}, {0x1C, 0x1C}, {0x28, 0x1B},
               {0x34, 0x39}, {0x36, 0x51}, {0x3E, 0x47}, {0x40, 0x4A}, {0x45, 0x37}, {0x52, 0x57},
               {0x62, 0x3B}, {0x6B, 0x07}, {0x70, 0x2A}, {0x71, 0x3A}, {0x73, 0x38}, {0x74, 0x1D},
               {0x7F, 0x00}};
  for (const Case& c : cases) EXPECT_EQ(japankeytable[c.in], c.out) << std::hex << c.in;
  EXPECT_EQ(initjapankeyboard(), 0);
  EXPECT_EQ(scansubstitution.load(), nullptr);
  // One below and one above the accepted subtypes, then an accepted subtype with the wrong
  // keyboard type.
  EXPECT_EQ(initjapankeyboardtype(7, 0x0D00), 0);
  EXPECT_EQ(initjapankeyboardtype(7, 0x0D05), 0);
  EXPECT_EQ(initjapankeyboardtype(4, 0x0D02), 0);
  EXPECT_EQ(initjapankeyboardtype(7, 0x0D04), 1);
  EXPECT_EQ(scansubstitution.load(), japankeytable);
  // The pointer is global; left set, the table would stay installed for the tests after this one.
  scansubstitution.store(nullptr);
}

TEST(LockKeys, ChangeOnlyWhenTheStateDiffers) {
  // Sets the toggle through the os layer, so that the first setlockkey has nothing to change.
  os::setkeytoggle(os::VK_NUMLOCK, false);
  EXPECT_EQ(setlockkey(1, 0), 0);  // already off: nothing sent
  EXPECT_EQ(setlockkey(1, 1), 1);
  EXPECT_EQ(os::getkeystate(os::VK_NUMLOCK) & 1, 1);
  numlockoff();
  EXPECT_EQ(os::getkeystate(os::VK_NUMLOCK) & 1, 0);
  // Key 3 is outside 0..2 and counts as no change.
  EXPECT_EQ(setlockkey(3, 1), 0);
}

// hotone adds 1 and hottwo adds 10, so the sum tells which ran: one run of each makes 11.
int gFired = 0;
int gInner = -1;
void hotone() { ++gFired; }
void hottwo() { gFired += 10; }
void hotnested() {
  ++gFired;
  gInner = static_cast<int>(hotkey(0x10));  // no hot key inside a hot key
}

TEST(HotKeys, BoundKeysRunTheirFunctionOnce) {
  clearhotkeys();
  gFired = 0;
  sethotkey(0x10, hotone);
  sethotkey(0x3B00, hottwo);
  EXPECT_EQ(hotkey(0x10), 0u);
  EXPECT_EQ(gFired, 1);
  EXPECT_EQ(hotkey(0x3B00), 0u);
  EXPECT_EQ(gFired, 11);
  EXPECT_EQ(hotkey(0x11), 0x11u);
  EXPECT_EQ(hotkey(0x3C00), 0x3C00u);
  EXPECT_EQ(gFired, 11);
  // Codes above 0x84 share the last special entry.
  sethotkey(0x9000, hotone);
  EXPECT_EQ(hotkey(0x8F00), 0u);
  EXPECT_EQ(gFired, 12);
  sethotkey(0x10, hotnested);
  EXPECT_EQ(hotkey(0x10), 0u);
  // The inner call got its own code back instead of 0, so the bound function did not run a second
  // time.
  EXPECT_EQ(gInner, 0x10);
  EXPECT_EQ(hotkey(0x10), 0u);  // the counter was restored
  clearhotkeys();
}

// Each N makes a different function, and so asks for a slot of its own.
template <int N>
void slotfn() {}
// The comma fold binds in order: slotfn<0> to 0x20, slotfn<1> to 0x21 and so on.
template <int... I>
void bindmany(std::integer_sequence<int, I...>) {
  (sethotkey(static_cast<uint16_t>(0x20 + I), slotfn<I>), ...);
}

TEST(HotKeys, SixtyFiveFunctionsLeaveTheLastUnbound) {
  clearhotkeys();
  bindmany(std::make_integer_sequence<int, HOTKEY_SLOTS>{});
  // 0x5F is the last of the 64 keys; 0 shows that its function still got a slot.
  EXPECT_EQ(hotkey(0x20 + 63), 0u);
  sethotkey(0x10, hotone);  // no slot left
  gFired = 0;
  EXPECT_EQ(hotkey(0x10), 0x10u);
  EXPECT_EQ(gFired, 0);
  // A function already bound keeps its slot for a second key.
  sethotkey(0x11, slotfn<5>);
  EXPECT_EQ(hotkey(0x11), 0u);
  clearhotkeys();
}

TEST(KeySource, FilteredKeysPassThroughHotKeys) {
  initkeyqueue();
  clearkeyqueue();
  clearhotkeys();
  gFired = 0;
  sethotkey('p', hotone);
  putkeyqueue('p', 0x19, 0);
  putkeyqueue('q', 0x10, 0);
  setkeyfunc(getkeyfiltered);
  // The hot key swallows 'p' and the poll gives 0, just as for an empty queue. 'q' comes with the
  // next poll, so 0 does not prove the queue empty.
  EXPECT_EQ(pollkey(), 0);
  EXPECT_EQ(gFired, 1);
  EXPECT_EQ(pollkey(), 'q');
  EXPECT_EQ(pollkey(), 0);
  // Without a source pollkey gives 0 and leaves the queue alone, so getkey still finds the key.
  setkeyfunc(nullptr);
  putkeyqueue('q', 0x10, 0);
  EXPECT_EQ(pollkey(), 0);
  EXPECT_EQ(getkey(), 'q');
  setkeyfunc(joystickkeysource);
  clearhotkeys();
}

struct Stick {
  int buttons = 0, x = 0x8000, y = 0x8000;
  bool ok = true;
};
Stick gStick;
int fakestick(int id, int* b, int* x, int* y) {
  // A failed read leaves the outputs untouched.
  if (id != 0 || !gStick.ok) return 0;
  *b = gStick.buttons;
  *x = gStick.x;
  *y = gStick.y;
  return 1;
}

class Joystick : public ::testing::Test {
 protected:
  void SetUp() override {
    shutdowntimer();  // the test drives the clock
    joystickreader.store(fakestick);
    gStick = Stick{};
    resetjoystickrepeat();
    initkeyqueue();
    clearkeyqueue();
  }
  void TearDown() override { joystickreader.store(nullptr); }
  static void advance(int n) {
    for (int i = 0; i < n; ++i) timertick();
  }
};

// Buttons do not map in bit order: 2 gives 0x40 and 4 gives 0x20. An axis from 0x6000 to 0xA000
// counts as centred; 0xA001 is right and 0x5FFF left.
TEST_F(Joystick, BitsFromButtonsAndAxes) {
  struct Case {
    int buttons, x, y, bits;
  } cases[] = {
      {0, 0x8000, 0x8000, 0},   {1, 0x8000, 0x8000, 0x10},   {2, 0x8000, 0x8000, 0x40},
      {4, 0x8000, 0x8000, 0x20}, {8, 0x8000, 0x8000, 0x80},  {0x80, 0x8000, 0x8000, 0x100},
      {0x100, 0x8000, 0x8000, 0x8000}, {0x200, 0x8000, 0x8000, 0x10000}, {0x400, 0x8000, 0x8000, 0},
      {0, 0xA001, 0x8000, 4},   {0, 0xA000, 0x8000, 0},      {0, 0x5FFF, 0x8000, 8},
      {0, 0x6000, 0x8000, 0},   {0, 0x8000, 0xFFFF, 2},      {0, 0x8000, 0, 1},
      {3, 0, 0, 0x10 | 0x40 | 8 | 1},
  };
  for (const Case& c : cases) {
    gStick = Stick{c.buttons, c.x, c.y, true};
    EXPECT_EQ(joystickbits(0), c.bits) << c.buttons << " " << c.x << " " << c.y;
  }
  gStick.ok = false;
  gStick.buttons = 1;
  EXPECT_EQ(joystickbits(0), 0);
  EXPECT_EQ(joystickbits(1), 0);
}

// A reading must come four times running before its key is delivered. The first repeat follows 70
// ticks later, further ones every 15, so 69 and 14 ticks are each one short.
TEST_F(Joystick, HoldingUpDebouncesThenRepeats) {
  gStick.y = 0;  // up
  EXPECT_EQ(joystickkeysource(), 0);
  EXPECT_EQ(joystickkeysource(), 0);
  EXPECT_EQ(joystickkeysource(), 0);
  EXPECT_EQ(joystickkeysource(), 0x4800);
  advance(69);
  EXPECT_EQ(joystickkeysource(), 0);
  advance(1);
  EXPECT_EQ(joystickkeysource(), 0x4800);
  advance(14);
  EXPECT_EQ(joystickkeysource(), 0);
  advance(1);
  EXPECT_EQ(joystickkeysource(), 0x4800);
  advance(15);
  EXPECT_EQ(joystickkeysource(), 0x4800);
}

TEST_F(Joystick, ABounceIsNotAKeyAndDiagonalsAndButtonsMap) {
  gStick.y = 0;
  EXPECT_EQ(joystickkeysource(), 0);
  EXPECT_EQ(joystickkeysource(), 0);
  gStick.y = 0x8000;  // back to centre before the fourth poll
  EXPECT_EQ(joystickkeysource(), 0);
  gStick.y = 0;
  // The debounce starts over after the centre reading; the two earlier polls do not count.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(joystickkeysource(), 0);
  EXPECT_EQ(joystickkeysource(), 0x4800);
  // Up and right: 0x4900; a fire button is Enter whatever the stick does.
  gStick.x = 0xFFFF;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(joystickkeysource(), 0);
  EXPECT_EQ(joystickkeysource(), 0x4900);
  // The stick still leans up and right here, yet the button's bits make a combination that has no
  // key.
  gStick.buttons = 2;  // the second button is bit 0x40, not a fire button
  for (int i = 0; i < 3; ++i) joystickkeysource();
  EXPECT_EQ(joystickkeysource(), 0);
  gStick.buttons = 1;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(joystickkeysource(), 0);
  EXPECT_EQ(joystickkeysource(), 0x0D);
  // A queued key goes first.
  putkeyqueue('k', 0x25, 0);
  EXPECT_EQ(joystickkeysource(), 'k');
}

TEST_F(Joystick, AStickPulledOutWhileHeldStopsRepeatingAndIsPressedAfreshWhenBack) {
  gStick.y = 0;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(joystickkeysource(), 0);
  EXPECT_EQ(joystickkeysource(), 0x4800);
  // Pulled out still leaning up: its failed reads are the centre.
  gStick.ok = false;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(joystickkeysource(), 0);
  // 300 ticks in all, well past the 70 after which a held stick would repeat.
  for (int t = 0; t < 10; ++t) {
    advance(30);
    EXPECT_EQ(joystickkeysource(), 0) << "a pulled stick repeats no key";
  }
  // Plugged back held up: a new press, after the debounce.
  gStick.ok = true;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(joystickkeysource(), 0);
  EXPECT_EQ(joystickkeysource(), 0x4800);
  advance(69);
  EXPECT_EQ(joystickkeysource(), 0);
}

TEST(Mouse, InitTakesTheDisplayLimitsAndCallbacks) {
  displaywidth.store(800);
  displayheight.store(600);
  mouseready.store(0);
  EXPECT_EQ(initmouse(), 1);
  EXPECT_EQ(mouseready.load(), 1);
  EXPECT_EQ(mousestate.maxx, 800);
  EXPECT_EQ(mousestate.maxy, 600);
  mousecallbacks.hide();
  mousecallbacks.hide2();
  // hide and hide2 each take one off the count and show adds one.
  EXPECT_EQ(mousevisibility.load(), -2);
  mousecallbacks.show();
  EXPECT_EQ(mousevisibility.load(), -1);
  mousestate.buttons = 2;
  EXPECT_EQ(mousecallbacks.read(), 2);
  EXPECT_EQ(mouselastread.buttons, 2);
  mousestate.buttons = 0;
}

}  // namespace
