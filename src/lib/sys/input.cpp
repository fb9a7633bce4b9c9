/*
 * Turns scan codes, the mouse and the joystick into the key codes and state that the program
 * polls. A scan code passes through scantokey, which picks one of five tables by the modifiers
 * held. Polling goes through pollkey to a replaceable source; the default one takes queued keys
 * first, offers them to the hot keys, and otherwise makes repeating keys from the joystick. Mouse
 * events are clamped into mousestate, from which readmouse takes a snapshot.
 */
#include "lib/sys/input.h"

#include <cstring>

#include "lib/sys/debugbox.h"
#include "lib/sys/fatal.h"
#include "lib/sys/timer.h"
#include "lib/sys/winthread.h"
#include "os/input.h"
#include "os/joystick.h"

MouseState mousestate{};
std::atomic<int> mouseready{0};
std::atomic<int> mousevisibility{0};
MouseCallbacks mousecallbacks{};
MouseRead mouselastread{};
std::atomic<JoystickReader> joystickreader{nullptr};

namespace {

// ---- the scan-code tables
//
// One byte per scan code 0x00..0x5A: below 0x80 a character; 0x80..0x8F the
// code v << 8; from 0x90 the code (v & 0x7F) << 8.
constexpr int kTableSize = 0x5B;
enum { PLAIN, SHIFT, CAPS, CTRL, ALT, TABLES };

// Packs a code with a zero low byte into one table byte: 0x3B00 becomes 0xBB and 0x8700 becomes
// 0x87, and decode reverses both. Codes from 0x0100 to 0x0F00 would land in 0x81..0x8F and come
// back as 0x8100..0x8F00, so they must not be stored.
constexpr uint8_t special(uint32_t code) {
  return code >= 0x8000 ? static_cast<uint8_t>(code >> 8) : static_cast<uint8_t>((code >> 8) | 0x80);
}

// Entries that the constructor does not set stay 0, which scantokey returns as no key.
struct KeyTables {
  uint8_t t[TABLES][kTableSize] = {};
  void all(int scan, uint8_t v) {
    for (auto& table : t) table[scan] = v;
  }
  void set(int scan, uint8_t plain, uint8_t shift, uint8_t caps, uint8_t ctrl, uint8_t alt) {
    t[PLAIN][scan] = plain;
    t[SHIFT][scan] = shift;
    t[CAPS][scan] = caps;
    t[CTRL][scan] = ctrl;
    t[ALT][scan] = alt;
  }
  KeyTables() {
    all(0x01, 0x1B);
    const char* digits = "1234567890";
    const char* shifted = "!@#$%^&*()";
    for (int i = 0; i < 10; ++i) {
      // Ctrl with a digit gives the shifted character, except that 2 gives nothing and 6 gives the
      // control code 0x1E.
      uint8_t ctrl = static_cast<uint8_t>(shifted[i]);
      if (digits[i] == '2') ctrl = 0;
      if (digits[i] == '6') ctrl = 0x1E;
      set(0x02 + i, digits[i], shifted[i], digits[i], ctrl, shifted[i]);
    }
    set(0x0C, '-', '_', '-', 0x1F, '_');
    set(0x0D, '=', '+', '=', special(0x3300), '+');
    set(0x0E, 0x08, 0x08, 0x08, 0x7F, 0x08);
    set(0x0F, 0x09, special(0x8F00), special(0x8F00), 0x09, special(0x8F00));
    // Letters in one keyboard row have consecutive scan codes, so the first code and the letters
    // are enough.
    const struct {
      int first;
      const char* letters;
    } rows[] = {{0x10, "qwertyuiop"}, {0x1E, "asdfghjkl"}, {0x2C, "zxcvbnm"}};
    for (const auto& row : rows) {
      for (int i = 0; row.letters[i]; ++i) {
        int scan = row.first + i;
        uint8_t c = static_cast<uint8_t>(row.letters[i]);
        // Control codes are the letter less 0x60, so 'a' gives 1. By that rule 'm' would give
        // 0x0D, the same as Enter, so it gets a code of its own.
        uint8_t ctrl = c == 'm' ? special(0x3200) : static_cast<uint8_t>(c - 0x60);
        set(scan, c, c - 0x20, c - 0x20, ctrl, special(static_cast<uint32_t>(scan) << 8));
      }
    }
    set(0x1A, '[', '{', '[', 0x1B, '{');
    set(0x1B, ']', '}', ']', 0x1D, '}');
    all(0x1C, 0x0D);
    set(0x27, ';', ':', ';', ';', ':');
    set(0x28, '\'', '"', '\'', ',', '"');
    set(0x29, '`', '~', '`', '`', '~');
    set(0x2B, '\\', '|', '\\', 0x1C, '|');
    set(0x33, ',', '<', ',', '<', '<');
    set(0x34, '.', '>', '.', '>', '>');
    set(0x35, '/', '?', '/', '?', '?');
    set(0x37, '*', 0, 0, 0, 0);
    all(0x39, 0x20);
    // Ten function keys in a row; the third, for instance, gives 0x3D00 plain, 0x5600 shifted,
    // 0x6000 with Ctrl and 0x7A00 with Alt.
    for (int i = 0; i < 10; ++i) {
      uint32_t k = static_cast<uint32_t>(i) << 8;
      set(0x3B + i, special(0x3B00 + k), special(0x5400 + k), special(0x5400 + k), special(0x5E00 + k),
          special(0x7800 + k));
    }
    // These keys give the same code under every modifier. The two characters among them are below
    // 0x80 and are stored as they are; the others need packing.
    const uint32_t pad[13] = {0x4700, 0x4800, 0x4900, '-',    0x4B00, 0x4C00, 0x4D00,
                              '+',    0x4F00, 0x5000, 0x5100, 0x5200, 0x5300};
    for (int i = 0; i < 13; ++i) all(0x47 + i, pad[i] < 0x80 ? static_cast<uint8_t>(pad[i]) : special(pad[i]));
    set(0x57, special(0x8700), special(0x8900), special(0x8900), special(0x8B00), special(0x8D00));
    set(0x58, special(0x8800), special(0x8A00), special(0x8A00), special(0x8C00), special(0x8E00));
  }
};

const KeyTables& keytables() {
  // Built on the first call; the language makes that construction safe when several threads arrive
  // together.
  static const KeyTables tables;
  return tables;
}

uint32_t decode(uint8_t v) {
  if (v < 0x80) return v;
  if (v < 0x90) return static_cast<uint32_t>(v) << 8;
  return static_cast<uint32_t>(v & 0x7F) << 8;
}

// The program's own toggle, flipped by scantokey. setlockkey changes the system's toggle and
// leaves this one alone.
std::atomic<int> gCaps{0};

// ---- key source and hot keys

std::atomic<KeyFunc> gKeyFunc{joystickkeysource};

// Functions sit in slots, and the two index arrays map a key to slot + 1, so that 0 can mean
// unbound. Several keys may share one slot.
HotKeyFn gHotSlots[HOTKEY_SLOTS] = {};
uint8_t gHotChars[0x80] = {};
uint8_t gHotSpecials[0x85] = {};
// 1 when no hot key is running; hotkey takes it to 0 for the length of a call.
int gHotNesting = 1;

// A key with a nonzero low byte is looked up by its low seven bits, any other by its high byte.
// High bytes from 0x84 up share the last entry, so binding 0x8700 also binds 0x8800.
uint8_t* hotindex(uint32_t key) {
  if (key & 0xFF) return &gHotChars[key & 0x7F];
  uint32_t high = (key >> 8) & 0xFF;
  return &gHotSpecials[high < 0x84 ? high : 0x84];
}

// Joystick repeat state.
uint16_t gJoyLast = 0;
// 0xFFFF means no candidate; the joystick source never produces that key.
uint16_t gJoyCandidate = 0xFFFF;
int8_t gJoyCountdown = 0;
uint16_t gJoyDelay = 0;
uint32_t gJoyLastTime = 0;

// Hiding and showing move a counter, so nested hides need as many shows to undo them.
void mousehide() { mousevisibility.fetch_sub(1); }
void mouseshow() { mousevisibility.fetch_add(1); }

}  // namespace

