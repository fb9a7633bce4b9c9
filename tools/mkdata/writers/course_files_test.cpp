/*
 * Checks the course text files and the built data set by reading them back with the game's own
 * loaders. The first tests work on bytes in memory: the Marven descriptor and score card are
 * turned into text and handed to the game's line reader and parser. The later ones run in a
 * temporary installation, where one test copies the built data set and loads a course from it, and
 * the others write small archives and shape banks and load them. The game code keeps its course
 * list, score card and pushed archives in globals, so the fixture releases these after a test.
 */
#include "tools/mkdata/writers/course_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <string>

#include "app/res/block_loaders.h"
#include "app/res/testfiles.h"
#include "app/res/vfile.h"
#include "course/load/course_list.h"
#include "course/load/scorecard.h"
#include "tools/mkdata/writers/bigwriter.h"
#include "tools/mkdata/installation.h"
#include "tools/mkdata/marven.h"
#include "tools/mkdata/writers/shapewriter.h"
#include "tests/support/paths.h"

namespace {

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(CourseFiles, DescriptorLinesAreNeverEmpty) {
  mkdata::CourseDescriptor d = mkdata::marvendescriptor();
  const std::string text = Text(mkdata::coursedatbytes(d));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(0, 10), "1 18\r\n0 0\r");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // Counted by line feeds (the course screen) and as tokens (the course
  // list), line 22 is the same.
  size_t at = 0;
  for (int i = 1; i < 22; ++i) at = text.find('\n', at) + 1;
  const std::string byLineFeeds = text.substr(at, text.find('\r', at) - at);
  char token[kCourseFieldSize];
  ASSERT_TRUE(CourseDatLine(text.data(), uint32_t(text.size()), 22, token, sizeof token));
  EXPECT_EQ(byLineFeeds, token);
  EXPECT_EQ(byLineFeeds, "Marven Bay");

  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*spoil)(mkdata::CourseDescriptor&);
  };
  const Case cases[] = {
      {"empty name", [](mkdata::CourseDescriptor& c) { c.name.clear(); }},
      {"empty line 21", [](mkdata::CourseDescriptor& c) { c.line21.clear(); }},
      {"empty description line", [](mkdata::CourseDescriptor& c) { c.description[1].clear(); }},
      {"line break in a line", [](mkdata::CourseDescriptor& c) { c.description[0] += "\r\nx"; }},
      {"no description", [](mkdata::CourseDescriptor& c) { c.description.clear(); }},
      {"nine description lines", [](mkdata::CourseDescriptor& c) { c.description.assign(9, "x"); }},
  };
  for (const Case& c : cases) {
    // A fresh descriptor for each case, so that an earlier spoiling can't be the reason a later
    // one is refused.
    mkdata::CourseDescriptor bad = mkdata::marvendescriptor();
    c.spoil(bad);
    EXPECT_TRUE(mkdata::coursedatbytes(bad).empty()) << c.what;
  }
}

TEST(CourseFiles, ScoreCardTextReadsBackThroughTheGame) {
  const mkdata::ScoreCardFacts s = mkdata::marvenscorecard();
  const std::string text = Text(mkdata::scrcardbytes(s));
  EXPECT_EQ(text.substr(0, 14), "# Score card\r\n");
  ScoreCardData card{};
  ParseScoreCard(text.data(), uint32_t(text.size()), &card);
  for (int t = 0; t < 4; ++t) {
    for (int h = 0; h < 18; ++h) EXPECT_EQ(card.tee[t][h], s.lengths[size_t(t)][size_t(h)]);
    // The parsed card keeps a block's slope in the same row as its 18 lengths, at index kSlope.
    EXPECT_EQ(card.tee[t][kSlope], s.slope[size_t(t)]);
    // The card holds the rating as 16.16 fixed point, rounded down: 724 tenths is 72.4, times
    // 65536 is 4744806.4, so 4744806 is expected.
    EXPECT_EQ(card.rating[t], int32_t(std::floor(s.ratingTenths[size_t(t)] / 10.0 * 65536.0))) << t;
  }
  for (int h = 0; h < 18; ++h) {
    EXPECT_EQ(card.par[h], s.par[size_t(h)]);
    EXPECT_EQ(card.handicap[h], s.handicap[size_t(h)]);
    EXPECT_EQ(card.ladiesHandicap[h], s.ladiesHandicap[size_t(h)]);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(card.skinsPurse[k][h], s.skinsPurse[size_t(k)][size_t(h)]);
  }
  for (int i = 0; i < 70; ++i) EXPECT_EQ(card.tourneyPurse[i], s.tourneyPurse[size_t(i)]);
  EXPECT_EQ(card.tournament, s.tournament);
}

