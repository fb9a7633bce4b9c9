/*
 * Keeps a golfer's record: resetting and copying it, applying level presets, tracking mulligans,
 * and reading and summing the score card. Statistics and score card live in memory handles that
 * are allocated zeroed when first needed, and each access locks the handle, works on it and
 * unlocks it. Single holes go through GetHoleScore and SetHoleScore, while ranges within one round
 * go through EachStroke. A caller that gets a pointer from LockCard or LockStats must unlock the
 * handle afterwards.
 */
#include "round/player/golfer.h"

#include <cstring>

#include "course/anim/ball_animation.h"
#include "course/anim/golfer_animation.h"
#include "course/load/scorecard.h"

namespace {

// Rows are filled by position, so a change in field order must be made in kLevelPresets too.
struct LevelPreset {
  uint8_t shaft;
  uint32_t flagBits;
  uint8_t wind, fairway, green, rough, teeSet, powerGuide, shotCaddie;
};

// Indexed by level. PRO's flag bits lack 0x4000, which the other three set.
const LevelPreset kLevelPresets[4] = {
    {2, 0x1D000, 0, 1, 1, 0, 0, 1, 1},  // NOVICE
    {1, 0x1D000, 1, 1, 1, 0, 1, 0, 1},  // AMATEUR
    {0, 0x19000, 1, 1, 0, 1, 3, 0, 2},  // PRO: no putting caddie
    {0, 0x1D000, 1, 1, 0, 1, 3, 0, 1},  // SIMULATION
};

MemHandle NewZeroBlock(uint32_t size) { return AllocHandle(size, MEM_ZERO); }

// Zeroes the handle as well, so that freeing twice does nothing and the next use allocates anew.
void FreeBlock(MemHandle* handle) {
  if (*handle) FreeHandle(*handle);
  *handle = 0;
}

// Copies size bytes of the source's block into this record's, allocating
// it first; a block that cannot be had is skipped.
void CopyBlock(MemHandle* into, MemHandle from, uint32_t size) {
  // Allocated before the source is looked at, so a new record gets a zeroed block even when the
  // source has none.
  if (!*into) *into = NewZeroBlock(size);
  if (!*into || !from) return;
  void* d = LockHandle(*into);
  const void* s = LockHandle(from);
  // Both blocks must hold the full size, or the copy would run past the shorter one.
  if (d && s && GetHandleSize(from) >= size && GetHandleSize(*into) >= size) std::memcpy(d, s, size);
  if (s) UnlockHandle(from);
  if (d) UnlockHandle(*into);
}

}  // namespace

// The golfer owns these objects; the ball animation is built on this record's own ball.
Golfer::Golfer() {
  for (GolferAnimation*& a : animations) a = new GolferAnimation;
  ballAnimation = new BallAnimation(&ball);
}

Golfer::~Golfer() {
  FreeBlocks();
  delete ballAnimation;
  ballAnimation = nullptr;
  for (int s = 0; s < 2; ++s) {
    // Close comes before the delete and before the frame bank is freed, the same order as in Clear
    // and ReleaseArt.
    if (animations[s]) animations[s]->Close();
    delete animations[s];
    animations[s] = nullptr;
    SpriteBank::Free(&frameBanks[s]);
  }
}

// Returns the record to an empty state but leaves usable animation objects behind. The ball
// animation is kept, and both caddie settings start at 1 rather than 0.
void Golfer::Clear() {
  flags = 0;
  golferId = 0;
  std::memset(name, 0, sizeof name);
  std::memset(netName, 0, sizeof netName);
  for (int s = 0; s < 2; ++s) {
    swingKind[s] = swingScale[s] = 0;
    if (animations[s]) animations[s]->Close();
    delete animations[s];
    animations[s] = new GolferAnimation;
    SpriteBank::Free(&frameBanks[s]);
    frameBanks[s] = SpriteBank{};
  }
  ballLiePoint = {0.0f, 0.0f, 0.0f};
  FreeBlocks();
  bag = 0;
  ball.InitPhysics();
  money = skins = club = 0;
  caddie = shotCaddie = 1;
  powerGuide = mulligans = teeSet = level = wind = fairway = green = rough = shaft = 0;
  viewOptions = 0;
  cameraSide = cameraHeight = 0.0f;
}

