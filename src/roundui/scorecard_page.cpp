#include "roundui/scorecard_page.h"

#include <cstdio>
#include <cstring>

#include "app/audio/game_audio.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/input_poll.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "app/util/refresh.h"
#include "app/util/str_util.h"
#include "app/util/timeout.h"
#include "course/anim/anim_list.h"
#include "course/load/scorecard.h"
#include "app/res/menu_text.h"
#include "front/message_box.h"
#include "os/window.h"
#include "round/files/golfer_file.h"
#include "round/files/saved_game.h"
#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/game_ui_text.h"

int32_t gScorecardX = 116, gScorecardY = 98;
int32_t gScorecardFrontNine = 1;
int32_t gScorecardPutts = 0;

namespace {

constexpr int32_t kLabelX = 15;
// The label rows: HOLE, the four tee sets, PAR, then HANDICAP and RATING.
constexpr int32_t kTeeRowY[kTeeBlocks] = {87, 109, 131, 153};
constexpr int kLabelRow = 79;  // "HOLE"; the tee sets, "PAR", "HANDICAP", "RATING" follow
constexpr int kRatingRow = 87;  // "BLACK %-4.1f", then BLUE, WHITE and RED
constexpr int32_t kRatingX[kTeeBlocks] = {123, 247, 379, 504};
constexpr int kSkinWonRow = 97, kEvenRow = 98, kSkinsCountRow = 102;
constexpr int kSaveFirstRow = 62, kUpdateSavedRow = 63, kSavedOneRow = 64, kSavedManyRow = 65, kDiskFullRow = 66;
constexpr int kEndNetworkGameRow = 67;
constexpr int32_t kHeadY = kScoreCardHoleRowY;
constexpr int32_t kNetColumnX = 543;  // the NET head, right of its column's centre

// The texts of one page, each one kept only while the sink runs.
class Page {
 public:
  Page(ScoreCardTextSink sink, void* context) : sink_(sink), context_(context) {}
  void Text(int32_t x, int32_t y, const char* text) const { sink_(ScoreCardText{x, y, false, text}, context_); }
  void Centred(int32_t x, int32_t y, const char* text) const { sink_(ScoreCardText{x, y, true, text}, context_); }
  void Number(int32_t x, int32_t y, const char* format, int32_t v) const {
    char buf[24];
    std::snprintf(buf, sizeof buf, format, int(v));
    Centred(x, y, buf);
  }

 private:
  ScoreCardTextSink sink_;
  void* context_;
};

// A slot has a row when it is in the game, and in a network game also after
// its golfer left (its network name stays).
bool SlotCounts(const Game* game, const Player* p) {
  if (!p) return false;
  if (game->networkGame) return p->netName[0] != 0;
  return (p->flags & GOLFER_ACTIVE) != 0;
}

// The name as the row shows it: upper case, cut at the end to the width.
void RowName(const Game* game, const Player* p, char* out, size_t size) {
  char name[sizeof p->name + 1] = {};
  if (game->networkGame)
    std::memcpy(name, p->netName, sizeof p->netName);
  else
    std::memcpy(name, p->name, sizeof p->name);
  if (!game->networkGame && (p->flags & GOLFER_HUMAN) && (p->flags & GOLFER_COMPUTER))
    std::snprintf(out, size, "%s %s", gModeText[kModeTextAs], name);
  else
    std::snprintf(out, size, "%s", name);
  StrToUpperLatin1(out);
  for (size_t n = std::strlen(out); n > 0 && GetTextWidth(out, 255) > kScoreCardNameWidth; --n) out[n - 1] = 0;
}

// The golfer's card, made when it has none yet; null (the error shown) when
// it cannot be had.
const ScoreCard* LockGolferCard(Player* p) {
  if (!p->scoreCard) {
    p->scoreCard = AllocHandle(kScoreCardBytes, 0);
    if (!p->scoreCard) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      return nullptr;
    }
    if (void* block = LockHandle(p->scoreCard)) {
      std::memset(block, 0, kScoreCardBytes);
      UnlockHandle(p->scoreCard);
    }
  }
  if (GetHandleSize(p->scoreCard) < kScoreCardBytes) {
    ErrorBox(ERR_INVALID_HANDLE, 0);
    return nullptr;
  }
  const auto* card = static_cast<const ScoreCard*>(LockHandle(p->scoreCard));
  if (!card) ErrorBox(ERR_INVALID_HANDLE, 0);
  return card;
}

void DrawOnCard(const ScoreCardText& t, void*) {
  const int32_t x = t.centred ? t.x - GetTextWidth(t.text, 255) / 2 : t.x;
  DrawText(gScorecardX + x, gScorecardY + t.y, t.text);
}

}  // namespace

