/*
 * Picks the recorded phrases the announcer says before a shot, while the ball flies, after a tee
 * shot, at a hole-out and at a pick-up. Each Decide function clears a CueCall, weighs the state of
 * the round and the ball with random draws, and fills in a sound folder and up to two cue names;
 * empty names mean silence. The Build functions append pieces of a name and SayCall hands the
 * result on for speaking. DecideBeforeShot also stores the lie and distance the shot starts from,
 * which the tee-shot and hole-out decisions read, so it has to run before them.
 */
#include "roundui/commentary/decisions.h"

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/audio/speech.h"
#include "app/util/random.h"
#include "course/load/hole_description.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "round/ai/shot_plan.h"
#include "round/ai/trial_shots.h"
#include "round/game/game_queries.h"
#include "round/game/tournament_standings.h"
#include "round/physics/ball_state.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/commentary/predicates.h"
#include "roundui/power_meter.h"
#include "roundui/target_arc.h"

// Set to 1 when PuttingCalls makes the short straight putt call, which is skipped for as long as
// this is nonzero.
int32_t gStraightPuttCalled = 0;

namespace {

// Rows of ShotCommentCueTable.
enum ShotCue : int {
  // These values index both the cue table and the table of variant counts, so they must follow if
  // rows move. Rows 1, 4, 5 and 12 have no name here.
  SHOT_AT3ONE = 0,
  SHOT_AT3GOT = 2,
  SHOT_AT3LOW = 3,
  SHOT_AT4FAIR = 6,
  SHOT_AT4PFAI4 = 7,
  SHOT_AT4PFAI5 = 8,
  SHOT_AT4P280 = 9,
  SHOT_SAND = 10,
  SHOT_SAND2SAN = 11,
  SHOT_WATER = 13,
  SHOT_OUT = 14,
  SHOT_FTEE = 15,
  SHOT_FTEEBIG = 16,
  SHOT_FWATROB = 17,
  SHOT_FSAND = 18,
  SHOT_FRIGHT = 19,
  SHOT_FLEFT = 20,
  SHOT_FINRGH = 21,
  SHOT_FOUTRGH = 22,
};

// Compared with the player's club: a putt gets no in-flight clip, and the hole-out wording differs
// when the last stroke was made with it.
constexpr uint32_t kPutter = 16;

// Gives 0 to n - 1, and n must be above 0. A test such as Draw(3) != 0 passes about two times in
// three. Each call that is reached takes a number from the shared generator, so reordering the
// conditions around it changes what later draws return.
int Draw(int n) { return Random15() % n; }

// A shot cue with its recorded variants, or its plain name.
void ShotVariant(int row, char* cue) { PickCueVariant(ShotCommentCueTable[row], ShotCueVariantCounts[row], cue); }
void ShotPlain(int row, char* cue) { AppendCueText(ShotCommentCueTable[row], cue); }

// A minus sign would become part of the file name, so callers turn a score under par around first:
// -h for three under gives "3".
void AppendNumber(int32_t n, char* cue) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", int(n));
  AppendCueText(digits, cue);
}

uint16_t Type() { return CurrentGameType(); }
bool IsPractice() { return Type() == GAME_TYPE_PRACTICE; }
bool IsSkins() { return Type() == GAME_TYPE_SKINS; }
bool IsShootout() { return Type() == GAME_TYPE_SHOOTOUT; }
bool IsTournament() { return Type() == GAME_TYPE_TOURNAMENT; }

// Round and hole are zero-based, and without a game these read as 0. That looks the same as the
// first hole of the first round, so the decisions that need a real game test gGame themselves.
uint32_t Round() { return gGame ? CurrentGameHeader()->currentRound : 0; }
uint32_t Hole() { return gGame ? CurrentGameHeader()->currentHole : 0; }
uint32_t FirstHole() { return gGame ? CurrentGameHeader()->firstHole : 0; }
int32_t CurrentIndex() { return gGame ? CurrentGameHeader()->currentPlayer : 0; }
int32_t Par() { return GetHolePar(Hole()); }
int32_t ActiveCount() { return CurrentRoster() ? CurrentRoster()->CountActive() : 0; }
Player* RosterPlayer(int32_t i) { return CurrentRoster() ? CurrentRoster()->GetPlayer(i) : nullptr; }

bool Human(const Player* p) { return p && (p->flags & GOLFER_HUMAN); }
bool CurHuman() { return Human(gCurPlayer); }
// Needs a player that is not null; the loops over the roster skip empty slots before they call it.
bool Holed(const Player* p) { return (p->GetBallState()->flags & BALL_HOLED) != 0; }
uint8_t CurLie() { return gCurPlayer ? gCurPlayer->GetBallState()->GetLie() : uint8_t(LIE_NONE); }

bool IsSandClass(uint8_t c) { return c == LIE_SAND || c == LIE_BUNKER; }
bool IsRoughClass(uint8_t c) { return c == LIE_ROUGH || c == LIE_HEAVY_ROUGH; }
bool IsGreenOrFringe(uint8_t c) { return c == LIE_GREEN || c == LIE_FRINGE; }
// Lie codes (class x 16) and the course's special codes (0 or 0xFF: none).
bool IsCourseCode(uint8_t code, uint8_t special) { return special != 0 && special != 0xFF && code == special; }
// The class is the upper four bits and the lower four are ignored, while a course's special code
// has to match the whole byte.
bool IsWaterCode(uint8_t code) { return (code >> 4) == LIE_WATER || IsCourseCode(code, gWaterLie); }
bool IsOutCode(uint8_t code) {
  return (code >> 4) == LIE_OB || IsCourseCode(code, gLostBallLieA) || IsCourseCode(code, gLostBallLieB);
}

// The lie class's name, which a course may rename, is pine straw: no sand
// call for it. The name field need not be terminated.
bool IsPineStraw(uint8_t lieClass) {
  // One byte longer than the field and zeroed, so a name that fills the field still ends. The mask
  // keeps any class value inside the sixteen names.
  char name[kLieNameSize + 1] = {};
  std::memcpy(name, gLieClassNames[lieClass & 15], kLieNameSize);
  UpperCaseCue(name);
  return std::strcmp(name, "PINE STRAW") == 0;
}

