// Saved shots: the 700-byte record from the builder's writer and from hand
// made bytes, the checks a replay relies on, the highlights list over a
// folder with damaged files, and SaveShot's names, fields and replacement.
#include "round/files/saved_shot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/util/handle_list.h"
#include "course/load/course_list.h"
#include "course/view/camera.h"
#include "os/msgbox.h"
#include "round/files/files_fixture.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "tools/mkdata/writers/round_files.h"

namespace {

using filestest::Bytes;

// Init comes first, since the fields not set here keep its values. The tests compare these floats
// for equality, which works because saving and loading copy them without arithmetic.
BallState LaunchedBall() {
  BallState b;
  b.Init();
  b.position = {12.5f, -40.25f, 3.0f};
  b.velocity = {1.0f, -60.0f, 20.0f};
  b.spin = {0.0f, 5.0f, -2.0f};
  b.wind = {4.8889f, 0.0f, 0.0f};
  // The lie bits are cleared before the new class goes in; a plain OR would mix it with the class
  // Init left there.
  b.flags = (b.flags & ~BALL_LIE_MASK) | LIE_FAIRWAY;
  b.power = 0.875f;
  return b;
}

// The ball's bytes as the game's own writer makes them, used both to build sample records and to
// check the ball part of a saved file.
Bytes BallImage(const BallState& b) {
  Bytes out(kBallStateImageBytes);
  WriteBallStateImage(b, out.data());
  return out;
}

// A record that passes IsValidSavedShot in every field. The tests spoil one thing at a time from
// here, so a value changed out of range would make the refusal tests pass for the wrong reason.
mkdata::SavedShotFacts SampleFacts() {
  mkdata::SavedShotFacts f;
  f.fileName = "SHOT0007.DAT";
  f.description = "Over the water";
  f.courseFolder = "MARVEN";
  f.hole = 6;
  f.strokes = 2;
  f.putts = 0;
  f.club = 9;
  // The class sits in the upper four bits of the byte, as IsValidSavedShot demands.
  f.lieCode = LIE_FAIRWAY << 4;
  f.pinPlacement = 2;
  f.displayName = "Ashcombe";
  f.score = 0.0f;
  f.golferName = "Ashcombe";
  f.golferFlags = GOLFER_ACTIVE | GOLFER_HUMAN;
  f.liePoint = {12.5f, -40.25f, 3.0f};
  f.bag = kDefaultBag;
  f.golferId = 1;
  f.level = 1;
  f.wind = 2;
  f.fairway = 1;
  f.green = 2;
  f.rough = 1;
  f.shaft = 1;
  f.viewOptions = DEFAULT_VIEW_OPTIONS;
  f.mulligans = 0x31;
  f.shotCaddie = 2;
  f.powerGuide = 1;
  f.teeSet = 3;
  f.cameraSide = -1.5f;
  f.cameraHeight = 2.25f;
  f.ball = BallImage(LaunchedBall());
  // Past 32767, so a heading squeezed into a signed 16-bit number on the way would come back
  // changed.
  f.cameraHeading = 40000;
  f.aimDistance = 163.5f;
  return f;
}

// The bytes come from the data builder's separate writer, so a layout mistake made alike in the
// game's reader and writer still shows up here.
TEST(SavedShotImage, TheBuildersRecordReadsAndWritesBackByteForByte) {
  const Bytes bytes = mkdata::savedshotbytes(SampleFacts());
  ASSERT_EQ(bytes.size(), kSavedShotBytes);
  SavedShotRecord r;
  ASSERT_TRUE(ReadSavedShotImage(&r, bytes.data(), bytes.size()));
  EXPECT_STREQ(r.fileName, "SHOT0007.DAT");
  EXPECT_STREQ(r.description, "Over the water");
  EXPECT_STREQ(r.courseFolder, "MARVEN");
  EXPECT_EQ(r.hole, 6u);
  EXPECT_EQ(r.strokes, 2u);
  EXPECT_EQ(r.club, 9u);
  EXPECT_EQ(r.lieCode, uint32_t(LIE_FAIRWAY << 4));
  EXPECT_EQ(r.pinPlacement, 2);
  EXPECT_STREQ(r.displayName, "Ashcombe");
  EXPECT_STREQ(r.displayName2, "Ashcombe");
  EXPECT_EQ(r.bag, kDefaultBag);
  EXPECT_EQ(r.mulligans, 0x31);
  EXPECT_EQ(r.shotCaddie, 2);
  EXPECT_EQ(r.powerGuide, 1);
  EXPECT_EQ(r.teeSet, 3);
  EXPECT_EQ(r.cameraHeight, 2.25f);
  EXPECT_EQ(r.cameraHeading, 40000u);
  EXPECT_EQ(r.aimDistance, 163.5f);
  EXPECT_EQ(r.ball.position.y, -40.25f);
  EXPECT_EQ(r.ball.velocity.y, -60.0f);
  EXPECT_EQ(r.ball.wind.x, 4.8889f);
  EXPECT_TRUE(IsValidSavedShot(r));
  // Comparing the whole image also covers the fields not checked one by one above, and the zero
  // bytes between fields.
  Bytes again(kSavedShotBytes);
  WriteSavedShotImage(r, again.data());
  EXPECT_EQ(again, bytes);
}

// The Part's example laid out by hand: a professional's holed putt.
TEST(SavedShotImage, AHandMadeRecordAndItsHeader) {
  // Starts as all zeros, so whatever is not set below reads as zero or as an empty text, among
  // them the bag checked further down.
  Bytes b(kSavedShotBytes, 0);
  auto text = [&](size_t at, const char* s) { std::memcpy(b.data() + at, s, std::strlen(s)); };
  // Lowest byte first: 0x41480000 is stored as 00 00 48 41.
  auto u32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 0xF9;
  text(1, "SHOTPUTT.DAT");
  text(17, "BEST PUTT");
  text(33, "MARVEN");
  u32(296, 6);
  u32(300, 1);
  u32(304, 1);
  // The expectations below want this 16 to be CLUB_PUTTER.
  u32(308, 16);
  u32(312, 1);
  u32(316, 0x70);
  // The low byte of the 16-bit pin placement; the high byte at 321 stays zero.
  b[320] = 1;
  text(322, "Rook");
  u32(372, 1);
  // The exponent bits are 130, less 127 gives 3, and the fraction is 1.5625, so the value is
  // 1.5625 x 8.
  u32(376, 0x41480000);  // 12.5f
  text(380, "Rook");
  text(428, "Harlan Rook");
  // The level: the golfer's name ends at 452, then come flags (4), lie point (12), bag (4) and
  // golfer id (2), which makes 474.
  b[474] = 2;
  SavedShotRecord r;
  ASSERT_TRUE(ReadSavedShotImage(&r, b.data(), b.size()));
  EXPECT_STREQ(r.description, "BEST PUTT");
  EXPECT_EQ(r.hole, 6u);
  EXPECT_EQ(r.club, CLUB_PUTTER);
  EXPECT_EQ(r.holed, 1u);
  EXPECT_EQ(r.lieCode, 0x70u);
  EXPECT_EQ(r.pinPlacement, 1);
  EXPECT_EQ(r.professional, 1u);
  EXPECT_EQ(r.score, 12.5f);
  EXPECT_STREQ(r.golferName, "Harlan Rook");
  EXPECT_EQ(r.level, 2);
  EXPECT_EQ(r.bag, 0u) << "the Part's writer leaves the bag zero";

  SavedShotRecord head;
  // The header ends at 376, just after the professional flag at 372 and just before the score, so
  // the next two checks stand on either side of the edge.
  ASSERT_TRUE(ReadSavedShotImage(&head, b.data(), kSavedShotHeaderBytes)) << "the header alone";
  EXPECT_EQ(head.professional, 1u);
  EXPECT_EQ(head.score, 0.0f) << "past the header";
  // One byte short of a header is refused outright rather than read in part.
  EXPECT_FALSE(ReadSavedShotImage(&head, b.data(), kSavedShotHeaderBytes - 1));
  b[0] = 0xF8;
  EXPECT_FALSE(ReadSavedShotImage(&head, b.data(), b.size()));
  // A name field without its terminator is cut within the field.
  b[0] = 0xF9;
  // Fills all 16 bytes of the description, leaving no zero; the reader must give up the last
  // character for the terminator, hence 15.
  std::memset(b.data() + 17, 'A', 16);
  ASSERT_TRUE(ReadSavedShotImage(&r, b.data(), b.size()));
  EXPECT_EQ(std::strlen(r.description), 15u);
}

// Each case changes one field of a good record, so a refusal can only come from that field. The
// values sit mostly just past the limit: hole 18 counts from 0 and is the nineteenth, and shaft 3
// is the fourth.
TEST(SavedShotImage, RecordsOutsideTheirRangesAreRefused) {
  const Bytes bytes = mkdata::savedshotbytes(SampleFacts());
  SavedShotRecord good;
  ASSERT_TRUE(ReadSavedShotImage(&good, bytes.data(), bytes.size()));
  struct Case {
    const char* what;
    void (*spoil)(SavedShotRecord*);
  } cases[] = {
      {"no course", [](SavedShotRecord* r) { r->courseFolder[0] = 0; }},
      {"hole 19", [](SavedShotRecord* r) { r->hole = 18; }},
      {"club 17", [](SavedShotRecord* r) { r->club = 17; }},
      {"lie low nibble", [](SavedShotRecord* r) { r->lieCode = 0x15; }},
      {"lie past the classes", [](SavedShotRecord* r) { r->lieCode = 0x100; }},
      {"pin 3", [](SavedShotRecord* r) { r->pinPlacement = 3; }},
      {"a level past custom", [](SavedShotRecord* r) { r->level = CUSTOM + 1; }},
      {"a fourth shaft", [](SavedShotRecord* r) { r->shaft = 3; }},
      {"a camera side that is no number",
       [](SavedShotRecord* r) { r->cameraSide = std::numeric_limits<float>::quiet_NaN(); }},
      {"a camera height a mile up", [](SavedShotRecord* r) { r->cameraHeight = 1760.0f; }},
      {"a lie point that is no number",
       [](SavedShotRecord* r) { r->liePoint.x = std::numeric_limits<float>::quiet_NaN(); }},
      {"a ball that is nowhere", [](SavedShotRecord* r) { r->ball.position.y = std::numeric_limits<float>::infinity(); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one spoiled field does not carry over and hide a missing
    // check in the next.
    SavedShotRecord r = good;
    c.spoil(&r);
    EXPECT_FALSE(IsValidSavedShot(r)) << c.what;
  }
  // The other side of the limits: an unset camera placement is allowed although it is no real
  // position, and CUSTOM is itself still a valid level.
  SavedShotRecord unset = good;
  unset.cameraSide = unset.cameraHeight = kPlacementNotSet;
  unset.level = CUSTOM;
  EXPECT_TRUE(IsValidSavedShot(unset)) << "an unset camera placement";
}

// Gives each test an installation with an empty shot folder and collects the message boxes in
// boxes_, so that a test can count them and read their text.
class SavedShotFiles : public filestest::InstallFolder {
 protected:
  void SetUp() override {
    // The base goes first because Folder() is built on its Home().
    InstallFolder::SetUp();
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes_.push_back(text ? text : "");
      return 1;
    });
    std::filesystem::create_directories(Folder());
  }
  void TearDown() override {
    FreeSavedShotList();
    // The capture holds a pointer to this fixture, so it must be taken out before the fixture is
    // gone.
    os::setmessageboxcapture({});
    FreeCourseList();
    InstallFolder::TearDown();
  }
  std::string Folder() const { return Home() + kSavedShotFolder + "/"; }
  void Put(const std::string& name, const Bytes& b) { filestest::PutFile(Folder() + name, b); }
  // Writes the file's own name into the record. Listed() reports that inner name, so the two must
  // agree for its results to tell which files were listed.
  Bytes Shot(const std::string& name, const std::string& description) {
    mkdata::SavedShotFacts f = SampleFacts();
    f.fileName = name;
    f.description = description;
    return mkdata::savedshotbytes(f);
  }
  // A stroke game on the listed course with a golfer at the ball who has
  // played strokes (putts) on the hole.
  ::Player* MakeGolfer(uint32_t strokes, uint32_t putts) {
    EXPECT_EQ(CreateCourseList(), ERR_NONE);
    CourseListEntry entry{};
    std::snprintf(entry.folder, sizeof entry.folder, "MARVEN");
    HandleListAppend(gCourseList, &entry, 1);
    Game* game = filestest::MakeGame(GAME_TYPE_STROKE);
    // Index 0 is the course entry appended above; SaveShot looks up the folder "MARVEN" through
    // it.
    game->header.courseIndex = 0;
    game->header.currentHole = 4;
    game->header.pinPlacement = 1;
    ::Player* p = game->roster->GetPlayer(0);
    ::Golfer g;
    g.InitDefaults(1, 1);
    p->InitFromGolfer(1, g);
    std::snprintf(p->name, sizeof p->name, "Ashcombe");
    // Hole 4 must match currentHole above, as SaveShot reads the score of the current hole.
    p->SetHoleScore(0, 4, strokes, putts);
    // SaveShot takes no player or ball as arguments; it reads these two globals.
    gCurPlayer = p;
    gShotBall = LaunchedBall();
    return p;
  }
  // Goes through GetSavedShotHeader and so checks the stored headers, not the folder entry names
  // kept beside them.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < GetSavedShotCount(); ++i) {
      SavedShotRecord h;
      if (GetSavedShotHeader(i, &h)) names.push_back(h.fileName);
    }
    return names;
  }
  std::vector<std::string> boxes_;
};