int32_t SumInts(const int32_t* values, int16_t count) {
  int32_t sum = 0;
  for (int16_t i = 0; values && i < count; ++i) sum += values[i];
  return sum;
}

bool SkinsHoleDecided(Game* game) {
  if (!game || game->gameType != GAME_TYPE_SKINS) return false;
  const auto* skins = dynamic_cast<SkinsGame*>(game);
  const uint16_t hole = game->header.currentHole;
  // In the sudden death the hole in play may carry the mark of the pass
  // before (the regulation round's, or the last time round): that hole was
  // halved then, and is being played again now.
  if (skins && !game->playoff && hole < kCourseHoles && skins->halved[hole]) return true;
  return game->skinsAtStake == 0;
}

uint16_t FindHoleWinner(uint32_t round, uint32_t hole) {
  Game* game = gGame;
  if (!game || !game->roster) return kRosterSlots;
  const bool skins = game->gameType == GAME_TYPE_SKINS;
  if (skins) {
    const auto* s = dynamic_cast<SkinsGame*>(game);
    if (s && hole < uint32_t(kCourseHoles) && s->halved[hole]) return kRosterSlots;
  }
  uint32_t best = 0x7FFFF;
  uint16_t winner = kRosterSlots;
  // In skins no score beats a picked-up one: the golfer left when the others
  // conceded is put in the cup with no stroke when it had not teed off, and
  // took the skin. It ranks after every counted score; a picked-up one never
  // wins. (A picked-up score never became the best to compare with.)
  constexpr uint32_t kNoScoreRank = 0x80000;
  if (skins) best = 0xFFFFFFFFu;
  for (int32_t slot = 0; slot < kRosterSlots; ++slot) {
    Player* p = game->roster->GetPlayer(slot);
    if (!SlotCounts(game, p)) continue;
    uint32_t s = 0, putts = 0;
    if (p->Golfer::GetHoleScore(round, hole, &s, &putts) != ERR_NONE) s = 0;
    if (skins) {
      if (s & SCORE_PICKED_UP) continue;
      const uint32_t rank = s == 0 ? kNoScoreRank : s;
      if (rank == best) {
        winner = kRosterSlots;
      } else if (rank < best) {
        best = rank;
        winner = uint16_t(slot);
      }
      continue;
    }
    if (s == best) {
      winner = kRosterSlots;
    } else if (s != 0 && s < best) {
      best = s;
      winner = uint16_t(slot);
    }
  }
  return winner;
}

