// The game's sounds, synthesized: the named effects, the crowd, the wind,
// the controls' click and switch, and the range and club-house ambience,
// written as tagged patches into DATA/SOUNDS. The names come from the game's
// own tables, so that what the game plays and what is written cannot drift
// apart; every sound is made from a fixed seed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

constexpr int kSoundRate = 22050;

// Every sound name the game plays from the sounds folder (without ".pat"),
// each once.
std::vector<std::string> gamesoundnames();
// The 16-bit mono samples of one of them; empty for an unknown name.
std::vector<int16_t> synthesizesound(const std::string& name);
// Writes DATA/SOUNDS/<name>.pat for every name below root; false after a
// message on standard error.
bool writegamesounds(const std::string& root);

}  // namespace mkdata