// The letters of a golfer's name, upper-cased. The name field comes from
// files and peers: it is read only up to its own size.
void NameLetters(const Player* p, int from, int maxCount, char* cue) {
  char name[sizeof p->name + 1] = {};
  std::memcpy(name, p->name, sizeof p->name);
  // A start beyond the end of the name is moved to its end, which gives no letters.
  const size_t start = std::strlen(name) >= size_t(from) ? size_t(from) : std::strlen(name);
  // The letters are collected apart from the cue so that upper-casing does not touch what the
  // caller has already put there.
  CueBuffer letters = {};
  AppendNameLetters(name + start, letters, maxCount);
  UpperCaseCue(letters);
  AppendCueText(letters, cue);
}

// A null player or a failed lookup gives 0 strokes and 0 putts. Callers that look back at an
// earlier hole take 0 strokes to mean that there is no score to talk about.
uint32_t StrokesOf(Player* p, uint32_t round, uint32_t hole, uint32_t* putts = nullptr) {
  uint32_t strokes = 0, n = 0;
  if (!p || p->Golfer::GetHoleScore(round, hole, &strokes, &n) != ERR_NONE) strokes = n = 0;
  if (putts) *putts = n;
  return StrokeCount(strokes);
}

// A player's strokes minus par over the played holes before this one.
int32_t ScoreBeforeHole(Player* p) {
  // Earlier rounds count in full and the current one from its first hole up to, but not including,
  // this hole. A part whose lookup fails adds nothing to the total.
  if (!p || !gGame) return 0;
  int32_t total = 0, part = 0;
  for (uint32_t r = 0; r < Round(); ++r)
    if (p->ScoreToPar(r, 0, kScoreHoles, &part) == ERR_NONE) total += part;
  if (p->ScoreToPar(Round(), FirstHole(), Hole(), &part) == ERR_NONE) total += part;
  return total;
}

// Replaces whatever the call held. A null cue becomes an empty one, so a caller can pass on a
// buffer that was left blank.
void Say(CueCall* call, int folder, const char* a, const char* b = nullptr) {
  call->folder = folder;
  call->first[0] = call->second[0] = 0;
  if (a) AppendCueText(a, call->first);
  if (b) AppendCueText(b, call->second);
}

// ------------------------------------------------------------ before the shot

void PuttingCalls(CueCall* call) {
  // Works in three stages: what the putt means for the standing, what it is for against par, and
  // how it breaks. The first stage with something to say ends the function, so their order is
  // their priority.
  CueBuffer cue = {};
  const int32_t cur = CurrentIndex();
  const bool human = CurHuman();
  // What the putt would do to the standing on the hole.
  if (IsTournament() && human && !(Hole() == FirstHole() && Round() == 0)) {
    const int32_t n = ActiveCount() < kRosterSlots ? ActiveCount() : kRosterSlots;
    int32_t entry[kRosterSlots] = {};
    for (int32_t i = 0; i < n; ++i) {
      Player* p = RosterPlayer(i);
      if (!p) continue;
      // Scores each golfer as if the next stroke went in. On a par 4 with 3 strokes taken and two
      // under before the hole, that is 3 + 1 - 4 - 2 = -2. A ball already holed adds no further
      // stroke.
      entry[i] = int32_t(StrokesOf(p, Round(), Hole())) + (Holed(p) ? 0 : 1) - Par() + ScoreBeforeHole(p);
    }
    const int32_t my = cur < n ? entry[cur] : 0;
    int32_t best = 0, second = 999, place = 0, ties = 0;
    // The field's best is fetched first and the loop below then lowers it with the other golfers
    // on the roster, so my is measured against both.
    GetFieldStanding(&best, &second, &place, &ties, int32_t(Round()), my);
    bool waiting = false;
    for (int32_t i = 0; i < n; ++i) {
      Player* p = RosterPlayer(i);
      if (i == cur || !p) continue;
      if (!Holed(p)) waiting = true;
      if (entry[i] < best) best = entry[i];
    }
    const TournamentStandings* st = gTournamentStandings;
    // A golfer already first in the standings is not told that the putt would put him there. The
    // call also waits until the others on the roster have holed out, because their scores could
    // still change it.
    const bool onTop = st && st->entrantCount > 0 && st->order[0] == kFirstRosterEntrant + cur;
    if (!waiting && !onTop) {
      if (my < best)
        PickCueVariant(CommentCueTable[43], 2, cue);  // PTSPTOP
      else if (my == best)
        PickCueVariant(CommentCueTable[44], 2, cue);  // PTSPTIE
    }
  } else if (IsSkins() && human) {
    int32_t leader = -1;
    FindSkinsHoleLeader(Round(), Hole(), &leader, nullptr);
    if (leader == cur) {
      const int32_t k = CurrentSkinsAtStake();
      // With several skins at stake the "many" phrase comes three times in four, and with one skin
      // its own phrase comes half the time. What remains, including no skins at stake, gets the
      // general phrase.
      if (k > 1 && Draw(4) != 0)
        AppendCueText(CommentCueTable[47], cue);  // PSSPMANY
      else if (k == 1 && Draw(2) != 0)
        AppendCueText(CommentCueTable[46], cue);  // PSSPONE
      else
        AppendCueText(CommentCueTable[45], cue);  // PSSPWIN
    }
  } else if (IsShootout() && human) {
    int32_t holed = 0, total = 0, worst = 0, tied = 0;
    CountHoledBalls(ActiveCount(), &holed, &total);
    if (holed >= 1) {
      FindShootoutWorst(ActiveCount(), Round(), Hole(), &worst, &tied);
      // Waits until some ball is in the hole, then speaks if this golfer is the worst with a tie
      // count of exactly 1.
      if (worst == cur && tied == 1) PickCueVariant(CommentCueTable[48], 2, cue);  // PSOSIN
    }
  }
  if (cue[0]) return Say(call, COMMENT_FOLDER_PUTTCOMM, cue);

  // What the putt is for.
  const int32_t h = GetCurrentHoleStrokes() + 1 - Par();
  // h is the hole's score against par if this putt drops: on a par 4, 3 strokes taken give 0 and 2
  // give -1. Skins and shootout skip this stage because strokes against par do not decide them.
  if (!IsSkins() && !IsShootout()) {
    bool scoreCall = false;
    if (h == 0 || h == -1 || h == -2) {
      // A human's putt for par or birdie is called two times in three. One for eagle is called
      // whatever the draw gives, through the second test.
      if (Draw(3) != 0 && human) scoreCall = true;
      else if (h == -2 && human) scoreCall = true;
    }
    if (scoreCall) {
      // The score before the hole picks the ending. For a birdie putt, x of 1 would bring the
      // total to 0 and gives BIRDIEGE, x of 0 would bring it to -1 and gives BIRDIEPU, and other
      // values leave the cue empty.
      const int32_t x = GetScoreToParBeforeHole();
      if (h == 0) {
        if (x == 0)
          AppendCueText("PARGE", cue);
        else
          PickCueVariant("PARRA", 2, cue);
      } else if (h == -1 && !IsPractice()) {
        if (x == 0) AppendCueText("BIRDIEPU", cue);
        else if (x == 1) AppendCueText("BIRDIEGE", cue);
      } else if (h == -2 && !IsPractice()) {
        if (x < 0) AppendCueText("EAGLERA", cue);
        else if (x == 0 || x == 1) AppendCueText("EAGLEPU", cue);
        else if (x == 2) AppendCueText("EAGLEGE", cue);
      }
      // Returns even with an empty cue, so a score call without a fitting phrase ends in silence
      // and not in a break call.
      return Say(call, COMMENT_FOLDER_PUTTCOMM, cue);
    }
  }

  // How it breaks.
  if (!human || int32_t(GetDistanceToPin()) <= 48) return;
  // The pin distance is in inches, as the division by 36 elsewhere shows, so putts of four feet or
  // less have already returned without a break call.
  const int32_t rise = int32_t(GetPinRise());
  const float brk = EstimatePuttBreak();
  // A short straight putt has its own call, once.
  if (!gStraightPuttCalled && brk >= -2.5f && brk <= 2.5f && int32_t(GetDistanceToPin()) < kStraightPuttInches) {
    gStraightPuttCalled = 1;
    PickCueVariant(CommentCueTable[54], 2, cue);  // PGPCUP
    return Say(call, COMMENT_FOLDER_PUTTCOMM, cue);
  }
  BuildPuttBreakCue(rise, brk, cue);
  Say(call, COMMENT_FOLDER_PUTTCOMM, cue);
}