void LayoutScoreCard(ScoreCardTextSink sink, void* context) {
  Game* game = gGame;
  if (!game || !sink) return;
  const Page page(sink, context);
  page.Text(kLabelX, kHeadY, GameUiTextTable[kLabelRow]);
  for (int t = 0; t < kTeeBlocks; ++t) page.Text(kLabelX, kTeeRowY[t], GameUiTextTable[kLabelRow + 1 + t]);
  page.Text(kLabelX, kScoreCardParRowY, GameUiTextTable[kLabelRow + 5]);
  page.Text(kLabelX, kScoreCardHandicapRowY, GameUiTextTable[kLabelRow + 6]);
  page.Text(kLabelX, kScoreCardRatingRowY, GameUiTextTable[kLabelRow + 7]);
  const int first = gScorecardFrontNine ? 0 : 9;

  // The course's rows: without its block (a course without a card) only the
  // labels and the hole numbers.
  ScoreCardData course{};
  bool haveCourse = false;
  if (gScorecardData && GetHandleSize(gScorecardData) >= sizeof(ScoreCardData)) {
    if (const auto* card = static_cast<const ScoreCardData*>(LockHandle(gScorecardData))) {
      course = *card;
      haveCourse = true;
      UnlockHandle(gScorecardData);
    }
  }
  if (haveCourse) {
    for (int t = 0; t < kTeeBlocks; ++t) {
      char buf[32];
      std::snprintf(buf, sizeof buf, GameUiTextTable[kRatingRow + t], double(course.rating[t]) / 65536.0);
      page.Text(kRatingX[t], kScoreCardRatingRowY, buf);
    }
  }
  page.Centred(kScoreCardNineTotalX, kHeadY, GameUiTextTable[gScorecardFrontNine ? 91 : 95]);
  page.Centred(kScoreCardRoundTotalX, kHeadY, GameUiTextTable[92]);
  page.Centred(kScoreCardColumnX[11], kHeadY, GameUiTextTable[93]);
  page.Centred(kNetColumnX, kHeadY, GameUiTextTable[94]);
  for (int c = 0; c < 9; ++c) {
    const int h = first + c;
    const int32_t x = kScoreCardColumnX[c];
    page.Number(x, kHeadY, "%d", h + 1);
    if (!haveCourse) continue;
    for (int t = 0; t < kTeeBlocks; ++t) page.Number(x, kTeeRowY[t], "%d", course.tee[t][h]);
    page.Number(x, kScoreCardParRowY, "%d ", course.par[h]);
    page.Number(x, kScoreCardHandicapRowY, "%d ", course.handicap[h]);
  }
  if (haveCourse) {
    for (int t = 0; t < kTeeBlocks; ++t) {
      page.Number(kScoreCardNineTotalX, kTeeRowY[t], "%d", SumInts(&course.tee[t][first], 9));
      if (!gScorecardFrontNine) page.Number(kScoreCardRoundTotalX, kTeeRowY[t], "%d", SumInts(course.tee[t], 18));
    }
    page.Number(kScoreCardNineTotalX, kScoreCardParRowY, "%d", SumInts(&course.par[first], 9));
    if (!gScorecardFrontNine) page.Number(kScoreCardRoundTotalX, kScoreCardParRowY, "%d", SumInts(course.par, 18));
  }

  // The golfers' rows: the holes of this nine played so far in the round
  // (during a tournament's play-off the whole last regular round).
  const bool tourPlayoff = game->gameType == GAME_TYPE_TOURNAMENT && game->playoff;
  uint32_t round = game->header.currentRound;
  int32_t lastHole = game->header.currentHole;
  if (tourPlayoff) {
    round = round > 0 ? round - 1 : 0;
    lastHole = kHoles;
  }
  if (round >= uint32_t(kScoreRounds)) round = kScoreRounds - 1;
  int32_t shown = lastHole - first + 1;
  shown = shown < 0 ? 0 : shown > 9 ? 9 : shown;
  const bool skins = game->gameType == GAME_TYPE_SKINS;
  const bool putts = gScorecardPutts && !skins;
  const int32_t firstOfRound = game->header.firstHole < kHoles ? game->header.firstHole : 0;
  for (int32_t slot = 0; game->roster && slot < kRosterSlots; ++slot) {
    Player* p = game->roster->GetPlayer(slot);
    if (!SlotCounts(game, p)) continue;
    const int32_t y = kScoreCardFirstGolferY + kScoreCardRowStep * slot;
    char name[48];
    RowName(game, p, name, sizeof name);
    page.Text(kLabelX, y, name);
    const ScoreCard* card = LockGolferCard(p);
    if (!card) continue;
    int32_t figures[kScoreHoles];
    for (int h = 0; h < kScoreHoles; ++h) {
      const uint32_t v = putts ? card->putts[round * kScoreHoles + h] : card->strokes[round * kScoreHoles + h];
      figures[h] = int32_t(v);
    }
    UnlockHandle(p->scoreCard);
    for (int c = 0; c < shown; ++c) {
      const int h = first + c;
      const int32_t x = kScoreCardColumnX[c];
      if (skins && (h != game->header.currentHole || SkinsHoleDecided(game))) {
        if (h < firstOfRound) break;
        page.Centred(x, y, FindHoleWinner(round, uint32_t(h)) == slot ? GameUiTextTable[kSkinWonRow] : "-");
        continue;
      }
      const int32_t v = figures[h];
      if (v <= 0) continue;
      if (uint32_t(v) & SCORE_PICKED_UP)
        page.Centred(x, y, "-");
      else
        page.Number(x, y, "%d ", v);
    }
    if (game->gameType == GAME_TYPE_SHOOTOUT || game->gameType == GAME_TYPE_PRACTICE) continue;
    if (skins) {
      if (p->skins) page.Number(kScoreCardRoundTotalX, y, GameUiTextTable[kSkinsCountRow], p->skins);
      continue;
    }
    // Picked-up holes count by their strokes.
    int32_t counted[kScoreHoles];
    for (int h = 0; h < kScoreHoles; ++h) counted[h] = figures[h] < 0 ? 0 : int32_t(StrokeCount(uint32_t(figures[h])));
    if (const int32_t nine = SumInts(&counted[first], int16_t(shown))) page.Number(kScoreCardNineTotalX, y, "%d", nine);
    if (!gScorecardFrontNine) {
      int32_t holes = tourPlayoff ? kHoles : int32_t(game->header.currentHole) - firstOfRound + 1;
      if (holes > kHoles - firstOfRound) holes = kHoles - firstOfRound;
      if (const int32_t all = SumInts(&counted[firstOfRound], int16_t(holes)))
        page.Number(kScoreCardRoundTotalX, y, "%d", all);
    }
    // The score against par of the holes finished.
    if (putts || !haveCourse || (p->flags & (GOLFER_OUT | GOLFER_LEFT))) continue;
    int32_t holes = lastHole - firstOfRound;
    if ((p->ball.flags & BALL_HOLED) && !tourPlayoff) ++holes;
    if (holes > kHoles - firstOfRound) holes = kHoles - firstOfRound;
    if (holes <= 0) continue;
    const int32_t par = SumInts(&course.par[firstOfRound], int16_t(holes));
    if (par == 0) continue;
    const int32_t toPar = SumInts(&counted[firstOfRound], int16_t(holes)) - par;
    if (toPar == 0)
      page.Centred(kScoreCardToParX, y, GameUiTextTable[kEvenRow]);
    else
      page.Number(kScoreCardToParX, y, "%+d", toPar);
  }
}

