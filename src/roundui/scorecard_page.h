// The score card's page: the grid of one nine of the current course with
// the golfers' strokes or putts, written over the score-card dialog's
// picture, and the statistics page of a roster golfer. Only the least of
// them is here yet: the header rows, the par and handicap rows, the
// golfers' figures and the nine totals; the ratings, the round total, the
// score against par and the skins marks come with the rest of the page.
#pragma once
#include <cstdint>

#include "app/res/ffn_font.h"

// Where the grid starts on the screen, which nine and which figures it
// shows: set by the score-card dialog before it paints.
extern int32_t gScorecardX, gScorecardY;
extern int32_t gScorecardFrontNine;  // 1 holes 1 to 9, 0 holes 10 to 18
extern int32_t gScorecardPutts;      // 1 the putts, 0 the strokes

// Column centres and row tops of the grid, from its origin.
constexpr int32_t kScoreCardColumnX[13] = {115, 148, 181, 214, 247, 280, 313, 346, 379, 418, 464, 504, 537};
constexpr int32_t kScoreCardHoleRowY = 65, kScoreCardParRowY = 175, kScoreCardFirstGolferY = 197;
constexpr int32_t kScoreCardRowStep = 22, kScoreCardHandicapRowY = 285;
// A golfer's name is cut to this width.
constexpr int32_t kScoreCardNameWidth = 84;

// Draws the page of the current game into the Drawn buffer with the font;
// the caller marks the area dirty. Nothing without a game.
void DrawScoreCard(FfnFont font);
