#include "roundui/scorecard_page.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "course/load/scorecard.h"
#include "front/menu_text.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/game_ui_text.h"

int32_t gScorecardX = 116, gScorecardY = 98;
int32_t gScorecardFrontNine = 1;
int32_t gScorecardPutts = 0;

namespace {

constexpr int32_t kLabelX = 15;
constexpr int32_t kNineTotalColumn = 9;
// The label rows: HOLE, the four tee sets, PAR, then HANDICAP.
constexpr int32_t kTeeRowY[kTeeBlocks] = {87, 109, 131, 153};
constexpr int kLabelRow = 79;  // "HOLE"; the tee sets, "PAR", "HANDICAP" follow

void Text(int32_t x, int32_t y, const char* text) { DrawText(gScorecardX + x, gScorecardY + y, text); }
void Centred(int32_t x, int32_t y, const char* text) {
  Text(x - GetTextWidth(text, 255) / 2, y, text);
}
void Number(int32_t x, int32_t y, const char* format, int32_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, format, int(v));
  Centred(x, y, buf);
}

// The name as the row shows it: upper case, cut at the end to the width.
void RowName(const Player* p, char* out, size_t size) {
  char name[sizeof p->name + 1] = {};
  std::memcpy(name, p->name, sizeof p->name);
  if ((p->flags & GOLFER_HUMAN) && (p->flags & GOLFER_COMPUTER))
    std::snprintf(out, size, "%s %s", gModeText[kModeTextAs], name);
  else
    std::snprintf(out, size, "%s", name);
  for (char* c = out; *c; ++c) *c = char(std::toupper(uint8_t(*c)));
  for (size_t n = std::strlen(out); n > 0 && GetTextWidth(out, 255) > kScoreCardNameWidth; --n) out[n - 1] = 0;
}

}  // namespace

void DrawScoreCard(FfnFont font) {
  Game* game = gGame;
  if (!game || !font) return;
  SetFfnFont(font, &gOffscreens[gDrawnOffscreen], kAlignLeft, 0xFFFF, 0x0000, 0, 0);
  Text(kLabelX, kScoreCardHoleRowY, GameUiTextTable[kLabelRow]);
  for (int t = 0; t < kTeeBlocks; ++t) Text(kLabelX, kTeeRowY[t], GameUiTextTable[kLabelRow + 1 + t]);
  Text(kLabelX, kScoreCardParRowY, GameUiTextTable[kLabelRow + 5]);
  Text(kLabelX, kScoreCardHandicapRowY, GameUiTextTable[kLabelRow + 6]);
  const int first = gScorecardFrontNine ? 0 : 9;
  Centred(kScoreCardColumnX[kNineTotalColumn], kScoreCardHoleRowY, GameUiTextTable[gScorecardFrontNine ? 91 : 95]);

  const ScoreCardData* card = nullptr;
  if (gScorecardData && GetHandleSize(gScorecardData) >= sizeof(ScoreCardData))
    card = static_cast<const ScoreCardData*>(LockHandle(gScorecardData));
  int32_t lengths[kTeeBlocks] = {}, pars = 0;
  for (int c = 0; c < 9; ++c) {
    const int h = first + c;
    const int32_t x = kScoreCardColumnX[c];
    Number(x, kScoreCardHoleRowY, "%d", h + 1);
    if (!card) continue;
    for (int t = 0; t < kTeeBlocks; ++t) {
      Number(x, kTeeRowY[t], "%d", card->tee[t][h]);
      lengths[t] += card->tee[t][h];
    }
    Number(x, kScoreCardParRowY, "%d ", card->par[h]);
    Number(x, kScoreCardHandicapRowY, "%d ", card->handicap[h]);
    pars += card->par[h];
  }
  if (card) {
    for (int t = 0; t < kTeeBlocks; ++t) Number(kScoreCardColumnX[kNineTotalColumn], kTeeRowY[t], "%d", lengths[t]);
    Number(kScoreCardColumnX[kNineTotalColumn], kScoreCardParRowY, "%d", pars);
    UnlockHandle(gScorecardData);
  }

  // The golfers' rows: the holes of this nine played so far in the round.
  const uint32_t round = game->header.currentRound;
  int32_t shown = int32_t(game->header.currentHole) - first + 1;
  shown = shown < 0 ? 0 : shown > 9 ? 9 : shown;
  const bool putts = gScorecardPutts && game->gameType != GAME_TYPE_SKINS;
  for (int32_t slot = 0; game->roster && slot < kRosterSlots; ++slot) {
    Player* p = game->roster->GetPlayer(slot);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    const int32_t y = kScoreCardFirstGolferY + kScoreCardRowStep * slot;
    char name[48];
    RowName(p, name, sizeof name);
    Text(kLabelX, y, name);
    int32_t total = 0;
    for (int c = 0; c < shown; ++c) {
      uint32_t strokes = 0, count = 0;
      if (p->Golfer::GetHoleScore(round, uint32_t(first + c), &strokes, &count) != ERR_NONE) break;
      const uint32_t v = putts ? count : strokes;
      if (v == 0) continue;
      if (v & SCORE_PICKED_UP) {
        Centred(kScoreCardColumnX[c], y, "-");
        total += int32_t(StrokeCount(v));
        continue;
      }
      Number(kScoreCardColumnX[c], y, "%d ", int32_t(v));
      total += int32_t(v);
    }
    if (total && game->gameType != GAME_TYPE_PRACTICE && game->gameType != GAME_TYPE_SHOOTOUT)
      Number(kScoreCardColumnX[kNineTotalColumn], y, "%d", total);
  }
  SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
}