void DrawScoreCard(FfnFont font) {
  if (!gGame || !font) return;
  SetFfnFont(font, &gOffscreens[gDrawnOffscreen], kAlignLeft, 0xFFFF, 0x0000, 0, 0);
  LayoutScoreCard(DrawOnCard, nullptr);
  SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
}

int32_t SaveGameFromRound(intptr_t roundGoesOn) {
  Game* game = gGame;
  if (!game) return 0;
  SetAnimationsSuspended(1);
  RestartTimeout(1);
  Player* current = gCurPlayer;
  const bool onTee = current && current->ball.GetLie() == LIE_TEE && game->roster;
  const uint16_t slot = game->header.currentPlayer;
  // The saved game has the player on the tee still to play.
  if (onTee) game->roster->SetOrder(slot);
  int32_t result = 1;
  bool save = true;
  int reuse = 0;
  if (game->description[0]) {
    switch (ShowMessageBox(GameUiTextTable[kUpdateSavedRow], 3, kBoxOk)) {
      case kBoxOk: reuse = 1; break;
      case kBoxNo: reuse = 0; break;
      default: save = false; result = 0; break;
    }
  }
  if (save) {
    int32_t count = 0;
    const ErrorCode code = SaveGameToNewFile(game, &count, reuse);
    if (code == ERR_NONE) {
      char text[80];
      if (count == 1)
        std::snprintf(text, sizeof text, "%s", GameUiTextTable[kSavedOneRow]);
      else
        std::snprintf(text, sizeof text, GameUiTextTable[kSavedManyRow], int(count));
      ShowMessageBox(text, 1, kBoxOk);
    } else {
      // The save's own box told what failed (every number taken has none);
      // the game stays as it was and nothing counts as saved.
      if (code == ERR_DISK_FULL) ShowMessageBox(GameUiTextTable[kDiskFullRow], 1, kBoxOk);
      result = 0;
    }
  }
  if (onTee && roundGoesOn) game->roster->TakeNextInOrder();
  RefreshScreen();
  RestartTimeout(0);
  SetAnimationsSuspended(0);
  return result;
}

void ConfirmEndGame() {
  Game* game = gGame;
  if (!game) return;
  RestartTimeout(1);
  SetAnimationsSuspended(1);
  bool end = false;
  if (game->IsNetworkGame())
    end = ShowMessageBox(GameUiTextTable[kEndNetworkGameRow], 2, kBoxOk) == kBoxOk;
  else if (game->gameType == GAME_TYPE_PRACTICE)
    end = true;
  else
    switch (ShowMessageBox(GameUiTextTable[kSaveFirstRow], 3, kBoxOk)) {
      case kBoxOk: end = SaveGameFromRound(0) == 1; break;
      case kBoxNo: end = true; break;
      default: break;
    }
  if (end) {
    // The holes played so far stay in the human golfers' statistics, as at
    // the natural end of a game. A practice keeps none: its end, played out
    // or chosen, leaves the golfer files alone.
    const bool keepsStats = game->gameType != GAME_TYPE_PRACTICE;
    for (int32_t i = 0; keepsStats && game->roster && i < kRosterSlots; ++i) {
      Player* p = game->roster->GetPlayer(i);
      if (p && (p->flags & GOLFER_ACTIVE) && !(p->flags & GOLFER_COMPUTER)) {
        const ErrorCode code = SaveGolferFile(p, 0);
        if (code != ERR_NONE) ErrorBox(code, 0);
      }
    }
    game->gameOver = 1;
    game->dialogOpen = 0;
    FadeOutAllSounds(1000);
    os::postmessage(gMainWindow, WM_GOLF_MESSAGE, GM_QUIT, 0);
    SetAnimationsSuspended(0);
    SetTimeout(nullptr, 0);
  } else {
    SetAnimationsSuspended(0);
    RestartTimeout(0);
    CopyBufferRect(&gOffscreens[gDrawnOffscreen], &gScreenRect, &gOffscreens[gEraseOffscreen], &gScreenRect);
    if (gCurrentScreen) gCurrentScreen->Draw(0);
    RefreshScreen();
  }
  FlushInput();
}

void ReleaseScorecardPage() {}