void CommentOnTee(CueCall* call) {
  // Tee phrases belong to the first stroke of a hole, so a golfer who plays from the tee again
  // after a penalty hears none.
  if (IsPractice() || !gCurPlayer || GetCurrentHoleStrokes() != 0) return;
  CueBuffer a = {}, b = {};
  bool pair = false;
  const bool human = CurHuman();
  if (IsTournament()) {
    if (Hole() == FirstHole() && Round() == 0 && (gCurPlayer->flags & GOLFER_COMPUTER)) {
      // A human-controlled professional's record name carries a prefix.
      NameLetters(gCurPlayer, human ? 3 : 0, 4, a);
      AppendCueText("INTR", a);
      return Say(call, COMMENT_FOLDER_PROS, a);
    }
    // The lead is mentioned once at least one hole has been played, and not when it is shared.
    if (human && (Hole() > FirstHole() || Round() > 0)) {
      int32_t place = 0, total = 0, tied = 0;
      GetTournamentPlace(CurrentIndex(), &place, &total, &tied);
      if (place == 1 && !tied) PickCueVariant(CommentCueTable[10], 2, a);  // PTELEAD
    }
    // Passes three times in eight from the second round on. This builder fills a and b together,
    // and pair records that they belong to each other.
    if (!a[0] && human && Draw(2) == 0 && Round() > 0 && Draw(4) != 0 && BuildLastRoundHoleCue(a, b)) pair = true;
  }
  if (!a[0]) {
    // The condition does the work: the builder writes to a when it succeeds, so the body stays
    // empty. If it finds nothing, the hole number gets its chance.
    if (Hole() != FirstHole() && human && Draw(5) != 0 && BuildPreviousHoleCue(a)) {
    } else if (Draw(2) != 0 && human && !IsShootout()) {
      BuildHoleNumberCue(a);
    }
  }
  // Water comes before wind. The extra goes to b when a is taken and to a otherwise, and it is
  // left out when last round's pair already fills b.
  if (!b[0] && human && Draw(3) != 0) {
    CueBuffer extra = {};
    if (!BuildWaterCue(extra)) BuildWindCue(extra);
    if (extra[0]) AppendCueText(extra, a[0] ? b : a);
  }
  if (b[0] && std::strcmp(a, b) != 0) {
    // Last round's result is one sentence in two recordings, so both go out in order. Any other
    // two phrases are alternatives, and a draw picks one.
    if (pair) return Say(call, COMMENT_FOLDER_PRESHOT, a, b);
    return Say(call, COMMENT_FOLDER_PRESHOT, Draw(2) != 0 ? a : b);
  }
  if (b[0]) return Say(call, COMMENT_FOLDER_PRESHOT, Draw(2) != 0 ? a : b);
  Say(call, COMMENT_FOLDER_PRESHOT, a);
}

void CommentOnFringe(CueCall* call) {
  if (!CurHuman()) return;
  CueBuffer cue = {};
  // Coordinates are multiplied by 3, so the limits of 30 and 4 are 10 and about 1.3 in the ball's
  // own units. A ball with the larger x is called left, as in BuildRoughCue. Far in front, far
  // behind and nearly in line share one general phrase.
  const float by = GetBallY() * 3.0f, py = GetPinY() * 3.0f;
  const float bx = GetBallX() * 3.0f, px = GetPinX() * 3.0f;
  if (by - py > 30.0f || py - by > 30.0f)
    PickCueVariant(CommentCueTable[35], 2, cue);
  else if (bx > px + 4.0f)
    AppendCueText("PFRINGEL", cue);
  else if (bx < px - 4.0f)
    AppendCueText("PFRINGER", cue);
  else
    PickCueVariant(CommentCueTable[35], 2, cue);
  Say(call, COMMENT_FOLDER_PRESHOT, cue);
}

void CommentOnApproach(CueCall* call) {
  if (!CurHuman()) return;
  CueBuffer a = {}, b = {};
  // The first builder that returns true ends the search. BuildFairwayCue does so even when it
  // leaves a empty, so a ball it accepts gets no rough, bunker or water phrase.
  if (!BuildApproachPinCue(a) && !BuildFairwayCue(a, b) && !BuildRoughCue(a) && !BuildBunkerCue(a)) BuildWaterCue(a);
  // Half the time the wind goes into the free buffer. With both filled one is drawn, so an
  // approach gets at most one phrase.
  if ((!a[0] || !b[0]) && Draw(2) == 0) BuildWindCue(a[0] ? b : a);
  if (b[0]) return Say(call, COMMENT_FOLDER_PRESHOT, Draw(2) != 0 ? a : b);
  Say(call, COMMENT_FOLDER_PRESHOT, a);
}

}  // namespace

void SayCall(const CueCall& call) { SayCues(call.folder, call.first, call.second); }

