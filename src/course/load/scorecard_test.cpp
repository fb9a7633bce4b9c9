#include "course/load/scorecard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/res/testfiles.h"
#include "app/res/vfile.h"
#include "lib/sys/memman.h"

namespace {

ScoreCardData Parse(const std::string& text) {
  ScoreCardData card{};
  ParseScoreCard(text.data(), uint32_t(text.size()), &card);
  return card;
}

std::string Numbers(int from, int n, int step = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " " + std::to_string(from + i * step);
  return s;
}

// A whole card as the course tools write it.
const char kCard[] =
    "# Score card\r\n"
    "KVB 401 178 522 389 415 201 560 377 436 412 190 545 398 427 166 510 372 448\r\n"
    "RATE 73.4\r\n"
    "SLOPE 135\r\n"
    "BLUE 385 165 505 370 398 188 541 360 420 395 176 528 381 410 152 493 356 431\r\n"
    "RATE 71.9\r\nSLOPE 130\r\n"
    "WHITE 366 150 488 352 380 172 521 343 401 378 160 510 362 391 140 475 339 413\r\n"
    "RATE 70.2\r\nSLOPE 125\r\n"
    "RED 320 120 440 310 335 140 470 300 355 330 130 460 318 345 110 425 296 362\r\n"
    "RATE 72.0\r\nSLOPE 128\r\n"
    "PAR 4 3 5 4 4 3 5 4 4 4 3 5 4 4 3 5 4 4\r\n"
    "HANDICAP 7 17 3 11 1 15 5 13 9 8 18 2 12 6 16 4 14 10\r\n"
    "HANDICAPL 5 17 1 11 3 15 7 13 9 6 18 2 12 8 16 4 14 10\r\n"
    "TOURNAMENT 1\r\n"
    "OVERVIEWBRUSH\r\n"
    "ROUNDPOS 12 34\r\n"
    "END\r\n"
    "PAR 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\r\n";

TEST(ScoreCard, AWholeCard) {
  ScoreCardData c = Parse(kCard);
  EXPECT_EQ(c.tee[TEE_KVB][0], 401);
  EXPECT_EQ(c.tee[TEE_KVB][17], 448);
  EXPECT_EQ(c.tee[TEE_BLUE][1], 165);
  EXPECT_EQ(c.tee[TEE_WHITE][2], 488);
  EXPECT_EQ(c.tee[TEE_RED][17], 362);
  EXPECT_EQ(c.tee[TEE_KVB][kSlope], 135);
  EXPECT_EQ(c.tee[TEE_BLUE][kSlope], 130);
  EXPECT_EQ(c.tee[TEE_WHITE][kSlope], 125);
  EXPECT_EQ(c.tee[TEE_RED][kSlope], 128);
  EXPECT_EQ(c.rating[TEE_KVB], int32_t(std::floor(73.4 * 65536)));
  EXPECT_EQ(c.rating[TEE_RED], 72 * 65536);
  EXPECT_EQ(c.par[0], 4);
  EXPECT_EQ(c.par[17], 4) << "nothing after END is read";
  EXPECT_EQ(c.handicap[4], 1);
  EXPECT_EQ(c.ladiesHandicap[2], 1);
  EXPECT_EQ(c.tournament, 1);
  // Tee set 1 plays the WHITE block.
  EXPECT_EQ(TeeBlockOfTeeSet(1), TEE_WHITE);
  EXPECT_EQ(TeeBlockOfTeeSet(0), TEE_RED);
}

TEST(ScoreCard, KeywordsAndSkippedLines) {
  // RATE after WHITE rates the WHITE block; before any tee keyword, KVB.
  ScoreCardData c = Parse("RATE 74.5\nWHITE" + Numbers(300, 18) + "\nRATE 71.3\n");
  EXPECT_EQ(c.rating[TEE_KVB], int32_t(std::floor(74.5 * 65536)));
  EXPECT_EQ(c.rating[TEE_WHITE], int32_t(std::floor(71.3 * 65536)));
  EXPECT_EQ(c.rating[TEE_WHITE], 4672716);
  c = Parse("rate -0.5 slope 113");
  EXPECT_EQ(c.rating[TEE_KVB], -32768);
  EXPECT_EQ(c.tee[TEE_KVB][kSlope], 113);

  // A comment line between PAR and HANDICAP hides nothing; lower case works.
  c = Parse("par" + Numbers(3, 18, 0) + "\n# stroke indexes follow\nHandicap" + Numbers(1, 18) + "\n");
  EXPECT_EQ(c.par[17], 3);
  EXPECT_EQ(c.handicap[17], 18);

  // A misspelt keyword skips its line, numbers and all.
  c = Parse("PARR" + Numbers(5, 18, 0) + "\nHANDICAPL" + Numbers(1, 18) + "\n");
  EXPECT_EQ(c.par[0], 0);
  EXPECT_EQ(c.ladiesHandicap[0], 1);

  // A word after OVERVIEWBRUSH is no keyword: the rest of that line goes.
  c = Parse("OVERVIEWBRUSH brush.fsh PAR 4\r\nTOURNAMENT 3");
  EXPECT_EQ(c.par[0], 0);
  EXPECT_EQ(c.tournament, 3);

  // Purses and skins levels.
  c = Parse("TOURNEYPURSE" + Numbers(1000, 70, 10) + " SKINSPURSE1" + Numbers(100, 18) + " SKINSPURSE5" + Numbers(500, 18) +
            " ROUNDPOS 5 6 TOURNAMENT 2");
  EXPECT_EQ(c.tourneyPurse[0], 1000);
  EXPECT_EQ(c.tourneyPurse[69], 1690);
  EXPECT_EQ(c.skinsPurse[0][17], 117);
  EXPECT_EQ(c.skinsPurse[4][0], 500);
  EXPECT_EQ(c.skinsPurse[1][0], 0);
  EXPECT_EQ(c.tournament, 2) << "ROUNDPOS takes its two numbers only";
}

TEST(ScoreCard, ShortListsAndTheEndOfTheText) {
  // A list that falls short stops at the next word, which is read as a word.
  ScoreCardData c = Parse("PAR 4 3 5 HANDICAP 2 1");
  EXPECT_EQ(c.par[2], 5);
  EXPECT_EQ(c.par[3], 0);
  EXPECT_EQ(c.handicap[0], 2);
  EXPECT_EQ(c.handicap[1], 1);
  // The text may end right after a word or a number, without a blank.
  c = Parse("SLOPE 120");
  EXPECT_EQ(c.tee[TEE_KVB][kSlope], 120);
  c = Parse("PAR");
  EXPECT_EQ(c.par[0], 0);
  c = Parse("#");
  c = Parse("RATE");
  EXPECT_EQ(c.rating[0], 0);
  // Huge numbers and words do not run past anything.
  c = Parse("SLOPE 99999999999999999999 " + std::string(500, 'Z') + " TOURNAMENT 7\nTOURNAMENT 8");
  EXPECT_EQ(c.tournament, 8);
}

class ScoreCardFile : public restest::TempInstall {
 protected:
  void TearDown() override {
    if (gScorecardData) FreeHandle(gScorecardData);
    gScorecardData = 0;
    restest::TempInstall::TearDown();
  }
};

TEST_F(ScoreCardFile, LoadedFromTheCourseFolderOrItsArchive) {
  FileSpec course = data_;
  FileSpec::AppendPath(&course, "COURSES|MARVEN");
  EXPECT_EQ(LoadScoreCard(&course), ERR_FILE_NOT_FOUND);
  ASSERT_NE(gScorecardData, 0) << "the block is made before the file is read";

  Put("install/DATA/COURSES/MARVEN/SCRCARD.ASC", kCard);
  ASSERT_EQ(LoadScoreCard(&course), ERR_NONE);
  auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
  EXPECT_EQ(card->par[2], 5);
  EXPECT_EQ(card->tee[TEE_RED][0], 320);
  UnlockHandle(gScorecardData);

  // A card in the current archive wins; what it does not give stays.
  Put("install/DATA/COURSES/MARVEN/MARVEN.viv", restest::MakeBig({{"scrcard.asc", restest::B("PAR" + Numbers(3, 18, 0))}}));
  ASSERT_EQ(PushBigFile(&course, "MARVEN.viv"), ERR_NONE);
  EXPECT_EQ(LoadScoreCard(&course), ERR_NONE);
  PopBigFile();
  card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
  EXPECT_EQ(card->par[2], 3);
  EXPECT_EQ(card->tee[TEE_RED][0], 320);
  UnlockHandle(gScorecardData);
}

// A restart of the memory system empties the handle table: the blocks of the
// new start that get the card's old handle are never read or written as the
// card, nor freed with it. A card someone else put in the global is kept.
TEST_F(ScoreCardFile, ARestartOfTheMemorySystemTakesTheCard) {
  FileSpec course = data_;
  FileSpec::AppendPath(&course, "COURSES|MARVEN");
  Put("install/DATA/COURSES/MARVEN/SCRCARD.ASC", kCard);
  ASSERT_EQ(LoadScoreCard(&course), ERR_NONE);
  ASSERT_EQ(HeldScoreCard(), gScorecardData);
  const MemHandle old = gScorecardData;
  restorememman();
  InitMemorySystem();
  std::vector<MemHandle> blocks;
  for (int i = 0; i < 16; ++i) {
    const MemHandle h = AllocHandle(sizeof(ScoreCardData), 0);
    ASSERT_NE(h, 0);
    std::memset(LockHandle(h), 0x5A, sizeof(ScoreCardData));
    UnlockHandle(h);
    blocks.push_back(h);
  }
  ASSERT_NE(std::find(blocks.begin(), blocks.end(), old), blocks.end()) << "the old number names a new block";
  EXPECT_EQ(HeldScoreCard(), 0);
  EXPECT_EQ(gScorecardData, 0);
  ASSERT_EQ(LoadScoreCard(&course), ERR_NONE);
  EXPECT_EQ(std::find(blocks.begin(), blocks.end(), gScorecardData), blocks.end());
  FreeHandle(gScorecardData);
  gScorecardData = blocks[3];
  EXPECT_EQ(HeldScoreCard(), blocks[3]) << "a block of this start that another put in";
  gScorecardData = kHandleSlots - 1;
  EXPECT_EQ(HeldScoreCard(), 0) << "a number that names no block";
  FreeScoreCard();
  EXPECT_EQ(gScorecardData, 0);
  for (MemHandle h : blocks) {
    ASSERT_TRUE(IsValidHandle(h)) << h;
    const auto* p = static_cast<const uint8_t*>(LockHandle(h));
    EXPECT_EQ(std::count(p, p + sizeof(ScoreCardData), 0x5A), long(sizeof(ScoreCardData))) << h;
    UnlockHandle(h);
    FreeHandle(h);
  }
}

}  // namespace