TEST_F(SavedShotFiles, TheListSkipsDamagedFilesAndGoesOn) {
  Put("SHOT0001.DAT", Shot("SHOT0001.DAT", "first"));
  // The bytes begin with the marker, so only the length can rule this file out.
  Put("SHOT0002.DAT", Bytes(100, 0xF9));  // cut short
  Bytes foreign = Shot("SHOT0003.DAT", "foreign");
  // Full length but a wrong marker: it must be left out silently, which is why one box is expected
  // below and not two.
  foreign[0] = 0x00;
  Put("SHOT0003.DAT", foreign);
  Put("SHOT0004.DAT", Shot("SHOT0004.DAT", "fourth"));
  EXPECT_EQ(LoadSavedShotList(), ERR_NONE);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"SHOT0001.DAT", "SHOT0004.DAT"}));
  ASSERT_EQ(boxes_.size(), 1u) << "one message for the cut file, none for the foreign one";
  EXPECT_NE(boxes_[0].find(ErrorMessage(ERR_READ)), std::string::npos) << boxes_[0];
  SavedShotRecord h;
  // Index 1 is the fourth file, since skipped files leave no gap in the list.
  ASSERT_TRUE(GetSavedShotHeader(1, &h));
  EXPECT_STREQ(h.description, "fourth");
  EXPECT_FALSE(GetSavedShotHeader(2, &h));
}

