// The one global time-out with its callback, and the sleep helpers.
#pragma once
#include <cstdint>

using TimeoutCallback = void (*)();

// Arms the time-out: the callback runs once, seconds from now. A new call
// replaces the old time-out.
void SetTimeout(TimeoutCallback callback, int32_t seconds);
// Every tick of the active screen: runs the callback once when its time
// has come, unless the time-out is paused.
void PollTimeout();
// Starts the remembered seconds again from now, paused or not (dialogs
// pause the time-out while they are up).
void RestartTimeout(int paused);
void SleepMs(uint32_t ms);
void SleepSeconds(uint32_t seconds);
