#include "os/joystick.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace os {
namespace {

// Sticks made through SDL's virtual joysticks, which the os layer reads
// through the same calls as a device.
class Sticks : public ::testing::Test {
 protected:
  struct Stick {
    int device;
    SDL_Joystick* handle;
  };

  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
  void TearDown() override {
    for (Stick& s : plugged_) unplug(s);
    joystickcount();  // lets the os layer close what it held
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  Stick* plug(int axes, int buttons, int hats) {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = static_cast<Uint16>(axes);
    d.nbuttons = static_cast<Uint16>(buttons);
    d.nhats = static_cast<Uint16>(hats);
    int device = SDL_JoystickAttachVirtualEx(&d);
    EXPECT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* handle = SDL_JoystickOpen(device);
    EXPECT_NE(handle, nullptr) << SDL_GetError();
    plugged_.push_back(Stick{device, handle});
    return &plugged_.back();
  }
  void unplug(Stick& s) {
    if (!s.handle) return;
    SDL_JoystickID instance = SDL_JoystickInstanceID(s.handle);
    SDL_JoystickClose(s.handle);
    s.handle = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
  }
  // Holds the buttons of mask down and the others up.
  static void hold(Stick* s, uint32_t mask) {
    for (int b = 0; b < SDL_JoystickNumButtons(s->handle); ++b)
      SDL_JoystickSetVirtualButton(s->handle, b, (mask >> b) & 1);
  }
  // The id whose stick holds exactly these buttons; -1 when none does.
  static int idholding(uint32_t mask) {
    for (int id = 0; id < joystickcount(); ++id) {
      JoystickState st;
      if (readjoystick(id, &st) && st.buttons == mask) return id;
    }
    return -1;
  }

  std::vector<Stick> plugged_;

 public:
  Sticks() { plugged_.reserve(8); }
};

TEST_F(Sticks, AxesButtonsAndHatAsTheyAreHeld) {
  Stick* s = plug(6, 32, 1);
  hold(s, 0x80000005u);
  int id = idholding(0x80000005u);
  ASSERT_GE(id, 0);

  struct AxisCase {
    Sint16 value;
    uint32_t read;
  } axes[] = {{-32768, 0}, {0, 0x8000}, {32767, 0xFFFF}, {-8192, 0x6000}};
  for (const AxisCase& c : axes) {
    for (int a = 0; a < 6; ++a) SDL_JoystickSetVirtualAxis(s->handle, a, c.value);
    JoystickState st;
    ASSERT_TRUE(readjoystick(id, &st));
    for (uint32_t v : {st.x, st.y, st.z, st.r, st.u, st.v}) EXPECT_EQ(v, c.read) << c.value;
  }

  struct HatCase {
    Uint8 hat;
    uint32_t pov;
  } hats[] = {{SDL_HAT_CENTERED, 0xFFFF}, {SDL_HAT_UP, 0},         {SDL_HAT_RIGHTUP, 4500},
              {SDL_HAT_RIGHT, 9000},      {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000},
              {SDL_HAT_LEFTDOWN, 22500},  {SDL_HAT_LEFT, 27000},   {SDL_HAT_LEFTUP, 31500}};
  for (const HatCase& c : hats) {
    SDL_JoystickSetVirtualHat(s->handle, 0, c.hat);
    JoystickState st;
    ASSERT_TRUE(readjoystick(id, &st));
    EXPECT_EQ(st.pov, c.pov) << int(c.hat);
    EXPECT_EQ(st.buttons, 0x80000005u);
  }
}

TEST_F(Sticks, AStickWithFewerAxesReadsTheRestCentred) {
  Stick* s = plug(1, 1, 0);
  SDL_JoystickSetVirtualAxis(s->handle, 0, -32768);
  hold(s, 1);
  int id = idholding(1);
  ASSERT_GE(id, 0);
  JoystickState st;
  ASSERT_TRUE(readjoystick(id, &st));
  EXPECT_EQ(st.x, 0u);
  for (uint32_t v : {st.y, st.z, st.r, st.u, st.v}) EXPECT_EQ(v, 0x8000u);
  EXPECT_EQ(st.pov, 0xFFFFu);
}

TEST_F(Sticks, PluggedInLaterPulledOutAndPluggedBack) {
  const int before = joystickcount();  // counted before any stick is there
  Stick* a = plug(2, 8, 0);
  hold(a, 0x03);
  Stick* b = plug(2, 8, 0);
  hold(b, 0x0C);
  const int ida = idholding(0x03), idb = idholding(0x0C);
  ASSERT_GE(ida, 0);
  ASSERT_GE(idb, 0);
  EXPECT_NE(ida, idb);
  EXPECT_GE(joystickcount(), before);

  // Pulled out: its reads fail, and the other stick keeps its id.
  unplug(*a);
  JoystickState st;
  EXPECT_FALSE(readjoystick(ida, &st));
  ASSERT_TRUE(readjoystick(idb, &st));
  EXPECT_EQ(st.buttons, 0x0Cu);

  // Plugged back (a new device to SDL): it is read again, under the id it left.
  Stick* c = plug(2, 8, 0);
  hold(c, 0x30);
  EXPECT_EQ(idholding(0x30), ida);
  ASSERT_TRUE(readjoystick(idb, &st));
  EXPECT_EQ(st.buttons, 0x0Cu);
}

}  // namespace
}  // namespace os