// Leftovers of killed saves, whole or empty, of this run's naming and an
// older one's: the list shows each shot once and reads no leftover.
TEST_F(SavedShotFiles, LeftoversOfAKilledSaveAreNoShots) {
  const Bytes shot = Shot("SHOT0001.DAT", "first");
  // The whole leftovers carry a valid record and would show as second copies if the file name were
  // not checked; the empty ones would raise the message for short files.
  Put("SHOT0001.DAT", shot);
  Put(".SHOT0001.DAT.77.0.fmtmp", shot);
  Put("SHOT0001.DAT.tmp77.1", shot);
  Put(".SHOT0002.DAT.77.2.fmtmp", {});
  Put("SHOT0002.DAT.tmp77.3", {});
  // The second pass shows that loading rebuilds the list instead of adding to it.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(LoadSavedShotList(), ERR_NONE);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"SHOT0001.DAT"}));
  }
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(SavedShotFiles, AnEmptyOrMissingFolderListsNothing) {
  // SetUp has made the folder, so it is removed to get the missing case.
  std::filesystem::remove_all(Folder());
  EXPECT_EQ(LoadSavedShotList(), ERR_NONE);
  EXPECT_EQ(GetSavedShotCount(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(Folder())) << "made when missing";
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SavedShotFiles, HighlightsTakeTheFirstFreeNumber) {
  ASSERT_NE(MakeGolfer(3, 1), nullptr);
  const char* first = SaveShot("One", nullptr, 0.0f);
  ASSERT_NE(first, nullptr);
  // Checked before the next SaveShot, because the pointer leads into gSavedShotRecord and its text
  // will change.
  EXPECT_STREQ(first, "SHOT0001.DAT");
  ASSERT_NE(SaveShot("Two", nullptr, 0.0f), nullptr);
  EXPECT_TRUE(std::filesystem::exists(Folder() + "SHOT0002.DAT"));
  // Number 2 stays taken, so this tells the first free number apart from the one after the last.
  std::filesystem::remove(Folder() + "SHOT0001.DAT");
  const char* again = SaveShot("Three", nullptr, 0.0f);
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again, "SHOT0001.DAT") << "number 1 is free again";

  const Bytes b = filestest::GetFile(Folder() + "SHOT0001.DAT");
  ASSERT_EQ(b.size(), kSavedShotBytes);
  SavedShotRecord r;
  ASSERT_TRUE(ReadSavedShotImage(&r, b.data(), b.size()));
  EXPECT_STREQ(r.fileName, "SHOT0001.DAT");
  EXPECT_STREQ(r.description, "Three");
  EXPECT_STREQ(r.courseFolder, "MARVEN");
  EXPECT_EQ(r.hole, 4u);
  EXPECT_EQ(r.strokes, 3u) << "a highlight keeps the card's count";
  EXPECT_EQ(r.putts, 1u);
  EXPECT_EQ(r.pinPlacement, 1);
  EXPECT_EQ(r.professional, 0u);
  EXPECT_STREQ(r.displayName, "Ashcombe");
  EXPECT_EQ(r.score, 0.0f);
  EXPECT_EQ(r.bag, kDefaultBag) << "the golfer's bag goes with the record";
  EXPECT_EQ(r.ball.position.x, 12.5f);
  EXPECT_EQ(r.ball.velocity.z, 20.0f);
  // Compares the first 16 bytes of the ball image in the file, from offset 500, with the image of
  // the ball just read.
  EXPECT_EQ(std::memcmp(b.data() + kSavedShotBallOffset, BallImage(r.ball).data(), 4 * 4), 0);
}