// Also frees the statistics and the score card. Unlike Clear, it keeps the closed animation
// objects and the golfer's name and settings, and marks the swings with kNoSwingKind.
void Golfer::ReleaseArt() {
  FreeBlocks();
  for (int s = 0; s < 2; ++s) {
    if (animations[s]) animations[s]->Close();
    SpriteBank::Free(&frameBanks[s]);
    swingKind[s] = kNoSwingKind;
  }
  flags &= ~GOLFER_ACTIVE;
}

void Golfer::FreeBlocks() {
  FreeBlock(&stats);
  FreeBlock(&scoreCard);
}

void Golfer::FreeScoreCard() { FreeBlock(&scoreCard); }

// The id decides only which defaults apply; golferId itself stays 0 from Clear. A computer golfer
// whose id is below the first professional's gets the amateur defaults, without the human or the
// computer flag.
void Golfer::InitDefaults(int32_t id, int human) {
  Clear();
  flags |= GOLFER_ACTIVE;
  if (human)
    flags |= GOLFER_HUMAN;
  else
    flags &= ~GOLFER_HUMAN;
  SetMulliganRule(human ? 1 : 0);
  if (id < kFirstProGolferId || human) {
    SetLevel(AMATEUR);
    bag = kDefaultBag;
    viewOptions = DEFAULT_VIEW_OPTIONS;
    stats = NewZeroBlock(kGolferStatsBytes);
  } else {
    flags |= GOLFER_COMPUTER;
    SetLevel(PRO);
    bag = kDefaultBag;
  }
  name[0] = '\0';
}

// Blocks are copied by content, so each record keeps handles of its own. Animations, frame banks
// and swing fields are not taken over.
void Golfer::CopyFrom(const Golfer& s) {
  if (&s == this) return;
  flags = s.flags;
  golferId = s.golferId;
  std::memcpy(name, s.name, sizeof name);
  std::memcpy(netName, s.netName, sizeof netName);
  ballLiePoint = s.ballLiePoint;
  bag = s.bag;
  money = s.money;
  skins = s.skins;
  CopyBlock(&stats, s.stats, kGolferStatsBytes);
  CopyBlock(&scoreCard, s.scoreCard, kScoreCardBytes);
  ball = s.ball;
  club = s.club;
  shotCaddie = s.shotCaddie;
  mulligans = s.mulligans;
  CopySettings(s);
}

// Copies the fields as they stand instead of calling SetLevel, which would overwrite settings
// changed since the preset. Flags are left to the caller.
void Golfer::CopySettings(const Golfer& s) {
  caddie = s.caddie;
  powerGuide = s.powerGuide;
  teeSet = s.teeSet;
  level = s.level;
  wind = s.wind;
  fairway = s.fairway;
  green = s.green;
  rough = s.rough;
  shaft = s.shaft;
  viewOptions = s.viewOptions;
  cameraSide = s.cameraSide;
  cameraHeight = s.cameraHeight;
}

void Golfer::SetLevel(uint8_t newLevel) {
  level = newLevel;
  // A level without a preset is recorded and the present settings stay.
  if (newLevel >= 4) return;
  const LevelPreset& p = kLevelPresets[newLevel];
  shaft = p.shaft;
  // Swaps the level's bits and keeps the others.
  flags = (flags & ~GOLFER_LEVEL_FLAGS) | p.flagBits;
  wind = p.wind;
  fairway = p.fairway;
  green = p.green;
  rough = p.rough;
  teeSet = p.teeSet;
  powerGuide = p.powerGuide;
  shotCaddie = p.shotCaddie;
}

// The low four bits hold the rule; 0x10 and 0x20 mark an unused mulligan on the first and second
// nine. Rule 2 therefore starts as 0x32.
void Golfer::SetMulliganRule(uint8_t rule) {
  mulligans = rule & 0x0F;
  ArmMulligans();
}