void BuildPuttBreakCue(int32_t rise, float brk, char* cue) {
  CueBuffer slope = {};
  if (rise > 4) {
    AppendCueText(CommentCueTable[55], slope);  // PGPBRK
    PickCueVariant("U", 2, slope);
  } else if (rise < -4) {
    AppendCueText(CommentCueTable[55], slope);
    PickCueVariant("D", 2, slope);
  }
  // Half the time the slope alone is said, which for a rise between -4 and 4 is nothing at all.
  // The other half needs a sideways break.
  if (Draw(2) == 0) {
    AppendCueText(slope, cue);
    return;
  }
  const char* side = brk < -2.5f ? "L" : brk > 2.5f ? "R" : nullptr;
  if (!side) return;  // no break: the slope word goes too
  if (slope[0]) {
    // Takes off the variant digit, since slope and side together have a single recording: PGPBRKU2
    // breaking left becomes PGPBRKUL. On a flat putt the same break gives PGPBRKL.
    slope[std::strlen(slope) - 1] = 0;
  } else {
    AppendCueText(CommentCueTable[55], slope);
  }
  AppendCueText(side, slope);
  AppendCueText(slope, cue);
}

bool BuildHoleNumberCue(char* a) {
  char cue[16];
  std::snprintf(cue, sizeof cue, "%s%02u", CommentCueTable[0], unsigned(Hole() % 100));
  AppendCueText(cue, a);
  return true;
}

bool BuildLastRoundHoleCue(char* a, char* b) {
  // The first round has no round before it, and Round() is unsigned, so subtracting 1 from 0 would
  // wrap to a huge index.
  if (Round() == 0 || !gCurPlayer) return false;
  const int32_t strokes = int32_t(StrokesOf(gCurPlayer, Round() - 1, Hole()));
  if (strokes == 0) return false;
  const char* result = nullptr;
  // Tested before the comparison with par, because a 1 on a par 3 is two under and would otherwise
  // be called an eagle.
  if (strokes == 1) {
    result = CommentCueTable[6];  // PTEBHONE
  } else {
    switch (strokes - Par()) {
      case -2: result = CommentCueTable[5]; break;  // PTEBEAGL
      case -1: result = CommentCueTable[3]; break;  // PTEBBIRD
      case 0: result = CommentCueTable[2]; break;   // PTEBPAR
      case 1: result = CommentCueTable[4]; break;   // PTEBBOGY
      default: break;
    }
  }
  if (!result) {
    // Clears both buffers, including any text the caller had there. CommentOnTee gets here with
    // both still empty.
    a[0] = b[0] = 0;
    return false;
  }
  AppendCueText(CommentCueTable[1], a);  // PTEB
  AppendCueText(result, b);
  return true;
}

bool BuildPreviousHoleCue(char* a) {
  // At hole index 0 there is no earlier hole in the round, and the unsigned subtraction below
  // would wrap.
  if (IsSkins() || IsShootout() || !gCurPlayer || Hole() == 0) return false;
  uint32_t putts = 0;
  const int32_t strokes = int32_t(StrokesOf(gCurPlayer, Round(), Hole() - 1, &putts));
  if (strokes == 0) return false;
  const int32_t d = strokes - GetHolePar(Hole() - 1);
  // Maps eagle to bogey, -2 to 1, onto rows 11 to 14. Three putts are kept out so that a
  // three-putt bogey gets PTE3PUTT and not the bogey phrase. A hole in one gets nothing here.
  if (d >= -2 && d <= 1 && putts != 3 && strokes != 1) {
    static const int rows[4] = {11, 12, 13, 14};  // PTEEAGL, PTEBIRD, PTEPAR, PTEBOGY
    AppendCueText(CommentCueTable[rows[d + 2]], a);
    return true;
  }
  if (putts == 3) {
    AppendCueText(CommentCueTable[15], a);  // PTE3PUTT
    return true;
  }
  return false;
}

bool BuildWaterCue(char* a) {
  if (!(gSimBall.flags & 0x1000)) return false;
  PickCueVariant(CommentCueTable[29], 2, a);  // PWTR
  return true;
}

bool BuildWindCue(char* a) {
  if (!gCurPlayer || !CurHuman()) return false;
  const int w = gCurPlayer->GetWindSetting();
  // No wind phrase for a setting of 0 or for less than 100 yards to the pin.
  if (w == 0 || GetWholeYardsToPin() < 100) return false;
  const int32_t wind = CurrentGameView() ? CurrentGameView()->windDirection : 0;
  // Angles are 16 bits for a full turn, and the mask makes the difference wrap: wind 0x0100
  // against a heading of 0xFF00 gives 0x0200, which is nearly straight along the line of play.
  const uint32_t rel = uint32_t(wind - gMainCamera.heading) & 0xFFFF;
  // Each window reaches 0x1000, or 22.5 degrees, to either side of along, against or across.
  // Directions between the windows fit no phrase, so they return false with a untouched.
  if (rel > 0xF000 || rel < 0x1000) {
    if (w == 2) PickCueVariant(CommentCueTable[26], 2, a);  // PTALWIN
    else AppendCueText(CommentCueTable[25], a);             // PTALBRE
  } else if (rel > 0x7000 && rel < 0x9000) {
    PickCueVariant(CommentCueTable[w == 2 ? 24 : 23], 2, a);  // PHEDWIN, PHEDBRE
  } else if (rel > 0x3000 && rel < 0x5000) {
    AppendCueText(CommentCueTable[w == 2 ? 28 : 27], a);  // PCRSWIN, PCRSBRE
    AppendCueText("L", a);
  } else if (rel > 0xB000 && rel < 0xD000) {
    AppendCueText(CommentCueTable[w == 2 ? 28 : 27], a);
    AppendCueText("R", a);
  } else {
    return false;
  }
  return true;
}

bool BuildApproachPinCueAt(float dx, float dy, char* a) {
  // Within 2 units on an axis counts as centred. An offset to the side alone has no recording and
  // returns false. A corner joins both words: dx of -5 with dy of 6 gives PAPBACKL.
  if (std::abs(dx) < 2.0f) {
    if (std::abs(dy) < 2.0f) AppendCueText(CommentCueTable[41], a);  // PAPMID
    else PickCueVariant(CommentCueTable[dy <= 0.0f ? 40 : 42], 2, a);  // PAPFRON, PAPBACK
    return true;
  }
  if (std::abs(dy) < 2.0f) return false;
  AppendCueText(CommentCueTable[dy > 0.0f ? 42 : 40], a);
  AppendCueText(dx < 0.0f ? "L" : "R", a);
  return true;
}