// A folder (or a link to nothing) at a number's name is no file of ours to
// list, but the number is not free: a save there would fail every time.
TEST_F(SavedShotFiles, ANumberHeldByAFolderOrADeadLinkIsPassedOver) {
  ASSERT_NE(MakeGolfer(3, 1), nullptr);
  std::filesystem::create_directory(Folder() + "SHOT0001.DAT");
  // A test for existence that follows links would call this number free, since the target is
  // missing.
  std::filesystem::create_symlink("nowhere.dat", Folder() + "SHOT0002.DAT");
  const char* name = SaveShot("One", nullptr, 0.0f);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "SHOT0003.DAT");
  EXPECT_EQ(filestest::GetFile(Folder() + "SHOT0003.DAT").size(), kSavedShotBytes);
  EXPECT_TRUE(std::filesystem::is_directory(Folder() + "SHOT0001.DAT"));
  // Nothing was written through the link either.
  EXPECT_FALSE(std::filesystem::exists(Folder() + "nowhere.dat"));
  EXPECT_EQ(LoadSavedShotList(), ERR_NONE);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"SHOT0003.DAT"}));
}

TEST_F(SavedShotFiles, ANamedRecordCountsTheShotOutAndAProfessionalGoesByItsShortName) {
  ::Player* p = MakeGolfer(2, 2);
  ASSERT_NE(p, nullptr);
  // The putter makes SaveShot take one off the putts as well as the strokes, so 2 and 2 become 1
  // and 1.
  p->club = CLUB_PUTTER;
  ASSERT_NE(SaveShot("BEST PUTT", kBestPuttFile, 4.5f), nullptr);
  Bytes b = filestest::GetFile(Folder() + kBestPuttFile);
  SavedShotRecord r;
  ASSERT_TRUE(ReadSavedShotImage(&r, b.data(), b.size()));
  EXPECT_EQ(r.strokes, 1u);
  EXPECT_EQ(r.putts, 1u) << "the second putt was saved";
  EXPECT_EQ(r.score, 4.5f);

  // The profiles must be loaded before the save, as the professional's short name is looked up in
  // them.
  LoadDefaultGolferProfiles();
  const int32_t pro = kFirstProGolferId + 2;
  ::Golfer g;
  g.InitDefaults(pro, 0);
  p->InitFromGolfer(pro, g);
  // Three strokes and no putts: the record should hold 2 strokes.
  p->SetHoleScore(0, 4, 3, 0);
  ASSERT_NE(SaveShot("BEST SHOT", kBestShotFile, 9.0f), nullptr);
  b = filestest::GetFile(Folder() + kBestShotFile);
  ASSERT_TRUE(ReadSavedShotImage(&r, b.data(), b.size()));
  ASSERT_NE(GetProfileChoiceName(pro), nullptr);
  // Offset 372 is the low byte of the professional flag, read straight from the file and not
  // through the reader.
  EXPECT_EQ(b[372], 1);
  EXPECT_STREQ(r.displayName, GetProfileChoiceName(pro));
  EXPECT_STREQ(r.displayName2, GetProfileChoiceName(pro));
  EXPECT_EQ(r.strokes, 2u);
}

