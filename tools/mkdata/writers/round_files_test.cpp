// The sizes and fixed offsets of the round's files as the builder writes
// them; the game's own readers are tested against these writers in
// src/round/files.
#include "tools/mkdata/writers/round_files.h"

#include <gtest/gtest.h>

#include "lib/sys/byteorder.h"

namespace {

using mkdata::SavedGameFacts;

// Only the name is set, so these are the sizes of a golfer with every other field at its default.
// The file name is the player's name in lower case, its space kept, between "^" and ".amt".
TEST(RoundFiles, EveryFileHasItsSize) {
  mkdata::GolferFacts g;
  g.name = "Ann";
  EXPECT_EQ(mkdata::prefsfilebytes({}).size(), 26u);
  EXPECT_EQ(mkdata::golferfilebytes(g).size(), 164u);
  EXPECT_EQ(mkdata::playerrecordbytes(g).size(), 930u);
  EXPECT_EQ(mkdata::golferstreambytes(g).size(), 924u);
  EXPECT_EQ(mkdata::netplayerbytes(g).size(), 932u);
  EXPECT_EQ(mkdata::golferfilename("Ann LEE"), "^ann lee.amt");
}

TEST(RoundFiles, SavedGamesOfEveryMode) {
  const struct {
    uint16_t type;
    size_t size;
    uint32_t firstRecord;
  } cases[] = {{0, 5812, 836}, {1, 5816, 836}, {2, 6396, 836}, {3, 5906, 836}, {4, 9554, 5792}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SavedGameFacts s;
    s.gameType = c.type;
    s.holeMask = 0x3FFFF;
    const std::vector<uint8_t> b = mkdata::savedgamebytes(s);
    // Asserted, not just expected, since the reads below index into b by fixed offsets.
    ASSERT_EQ(b.size(), c.size);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(getle32(&b[4 + 4 * i]), c.firstRecord + 930 * i);
    EXPECT_EQ(getle16(&b[20]), c.type);
    // The preferences end the file.
    EXPECT_EQ(getle32(&b[b.size() - 24]), 0x1Fu);
    // What a mode adds ends where the last 24 bytes start: the mask of mode 1 fills 5788 to 5791
    // and 5816 - 24 is 5792; in mode 3 the four zeros end at 5882, which is 5906 - 24.
    if (c.type == 1) {
      EXPECT_EQ(getle32(&b[5788]), 0x3FFFFu);
    }
    if (c.type == 2) {
      EXPECT_EQ(getle32(&b[6368]), 1u);
    }
    if (c.type == 3) {
      for (size_t at = 5866; at < 5882; at += 4) EXPECT_EQ(getle32(&b[at]), 0u);
    }
  }
  SavedGameFacts skins;
  skins.gameType = 3;
  skins.savedCards[1].assign(720, 5);
  EXPECT_EQ(mkdata::savedgamebytes(skins).size(), 5906u + 720);
}

TEST(RoundFiles, TheStreamPutsEachPlayersIdAfterItAndOrderCopyFirst) {
  SavedGameFacts s;
  s.roster.order = {0xFFFF, 1, 2, 3};
  s.roster.orderCopy = {3, 2, 1, 0};
  s.roster.players[1].networkId = 7;
  const std::vector<uint8_t> b = mkdata::gamestreambytes(s, 1, 2);
  ASSERT_EQ(b.size(), 5730u);
  EXPECT_EQ(getle32(&b[20]), 1u);
  EXPECT_EQ(getle32(&b[24]), 2u);
  // A player takes 924 bytes and a 4-byte id, 928 together, so the second id lies at 822 + 928 +
  // 924 = 2674.
  EXPECT_EQ(getle32(&b[822 + 928 + 924]), 7u) << "the second player's id after its 924 bytes";
  // The four players end at 822 + 4 * 928 = 4534. The copy's four 16-bit values take 8 bytes,
  // which puts the order itself at 4542.
  EXPECT_EQ(getle16(&b[4534]), 3u);
  EXPECT_EQ(getle16(&b[4542]), 0xFFFFu);
  s.gameType = 2;
  EXPECT_EQ(mkdata::gamestreambytes(s, 0, 0).size(), 6310u);
}

}  // namespace
