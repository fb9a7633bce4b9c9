/*
 * Turns plain fact structures into the byte images of preferences, golfers, games and shots. Out
 * appends fields to a growing vector, so the order of the calls is the layout, and adding or
 * dropping one moves what follows. The player record is made of a head and a tail that its stream
 * form shares, and saved games and the network player file embed the full record. Only the
 * roster's offsets are written out of sequence, patched into room that savedgamebytes leaves near
 * the start.
 */
#include "tools/mkdata/writers/round_files.h"

#include <cctype>
#include <cstring>

#include "lib/sys/byteorder.h"
#include "os/files.h"

namespace mkdata {

namespace {

// Appends little-endian fields.
struct Out {
  std::vector<uint8_t> b;
  void u8(uint32_t v) { b.push_back(uint8_t(v)); }
  void u16(uint32_t v) {
    uint8_t t[2];
    putle16(t, v);
    b.insert(b.end(), t, t + 2);
  }
  void u32(uint32_t v) {
    uint8_t t[4];
    putle32(t, v);
    b.insert(b.end(), t, t + 4);
  }
  void f32(float f) {
    uint32_t v;
    // Copies the bit pattern; a plain conversion to an integer would turn 1.5 into 1.
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  // Appends exactly field bytes with at least one zero at the end: 20 characters in a field of 16
  // keep 15. The field must be at least 1, or field - 1 wraps.
  void text(const std::string& s, size_t field) {
    const size_t n = s.size() < field ? s.size() : field - 1;
    b.insert(b.end(), s.begin(), s.begin() + long(n));
    b.insert(b.end(), field - n, 0);
  }
  // The block, or zeros when there is none; always `size` bytes.
  void block(const std::vector<uint8_t>& v, size_t size) {
    for (size_t i = 0; i < size; ++i) b.push_back(i < v.size() ? v[i] : 0);
  }
  void bytes(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
};

// Bytes 0 to 899 of the player record.
void recordhead(Out& o, const GolferFacts& g) {
  o.u32(g.flags);
  o.u32(uint32_t(g.golferId));
  for (float f : g.ballLiePoint) o.f32(f);
  o.u32(g.bag);
  o.text(g.name, 16);
  o.text(g.netName, 16);
  for (int32_t v : g.swingKind) o.u32(uint32_t(v));
  for (int32_t v : g.swingScale) o.u32(uint32_t(v));
  // Both blocks are padded or cut to their sizes, so the head ends at 900 whatever the vectors
  // hold.
  o.block(g.stats, kGolferStatsSize);
  o.block(g.scoreCard, kScoreCardSize);
}

// Bytes 906 to 929: the settings tail.
void recordtail(Out& o, const GolferFacts& g) {
  o.u8(g.club);
  o.u8(g.level);
  o.u8(g.wind);
  o.u8(g.fairway);
  o.u8(g.green);
  o.u8(g.rough);
  o.u8(g.shaft);
  o.u32(g.viewOptions);
  o.u8(g.caddie);
  o.u8(g.shotCaddie);
  o.u8(g.mulligans);
  o.u8(g.teeSet);
  o.u8(g.powerGuide);
  o.f32(g.cameraSide);
  o.f32(g.cameraHeight);
}

// Money and skins take the 6 bytes between head and tail: 900 + 6 + 24 = 930.
void record(Out& o, const GolferFacts& g) {
  recordhead(o, g);
  o.u32(g.money);
  o.u16(g.skins);
  recordtail(o, g);
}

// The four records at the end of the file, their offsets into the table at
// 4, then order and orderCopy.
void rosterfile(Out& o, const RosterFacts& r) {
  for (size_t i = 0; i < 4; ++i) {
    // Needs the first 20 bytes in place already. The address is taken afresh for each player
    // because record may reallocate the vector. In a saved game the first roster starts at 836, so
    // its offsets are 836, 1766, 2696 and 3626.
    putle32(o.b.data() + 4 + 4 * i, uint32_t(o.b.size()));
    record(o, r.players[i]);
  }
  for (uint16_t v : r.order) o.u16(v);
  for (uint16_t v : r.orderCopy) o.u16(v);
}

}  // namespace

std::vector<uint8_t> prefsrecordbytes(const PrefsFacts& p) {
  Out o;
  o.u32(p.options);
  for (uint16_t v : p.levels) o.u16(v);
  o.u8(p.setting);
  // Three zeros after the setting at 12 bring the reserved words to 16.
  o.u8(0);
  o.u8(0);
  o.u8(0);
  for (uint32_t v : p.reserved) o.u32(v);
  return o.b;
}

std::vector<uint8_t> prefsfilebytes(const PrefsFacts& p) {
  Out o;
  o.u16(p.version);
  o.bytes(prefsrecordbytes(p));
  return o.b;
}

// Does not reuse the head and tail of the player record: the settings come in a different order
// here, and the net name, swing values and score card are left out.
std::vector<uint8_t> golferfilebytes(const GolferFacts& g, uint32_t version) {
  Out o;
  o.u32(version);
  o.u32(uint32_t(g.golferId));
  o.text(g.name, 16);
  o.block(g.stats, kGolferStatsSize);
  o.u32(g.bag);
  o.u8(g.club);
  o.u8(g.caddie);
  o.u8(g.shotCaddie);
  o.u8(g.powerGuide);
  // Only this form masks the value: 0x23 is written as 3 here, but whole in the player record.
  o.u8(g.mulligans & 0x0F);
  o.u8(g.teeSet);
  o.u8(g.level);
  o.u8(g.shaft);
  o.u32(g.flags);
  o.u8(g.wind);
  o.u8(g.fairway);
  o.u8(g.green);
  o.u8(g.rough);
  o.u32(g.viewOptions);
  o.f32(g.cameraSide);
  o.f32(g.cameraHeight);
  return o.b;
}

std::string golferfilename(const std::string& name) {
  std::string s = "^" + name + ".amt";
  // The cast matters where char is signed, since tolower is undefined for negative values other
  // than EOF.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<uint8_t> playerrecordbytes(const GolferFacts& g) {
  Out o;
  record(o, g);
  return o.b;
}

std::vector<uint8_t> golferstreambytes(const GolferFacts& g) {
  Out o;
  recordhead(o, g);
  recordtail(o, g);
  return o.b;
}

std::vector<uint8_t> netplayerbytes(const GolferFacts& g, uint16_t version) {
  Out o;
  o.u16(version);
  record(o, g);
  return o.b;
}

std::vector<uint8_t> savedgamebytes(const SavedGameFacts& s) {
  Out o;
  o.u32(s.version);
  // Room for the four roster offsets at 4 to 19, which rosterfile fills in later.
  for (int i = 0; i < 4; ++i) o.u32(0);
  o.u16(s.gameType);
  o.u32(s.extraHolePending);
  o.u32(s.playoff);
  o.u32(s.mulligansAllowed);
  o.u32(s.tapInsAllowed);
  o.u32(s.spareOption);
  for (uint16_t v : {s.rounds, s.firstHole, s.holeCount, s.pinPlacement, s.round, s.hole, s.currentPlayer}) o.u16(v);
  for (const std::string& c : s.course) o.text(c, 260);
  rosterfile(o, s.roster);
  o.block(s.scorecard, 1180);
  o.text(s.description, 32);
  o.u32(s.savedTime);
  // The body's length depends on the mode; a game type outside 1 to 4 adds nothing, and the
  // preferences follow directly.
  switch (s.gameType) {
    case 1: o.u32(s.holeMask); break;
    case 2:
      // Missing patterns become 0 and surplus ones are dropped, so the table stays at 290 words,
      // 580 bytes.
      for (size_t i = 0; i < 5 * 58; ++i) o.u16(i < s.patterns.size() ? s.patterns[i] : 0);
      o.u32(1);
      break;
    case 3:
      o.u16(s.stake);
      o.u16(s.purseRow);
      o.u16(s.holesPlayed);
      for (uint32_t h : s.halved) o.u32(h);
      for (const std::vector<uint8_t>& card : s.savedCards) {
        // An empty card is just the flag 0, with no bytes after it; a present one takes 4 + 720
        // bytes.
        o.u32(card.empty() ? 0 : 1);
        if (!card.empty()) o.block(card, kScoreCardSize);
      }
      break;
    case 4:
      o.u32(s.tieBreaker);
      // This second call overwrites the offsets of the first roster, so the table then points into
      // the snapshot.
      rosterfile(o, s.snapshot);
      o.u16(s.shotsLeft);
      break;
    default: break;
  }
  o.bytes(prefsrecordbytes(s.prefs));
  return o.b;
}

std::vector<uint8_t> gamestreambytes(const SavedGameFacts& s, uint32_t networkGame, uint32_t localPlayer) {
  Out o;
  o.u32(s.extraHolePending);
  o.u32(s.playoff);
  o.u32(s.mulligansAllowed);
  o.u32(s.tapInsAllowed);
  o.u32(s.spareOption);
  o.u32(networkGame);
  o.u32(localPlayer);
  for (uint16_t v : {s.rounds, s.firstHole, s.holeCount, s.pinPlacement, s.round, s.hole, s.currentPlayer}) o.u16(v);
  for (const std::string& c : s.course) o.text(c, 260);
  for (const GolferFacts& g : s.roster.players) {
    o.bytes(golferstreambytes(g));
    o.u32(g.networkId);
  }
  // The copy goes first here, the reverse of the order in rosterfile.
  for (uint16_t v : s.roster.orderCopy) o.u16(v);
  for (uint16_t v : s.roster.order) o.u16(v);
  o.block(s.scorecard, 1180);
  // Unlike the saved game's tournament body, no word 1 follows the patterns.
  if (s.gameType == 2)
    for (size_t i = 0; i < 5 * 58; ++i) o.u16(i < s.patterns.size() ? s.patterns[i] : 0);
  return o.b;
}

std::vector<uint8_t> savedshotbytes(const SavedShotFacts& s) {
  Out o;
  o.u8(s.marker);
  o.text(s.fileName, 16);
  o.text(s.description, 16);
  o.text(s.courseFolder, 260);
  // Pads 293 to 296, where the six 4-byte values begin.
  o.block({}, 3);
  for (uint32_t v : {s.hole, s.strokes, s.putts, s.club, s.holed, s.lieCode}) o.u32(v);
  o.u16(s.pinPlacement);
  o.text(s.displayName, 50);
  o.u32(s.professional);
  o.f32(s.score);
  // The same name in a field two bytes shorter: 49 characters fit whole in the first copy, but are
  // cut to 47 here.
  o.text(s.displayName, 48);
  o.text(s.golferName, 24);
  o.u32(s.golferFlags);
  for (float f : s.liePoint) o.f32(f);
  o.u32(s.bag);
  o.u16(s.golferId);
  for (uint8_t v : {s.level, s.wind, s.fairway, s.green, s.rough, s.shaft}) o.u8(v);
  o.u32(s.viewOptions);
  o.u8(s.mulligans);
  o.u8(0);
  o.u8(s.shotCaddie);
  o.u8(s.powerGuide);
  o.u8(s.teeSet);
  // Pads 489 to 492, so that the two camera floats end at 500, where the ball image must start.
  o.block({}, 3);
  o.f32(s.cameraSide);
  o.f32(s.cameraHeight);
  o.block(s.ball, 192);
  o.u32(s.cameraHeading);
  o.f32(s.aimDistance);
  return o.b;
}

bool writebytesfile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return os::writefileatomic(path, bytes.data(), bytes.size());
}

}  // namespace mkdata