const uint8_t japankeytable[128] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x2B, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x29, 0x1A, 0x1C, 0x1E, 0x1F, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x1B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
    0x33, 0x34, 0x35, 0x00, 0x39, 0x00, 0x51, 0x49, 0x52, 0x53, 0x48, 0x4B, 0x4D, 0x50, 0x47, 0x4F,
    0x4A, 0x46, 0x47, 0x48, 0x49, 0x37, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x00, 0x52, 0x00,
    0x53, 0x00, 0x57, 0x58, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x07, 0x00, 0x00, 0x00, 0x00,
    0x2A, 0x3A, 0x00, 0x38, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

void initkeytable() {
  makewindowmutex();
  rawkeymode.store(1);
  // Clears every key, so that none counts as held from before the start.
  for (auto& k : keystate) k.store(0);
}

void restorekeytable() { rawkeymode.store(0); }

// Installs the substitution table and returns 1 for a matching type and subtype; otherwise returns
// 0 and leaves the current substitution in place.
int initjapankeyboardtype(int type, int subtype) {
  if (type == 7 && subtype >= 0x0D01 && subtype <= 0x0D04) {
    scansubstitution.store(japankeytable);
    return 1;
  }
  return 0;
}

// Keyboards here are PC/AT type 4.
int initjapankeyboard() { return initjapankeyboardtype(4, 0); }