bool BuildApproachPinCue(char* a) {
  const int32_t yards = GetWholeYardsToPin();
  // The distance is tested first, so the one-in-three draw is taken only from 50 to 150 yards.
  if (yards < 50 || yards > 150 || Draw(3) != 0) return false;
  return BuildApproachPinCueAt(GetGreenCentreToPinX(), GetGreenCentreToPinY(), a);
}

bool BuildElevationCue(char* a) {
  // The aimed landing point is used when there is a target arc, otherwise the ball's own position,
  // and the origin if there is no player.
  const Vec3 landing = gTargetArc ? gTargetArc->landingPoint
                                  : (gCurPlayer ? gCurPlayer->GetBallState()->position : Vec3{});
  const int32_t rise = int32_t(GetLandingPointRise(landing));
  // The rise was cut to a whole number, so 7.9 counts as 7 and is still level; the phrases begin
  // at a full 8 up or down.
  if (rise >= 8) PickCueVariant("UPHILL", 3, a);
  else if (rise <= -8) PickCueVariant("DOWNHL", 3, a);
  else return false;
  return true;
}

bool BuildFairwayCue(char* a, char* b) {
  if (CurLie() != LIE_FAIRWAY || GetWholeYardsToPin() <= 60) return false;
  const int32_t strokes = GetCurrentHoleStrokes();
  // With one to four strokes taken the coming shot is named by number two times in three: 2
  // strokes give PFWSHOT3. Otherwise the slope gets its chance.
  if (strokes > 0 && strokes < 5 && Draw(3) != 0) {
    AppendCueText(CommentCueTable[30], a);  // PFWSHOT
    AppendNumber(strokes + 1, a);
  }
  if (!a[0]) BuildElevationCue(a);
  // The position on the fairway only accompanies another phrase. It goes into b, from which
  // CommentOnApproach may draw it instead of a.
  if (a[0]) {
    switch (GetFairwayBand()) {
      case kFairwayBandMiddle: AppendCueText(CommentCueTable[32], b); break;  // PFWMID
      case kFairwayBandLow: AppendCueText(CommentCueTable[33], b); break;     // PFWRIGHT
      case kFairwayBandHigh: AppendCueText(CommentCueTable[34], b); break;    // PFWLEFT
      default: break;
    }
  }
  // True means that the ball is on the fairway and far enough out, not that a phrase was found;
  // both buffers can still be empty.
  return true;
}

bool BuildRoughCue(char* a) {
  if (!IsRoughClass(CurLie()) || GetWholeYardsToPin() < 25) return false;
  const int32_t r = gPredictionResult;
  const int32_t strokes = GetCurrentHoleStrokes();
  if (CurHuman() && r > 9 && strokes > 0 && strokes < 5 && Draw(4) != 0) {
    // A rise or drop takes precedence over the stroke number, so PRO and the number are used when
    // the shot is level.
    if (!BuildElevationCue(a)) {
      AppendCueText(CommentCueTable[17], a);  // PRO
      AppendNumber(strokes + 1, a);
    }
    return true;
  }
  const int32_t w = gGridWidth;
  // Works out to half the grid width. With a width of 100, an x below -50 gives PRORIGHT and one
  // above 50 gives PROLEFT, while anything between goes on to the tests below.
  const int32_t q = 2 * w / 4;
  const int32_t xb = int32_t(GetBallX());
  if (xb < -w + q) {
    AppendCueText(CommentCueTable[20], a);  // PRORIGHT
    return true;
  }
  if (xb > w - q) {
    AppendCueText(CommentCueTable[19], a);  // PROLEFT
    return true;
  }
  if (r > 9) {
    if (!BuildElevationCue(a)) AppendCueText(CommentCueTable[18], a);  // PROLIE
    return true;
  }
  return BuildElevationCue(a);
}

bool BuildBunkerCue(char* a) {
  const uint8_t lie = CurLie();
  const int32_t strokes = GetCurrentHoleStrokes();
  if (!IsSandClass(lie) || IsPineStraw(lie) || strokes <= 0 || strokes >= 5 || !CurHuman()) return false;
  // The variant digit comes before the stroke number: the first variant with 2 strokes taken gives
  // PBSHOT13.
  PickCueVariant("PBSHOT", 2, a);
  AppendNumber(strokes + 1, a);
  return true;
}

void NoteShotStart() {
  gPreShotDistance = GetWholeYardsToPin();
  // The class is moved to the upper four bits so that readers shift it back as they do with a full
  // lie code.
  gPreShotLie = uint8_t(CurLie() << 4);
}

void DecideBeforeShot(CueCall* call) {
  *call = CueCall{};
  // Comes before the tests that may return, so the start of the shot is recorded even with
  // commentary off or in a playoff. Later decisions would otherwise work from an earlier shot's
  // start.
  NoteShotStart();
  if (!IsCommentaryOn() || !gGame || !gCurPlayer || CurrentPlayoff()) return;
  switch (CurLie()) {
    case LIE_TEE: return CommentOnTee(call);
    case LIE_FRINGE: return CommentOnFringe(call);
    case LIE_GREEN: return PuttingCalls(call);
    default: return CommentOnApproach(call);
  }
}

// ----------------------------------------------------------- the shot itself

