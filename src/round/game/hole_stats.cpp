// The golfers' career statistics, added to after each accepted shot and at
// the end of a full round, and the machine's two best-shot records (the
// best shot and the best putt), each kept as a saved shot so that it can be
// replayed.
#include <cstring>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "course/load/scorecard.h"
#include "lib/sys/byteorder.h"
#include "round/files/saved_shot.h"
#include "round/game/game.h"
#include "round/game/shot_results.h"
#include "round/physics/ball_state.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "round/player/roster.h"

namespace {

// The counters by their numbers (1 to 27) in the statistics block.
enum StatCounter : int {
  STAT_LONGEST_DRIVE = 1,
  STAT_FAIRWAY_DRIVES = 2,
  STAT_ACCURACY_DRIVES = 3,
  STAT_DRIVE_DISTANCE = 4,
  STAT_DISTANCE_DRIVES = 5,
  STAT_HOLES = 6,
  STAT_GREENS_IN_REGULATION = 7,
  STAT_GIR_PUTTS = 8,
  STAT_ROUND_STROKES = 9,
  STAT_ROUNDS = 10,
  STAT_PAR3_STROKES = 11,
  STAT_BEST_ROUND = 17,
  STAT_PAR_BREAKERS = 18,
  STAT_PAR_SAVES = 19,
  STAT_HOLES_IN_ONE = 20,
  STAT_EAGLES = 21,
  STAT_BIRDIES = 22,
};

uint32_t& Counter(GolferStats* s, int number) { return s->counters[number - 1]; }

// A holed shot's remaining distance, yards: a holed approach scores its
// length over this.
constexpr float kHoledDistance = 0.02777f;

enum BestKind { BEST_SHOT = 0, BEST_PUTT = 1 };
const char* const kBestDescriptions[2] = {"BEST SHOT", "BEST PUTT"};
const char* const kBestFiles[2] = {kBestShotFile, kBestPuttFile};

// The hole's par from the course's score card; ERR_INVALID_HANDLE without one.
ErrorCode HolePar(uint32_t hole, int32_t* par) {
  if (!gScorecardData || GetHandleSize(gScorecardData) < sizeof(ScoreCardData) || hole >= uint32_t(kHoles))
    return ERR_INVALID_HANDLE;
  const auto* card = static_cast<const ScoreCardData*>(LockHandle(gScorecardData));
  if (!card) return ERR_INVALID_HANDLE;
  *par = card->par[hole];
  UnlockHandle(gScorecardData);
  return ERR_NONE;
}

// Water, out of bounds and the course's own lost-ball lies.
bool IsUnmeasuredLie(uint8_t code) { return IsWaterLie(code) || IsLostBallLie(code); }

void RecordDrive(GolferStats* s, const Player& p, uint32_t strokes, int32_t par) {
  if (strokes != 1 || par <= 3) return;
  const BallState* ball = p.GetBallState();
  if (IsUnmeasuredLie(ball->GetLieByte())) return;
  const uint32_t drive = uint32_t(Length(ball->position - p.ballLiePoint) + 0.5f);
  if (drive == 0) return;
  Counter(s, STAT_ACCURACY_DRIVES) += 1;
  Counter(s, STAT_DISTANCE_DRIVES) += 1;
  Counter(s, STAT_DRIVE_DISTANCE) += drive;
  if (ball->GetLie() == LIE_FAIRWAY) {
    Counter(s, STAT_FAIRWAY_DRIVES) += 1;
    if (drive > Counter(s, STAT_LONGEST_DRIVE)) Counter(s, STAT_LONGEST_DRIVE) = drive;
  }
}

void RecordCompletedHole(GolferStats* s, uint32_t strokes, uint32_t putts, int32_t par, bool holesCount,
                         bool pickedUp) {
  if (strokes == 1 && !pickedUp) Counter(s, STAT_HOLES_IN_ONE) += 1;
  if (!holesCount) return;
  Counter(s, STAT_HOLES) += 1;
  const int64_t st = strokes, pa = par;
  if (st - int64_t(putts) <= pa - 2) {
    Counter(s, STAT_GREENS_IN_REGULATION) += 1;
    Counter(s, STAT_GIR_PUTTS) += putts;
  } else if (st <= pa) {
    Counter(s, STAT_PAR_SAVES) += 1;
  }
  if (par >= 3 && par <= 5) {
    const int column = STAT_PAR3_STROKES + 2 * (par - 3);
    Counter(s, column) += strokes;
    Counter(s, column + 1) += 1;
  }
  if (st < pa) {
    Counter(s, STAT_PAR_BREAKERS) += 1;
    if (st == pa - 2 && strokes != 1)
      Counter(s, STAT_EAGLES) += 1;
    else if (st == pa - 1)
      Counter(s, STAT_BIRDIES) += 1;
  }
}

}  // namespace