int setlockkey(int key, int state) {
  static const uint32_t vks[3] = {os::VK_CAPITAL, os::VK_NUMLOCK, os::VK_SCROLL};
  if (key < 0 || key > 2) return 0;
  // The low bit of the key state is the toggle. The result is 1 only if a change was asked of the
  // system; 0 covers both a bad key number and a toggle already as wanted.
  bool on = (os::getkeystate(vks[key]) & 1) != 0;
  if (on == (state != 0)) return 0;
  os::setkeytoggle(vks[key], state != 0);
  return 1;
}

void numlockoff() { setlockkey(1, 0); }

void resetcapsstate() { gCaps.store(0); }
int capsstate() { return gCaps.load(); }

int scantokey(int scan, int) {
  if (scan == 0x3A) {
    gCaps.fetch_xor(1);
    return 0;
  }
  // Must come before the table lookup, which has no bounds check of its own.
  if (scan < 0 || scan >= kTableSize) return 0;
  int table;
  // The first modifier found decides: Alt, then Ctrl, then Shift, then caps. Shift with caps on
  // therefore still gives capitals.
  if (keystate[0x38].load()) {
    table = ALT;
  } else if (keystate[0x1D].load()) {
    // Escape with Ctrl ends the program if the break key is enabled. With Alt also held, the Alt
    // branch is taken and this is not reached.
    if (scan == 1 && breakkeyenabled.load()) exitprogram();
    table = CTRL;
  } else if (keystate[0x2A].load() || keystate[0x36].load()) {
    table = SHIFT;
  } else if (gCaps.load()) {
    table = CAPS;
  } else {
    table = PLAIN;
  }
  return static_cast<int>(decode(keytables().t[table][scan]));
}

int getkey() { return static_cast<int>(getkeyqueue() & 0xFFFF); }

void setkeyfunc(KeyFunc fn) { gKeyFunc.store(fn); }

int pollkey() {
  // Loaded once, so a change by another thread cannot come between the null test and the call.
  KeyFunc fn = gKeyFunc.load();
  return fn ? fn() : 0;
}

int getkeyfiltered() {
  int k = getkey();
  return k ? static_cast<int>(hotkey(static_cast<uint32_t>(k))) : 0;
}