TEST(CourseFiles, MarvenBayIsAPlayableCard) {
  const mkdata::ScoreCardFacts s = mkdata::marvenscorecard();
  EXPECT_EQ(std::accumulate(s.par.begin(), s.par.end(), 0), 72);
  for (const auto* idx : {&s.handicap, &s.ladiesHandicap}) {
    // Comparing a sorted copy with 1..18 catches a duplicate, a gap and a value out of range at
    // once: a second 5 in place of the 6 would land at index 5, where 6 is expected.
    auto sorted = *idx;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 18; ++i) EXPECT_EQ(sorted[size_t(i)], i + 1) << "stroke indexes are 1..18 once each";
  }
  // Block 0 is the back tees, so on the same hole a later block must be strictly shorter than the
  // one before it.
  for (int h = 0; h < 18; ++h)
    for (int t = 1; t < 4; ++t) EXPECT_LT(s.lengths[size_t(t)][size_t(h)], s.lengths[size_t(t - 1)][size_t(h)]);
  // Neighbouring places may be paid the same; a lower place may not be paid more.
  for (size_t i = 1; i < s.tourneyPurse.size(); ++i) EXPECT_LE(s.tourneyPurse[i], s.tourneyPurse[i - 1]);
}

class BuiltInstallation : public restest::TempInstall {
 protected:
  // Runs after a failed assertion too, so it copes with whatever state the test stopped in: no
  // card loaded yet, or one or two archives still pushed. The base class goes last, once nothing
  // of the installation is held open here.
  void TearDown() override {
    FreeCourseList();
    if (gScorecardData) FreeHandle(gScorecardData);
    // Without this the teardown of the next test would free the same handle again.
    gScorecardData = 0;
    while (CurrentBigFile()) PopBigFile();
    restest::TempInstall::TearDown();
  }
};

