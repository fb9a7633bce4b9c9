// Writers of the round's own files, for the tests' fixtures: the
// preferences file "qrfpro.dat", golfer files "^name.amt", the player record
// (as saved games and "NetPlayr.dat" hold it) and its stream form, the
// network player file, saved games ("game%04d.dat", "LastGame.dat") with
// their mode bodies, and the game stream. Every field is written on its own,
// little-endian, at the offset its format gives; the default installation
// holds none of these files (the game makes them on its first start).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct PrefsFacts {
  uint16_t version = 0x1235;
  uint32_t options = 0x1F;
  std::array<uint16_t, 4> levels{127, 127, 63, 63};
  uint8_t setting = 2;
  std::array<uint32_t, 2> reserved{};
};

// The 24-byte record alone, and the 26-byte file.
std::vector<uint8_t> prefsrecordbytes(const PrefsFacts& p);
std::vector<uint8_t> prefsfilebytes(const PrefsFacts& p);

constexpr size_t kGolferStatsSize = 108;
constexpr size_t kScoreCardSize = 720;

// What the byte forms of one golfer carry.
struct GolferFacts {
  uint32_t flags = 0;
  int32_t golferId = 0;
  std::string name, netName;  // at most 15 characters each
  std::array<int32_t, 2> swingKind{}, swingScale{};
  std::array<float, 3> ballLiePoint{};
  std::vector<uint8_t> stats;      // 108 bytes, or none (zeros are written)
  std::vector<uint8_t> scoreCard;  // 720 bytes, or none (zeros are written)
  uint32_t bag = 0, money = 0;
  uint16_t skins = 0;
  uint8_t club = 0, level = 0, wind = 0, fairway = 0, green = 0, rough = 0, shaft = 0;
  uint32_t viewOptions = 0;
  uint8_t caddie = 0, shotCaddie = 0, mulligans = 0, teeSet = 0, powerGuide = 0;
  float cameraSide = 0.0f, cameraHeight = 0.0f;
  uint32_t networkId = 0;  // the game stream's only
};

// The golfer file, 164 bytes (the mulligan byte holds the rule, the low
// four bits of mulligans).
std::vector<uint8_t> golferfilebytes(const GolferFacts& g, uint32_t version = 0x17);
// "^" + the name + ".amt", in lower case.
std::string golferfilename(const std::string& name);
// The player record, 930 bytes; its stream form without money and skins,
// 924 bytes; "NetPlayr.dat" (version word 4 and one record), 932 bytes.
std::vector<uint8_t> playerrecordbytes(const GolferFacts& g);
std::vector<uint8_t> golferstreambytes(const GolferFacts& g);
std::vector<uint8_t> netplayerbytes(const GolferFacts& g, uint16_t version = 4);

struct RosterFacts {
  std::array<GolferFacts, 4> players;
  std::array<uint16_t, 4> order{0, 1, 2, 3}, orderCopy{0, 1, 2, 3};
};

struct SavedGameFacts {
  uint32_t version = 24;
  uint16_t gameType = 0;
  uint32_t extraHolePending = 0, playoff = 0, mulligansAllowed = 1, tapInsAllowed = 0, spareOption = 0;
  uint16_t rounds = 1, firstHole = 0, holeCount = 1, pinPlacement = 0, round = 0, hole = 0, currentPlayer = 0;
  std::array<std::string, 3> course;  // folder name, volume label, first descriptive line
  RosterFacts roster;
  std::vector<uint8_t> scorecard;  // 1180 bytes, or none (zeros are written)
  std::string description;         // at most 31 characters
  uint32_t savedTime = 0;
  // Practice: the hole mask.
  uint32_t holeMask = 0;
  // Tournament: pattern choices [round][pro], round-major, 5 x 58.
  std::vector<uint16_t> patterns;
  // Skins: stake, purse row, holes played, halved flags and the saved cards
  // of the four slots (empty: none).
  uint16_t stake = 0, purseRow = 0, holesPlayed = 0;
  std::array<uint32_t, 18> halved{};
  std::array<std::vector<uint8_t>, 4> savedCards;
  // Shoot-out: the tie-breaker flag, the snapshot roster, shots left.
  uint32_t tieBreaker = 0;
  RosterFacts snapshot;
  uint16_t shotsLeft = 0;
  PrefsFacts prefs;
};

// The whole saved-game file with its mode body and the preferences record
// at the end; the offset table holds the offsets of the last roster written
// (the snapshot roster in a shoot-out).
std::vector<uint8_t> savedgamebytes(const SavedGameFacts& s);
// The game stream sent before a network round: 5730 bytes, 6310 for a
// tournament; each player is its golfer stream form and its network id.
std::vector<uint8_t> gamestreambytes(const SavedGameFacts& s, uint32_t networkGame, uint32_t localPlayer);

// A saved shot, "SHOT%04d.DAT" or "SHOTBEST.DAT" in "SAVESHOT": 700 bytes,
// the marker 0xF9, the 376-byte header the highlights list reads, the
// golfer's settings and the launched ball's 192-byte image at 500. Bag,
// shot caddie and tee set (468, 486, 488) are 0 unless given.
struct SavedShotFacts {
  uint8_t marker = 0xF9;
  std::string fileName, description, courseFolder;  // 15, 15 and 259 characters at most
  uint32_t hole = 0, strokes = 0, putts = 0, club = 0, holed = 0, lieCode = 0;
  uint16_t pinPlacement = 0;
  std::string displayName;  // both copies, 47 characters at most
  uint32_t professional = 0;
  float score = 0.0f;
  std::string golferName;
  uint32_t golferFlags = 0;
  std::array<float, 3> liePoint{};
  uint32_t bag = 0;
  uint16_t golferId = 0;
  uint8_t level = 0, wind = 0, fairway = 0, green = 0, rough = 0, shaft = 0;
  uint32_t viewOptions = 0;
  uint8_t mulligans = 0, shotCaddie = 0, powerGuide = 0, teeSet = 0;
  float cameraSide = 0.0f, cameraHeight = 0.0f;
  std::vector<uint8_t> ball;  // 192 bytes, or none (zeros are written)
  uint32_t cameraHeading = 0;
  float aimDistance = 0.0f;
};
std::vector<uint8_t> savedshotbytes(const SavedShotFacts& s);

// Each written to a temporary name, then renamed over the old file.
bool writebytesfile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace mkdata