void sethotkey(uint16_t key, HotKeyFn fn) {
  if (!fn) return;
  int slot = -1;
  // A function already registered keeps its slot, so more keys for it use up no further slots.
  // Rebinding a key does not free the slot of its former function; clearhotkeys empties them all.
  for (int i = 0; i < HOTKEY_SLOTS; ++i)
    if (gHotSlots[i] == fn) slot = i;
  if (slot < 0) {
    for (int i = 0; i < HOTKEY_SLOTS && slot < 0; ++i)
      if (!gHotSlots[i]) slot = i;
  }
  if (slot < 0) return;  // all slots taken: the key stays unbound
  gHotSlots[slot] = fn;
  *hotindex(key) = static_cast<uint8_t>(slot + 1);
}

uint32_t hotkey(uint32_t key) {
  // While a hot key function runs the counter is 0, so a nested call takes it to -1, restores it
  // and hands the key back unhandled. Each return path must undo the decrement, or later hot keys
  // would stop working.
  if (--gHotNesting != 0) {
    ++gHotNesting;
    return key;
  }
  int slot = *hotindex(key);
  if (slot == 0 || !gHotSlots[slot - 1]) {
    ++gHotNesting;
    return key;
  }
  gHotSlots[slot - 1]();
  ++gHotNesting;
  // 0 tells the caller that the key was used up.
  return 0;
}

void clearhotkeys() {
  std::memset(gHotSlots, 0, sizeof gHotSlots);
  std::memset(gHotChars, 0, sizeof gHotChars);
  std::memset(gHotSpecials, 0, sizeof gHotSpecials);
  gHotNesting = 1;
}

void initdebugkeys() {
  // 0x10 and 0x18 are the codes that the Ctrl table gives for 'p' and 'x'.
  sethotkey(0x10, debugpausebox);
  sethotkey(0x18, debugexitprompt);
}

void resetjoystickrepeat() {
  gJoyLast = 0;
  gJoyCandidate = 0xFFFF;
  gJoyCountdown = 0;
  gJoyDelay = 0;
  gJoyLastTime = 0;
}

int joystickkeysource() {
  int k = getkey();
  // A queued key goes ahead of the joystick, which is not read on this poll, so its repeat state
  // stays as it was.
  if (k) return static_cast<int>(hotkey(static_cast<uint32_t>(k)));
  // Indexed by the direction bits: 1 up, 2 down, 4 right, 8 left. Up and right make 5, which gives
  // 0x4900; opposite directions together give no key.
  static const uint16_t directions[16] = {0,      0x4800, 0x5000, 0, 0x4D00, 0x4900, 0x5100, 0,
                                          0x4B00, 0x4700, 0x4F00, 0, 0,      0,      0,      0};
  int bits = joystickbits(0);
  uint16_t key = (bits & 0x30) ? 0x0D : directions[bits & 0xF];
  uint32_t now = getticks();
  if (key == gJoyLast) {
    gJoyCandidate = 0xFFFF;  // a candidate must be seen on polls in a row
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps. A held key
    // waits 70 ticks for its first repeat and 15 for each later one.
    if (static_cast<uint32_t>(now - gJoyLastTime) >= gJoyDelay) {
      gJoyLastTime = now;
      gJoyDelay = 15;
      return key;
    }
    return 0;
  }
  // A change must last four polls in a row: the first sets the count to 3 and the next three bring
  // it to 0. Letting go counts as a change to key 0, so a shorter gap does not start the held key
  // afresh.
  if (key != gJoyCandidate) {
    gJoyCandidate = key;
    gJoyCountdown = 3;
    return 0;
  }
  if (--gJoyCountdown > 0) return 0;
  gJoyLast = key;
  gJoyCandidate = 0xFFFF;  // a key seen again later starts a new count
  gJoyLastTime = now;
  gJoyDelay = 70;
  return key;
}

