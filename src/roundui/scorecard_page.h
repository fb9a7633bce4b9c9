// The score card's page: the grid of one nine of the current course with
// the golfers' strokes or putts, their totals and score against par (or, in
// a skins game, the holes each one won), written over the score-card
// dialog's picture. Also the round's two prompts of the card: saving the
// running game and ending it from the Settings menu.
#pragma once
#include <cstdint>

#include "app/res/ffn_font.h"

class Game;

// Where the grid starts on the screen, which nine and which figures it
// shows: set by the score-card dialog before it paints.
extern int32_t gScorecardX, gScorecardY;
extern int32_t gScorecardFrontNine;  // 1 holes 1 to 9, 0 holes 10 to 18
extern int32_t gScorecardPutts;      // 1 the putts, 0 the strokes

// Column centres and row tops of the grid, from its origin.
constexpr int32_t kScoreCardColumnX[13] = {115, 148, 181, 214, 247, 280, 313, 346, 379, 418, 464, 504, 537};
constexpr int32_t kScoreCardHoleRowY = 65, kScoreCardParRowY = 175, kScoreCardFirstGolferY = 197;
constexpr int32_t kScoreCardRowStep = 22, kScoreCardHandicapRowY = 285, kScoreCardRatingRowY = 307;
constexpr int32_t kScoreCardNineTotalX = 418, kScoreCardRoundTotalX = 464, kScoreCardToParX = 537;
// A golfer's name is cut to this width.
constexpr int32_t kScoreCardNameWidth = 84;

// One text of the page: left-aligned at x, or centred on it.
struct ScoreCardText {
  int32_t x, y;
  bool centred;
  const char* text;
};
using ScoreCardTextSink = void (*)(const ScoreCardText& text, void* context);

// Draws the page of the current game into the Drawn buffer with the font;
// the caller marks the area dirty. Nothing without a game.
void DrawScoreCard(FfnFont font);
// The page's texts, in drawing order, with positions from the grid's
// origin; the font (set current by the caller) measures the names.
void LayoutScoreCard(ScoreCardTextSink sink, void* context);

// The sum of count integers; 0 for a negative count.
int32_t SumInts(const int32_t* values, int16_t count);
// The roster slot that won the hole of the round, 4 for a tie or nobody.
uint16_t FindHoleWinner(uint32_t round, uint32_t hole);
// Whether a skins game's current hole is decided, without deciding it.
bool SkinsHoleDecided(Game* game);

// Saves the running game into "Games", asking first whether to update
// the file it was last saved to. roundGoesOn: non-zero from the Settings
// menu, 0 when the game ends after it. 1 when saved (the count is shown),
// 0 when the player cancelled or the save failed (its error was shown and
// the old file is kept).
int32_t SaveGameFromRound(intptr_t roundGoesOn);
// The Settings menu's "End game": asks as the game needs (a network game
// whether to end, a practice round nothing, other games whether to save
// first), then ends the round (GM_QUIT) or leaves it running.
void ConfirmEndGame();
void ReleaseScorecardPage();