TEST_F(BuiltInstallation, TheGameListsMarvenAndReadsItsCard) {
  // What the builder wrote into the data set (the data target), copied.
  ASSERT_TRUE(std::filesystem::is_directory(std::string(fmtest::DataDir()) + "/DATA"))
      << "the data set is built by the data target";
  // Merged into the fixture's install folder; where both have a file of the same name, the one
  // from the data set wins.
  std::filesystem::copy(fmtest::DataDir(), dir_ + "/install",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(BuildCourseList(), ERR_NONE);
  const int32_t i = FindCourse("MARVEN");
  ASSERT_GE(i, 0);
  CourseListEntry e;
  ASSERT_EQ(GetCourseEntry(i, &e), ERR_NONE);
  EXPECT_STREQ(e.name, "Marven Bay");
  EXPECT_STREQ(e.description, mkdata::marvendescriptor().description[0].c_str());
  // That line is the event's title on the tournament's leader board, with
  // " - Round 1 RESULTS" after it on the title bar: a name of its own, not
  // the start of a sentence that goes on below.
  const std::string event = e.description;
  EXPECT_LE(event.size(), 32u) << event;
  EXPECT_EQ(event.find_first_of(",.;:"), std::string::npos) << event;
  EXPECT_NE(event.find("Marven Bay"), std::string::npos) << event;

  // A copy is extended, so that data_ goes on naming the data folder itself.
  FileSpec course = data_;
  FileSpec::AppendPath(&course, "COURSES|MARVEN");
  ASSERT_EQ(LoadScoreCard(&course), ERR_NONE);
  // The pointer is used only between LockHandle and UnlockHandle; the handle itself is freed in
  // TearDown.
  auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
  EXPECT_EQ(card->par[0], 4);
  // Tee set 3 is the back tees, while the card stores those as block 0, so the index has to go
  // through TeeBlockOfTeeSet.
  EXPECT_EQ(card->tee[TeeBlockOfTeeSet(3)][0], 412) << "the back tees";
  EXPECT_EQ(card->tee[TEE_RED][kSlope], 129);
  // What the match modes pay and where a tournament's play-off is played.
  for (int r = 0; r < kSkinsPurses; ++r)
    for (int h = 0; h < kHoles; ++h) EXPECT_GT(card->skinsPurse[r][h], 0) << "skins row " << r << " hole " << h;
  for (int p = 0; p < kTourneyPlaces; ++p) EXPECT_GT(card->tourneyPurse[p], 0) << "place " << p + 1;
  EXPECT_GT(card->tournament, 0);
  EXPECT_LT(card->tournament, kHoles);
  UnlockHandle(gScorecardData);
}

TEST_F(BuiltInstallation, BuilderArchivesReadMemberByMember) {
  std::vector<uint8_t> big(5000);
  // k * 7 alone repeats every 256 bytes. Adding k / 256 moves each block on by one (byte 0 is 0,
  // byte 256 is 1), so a block unpacked to the wrong place shows.
  for (size_t k = 0; k < big.size(); ++k) big[k] = uint8_t(k * 7 + k / 256);
  mkdata::BigArchive a;
  ASSERT_TRUE(a.add("FIRST.DAT", {1, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_TRUE(a.add("Packed.bin", big, true));
  ASSERT_TRUE(a.add("empty", {}));
  ASSERT_TRUE(a.write(dir_ + "/install/DATA/a.viv"));
  mkdata::BigArchive b;
  ASSERT_TRUE(b.add("FIRST.DAT", {42}));
  ASSERT_TRUE(b.write(dir_ + "/install/DATA/b.viv"));
  Put("install/DATA/loose.dat", "loose");

  // The archive was written as a.viv, and its members are also opened in another case than they
  // were added in, so both look-ups have to ignore case.
  ASSERT_EQ(PushBigFile(&data_, "A.VIV"), ERR_NONE);
  VFile f = VFileOpen(&data_, "first.dat");
  EXPECT_EQ(f, VFILE_IN_ARCHIVE);
  EXPECT_EQ(VFileGetSize(f), 9u);
  uint8_t buf[16] = {};
  EXPECT_EQ(VFileRead(f, buf, 2), ERR_NONE);
  // Moves on from the current position: 2 bytes read plus 3 skipped is offset 5, so the next read
  // gives 6, 7, 8, 9 and ends exactly at the end of the member.
  EXPECT_EQ(VFileSeek(f, 3, 1), ERR_NONE);
  EXPECT_EQ(VFileRead(f, buf, 4), ERR_NONE);
  EXPECT_EQ(buf[0], 6);
  EXPECT_EQ(buf[3], 9);
  EXPECT_EQ(VFileRead(f, buf, 1), ERR_READ) << "the member ends there";
  VFileClose(f);

  f = VFileOpen(&data_, "PACKED.BIN");
  EXPECT_EQ(f, VFILE_IN_ARCHIVE);
  // An open member shows its stored size and is not unpacked; that is left to LoadAndUnpackFile
  // and loadpackblocka, which must both give back 5000 bytes.
  EXPECT_LT(VFileGetSize(f), big.size()) << "stored packed";
  VFileClose(f);
  uint32_t size = 0;
  uint8_t* p = LoadAndUnpackFile(&data_, "packed.bin", nullptr, 0, 0, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(p, p + size), big);
  FreePtr(p);
  MemHandle h = loadpackblocka(&data_, "packed.bin", 0, 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(GetHandleSize(h), big.size());
  FreeHandle(h);
  // A member without bytes is still found, with size 0, and so differs from an unknown name, which
  // opens as 0.
  f = VFileOpen(&data_, "empty");
  EXPECT_EQ(f, VFILE_IN_ARCHIVE);
  EXPECT_EQ(VFileGetSize(f), 0u);
  VFileClose(f);

  VFile d = VFileOpen(&data_, "loose.dat");
  EXPECT_GT(d, 0) << "not in the archive: a disk handle";
  VFileClose(d);
  EXPECT_EQ(VFileOpen(&data_, "nowhere.dat"), 0);

  // Archives are searched from the last one pushed: with b.viv on top FIRST.DAT is the single byte
  // 42, and after the pop the nine-byte member of the first archive is found again.
  ASSERT_EQ(PushBigFile(&data_, "b.viv"), ERR_NONE);
  p = LoadWholeFile(&data_, "FIRST.DAT", nullptr, 0, 0, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(p[0], 42);
  FreePtr(p);
  PopBigFile();
  p = LoadWholeFile(&data_, "FIRST.DAT", nullptr, 0, 0, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 9u);
  FreePtr(p);
  PopBigFile();
  EXPECT_EQ(CurrentBigFile(), nullptr);
}

TEST_F(BuiltInstallation, BuilderShapeBanksLoadThroughTheGamesShapeLoader) {
  std::vector<uint16_t> px(8 * 4, 0xF800);
  auto plain = mkdata::shape16("grfx", 8, 4, px);
  auto packed = plain;
  packed.packed = true;
  ASSERT_TRUE(mkdata::writeshapebank(dir_ + "/install/DATA/plain.fsh", {plain}));
  ASSERT_TRUE(mkdata::writeshapebank(dir_ + "/install/DATA/packed.fsh", {packed}));
  // LoadFsh gets the name without its extension and must accept the plain and the packed bank
  // alike.
  for (const char* name : {"plain", "packed"}) {
    MemHandle h = LoadFsh(&data_, name, 0);
    EXPECT_NE(h, 0) << name;
    if (h) FreeHandle(h);
  }
}

}  // namespace