void DecideBallInFlight(uint8_t startLie, int32_t carryYards, uint32_t club, CueCall* call) {
  *call = CueCall{};
  // Both globals must already hold this shot's outcome when this is called: where the ball first
  // lands and where it comes to rest, each as a full lie code.
  const uint8_t f = gRestLie, c = gFirstLandingLie;
  const uint8_t fc = f >> 4, cc = c >> 4, sc = startLie >> 4;
  if (IsPineStraw(fc) || !IsCommentaryOn() || club == kPutter || !CurHuman() || carryYards <= 100) return;
  const int32_t k = GetCurrentHoleStrokes();
  const int32_t par = Par();
  auto playable = [](uint8_t cls) { return cls == LIE_GREEN || cls == LIE_FRINGE || cls == LIE_FAIRWAY; };
  // The meter holds this machine's last swing: a remote golfer's shot was
  // swung on another machine, and this one's swing says nothing of it.
  const bool swungHere = CurrentGameIsLocalTurn() != 0;
  // Without a meter or a local swing both values are 0, which passes neither of the spin tests
  // below.
  const float sideSpin = gPowerMeter && swungHere ? gPowerMeter->sideSpinResult : 0.0f;
  const float error = gPowerMeter && swungHere ? gPowerMeter->accuracyError : 0.0f;
  CueBuffer cue = {};
  // The trouble calls need the ball to land and to rest in the same kind of trouble. One that hits
  // the fairway and rolls into water matches none of them and can still get a later call.
  if (IsWaterCode(f) && IsWaterCode(c)) {
    // Water takes one of the endings 2 to 4, while the out-of-bounds call below uses the same row
    // with its table count.
    AppendCueText(ShotCommentCueTable[SHOT_FWATROB], cue);
    AppendNumber(Draw(3) + 2, cue);
  } else if (IsOutCode(f) && IsOutCode(c)) {
    ShotVariant(SHOT_FWATROB, cue);
  } else if (IsSandClass(fc) && IsSandClass(cc)) {
    ShotVariant(SHOT_FSAND, cue);
  } else if (IsRoughClass(fc) && IsRoughClass(cc)) {
    ShotVariant(SHOT_FINRGH, cue);
  } else if (IsRoughClass(sc) && playable(fc) && playable(cc)) {
    ShotVariant(SHOT_FOUTRGH, cue);
  } else if (!playable(fc) && sideSpin < -25.0f && error > 0.2f) {
    // The mirror of the hook below: a big swing error with the spin the
    // other way sends it off to the right.
    ShotVariant(SHOT_FRIGHT, cue);
  } else if (!playable(fc) && sideSpin > 25.0f && error > 0.2f) {
    ShotVariant(SHOT_FLEFT, cue);
  } else if (sc == LIE_TEE) {
    // A drive is praised when it lands and stays on the fairway with less than 180 yards left on a
    // par 4, or 360 on a par 5. More than 300 yards of carry gets the bigger phrase.
    if (k == 0 && par != 3 && fc == LIE_FAIRWAY && cc == LIE_FAIRWAY &&
        float(180 * (par - 3)) > GetDistanceToPin() / 36.0f)
      ShotVariant(carryYards > 300 ? SHOT_FTEEBIG : SHOT_FTEE, cue);
  } else if (sc == LIE_FAIRWAY || sc == LIE_GREEN || sc == LIE_FRINGE) {
    if (club >= 1 && club <= 15 && Draw(2) != 0 && k > 0 && k < 5) {
      // Clubs 1, 4 and 7 are called woods, the others up to 12 irons, and 13 to 15 wedges. Club 5
      // with 1 stroke taken gives FIRON2.
      AppendCueText(club == 1 || club == 4 || club == 7 ? "FWOOD" : club <= 12 ? "FIRON" : "FWEDGE", cue);
      AppendNumber(k + 1, cue);
    } else if (k > 0 && k < 5) {
      AppendCueText(Draw(2) != 0 ? "FSHOT" : "FSHOTY", cue);
      AppendNumber(k + 1, cue);
    }
  }
  Say(call, COMMENT_FOLDER_INFLIGHT, cue);
}

bool DecideTeeShotHazard(CueCall* call) {
  *call = CueCall{};
  // CurHuman() is false for a null player, so gCurPlayer can be read below without another test.
  if (!IsCommentaryOn() || !CurHuman()) return false;
  const uint8_t f = gCurPlayer->GetBallState()->GetLieByte();
  CueBuffer cue = {};
  if (IsSandClass(f >> 4) && !IsPineStraw(f >> 4)) {
    if (IsSandClass(gPreShotLie >> 4)) {
      const Vec3 d = gCurPlayer->GetBallState()->position - gCurPlayer->ballLiePoint;
      // From sand to sand is mentioned when the ball moved at least 50 units. A shorter move
      // leaves the cue empty and the function returns false.
      if (int32_t(Length(d)) >= 50) ShotPlain(SHOT_SAND2SAN, cue);
    } else if (Draw(3) != 0) {
      char name[16];
      // The recording is chosen by hole number, one above the index: hole index 6 ends in 07.
      std::snprintf(name, sizeof name, "%s%02u", ShotCommentCueTable[SHOT_SAND], unsigned((Hole() + 1) % 100));
      AppendCueText(name, cue);
    } else {
      ShotPlain(SHOT_SAND, cue);
    }
  } else if (IsOutCode(f)) {
    ShotVariant(SHOT_OUT, cue);
  } else if (IsWaterCode(f)) {
    ShotVariant(SHOT_WATER, cue);
  }
  if (!cue[0]) return false;
  Say(call, COMMENT_FOLDER_TEEHAZ, cue);
  return true;
}

void DecideTeeShotResult(int32_t holed, CueCall* call) {
  *call = CueCall{};
  if (!gGame || !gCurPlayer) return;
  // The stroke just played is not in the count yet, so the first shot of a hole has h of 1.
  const int32_t h = GetCurrentHoleStrokes() + 1;
  const int32_t par = Par();
  CueBuffer cue = {};
  // Stands before the commentary test, so a hole in one on a par 3 gets its phrase with commentary
  // off and for computer golfers too.
  if (par == 3 && holed && h == 1) {
    ShotVariant(SHOT_AT3ONE, cue);
    return Say(call, COMMENT_FOLDER_TEEHAZ, cue);
  }
  if (!IsCommentaryOn()) return;
  if (DecideTeeShotHazard(call)) return;
  const uint8_t f = CurLie();
  const float d = GetDistanceToPin() / 36.0f;
  const int32_t length = int32_t(Length(gCurPlayer->GetBallState()->position - gCurPlayer->ballLiePoint));
  const float limit = float(180 * (par - 3));
  if (!CurHuman()) {
    if (par <= 3 || f != LIE_FAIRWAY || !(limit > d)) return;
    NameLetters(gCurPlayer, 0, 6, cue);
    // The first digit tells the length and the second is the variant: 11 to 15 for drives under
    // 280, 21 to 23 from there up.
    PickCueVariant(length < 280 ? "1" : "2", length < 280 ? 5 : 3, cue);
    return Say(call, COMMENT_FOLDER_AITEESHT, cue);
  }
  // Later shots by a human get a hazard phrase from the call above and nothing else.
  if (h != 1) return;
  if (par == 3) {
    // Roster slot 0 is used for a comparison: if a computer golfer there has already reached the
    // green or fringe and this ball has not, the phrase begins with that golfer's name.
    Player* ref = RosterPlayer(0);
    if (IsGreenOrFringe(f)) {
      ShotVariant(SHOT_AT3GOT, cue);
    } else if (GetPinY() < GetBallY() && d < 50.0f) {
      ShotVariant(SHOT_AT3LOW, cue);
    } else if (ref && ref != gCurPlayer && (ref->flags & GOLFER_COMPUTER) &&
               IsGreenOrFringe(ref->GetBallState()->GetLie())) {
      NameLetters(ref, 0, 7, cue);
      AppendCueText("3", cue);
    }
  } else if (par > 3 && f == LIE_FAIRWAY && limit > d) {
    if (length >= 280)
      ShotVariant(SHOT_AT4P280, cue);
    else if (Draw(2) != 0)
      ShotPlain(SHOT_AT4FAIR, cue);
    else
      ShotPlain(par == 4 ? SHOT_AT4PFAI4 : SHOT_AT4PFAI5, cue);
  }
  Say(call, COMMENT_FOLDER_TEEHAZ, cue);
}