TEST_F(SavedShotFiles, AFailedReplacementKeepsTheOldRecord) {
  ASSERT_NE(MakeGolfer(1, 0), nullptr);
  const Bytes old = Shot(kBestShotFile, "BEST SHOT");
  Put(kBestShotFile, old);
  // The new bytes can be written but not put in place of the old file. The fault is switched off
  // again right after the save, so that it does not reach the steps that follow.
  os::setrenamefault(true);
  EXPECT_EQ(SaveShot("BEST SHOT", kBestShotFile, 99.0f), nullptr);
  os::setrenamefault(false);
  EXPECT_EQ(filestest::GetFile(Folder() + kBestShotFile), old);
  // Stops the write after 100 of the 700 bytes.
  os::setwritefault(100);  // the disk fills during the write
  EXPECT_EQ(SaveShot("BEST SHOT", kBestShotFile, 99.0f), nullptr);
  os::setwritefault(-1);
  EXPECT_EQ(filestest::GetFile(Folder() + kBestShotFile), old);
  // Without a course the shot is not kept at all.
  gGame->header.courseIndex = 7;
  // The index has no entry in the course list, so SaveShot returns before it opens the folder.
  EXPECT_EQ(SaveShot("x", nullptr, 0.0f), nullptr);
}

TEST_F(SavedShotFiles, ARecordIsReadWholeAndChecked) {
  SavedShotRecord r;
  Put("SHOT0001.DAT", Shot("SHOT0001.DAT", "ok"));
  EXPECT_EQ(ReadSavedShotFile("SHOT0001.DAT", &r), ERR_NONE);
  EXPECT_EQ(ReadSavedShotFile("SHOT0009.DAT", &r), ERR_READ) << "missing";
  Bytes cut = Shot("SHOT0002.DAT", "cut");
  // One byte short of a record, the smallest cut there is; its header is still whole, so the list
  // would accept it but a replay must not.
  cut.resize(699);
  Put("SHOT0002.DAT", cut);
  EXPECT_EQ(ReadSavedShotFile("SHOT0002.DAT", &r), ERR_READ);
  mkdata::SavedShotFacts f = SampleFacts();
  // The file is whole and readable but names a hole the course does not have, which gives
  // ERR_UNKNOWN and not ERR_READ.
  f.hole = 40;
  Put("SHOT0003.DAT", mkdata::savedshotbytes(f));
  EXPECT_EQ(ReadSavedShotFile("SHOT0003.DAT", &r), ERR_UNKNOWN);
}

}  // namespace
