// The date of a saved game as the front end shows it: "month/day/year" in
// local time with the year in full (2001, never the years since 1900). The
// saved-games screen and the menus' saved-game card use this one helper.
#pragma once
#include <cstddef>
#include <cstdint>

// The save time (seconds since 1970) as text into out; false, with out
// empty, when the time cannot be converted or out is too small.
bool FormatSaveDate(uint32_t savedTime, char* out, size_t size);
