// Joysticks of the os layer, read by polling.
#pragma once
#include <cstdint>

namespace os {

struct JoystickState {
  uint32_t buttons = 0;  // bit n: button n held
  // Axes from 0 to 0xFFFF, centre 0x8000.
  uint32_t x = 0x8000, y = 0x8000, z = 0x8000, r = 0x8000, u = 0x8000, v = 0x8000;
  uint32_t pov = 0xFFFF;  // hundredths of a degree, 0xFFFF centred
};

// The ids in use: the sticks plugged in, looked for afresh at each call. A
// stick keeps its id while plugged in; one pulled out leaves its id free
// (reads of it fail) for the next stick plugged in.
int joystickcount();
// False for an id outside the count, a stick pulled out or a failed read.
bool readjoystick(int id, JoystickState* state);

}  // namespace os