// ------------------------------------------------------------- the hole-out

bool DecideTournamentHoleOut(CueCall* call) {
  *call = CueCall{};
  if (!gGame || !gCurPlayer || !IsTournament() || !IsCommentaryOn() || !CurHuman()) return false;
  // The eighteenth hole of the final round gets no standing call here, and neither does the first
  // hole played, where there is nothing to compare yet.
  if (Hole() == 17 && Round() + 1 >= CurrentGameHeader()->rounds) return false;
  if (Round() == 0 && Hole() <= FirstHole()) return false;
  const int32_t cur = CurrentIndex();
  const int32_t n = ActiveCount() < kRosterSlots ? ActiveCount() : kRosterSlots;
  int32_t entry[kRosterSlots] = {};
  for (int32_t i = 0; i < n; ++i) {
    Player* p = RosterPlayer(i);
    if (!p) continue;
    // The current golfer's ball is down but the last stroke is not counted yet, so 1 is added.
    // With 3 strokes counted on a par 4 and level before the hole, the entry is 3 + 1 - 4 = 0.
    entry[i] = ScoreBeforeHole(p) + int32_t(StrokesOf(p, Round(), Hole())) + (i == cur ? 1 : 0) +
               (Holed(p) ? 0 : 1) - Par();
  }
  const int32_t my = cur < n ? entry[cur] : ScoreBeforeHole(gCurPlayer) + GetCurrentHoleStrokes() + 1 - Par();
  int32_t best = 0, second = 999, place = 0, ties = 0;
  GetFieldStanding(&best, &second, &place, &ties, int32_t(Round()), my);
  if (n > 1) {
    for (int32_t j = 0; j < n; ++j) {
      Player* p = RosterPlayer(j);
      // A golfer still playing the hole could change the order, so nothing is said until the
      // others are in.
      if (j != cur && p && !Holed(p)) return false;
    }
    bool better = false;
    for (int32_t j = 0; j < n; ++j)
      if (j != cur && entry[j] < best) {
        better = true;
        best = entry[j];
      }
    int32_t same = 0;
    for (int32_t j = 0; j < n; ++j)
      if (j != cur && entry[j] == best) ++same;
    // ties counts the golfers sharing the best score beyond the first. If two on the roster beat
    // the field with the same score, same is 2 and ties is 1. If they only match the field, they
    // are added to its count.
    if (better) ties = same - 1;
    else ties += same;
    // When this golfer leads, the best of the rest is the runner-up, and the lead is measured from
    // it.
    if (my < best) second = best;
  }
  CueBuffer cue = {};
  if (my < best) {
    const int32_t lead = second - my;
    // The numbered phrases are used for leads up to 7, so a bigger one takes the general phrase. A
    // lead of 3 gives AT1LEAD3, or AT1KEEP3 if the last margin stored was also 3.
    if (lead > 7 || Draw(2) != 0) {
      AppendCueText(CommentCueTable[89], cue);  // ATSTOP
      AppendNumber(lead == 1 ? Draw(2) + 2 : 1, cue);
    } else {
      AppendCueText(lead == gLastLeadMargin ? "AT1KEEP" : CommentCueTable[85], cue);  // AT1LEAD
      AppendNumber(lead, cue);
    }
    // Stored whichever phrase was used, so that the next call can tell a lead that was kept from
    // one that changed.
    gLastLeadMargin = lead;
  } else if (my == best) {
    PickCueVariant(CommentCueTable[90], 2, cue);  // ATSTIE
  } else {
    const int32_t d = my - best;
    const int32_t hs = GetCurrentHoleStrokes() + 1 - Par();
    if (d >= 1 && d <= 3 && Draw(3) != 0) {
      // The gap is mentioned only after a hole under par. Otherwise the cue stays empty, the
      // function returns false and DecideHoleOut goes on to its ordinary phrases.
      if (hs < 0) {
        AppendCueText(ties == 0 ? "AT1SHT" : "AT1SHTS", cue);
        AppendNumber(d, cue);
      }
    } else if ((Hole() > 1 || Round() != 0) && hs == 1) {
      AppendCueText(CommentCueTable[92], cue);  // ATSBOGY
    } else {
      const uint32_t r = Round(), hole = Hole(), rounds = CurrentGameHeader()->rounds;
      // Picks the stretches where being behind matters: after hole index 9 of the first round, all
      // of the third, the second of four, and the last round of two or four up to hole index 9.
      const bool late = (r == 0 && hole > 9) || r == 2 || (rounds == 2 && r == 1 && hole < 10) ||
                        (rounds == 4 && r == 3 && hole < 10) || (rounds == 4 && r == 1);
      if (place > 4 && hs >= 0 && rounds > 1 && late) AppendCueText(CommentCueTable[91], cue);  // ATSBACK
    }
  }
  if (!cue[0]) return false;
  Say(call, COMMENT_FOLDER_PUTTTORN, cue);
  return true;
}