void Golfer::ArmMulligans() {
  if (GetMulliganRule() == 2) mulligans |= 0x30;
}

// Holes count from 0. Using one on hole 3 turns 0x32 into 0x22, which leaves the second nine's in
// place.
void Golfer::UseMulligan(uint32_t hole) {
  if (GetMulliganRule() != 2) return;
  mulligans &= hole < 9 ? ~0x10 : ~0x20;
}

int Golfer::MayTakeMulligan(uint32_t hole) const {
  switch (GetMulliganRule()) {
    case 1:
      return 1;
    case 2:
      return (hole < 9 ? (mulligans & 0x10) : (mulligans & 0x20)) ? 1 : 0;
    default:
      return 0;
  }
}

// A null result means that nothing is locked, so UnlockCard is called only after success. The size
// check keeps a short block from being read as a full card.
ScoreCard* Golfer::LockCard(ErrorCode* error) {
  if (!scoreCard) scoreCard = NewZeroBlock(kScoreCardBytes);
  if (!scoreCard) {
    *error = ERR_MEMORY_FULL;
    return nullptr;
  }
  if (GetHandleSize(scoreCard) < kScoreCardBytes) {
    *error = ERR_INVALID_HANDLE;
    return nullptr;
  }
  auto* card = static_cast<ScoreCard*>(LockHandle(scoreCard));
  *error = card ? ERR_NONE : ERR_INVALID_HANDLE;
  return card;
}

void Golfer::UnlockCard() { UnlockHandle(scoreCard); }

namespace {
// Entry of round r, hole h; rounds and holes outside the card are refused.
bool Entry(uint32_t round, uint32_t hole, uint32_t* index) {
  if (round >= uint32_t(kScoreRounds) || hole >= uint32_t(kScoreHoles)) return false;
  *index = round * kScoreHoles + hole;
  return true;
}
}  // namespace

ErrorCode Golfer::GetHoleScore(uint32_t round, uint32_t hole, uint32_t* strokes, uint32_t* putts) {
  ErrorCode e;
  ScoreCard* card = LockCard(&e);
  if (!card) return e;
  uint32_t i;
  if (Entry(round, hole, &i)) {
    // The raw entry, including the SCORE_PICKED_UP bit; the sums below use StrokeCount instead.
    if (strokes) *strokes = card->strokes[i];
    if (putts) *putts = card->putts[i];
  } else {
    e = ERR_INVALID_HANDLE;
  }
  UnlockCard();
  return e;
}

ErrorCode Golfer::SetHoleScore(uint32_t round, uint32_t hole, uint32_t strokes, uint32_t putts) {
  ErrorCode e;
  ScoreCard* card = LockCard(&e);
  if (!card) return e;
  uint32_t i;
  if (Entry(round, hole, &i)) {
    card->strokes[i] = strokes;
    card->putts[i] = putts;
  } else {
    e = ERR_INVALID_HANDLE;
  }
  UnlockCard();
  return e;
}

ErrorCode Golfer::AddHoleScore(uint32_t round, uint32_t hole, int putting, int16_t n) {
  uint32_t strokes = 0, putts = 0;
  if (const ErrorCode e = GetHoleScore(round, hole, &strokes, &putts); e != ERR_NONE) return e;
  // Widening n with its sign lets a negative count subtract through unsigned wraparound: 5 plus -1
  // gives 4.
  strokes += uint32_t(int32_t(n));
  if (putting) putts += uint32_t(int32_t(n));
  return SetHoleScore(round, hole, strokes, putts);
}

// Sets the mark on top of the count instead of replacing it; the putts are changed only when
// putting.
ErrorCode Golfer::MarkPickedUp(uint32_t round, uint32_t hole, int16_t n, int putting) {
  uint32_t strokes = 0, putts = 0;
  if (const ErrorCode e = GetHoleScore(round, hole, &strokes, &putts); e != ERR_NONE) return e;
  strokes = (strokes + uint32_t(int32_t(n))) | SCORE_PICKED_UP;
  if (putting) putts = (putts + uint32_t(int32_t(n))) | SCORE_PICKED_UP;
  return SetHoleScore(round, hole, strokes, putts);
}