int initmouse() {
  mousestate.minx = 0;
  mousestate.miny = 0;
  // Copies the display size of this moment; mouseevent clamps positions to these limits.
  mousestate.maxx = displaywidth.load();
  mousestate.maxy = displayheight.load();
  mousevisibility.store(0);
  mouseready.store(1);
  mousecallbacks = MouseCallbacks{mousehide, mousehide, mouseshow, readmouse};
  return 1;
}

void mouseevent(int x, int y, int buttons, int pressed) {
  (void)pressed;
  if (!mouseready.load()) return;
  // Events that arrive before the window mutex exists are dropped.
  Mutex* m = existingwindowmutex();
  if (!m) return;
  int cx = x < mousestate.minx ? mousestate.minx : x > mousestate.maxx ? mousestate.maxx : x;
  int cy = y < mousestate.miny ? mousestate.miny : y > mousestate.maxy ? mousestate.maxy : y;
  {
    MutexLock lock(m);
    mousestate.buttons = buttons;
  }
  // Moves the cursor back only if clamping changed the position: with maxx 640, an event at 700
  // puts it at 640.
  if (cx != x || cy != y) setcursorxy(nullptr, cx, cy);
  mousestate.x = cx;
  mousestate.y = cy;
}

int readmouse() {
  // Copies the position and buttons for later use by the caller; the return value carries just the
  // buttons.
  mouselastread.x = mousestate.x;
  mouselastread.y = mousestate.y;
  mouselastread.buttons = mousestate.buttons;
  return mousestate.buttons;
}

int readjoystick(int id, int* buttons, int* x, int* y, int* z, int* r, int* u, int* v, int* pov) {
  // An installed reader replaces the system's joystick entirely. Any output pointer may be null,
  // and a failed read leaves the caller's values untouched.
  if (JoystickReader reader = joystickreader.load()) {
    // Both axes start at mid-range, so a reader that fills in just the buttons reports a centred
    // stick.
    int b = 0, jx = 0x8000, jy = 0x8000;
    if (!reader(id, &b, &jx, &jy)) return 0;
    if (buttons) *buttons = b;
    if (x) *x = jx;
    if (y) *y = jy;
    if (z) *z = 0x8000;
    if (r) *r = 0x8000;
    if (u) *u = 0x8000;
    if (v) *v = 0x8000;
    if (pov) *pov = 0xFFFF;
    return 1;
  }
  os::JoystickState s;
  if (!os::readjoystick(id, &s)) return 0;
  if (buttons) *buttons = static_cast<int>(s.buttons);
  if (x) *x = static_cast<int>(s.x);
  if (y) *y = static_cast<int>(s.y);
  if (z) *z = static_cast<int>(s.z);
  if (r) *r = static_cast<int>(s.r);
  if (u) *u = static_cast<int>(s.u);
  if (v) *v = static_cast<int>(s.v);
  if (pov) *pov = static_cast<int>(s.pov);
  return 1;
}

int joystickbits(int id) {
  int buttons = 0, x = 0, y = 0;
  // A failed read gives 0, the same as a centred stick with no button pressed.
  if (!readjoystick(id, &buttons, &x, &y, nullptr, nullptr, nullptr, nullptr, nullptr)) return 0;
  static const int masks[10] = {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200};
  // Button bits do not keep their order: the first and third buttons become 0x10 and 0x20, the
  // pair that joystickkeysource turns into Enter.
  static const int bitsof[10] = {0x10, 0x40, 0x20, 0x80, 0x100, 0x200, 0x400, 0x100, 0x8000, 0x10000};
  int bits = 0;
  for (int i = 0; i < 10; ++i)
    if (buttons & masks[i]) bits |= bitsof[i];
  // The stick must move more than 0x2000 from the middle value 0x8000 to count; exactly 0xA000 or
  // 0x6000 is still centred. The axes are tested separately, so diagonals set two bits.
  if (x > 0xA000) bits |= 4;
  if (x < 0x6000) bits |= 8;
  if (y > 0xA000) bits |= 2;
  if (y < 0x6000) bits |= 1;
  return bits;
}
