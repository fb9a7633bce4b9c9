// The announcer's phrases: every cue the game's announcer can ask for, with
// the English it says, spoken by a speech synthesizer (espeak-ng, one fixed
// voice and rate, 22050 Hz mono) and written in the game's speech codec as
// "PATl" patches into DATA/SOUNDS/<folder>/<cue>.pat. The cue names come
// from the game's own tables and the golfer profiles (linked, not copied),
// so every name the game can build is written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

constexpr int kSpeechRate = 22050;

struct AnnouncerPhrase {
  std::string folder;  // the sound folder's own name, e.g. "course"
  std::string cue;     // the patch name without ".pat"
  std::string text;    // what is said
};

// One table of every phrase, folder by folder; each folder's rows are that
// folder's assets.
const std::vector<AnnouncerPhrase>& announcerphrases();
// The rows of one folder.
std::vector<AnnouncerPhrase> announcerfolder(const std::string& folder);

// The text spoken, 16-bit mono at kSpeechRate; empty when the synthesizer
// cannot be started (after a message on standard error).
std::vector<int16_t> speakphrase(const std::string& text);

// The patch of one phrase (speech codec), from its samples.
std::vector<uint8_t> phrasepatch(const std::vector<int16_t>& samples);

// Writes every phrase below root; false after a message on standard error.
// Encoding runs on up to `threads` threads.
bool writeannouncerphrases(const std::string& root, int threads = 4);

}  // namespace mkdata