int Golfer::IsHolePickedUp(uint32_t round, uint32_t hole) {
  uint32_t strokes = 0;
  if (GetHoleScore(round, hole, &strokes, nullptr) != ERR_NONE) return 0;
  return (strokes & SCORE_PICKED_UP) ? 1 : 0;
}

// Calls fn for the holes from fromHole up to but not including toHole. The card stays locked
// meanwhile, so fn should only read the values it is handed.
template <typename Fn>
ErrorCode Golfer::EachStroke(uint32_t round, uint32_t fromHole, uint32_t toHole, Fn fn) {
  if (round >= uint32_t(kScoreRounds)) return ERR_INVALID_HANDLE;
  if (toHole > uint32_t(kScoreHoles)) toHole = kScoreHoles;
  ErrorCode e;
  ScoreCard* card = LockCard(&e);
  if (!card) return e;
  for (uint32_t h = fromHole; h < toHole; ++h) fn(h, StrokeCount(card->strokes[round * kScoreHoles + h]));
  UnlockCard();
  return ERR_NONE;
}

ErrorCode Golfer::ScoreToPar(uint32_t round, uint32_t fromHole, uint32_t toHole, int32_t* out) {
  *out = 0;
  // An empty range is even par and needs no course card.
  if (fromHole == toHole) return ERR_NONE;
  const auto* card = gScorecardData && GetHandleSize(gScorecardData) >= sizeof(ScoreCardData)
                         ? static_cast<const ScoreCardData*>(LockHandle(gScorecardData))
                         : nullptr;
  if (!card) return ERR_INVALID_HANDLE;
  int32_t sum = 0;
  const ErrorCode e = EachStroke(round, fromHole, toHole, [&](uint32_t h, uint32_t count) {
    // Holes without strokes are skipped: a 5 on a par 4 adds 1, while an unplayed par 3 adds 0
    // rather than -3.
    if (count) sum += int32_t(count) - card->par[h];
  });
  UnlockHandle(gScorecardData);
  if (e == ERR_NONE) *out = sum;
  return e;
}

// Results are stored by hole number, not from the start of out, and unplayed holes leave the
// caller's value in place.
ErrorCode Golfer::GetRoundStrokes(uint32_t round, uint32_t fromHole, uint32_t toHole, uint32_t* out) {
  return EachStroke(round, fromHole, toHole, [out](uint32_t h, uint32_t count) {
    if (count) out[h] = count;
  });
}

ErrorCode Golfer::SumRoundStrokes(uint32_t round, uint32_t fromHole, uint32_t toHole, uint32_t* out) {
  *out = 0;
  uint32_t sum = 0;
  const ErrorCode e = EachStroke(round, fromHole, toHole, [&sum](uint32_t, uint32_t count) { sum += count; });
  if (e == ERR_NONE) *out = sum;
  return e;
}

ErrorCode Golfer::TotalStrokes(uint32_t round, uint32_t hole, uint32_t* out) {
  *out = 0;
  if (round >= uint32_t(kScoreRounds) || hole >= uint32_t(kScoreHoles)) return ERR_INVALID_HANDLE;
  ErrorCode e;
  ScoreCard* card = LockCard(&e);
  if (!card) return e;
  uint32_t sum = 0;
  // Runs from the card's first entry, so earlier rounds count in full: round 1, hole 2 adds all of
  // round 0 and three holes.
  for (uint32_t i = 0; i <= round * kScoreHoles + hole; ++i) sum += StrokeCount(card->strokes[i]);
  *out = sum;
  UnlockCard();
  return ERR_NONE;
}

// Gives null when the block cannot be had or is too small.
GolferStats* Golfer::LockStats() {
  if (!stats) stats = NewZeroBlock(kGolferStatsBytes);
  if (!stats || GetHandleSize(stats) < kGolferStatsBytes) return nullptr;
  return static_cast<GolferStats*>(LockHandle(stats));
}