int Game::RecordHoleStats() {
  Player* p = gCurPlayer;
  // A replayed shot is no new shot.
  if (!p || gameType == GAME_TYPE_SAVED_SHOT) return ERR_NONE;
  if (IsLocalTurn() && p->IsHuman()) CheckBestShot();
  if ((p->flags & GOLFER_COMPUTER) || gameType == GAME_TYPE_PRACTICE || p->level == SIMULATION) return ERR_NONE;
  GolferStats* stats = p->LockStats();
  if (!stats) return ERR_NONE;
  int32_t par = 0;
  uint32_t strokes = 0, putts = 0;
  ErrorCode result = HolePar(header.currentHole, &par);
  if (result == ERR_NONE) result = p->GetHoleScore(&strokes, &putts);
  if (result == ERR_NONE) {
    // A conceded hole's ball was put in the cup, not played there: its
    // last stroke is neither a drive (the ball stands at the pin) nor a
    // hole in one.
    const bool pickedUp = (strokes & SCORE_PICKED_UP) != 0;
    strokes = StrokeCount(strokes);
    putts = StrokeCount(putts);
    if (!pickedUp) RecordDrive(stats, *p, strokes, par);
    if (p->GetBallState()->flags & BALL_HOLED) {
      const bool holesCount = gameType != GAME_TYPE_SKINS && gameType != GAME_TYPE_SHOOTOUT && !playoff;
      RecordCompletedHole(stats, strokes, putts, par, holesCount, pickedUp);
    }
  }
  UnlockHandle(p->stats);
  return result;
}

int Game::RoundFinished() {
  if (gameType == GAME_TYPE_PRACTICE || playoff || header.holeCount != kCourseHoles || !roster) return 0;
  int result = 0;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !(p->flags & GOLFER_ACTIVE) || (p->flags & GOLFER_COMPUTER) || p->level == SIMULATION) continue;
    // Put out by the cut: the rounds after it are not his (an empty card
    // would count as a round of no strokes, and his best).
    if (p->flags & GOLFER_OUT) continue;
    GolferStats* stats = p->LockStats();
    if (!stats) {
      result = 1;
      continue;
    }
    uint32_t total = 0;
    if (p->SumRoundStrokes(header.currentRound, 0, kCourseHoles, &total) == ERR_NONE) {
      Counter(stats, STAT_ROUNDS) += 1;
      Counter(stats, STAT_ROUND_STROKES) += total;
      uint32_t& best = Counter(stats, STAT_BEST_ROUND);
      if (best == 0 || best > total) best = total;
    }
    UnlockHandle(p->stats);
  }
  return result;
}

int Game::CheckBestShot() {
  Player* p = gCurPlayer;
  if (!p) return ERR_NONE;
  const bool putt = p->club == CLUB_PUTTER;
  if (lastOutcome == OUTCOME_TAP_IN || lastOutcome == OUTCOME_CONCEDED) return ERR_NONE;
  if (putt && !(p->GetBallState()->flags & BALL_HOLED)) return ERR_NONE;
  const float length = Length(gLandingPoint - p->ballLiePoint);
  float score = length;
  if (!putt) {
    Vec3 pin{};
    GetPinPosition(&pin);
    // A holed ball rests somewhere in the cup, off the pin's own point by
    // chance: it counts as on the pin, an inch away.
    const bool holed = (p->GetBallState()->flags & BALL_HOLED) != 0;
    float remaining = holed ? 0.0f : Length(pin - gLandingPoint);
    if (remaining == 0.0f) remaining = kHoledDistance;
    score = length / remaining;
  }
  const int kind = putt ? BEST_PUTT : BEST_SHOT;
  if (!(score > bestScores[kind])) return ERR_NONE;
  // The file is replaced whole or not at all: a failed save keeps the old
  // record and its score.
  if (!SaveShot(kBestDescriptions[kind], kBestFiles[kind], score)) return ERR_DISK_FULL;
  bestScores[kind] = score;
  return ERR_NONE;
}

int Game::LoadBestShots() {
  bestScores[0] = bestScores[1] = 0.0f;
  // Read where the records are kept; the folder is made by the first save.
  FileSpec folder{};
  ErrorCode result = FileSpec::SetProgramFolder(&folder);
  if (result == ERR_NONE) result = FileSpec::AppendPath(&folder, kSavedShotFolder);
  if (result != ERR_NONE) return result;
  if (!FileSpec::FolderExists(&folder)) return ERR_NONE;
  for (int kind = 0; kind < 2; ++kind) {
    std::vector<uint8_t> bytes;
    const ErrorCode code = ReadFileHead(&folder, kBestFiles[kind], kSavedShotBytes, &bytes);
    // A missing record is normal: the first qualifying shot becomes it.
    if (code == ERR_FILE_NOT_FOUND) continue;
    result = code;
    if (code != ERR_NONE) continue;
    if (bytes.size() < kSavedShotBytes) {
      result = ERR_READ;
      continue;
    }
    uint32_t bits = getle32(bytes.data() + kSavedShotScoreOffset);
    float score = 0.0f;
    static_assert(sizeof score == sizeof bits);
    std::memcpy(&score, &bits, sizeof score);
    // Only a number can be beaten.
    bestScores[kind] = score == score ? score : 0.0f;
  }
  return result;
}
