// The course's score card, read from "SCRCARD.ASC" in its folder: hole
// lengths from each of the four tee sets, par, stroke indexes, course rating
// and slope per tee set, and the prize money of tournaments and skins games.
//
// The file is a text of blank-separated words: keywords (any letter case),
// each followed by its numbers. A word starting with "#", or any word that
// is not a keyword, skips the rest of its line.
#pragma once
#include <cstdint>

#include "app/util/file_spec.h"
#include "app/util/memory.h"

constexpr int kHoles = 18;
constexpr int kTeeBlocks = 4;
constexpr int kTourneyPlaces = 70;
constexpr int kSkinsPurses = 5;

// Tee blocks from the back tees to the front ones.
enum TeeBlock { TEE_KVB = 0, TEE_BLUE = 1, TEE_WHITE = 2, TEE_RED = 3 };

struct ScoreCardData {
  int32_t rating[kTeeBlocks];           // 16.16, per tee block
  int32_t tee[kTeeBlocks][kHoles + 1];  // lengths of holes 1..18 in yards, then the slope
  int32_t par[kHoles];
  int32_t handicap[kHoles];
  int32_t ladiesHandicap[kHoles];
  int32_t tournament;
  int32_t tourneyPurse[kTourneyPlaces];
  int32_t skinsPurse[kSkinsPurses][kHoles];
};
static_assert(sizeof(ScoreCardData) == 4 * (4 + 4 * 19 + 3 * 18 + 1 + 70 + 5 * 18));

constexpr int kSlope = kHoles;  // index of the slope in a tee block

// A player's tee set (0 the front "RED" tees .. 3 the back "KVB" tees)
// reads this tee block and rating.
inline int TeeBlockOfTeeSet(int teeSet) { return 3 - teeSet; }

// The course's block, a handle of one ScoreCardData; 0 when none is held.
// Of the course's lifetime: loaded with the course, kept from hole to hole.
extern MemHandle gScorecardData;

// gScorecardData, or 0 (and gScorecardData forgotten, not freed) when it
// names no block, or when the block was made in a memory system that has
// since been restarted: the restart empties the handle table, and the
// number then names another block, or none.
MemHandle HeldScoreCard();
// The held block, or a new zeroed one; 0 when memory is full.
MemHandle MakeScoreCard();
// Frees the held block; gScorecardData is 0 afterwards.
void FreeScoreCard();

// ERR_NONE, ERR_MEMORY_FULL, ERR_INVALID_HANDLE (lock failed) or
// ERR_FILE_NOT_FOUND. Fields the file does not give keep what they held.
ErrorCode LoadScoreCard(FileSpec* courseFolder);
// Parses a score-card text of length bytes into card.
void ParseScoreCard(const char* text, uint32_t length, ScoreCardData* card);