namespace {

// "APG2" and what the eagle does to the round, or nothing.
void EagleCall(int32_t t, char* a) {
  if (IsPractice()) return;
  // t is the total after the hole. Below -2 the golfer was under par before the eagle, -2 and -1
  // mean it took him under, and 0 brought him level. Still over par says nothing.
  const char* tail = t < -2 ? "RA" : t < 0 ? "PU" : t == 0 ? "GE" : nullptr;
  if (!tail) return;
  AppendCueText("APG2", a);
  AppendCueText(tail, a);
}

void ScoreTree(int32_t h, int32_t t, char* a) {
  if (h == -2) return EagleCall(t, a);
  if (h == -1) {
    if (IsPractice()) return;
    const char* tail = t == -1 ? "PU" : t == 0 ? "GE" : nullptr;
    if (!tail) return;
    AppendCueText("APG1", a);
    AppendCueText(tail, a);
    return;
  }
  // The number is the score turned positive, so a par begins with APG0 and three under with APG3.
  // The ending depends on whether any putts are recorded for the hole.
  if (h == 0 || h < -2) {
    AppendCueText("APG", a);
    AppendNumber(-h, a);
    uint32_t putts = 0;
    StrokesOf(gCurPlayer, Round(), Hole(), &putts);
    if (putts > 0) AppendCueText("R1", a);
    else AppendCueText(Draw(2) != 0 ? "R2" : "R3", a);
    return;
  }
  if (h == 1 && !IsPractice()) {
    // Checks whether each earlier hole of this round was a par. If so, this is the first blemish
    // and gets the D recording. The very first hole has none before it and counts the same way.
    const uint32_t from = Round() == 0 ? FirstHole() : 0;
    int32_t off = 0;
    for (uint32_t hole = from; hole < Hole(); ++hole)
      if (int32_t(StrokesOf(gCurPlayer, Round(), hole)) != GetHolePar(hole)) ++off;
    if (off == 0) {
      AppendCueText(CommentCueTable[56], a);  // APGBOG
      AppendCueText("D", a);
    } else {
      PickCueVariant(CommentCueTable[56], 2, a);
    }
  }
}

void RoundStatus(char* a) {
  if (Hole() == FirstHole() || IsPractice()) return;
  int32_t kind = 0, length = 0;
  GetScoreStreak(&kind, &length);
  // Four times in five a run of two to nine birdies or pars is named with its length, such as
  // APGBIRD3.
  if ((kind == -1 || kind == 0) && length >= 2 && length <= 9 && Draw(5) != 0) {
    AppendCueText(kind == -1 ? "APGBIRD" : "APGPAR", a);
    AppendNumber(length, a);
    return;
  }
  // One time in four nothing more is said. Otherwise a round without a bogey is mentioned before
  // one without a birdie.
  if (Draw(4) == 0) return;
  int32_t count = 0;
  CountHolesAgainstPar(1, &count);
  if (count == 0) {
    AppendCueText("AGPSBOGY", a);
    return;
  }
  CountHolesAgainstPar(-1, &count);
  if (count == 0) AppendCueText("AGPSBIRD", a);
}

}  // namespace

void DecideHoleOut(CueCall* call) {
  *call = CueCall{};
  // A ball holed with the first stroke still has a count of 0 here and says nothing;
  // DecideTeeShotResult has the phrase for an ace on a par 3.
  if (!IsCommentaryOn() || !gGame || !gCurPlayer || GetCurrentHoleStrokes() == 0 || IsShootout() || CurrentPlayoff())
    return;
  const int32_t cur = CurrentIndex();
  const int32_t h = GetCurrentHoleStrokes() + 1 - Par();
  CueBuffer a = {}, b = {};
  if (IsSkins()) {
    int32_t leader = -1, holed = 0, total = 0;
    FindSkinsHoleLeader(Round(), Hole(), &leader, nullptr);
    CountHoledBalls(ActiveCount(), &holed, &total);
    const int32_t k = CurrentSkinsAtStake();
    if (leader == cur && CurHuman()) {
      if (gCurPlayer->club == kPutter) {
        AppendCueText(CommentCueTable[79], a);  // SSPWIN
        // One skin takes ending 1 and three or more take 3. Two skins are drawn between 2 and 3.
        AppendCueText(k == 1 ? "1" : (k < 3 && Draw(2) != 0) ? "2" : "3", a);
      } else {
        AppendCueText(k == 0 ? "SSCWIN" : "SSCWINS", a);
      }
    } else if (leader == -1 && holed == ActiveCount()) {
      PickCueVariant(CommentCueTable[78], 4, a);  // SSPTIE
    }
    if (a[0]) {
      const int32_t p = int32_t(Hole()) - int32_t(FirstHole()) + 1;
      const int32_t holes = CurrentGameHeader()->holeCount;
      // The stakes are mentioned after each of the first two thirds. With 18 holes a third is 6,
      // so the sixth hole played adds ending 1 and the twelfth ending 2, and only behind a win or
      // tie phrase.
      const int32_t third = holes / 3;
      if (p == third) {
        AppendCueText(CommentCueTable[80], b);  // SSPSTAK
        AppendCueText("1", b);
      } else if (p == holes - third) {
        AppendCueText(CommentCueTable[80], b);
        AppendCueText("2", b);
      }
    }
    return Say(call, COMMENT_FOLDER_PUTTCOMM, a, b);
  }
  if (!CurHuman()) return;
  // False leaves the call cleared, so the ordinary phrases below start from an empty one.
  if (DecideTournamentHoleOut(call)) return;
  const int32_t x = GetScoreToParBeforeHole();
  const int32_t t = x + h;
  // The stored yards become feet here. A shot holed from 7 yards is 21 feet and counts as long,
  // while 6 yards is 18 and does not.
  if (gPreShotDistance * 3 >= 20) {
    if (h == -2) {
      EagleCall(t, a);
    } else if (gCurPlayer->club == kPutter) {
      PickCueVariant(CommentCueTable[57], 3, a);  // APGLONG
    } else {
      AppendCueText(CommentCueTable[57], a);
      AppendCueText("2", a);
    }
    return Say(call, COMMENT_FOLDER_PUTTCOMM, a);
  }
  bool scoreTree;
  // Practice and eagles talk about the score, and anything better than an eagle about the round.
  // The rest is drawn evenly, except on the first hole played, where there is no round to describe
  // yet.
  if (IsPractice() || h == -2) scoreTree = true;
  else if (h < -2) scoreTree = false;
  else if (Draw(2) != 0) scoreTree = true;
  else scoreTree = Hole() == FirstHole() && Round() == 0;
  if (scoreTree) ScoreTree(h, t, a);
  else RoundStatus(a);
  Say(call, COMMENT_FOLDER_PUTTCOMM, a);
}

void DecidePickUp(uint8_t n, CueCall* call) {
  *call = CueCall{};
  if (!IsCommentaryOn()) return;
  CueBuffer cue = {};
  AppendCueText(CommentCueTable[122], cue);  // PICKUP
  // A given number picks the recording directly. With 0, skins has its own fifth one, and other
  // games append a drawn digit from 1 to 4: the empty cue text adds nothing but that digit.
  if (n != 0) AppendNumber(n, cue);
  else if (IsSkins()) AppendCueText("5", cue);
  else PickCueVariant("", 4, cue);
  Say(call, COMMENT_FOLDER_TEEHAZ, cue);
}
