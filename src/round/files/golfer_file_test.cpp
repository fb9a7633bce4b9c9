/*
 * Exercises the golfer file code and the player record, stream and network player forms against
 * real files in a scratch folder. The expected bytes come from the mkdata builder. The same facts
 * are also copied into a live golfer, so a save can be compared byte for byte and a load field by
 * field. Tests that touch the disk share a fixture that makes the Players folder, puts files there
 * and collects the listing; record tests work on buffers in memory. Refusal tests first give the
 * golfer marker values, then check that a refused file left them alone. Several tests set the
 * global game or injected faults, so the order of their steps matters.
 */
#include "round/files/golfer_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "course/view/camera.h"
#include "lib/sys/byteorder.h"
#include "os/files.h"
#include "round/files/files_fixture.h"
#include "round/files/record_buffer.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "tests/support/temp_dir.h"
#include "tools/mkdata/writers/round_files.h"

namespace fs = std::filesystem;

namespace {

using filestest::Bytes;

// Counts up from the given byte and wraps past 255 to 0: Counting(720, 7) reaches 0 at index 249.
// Neighbouring words differ, so a block stored shifted or in the wrong byte order does not compare
// equal.
Bytes Counting(size_t n, uint8_t from) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(from + i);
  return b;
}

// A golfer with every field set, and the same as the builder's facts.
mkdata::GolferFacts Facts(const char* name = "Ann Lee") {
  mkdata::GolferFacts f;
  // The human bit is set and the computer bit is not, because loading forces exactly that; only
  // then can a loaded golfer's flags be compared with these unchanged.
  f.flags = GOLFER_ACTIVE | GOLFER_HUMAN | GOLFER_TAP_INS;
  f.golferId = 2;
  f.name = name;
  f.netName = "annl";
  f.swingKind = {3, 5};
  f.swingScale = {0x10000, 0x18000};
  // These fractions, like the camera values below, are exact in binary, so the tests may compare
  // floats with plain equality.
  f.ballLiePoint = {1.5f, -2.25f, 0.5f};
  // 108 bytes are 27 counters of 4 bytes; in the golfer file they fill offsets 24 to 131.
  f.stats = Counting(108, 1);
  // 720 bytes are 180 words. The player record and the stream carry them, the golfer file does
  // not.
  f.scoreCard = Counting(720, 7);
  f.bag = kDefaultBag;
  f.money = 1234567;
  f.skins = 3;
  f.club = 5;
  f.level = PRO;
  f.wind = 2;
  f.fairway = 1;
  f.green = 2;
  f.rough = 1;
  f.shaft = 2;
  f.viewOptions = 0x123456;
  f.caddie = 1;
  f.shotCaddie = 2;
  f.mulligans = 0x32;  // rule 2 with both nines' allowances
  f.teeSet = 3;
  f.powerGuide = 1;
  f.cameraSide = 12.5f;
  f.cameraHeight = -3.0f;
  return f;
}

// Allocates a block and stores the little-endian bytes as words of the machine, the form the
// golfer holds in memory. Empty input leaves the handle as it is, which is how a golfer without a
// block is made. The size should be a multiple of 4, since the loop copies whole words alone.
void SetBlock(MemHandle* h, const Bytes& b) {
  if (b.empty()) return;
  *h = AllocHandle(uint32_t(b.size()), MEM_ZERO);
  auto* words = static_cast<uint32_t*>(LockHandle(*h));
  for (size_t i = 0; i < b.size() / 4; ++i) words[i] = getle32(b.data() + 4 * i);
  UnlockHandle(*h);
}

// The reverse of SetBlock: reads the words under a lock and writes them out little-endian, so
// blocks compare with the builder's bytes on a machine of either byte order. A zero handle gives
// an empty vector, which differs from a block of zeros.
Bytes BlockOf(MemHandle h) {
  if (!h) return {};
  Bytes b(GetHandleSize(h));
  auto* words = static_cast<const uint32_t*>(LockHandle(h));
  for (size_t i = 0; i < b.size() / 4; ++i) putle32(b.data() + 4 * i, words[i]);
  UnlockHandle(h);
  return b;
}

// Copies the facts into a live golfer, so that the golfer and the builder describe the same
// player. It sets flags, name and blocks too, so a test that wants other values for those must
// assign them after this call.
void Fill(Golfer* g, const mkdata::GolferFacts& f) {
  g->flags = f.flags;
  g->golferId = f.golferId;
  // At most size - 1 bytes are copied and the last byte of the field is not written; the end of a
  // full-length name is the zero already there.
  std::strncpy(g->name, f.name.c_str(), sizeof g->name - 1);
  std::strncpy(g->netName, f.netName.c_str(), sizeof g->netName - 1);
  for (int i = 0; i < 2; ++i) g->swingKind[i] = f.swingKind[i], g->swingScale[i] = f.swingScale[i];
  g->ballLiePoint = {f.ballLiePoint[0], f.ballLiePoint[1], f.ballLiePoint[2]};
  SetBlock(&g->stats, f.stats);
  SetBlock(&g->scoreCard, f.scoreCard);
  g->bag = f.bag;
  g->money = f.money;
  g->skins = f.skins;
  g->club = f.club;
  g->level = f.level;
  g->wind = f.wind;
  g->fairway = f.fairway;
  g->green = f.green;
  g->rough = f.rough;
  g->shaft = f.shaft;
  g->viewOptions = f.viewOptions;
  g->caddie = f.caddie;
  g->shotCaddie = f.shotCaddie;
  g->mulligans = f.mulligans;
  g->teeSet = f.teeSet;
  g->powerGuide = f.powerGuide;
  g->cameraSide = f.cameraSide;
  g->cameraHeight = f.cameraHeight;
}

// Gives each test an installation folder with an empty Players folder in it. Put and Get take a
// bare file name within Players, while Read takes a full path, for files such as NetPlayr.dat that
// lie beside it.
class GolferFiles : public filestest::InstallFolder {
 protected:
  // The base class goes first because the Players folder is made inside the installation it
  // prepares. CreateFolder also fills gPlayersDir, the global place of the folder. A failed ASSERT
  // here keeps the test body from running.
  void SetUp() override {
    InstallFolder::SetUp();
    ASSERT_EQ(FileSpec::CreateFolder(&gPlayersDir, "Players"), ERR_NONE);
  }
  std::string Players() const { return home_.path() + "/Players/"; }
  void Put(const std::string& name, const Bytes& b) { filestest::PutFile(Players() + name, b); }
  static Bytes Read(const std::string& path) { return filestest::GetFile(path); }
  Bytes Get(const std::string& name) const { return Read(Players() + name); }
  // A lambda without captures converts to the plain function pointer the listing takes, so the
  // vector travels through the context pointer. Each name is copied into a string during the
  // callback. The order of the calls is kept, and the tests compare it too.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    EnumerateGolferFiles([](const char* n, void* c) { static_cast<std::vector<std::string>*>(c)->push_back(n); },
                         &names);
    return names;
  }
};

// Pairs names with the exact file they must give. In "..\..\evil" both the pairs of dots and the
// backslashes go, which leaves "evil"; the single dots of "J. R." stay, so the last one stands
// next to the dot of ".amt".
TEST_F(GolferFiles, TheNameNamesOneFileInThePlayersFolder) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"Ann Lee", "^ann lee.amt"},
      {"BOB", "^bob.amt"},
      {"..\\..\\evil", "^evil.amt"},
      {"a/b:c|d", "^abcd.amt"},
      {"J. R.", "^j. r..amt"},
      {"", "^.amt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GolferFileName(c.name), c.file);
  }
  // The builder must name files as the game does, or files laid out by one would not be found by
  // the other.
  EXPECT_EQ(mkdata::golferfilename("Ann Lee"), "^ann lee.amt");
}

// Latin-1 names are written with UTF-8 file names and read back to the
// same bytes; the listing finds them under their stored names.
TEST_F(GolferFiles, UpperHalfBytesMapToUtf8FileNamesAndBack) {
  // A byte from 0x80 up becomes two bytes: 0xEB gives 0xC0 | 3 = 0xC3 and 0x80 | 0x2B = 0xAB.
  // Letters are lower-cased first, so 0xC9 becomes 0xE9 and is written C3 A9. 0xD7 is the
  // multiplication sign and has no lower case, so it is written as it stands.
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"Zo\xEB", "^zo\xC3\xAB.amt"},
      {"\xC9MILE", "^\xC3\xA9mile.amt"},
      {"\xD7\xDF\xFF", "^\xC3\x97\xC3\x9F\xC3\xBF.amt"},
      {"\x80..\\x", "^\xC2\x80x.amt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = GolferFileName(c.name);
    EXPECT_EQ(file, c.file);
    bool ok = false;
    // Strips the leading "^" and the four characters of ".amt", five in all: the 9 bytes of
    // "^zo\xC3\xAB.amt" leave the 4 of the stem.
    const std::string back = GolferNameOfFileStem(file.substr(1, file.size() - 5), &ok);
    EXPECT_TRUE(ok);
    // The file names are compared, not the golfer names, because the stem has lost the letter
    // case: "\xC9MILE" comes back as "\xE9mile".
    EXPECT_EQ(GolferFileName(back.c_str()), file) << "the stem names the same file again";
  }
  // Names that share a file are one golfer's, whatever the letters' case.
  EXPECT_TRUE(SameGolferFile("Zo\xEB", "ZO\xCB"));
  EXPECT_TRUE(SameGolferFile("\xC9mile", "\xE9MILE"));
  EXPECT_TRUE(SameGolferFile("A..B", "ab"));
  EXPECT_FALSE(SameGolferFile("Zo\xEB", "Zoe"));
  // 0xD7 and 0xF7 lie 0x20 apart, just as a capital and its small letter do in this range, so
  // folding by that distance alone would wrongly give two golfers one file.
  EXPECT_FALSE(SameGolferFile("\xD7", "\xF7")) << "the signs are no letters";
  // Starts as true, so the check below passes only if the call itself clears it.
  bool ok = true;
  EXPECT_EQ(GolferNameOfFileStem("\xE2\x82\xAC", &ok), "") << "the euro sign is no Latin-1 byte";
  EXPECT_FALSE(ok);
  // 0xC3 opens a two-byte sequence and nothing follows it.
  GolferNameOfFileStem("a\xC3", &ok);
  EXPECT_FALSE(ok) << "a cut sequence";

  Player zoe;
  zoe.InitDefaults(0, 1);
  std::strcpy(zoe.name, "Zo\xEB");
  // The same rules through the disk: the save writes the UTF-8 name, the listing gives back the
  // stored Latin-1 name, and a load by the capital 0xCB finds the file.
  ASSERT_EQ(SaveGolferFile(&zoe, 1), ERR_NONE);
  EXPECT_TRUE(fs::exists(Players() + "^zo\xC3\xAB.amt"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Zo\xEB"}));
  Player back;
  EXPECT_EQ(LoadGolferFile(&back, "ZO\xCB"), ERR_NONE) << "found in other case";
}

// Ties the writer to the builder's bytes first and then reads that very file back, so an error
// made alike in writing and reading would still show in the byte comparison.
TEST_F(GolferFiles, ASavedGolferIsTheBuildersFileAndLoadsBackByAnyCase) {
  const mkdata::GolferFacts f = Facts();
  Player p;
  Fill(&p, f);
  ASSERT_EQ(SaveGolferFile(&p, 1), ERR_NONE);
  const Bytes file = Get("^ann lee.amt");
  ASSERT_EQ(file.size(), 164u);
  EXPECT_EQ(file, mkdata::golferfilebytes(f));

  Player back;
  // A computer golfer on purpose: the flags check below holds only if the load replaces this word
  // and leaves the golfer human.
  back.flags = GOLFER_COMPUTER;
  ASSERT_EQ(LoadGolferFile(&back, "ANN LEE"), ERR_NONE);
  EXPECT_STREQ(back.name, "Ann Lee");
  EXPECT_EQ(back.golferId, 2);
  EXPECT_EQ(back.flags, f.flags);
  EXPECT_EQ(back.bag, f.bag);
  EXPECT_EQ(back.club, 5);
  EXPECT_EQ(back.level, PRO);
  EXPECT_EQ(back.shaft, 2);
  EXPECT_EQ(back.teeSet, 3);
  EXPECT_EQ(back.viewOptions, 0x123456u);
  EXPECT_EQ(back.cameraSide, 12.5f);
  EXPECT_EQ(back.cameraHeight, -3.0f);
  // The rule alone is stored; loading arms the allowances again.
  EXPECT_EQ(back.mulligans, 0x32);
  EXPECT_EQ(BlockOf(back.stats), f.stats);
  EXPECT_EQ(back.scoreCard, 0) << "the file holds no score card";
}

// Sets the bytes by offset without the builder, so the reader is checked against the layout
// itself. The version is at 0, the golfer id at 4, the name at 8, the counters at 24, the bag at
// 132, single-byte settings from 136, the flags at 144, the view options at 152 and the two camera
// floats at 156 and 160, which ends at 164.
TEST_F(GolferFiles, AHandMadeFileIsReadFieldByField) {
  Bytes b(164, 0);
  putle32(&b[0], 0x17);
  putle32(&b[4], 3);
  std::memcpy(&b[8], "Zed", 3);
  putle32(&b[24], 77);    // first statistics counter
  putle32(&b[128], 99);   // last statistics counter
  putle32(&b[132], 0x1FFFF);
  b[136] = 16;  // putter in hand
  b[137] = 0;
  b[138] = 2;
  b[139] = 1;
  // The stored byte is the bare rule. Loading adds the allowances in the high four bits, so 2
  // comes back as 0x32.
  b[140] = 2;  // mulligans once a nine
  b[141] = 1;
  b[142] = SIMULATION;
  b[143] = 1;
  // The computer bit is stored deliberately: the reader must clear it and set the human bit, while
  // an option such as the risk meter passes through.
  putle32(&b[144], GOLFER_ACTIVE | GOLFER_COMPUTER | GOLFER_RISK_METER);
  b[148] = 1, b[149] = 2, b[150] = 0, b[151] = 1;
  putle32(&b[152], DEFAULT_VIEW_OPTIONS);
  putle32(&b[156], 0x40400000);  // 3.0f
  putle32(&b[160], 0xBF800000);  // -1.0f
  Put("^zed.amt", b);
  Player g;
  ASSERT_EQ(LoadGolferFile(&g, "Zed"), ERR_NONE);
  EXPECT_EQ(g.golferId, 3);
  EXPECT_STREQ(g.name, "Zed");
  EXPECT_EQ(g.bag, 0x1FFFFu);
  EXPECT_EQ(g.club, 16);
  EXPECT_EQ(g.caddie, 0);
  EXPECT_EQ(g.shotCaddie, 2);
  EXPECT_EQ(g.powerGuide, 1);
  EXPECT_EQ(g.mulligans, 0x32);
  EXPECT_EQ(g.teeSet, 1);
  EXPECT_EQ(g.level, SIMULATION);
  EXPECT_EQ(g.shaft, 1);
  EXPECT_EQ(g.flags, GOLFER_ACTIVE | GOLFER_HUMAN | GOLFER_RISK_METER) << "a loaded golfer is human";
  EXPECT_EQ(g.wind, 1);
  EXPECT_EQ(g.fairway, 2);
  EXPECT_EQ(g.rough, 1);
  EXPECT_EQ(g.viewOptions, DEFAULT_VIEW_OPTIONS);
  EXPECT_EQ(g.cameraSide, 3.0f);
  EXPECT_EQ(g.cameraHeight, -1.0f);
  const Bytes stats = BlockOf(g.stats);
  ASSERT_EQ(stats.size(), 108u);
  EXPECT_EQ(getle32(&stats[0]), 77u);
  // File offset 128 less the 24 where the counters begin is 104, the last of the 27 words.
  EXPECT_EQ(getle32(&stats[104]), 99u);
}

// Puts each spoilt file under the name of the golfer it is loaded for, and checks that the load
// and the listing agree: what the load refuses, the listing leaves out.
TEST_F(GolferFiles, FilesOfAnotherVersionOrSizeAreRefusedAndLeftOut) {
  const Bytes good = mkdata::golferfilebytes(Facts());
  Bytes tooLong = good;
  tooLong.push_back(0);
  Bytes unterminated = good;
  // Fills the whole 16-byte name field and leaves no terminator. The reader must end it itself at
  // 15 characters; the file is then good for the golfer with that cut name and refused for Ann
  // Lee.
  std::memset(&unterminated[8], 'Q', 16);
  mkdata::GolferFacts other = Facts("Bob");
  Bytes nameless = good;
  std::memset(&nameless[8], 0, 16);
  // Another letter case names the same file.
  mkdata::GolferFacts capitals = Facts("ANN LEE");
  const struct {
    const char* what;
    const char* golfer;  // whose file it is
    Bytes bytes;
    ErrorCode code;
    const char* read;  // the name read
  } cases[] = {
      {"version 22", "Ann Lee", mkdata::golferfilebytes(Facts(), 22), kGolferFileRefused, nullptr},
      {"cut by a byte", "Ann Lee", Bytes(good.begin(), good.end() - 1), kGolferFileRefused, nullptr},
      {"three bytes", "Ann Lee", Bytes(good.begin(), good.begin() + 3), kGolferFileRefused, nullptr},
      {"empty", "Ann Lee", {}, kGolferFileRefused, nullptr},
      {"a byte too many", "Ann Lee", tooLong, kGolferFileRefused, nullptr},
      {"a name without its end", "QQQQQQQQQQQQQQQ", unterminated, ERR_NONE, "QQQQQQQQQQQQQQQ"},
      {"a name without its end in another's file", "Ann Lee", unterminated, kGolferFileRefused, nullptr},
      {"another golfer's name", "Ann Lee", mkdata::golferfilebytes(other), kGolferFileRefused, nullptr},
      {"no name", "Ann Lee", nameless, kGolferFileRefused, nullptr},
      {"the name in capitals", "Ann Lee", mkdata::golferfilebytes(capitals), ERR_NONE, "ANN LEE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied for each case because the cases use different file names, and a file
    // left from the case before would turn up in the listing.
    fs::remove_all(Players());
    fs::create_directory(Players());
    Put(GolferFileName(c.golfer), c.bytes);
    Player g;
    // The name and level are markers: a refusal must leave both, so the checks have to come before
    // anything is copied into the golfer.
    std::strcpy(g.name, "kept");
    g.level = CUSTOM;
    EXPECT_EQ(LoadGolferFile(&g, c.golfer), c.code);
    if (c.code == ERR_NONE) {
      EXPECT_STREQ(g.name, c.read) << "the name is cut to 15 characters and ended";
      EXPECT_EQ(Listed(), std::vector<std::string>{c.read});
    } else {
      EXPECT_STREQ(g.name, "kept");
      EXPECT_EQ(g.level, CUSTOM);
      EXPECT_TRUE(Listed().empty());
    }
  }
  Player none;
  EXPECT_EQ(LoadGolferFile(&none, "nobody"), ERR_FILE_NOT_FOUND);
}

// A file spoilt in one index or its camera placement is refused whole, the
// golfer as it was and the file left out of the listing; each value at its
// edge is taken. The figure bound is the table's largest, so that a golfer
// with a professional's figure loads before the profiles do.
TEST_F(GolferFiles, AFileWithAnIndexOrPlacementOutOfRangeIsRefused) {
  // Turns a float into its stored word, so that the table can hold floats, integers and single
  // bytes in one column.
  const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
  // Each row overwrites one value at a file offset, as a word or as a byte, in an otherwise good
  // file. Most bounds come as a pair, the last value taken and the first refused: shaft 2 and 3,
  // tee set 3 and 4. 0x7FC00000 is a NaN and 0xFF800000 is minus infinity, which a plain
  // comparison with one limit could let through.
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
    int width;
    bool taken;
  } cases[] = {
      {"the last figure", 4, kMaxProfileGolfers - 1, 4, true},
      {"a figure past the table", 4, kMaxProfileGolfers, 4, false},
      {"a huge figure", 4, 0x7FFFFFFF, 4, false},
      {"a negative figure", 4, 0xFFFFFFFF, 4, false},
      {"the putter", 136, CLUB_PUTTER, 1, true},
      {"past the putter", 136, CLUB_PUTTER + 1, 1, false},
      {"the fourth tee set", 141, 3, 1, true},
      {"a fifth tee set", 141, 4, 1, false},
      {"custom level", 142, CUSTOM, 1, true},
      {"past custom", 142, CUSTOM + 1, 1, false},
      {"flex shaft", 143, 2, 1, true},
      {"a fourth shaft", 143, 3, 1, false},
      {"the camera not placed", 156, bits(kPlacementNotSet), 4, true},
      {"the camera aside", 156, bits(-2.5f), 4, true},
      {"the camera height no number", 160, 0x7FC00000, 4, false},
      {"the camera side endless", 156, 0xFF800000, 4, false},
      {"the camera miles off", 160, bits(1.0e30f), 4, false},
  };
  // The second pass makes a game and marks it as resumed. A resumed load does not take the file's
  // settings, yet it must refuse a spoilt file all the same. The plain pass runs first, since the
  // game stays in place once it is made.
  for (const bool resumed : {false, true}) {
    if (resumed) {
      ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_STROKE));
      gGame->holeRestarted = 1;
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (resumed ? " (resumed game)" : ""));
      Bytes b = mkdata::golferfilebytes(Facts());
      if (c.width == 4)
        putle32(&b[c.at], c.value);
      else
        b[c.at] = uint8_t(c.value);
      Put("^ann lee.amt", b);
      Player g;
      std::strcpy(g.name, "kept");
      g.golferId = 1;
      g.level = NOVICE;
      const ErrorCode code = LoadGolferFile(&g, "Ann Lee");
      EXPECT_EQ(code, c.taken ? ERR_NONE : kGolferFileRefused);
      // In a resumed game the golfer keeps its own name and settings even when the file is taken,
      // so these fields can tell a taken file from a refused one only in the plain pass.
      if (!resumed) {
        EXPECT_STREQ(g.name, c.taken ? "Ann Lee" : "kept");
        EXPECT_EQ(g.golferId, c.taken ? int32_t(getle32(&b[4])) : 1);
        EXPECT_EQ(g.level, c.taken ? b[142] : uint8_t(NOVICE));
      }
      EXPECT_EQ(Listed().size(), c.taken ? 1u : 0u);
      EXPECT_EQ(Get("^ann lee.amt"), b) << "a refused file is left as it is";
    }
  }
}

// Mixes good files with an old version, a text file and a folder named like a golfer file. Only
// names whose file really loads may be called back.
TEST_F(GolferFiles, TheListingTakesEachFilesStoredName) {
  mkdata::GolferFacts a = Facts("Ann Lee");
  mkdata::GolferFacts b = Facts("Bo");
  mkdata::GolferFacts old = Facts("Old");
  Put("^ann lee.amt", mkdata::golferfilebytes(a));
  Put("^bo.amt", mkdata::golferfilebytes(b));
  Put("^old.amt", mkdata::golferfilebytes(old, 22));
  Put("notes.txt", {1, 2, 3});
  // Its first character is dropped unseen: it is looked for as "^bo.amt".
  Put("xbo.amt", {1, 2, 3});
  fs::create_directory(Players() + "^folder.amt");
  // "Bo" comes twice: once for its own file and once for "xbo.amt", whose stem leads to the same
  // "^bo.amt". The check for copies therefore does not join files that differ in their first
  // character. The three junk bytes of "xbo.amt" are not what gets read.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Ann Lee", "Bo", "Bo"}));
  // A resumed game changes nothing of the listing.
  ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_STROKE));
  gGame->holeRestarted = 1;
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Ann Lee", "Bo", "Bo"}));
}

// A golfer's file copied in beside the game's own under the same name in
// other case (or only in other case) is one golfer: listed once, and gone
// with every copy when deleted; other golfers' files stay.
TEST_F(GolferFiles, CopiesInOtherCaseAreOneGolferListedOnceAndDeletedTogether) {
  mkdata::GolferFacts ash = Facts("Ashcombe");
  mkdata::GolferFacts zoe = Facts("Zo\xEB");
  mkdata::GolferFacts bo = Facts("Bo");
  const struct {
    const char* what;
    std::vector<std::string> files;
  } cases[] = {
      {"the game's own and a copy in capitals", {"^ashcombe.amt", "^ASHCOMBE.AMT"}},
      {"three copies", {"^Ashcombe.amt", "^ashcombe.amt", "^ASHCOMBE.AMT"}},
      {"only copies in other case", {"^ASHCOMBE.AMT", "^Ashcombe.Amt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the folder but keeps the folder itself, so that gPlayersDir still names an existing
    // place.
    for (const auto& e : fs::directory_iterator(Players())) fs::remove_all(e.path());
    for (const std::string& f : c.files) Put(f, mkdata::golferfilebytes(ash));
    Put("^bo.amt", mkdata::golferfilebytes(bo));
    // Accented letters fold as the golfer's file name folds them.
    Put("^zo\xC3\xAB.amt", mkdata::golferfilebytes(zoe));
    Put("^ZO\xC3\xAB.AMT", mkdata::golferfilebytes(zoe));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Ashcombe", "Bo", "Zo\xEB"}));
    EXPECT_EQ(DeleteGolferFile("Ashcombe"), ERR_NONE);
    // The copies of the other golfer must both survive the delete and still be listed as one.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Bo", "Zo\xEB"})) << "the deleted golfer came back";
    for (const std::string& f : c.files) EXPECT_FALSE(fs::exists(Players() + f)) << f;
    EXPECT_TRUE(fs::exists(Players() + "^bo.amt"));
  }
  EXPECT_NE(DeleteGolferFile("Nobody"), ERR_NONE) << "a golfer without a file";
}

// A golfer's file copied in from a disk that writes names in capitals,
// accented letters too: the golfer is listed, loaded, saved in that file
// and deleted with it, as ^ASHCOMBE.AMT is.
TEST_F(GolferFiles, AFileNamedInAccentedCapitalsIsTheGolfersOwn) {
  // 0xEB has the capital 0xCB, written C3 8B, so folding the bytes as ASCII would miss these
  // files; the names have to be read as UTF-8 before their case is compared. The last row mixes a
  // capital stem with a small ".amt".
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"Zo\xEB", "^ZO\xC3\x8B.AMT"},
      {"\xC9lodie Br\xFBl\xE9", "^\xC3\x89LODIE BR\xC3\x9BL\xC3\x89.AMT"},
      {"\xDEor \xC5s", "^\xC3\x9EOR \xC3\x85S.amt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& e : fs::directory_iterator(Players())) fs::remove_all(e.path());
    mkdata::GolferFacts facts = Facts(c.name);
    Put(c.file, mkdata::golferfilebytes(facts));
    Put("^bo.amt", mkdata::golferfilebytes(Facts("Bo")));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Bo", c.name}));
    Player p;
    ASSERT_EQ(LoadGolferFile(&p, c.name), ERR_NONE);
    EXPECT_STREQ(p.name, c.name);
    EXPECT_EQ(p.teeSet, facts.teeSet);
    // The facts hold tee set 3, so reading 1 after the save proves that the load finds the file
    // that was just written.
    p.teeSet = 1;
    // With create 0 the save has to recognise the capital-named file as the golfer's existing one;
    // otherwise it would write nothing and the reload would still give tee set 3.
    ASSERT_EQ(SaveGolferFile(&p, 0), ERR_NONE);
    EXPECT_FALSE(fs::exists(Players() + GolferFileName(c.name))) << "a second file beside the golfer's own";
    Player again;
    ASSERT_EQ(LoadGolferFile(&again, c.name), ERR_NONE);
    EXPECT_EQ(again.teeSet, 1) << "the save went elsewhere";
    EXPECT_EQ(DeleteGolferFile(c.name), ERR_NONE);
    EXPECT_FALSE(fs::exists(Players() + c.file));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Bo"}));
  }
}

// Earlier builds named the file of a Latin-1 name by its own bytes, no
// UTF-8: the golfer is listed, loaded, and moved to today's name by its
// next save; a delete takes the old file too, also where today's file
// stands beside it already (a move cut short, a golfer made again).
TEST_F(GolferFiles, AFileAnEarlierBuildNamedInLatin1BytesIsTheGolfersOwn) {
  // In "^zo\xEB.amt" the byte 0xEB would open a three-byte UTF-8 sequence, but a dot follows, so
  // the name is no UTF-8 and is read as Latin-1. The last row puts today's file beside the old
  // one, which changes what a save may remove.
  const struct {
    const char* name;
    const char* file;
    bool alsoMoved;  // today's file stands beside it already
  } cases[] = {
      {"Zo\xEB", "^zo\xEB.amt", false},
      {"\xC9lodie Br\xFBl\xE9", "^\xC9lodie br\xFBl\xE9.amt", false},
      {"\xC9MILE", "^\xC9MILE.AMT", false},
      {"Zo\xEB", "^zo\xEB.amt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& e : fs::directory_iterator(Players())) fs::remove_all(e.path());
    mkdata::GolferFacts facts = Facts(c.name);
    Put(c.file, mkdata::golferfilebytes(facts));
    if (c.alsoMoved) Put(GolferFileName(c.name), mkdata::golferfilebytes(facts));
    Put("^bo.amt", mkdata::golferfilebytes(Facts("Bo")));
    Put("^\xE2\x82\xAC.amt", mkdata::golferfilebytes(Facts("\x80")));  // UTF-8 outside Latin-1: none of ours
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Bo", c.name}));
    Player p;
    ASSERT_EQ(LoadGolferFile(&p, c.name), ERR_NONE);
    EXPECT_STREQ(p.name, c.name);
    EXPECT_EQ(p.teeSet, facts.teeSet);
    p.teeSet = 1;
    // The old file counts as existing, so even a save with create 0 writes, and the result lands
    // under today's name.
    ASSERT_EQ(SaveGolferFile(&p, 0), ERR_NONE) << "an update of the golfer's file";
    EXPECT_TRUE(fs::exists(Players() + GolferFileName(c.name))) << "written under today's name";
    // The old file goes where it was the one read; beside today's it stays.
    EXPECT_EQ(fs::exists(Players() + c.file), c.alsoMoved) << "the old file";
    Player again;
    ASSERT_EQ(LoadGolferFile(&again, c.name), ERR_NONE);
    EXPECT_EQ(again.teeSet, 1) << "the save went elsewhere";
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Bo", c.name}));
    // Back to the old file alone (with its copy where a move was cut short):
    // the delete takes every file of the golfer.
    fs::remove(Players() + GolferFileName(c.name));
    Put(c.file, mkdata::golferfilebytes(facts));
    if (c.alsoMoved) Put(GolferFileName(c.name), mkdata::golferfilebytes(facts));
    EXPECT_EQ(DeleteGolferFile(c.name), ERR_NONE);
    EXPECT_FALSE(fs::exists(Players() + c.file));
    EXPECT_FALSE(fs::exists(Players() + GolferFileName(c.name)));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Bo"}));
  }
}

// Old files of one golfer in other letter case (copied in from elsewhere)
// all go with the golfer, also with no file of today's name: one left
// behind would list the deleted golfer again.
TEST_F(GolferFiles, ADeleteTakesEveryCopyOfTheOldLatin1File) {
  // Runs once with the old copies alone and once with today's file beside them, since the delete
  // has to find the old copies whether or not the current name exists.
  for (const bool today : {false, true}) {
    SCOPED_TRACE(today);
    for (const auto& e : fs::directory_iterator(Players())) fs::remove_all(e.path());
    const Bytes b = mkdata::golferfilebytes(Facts("Zo\xEB"));
    Put("^zo\xEB.amt", b);
    Put("^ZO\xEB.AMT", b);
    Put("^Zo\xEB.Amt", b);
    if (today) Put(GolferFileName("Zo\xEB"), b);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Zo\xEB"}));
    EXPECT_EQ(DeleteGolferFile("Zo\xEB"), ERR_NONE);
    EXPECT_EQ(Listed(), (std::vector<std::string>{}));
    // Looks at the folder itself, because a leftover that the listing merely skips would pass the
    // check above.
    EXPECT_TRUE(fs::is_empty(Players()));
  }
}

// Where an old Latin-1 file and today's stand side by side, today's is the
// golfer's and a save writes it alone: the old file may hold years of
// statistics (a golfer made again while it stood unlisted) and stays, byte
// for byte, for a delete of the golfer to take.
TEST_F(GolferFiles, ASaveOfTodaysFileKeepsTheOldFileBesideIt) {
  // Three tee sets tell the files apart: 2 in the old file, 0 in today's and 1 after the save.
  // Whichever value a load returns shows which file it read.
  const char* const name = "Zo\xEB";
  mkdata::GolferFacts old = Facts(name);
  old.teeSet = 2;
  mkdata::GolferFacts fresh = Facts(name);
  fresh.teeSet = 0;
  const Bytes oldBytes = mkdata::golferfilebytes(old);
  Put("^zo\xEB.amt", oldBytes);
  Put(GolferFileName(name), mkdata::golferfilebytes(fresh));
  Player p;
  ASSERT_EQ(LoadGolferFile(&p, name), ERR_NONE);
  EXPECT_EQ(p.teeSet, 0) << "today's file is the golfer's";
  p.teeSet = 1;
  // The second pass saves over the file the first one wrote, so the old file must outlast both
  // kinds of save.
  for (const int create : {0, 1}) {
    SCOPED_TRACE(create);
    ASSERT_EQ(SaveGolferFile(&p, create), ERR_NONE);
    ASSERT_TRUE(fs::exists(Players() + "^zo\xEB.amt")) << "the old file removed by a save that never read it";
    EXPECT_EQ(Get("^zo\xEB.amt"), oldBytes);
    Player again;
    ASSERT_EQ(LoadGolferFile(&again, name), ERR_NONE);
    EXPECT_EQ(again.teeSet, 1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{name}));
  }
  EXPECT_EQ(DeleteGolferFile(name), ERR_NONE);
  EXPECT_EQ(Listed(), (std::vector<std::string>{}));
}

// A save killed before its rename leaves its temporary file (today's name,
// and an older run's, which held ".amt" inside): neither is a golfer.
TEST_F(GolferFiles, LeftoversOfAKilledSaveListNoGolferTwice) {
  mkdata::GolferFacts zed = Facts("Zed");
  const Bytes bytes = mkdata::golferfilebytes(zed);
  // The last two names hold ".amt" in the middle, so the listing must look for it at the end of
  // the name. They carry a complete golfer, and would list Zed again if they were accepted.
  for (const char* name : {"^zed.amt", ".^zed.amt.4242.0.fmtmp", "^zed.amt.tmp4242.1", "^zed.amt.tmp4242.2"})
    Put(name, bytes);
  Put(".^zed.amt.4242.3.fmtmp", {});
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Zed"}));
}

// Follows the create argument through its cases. A save that has nothing to write still answers
// ERR_NONE, so the folder has to be looked at to see whether a file was made.
TEST_F(GolferFiles, WhoIsWrittenAndWhen) {
  Player pro;
  Fill(&pro, Facts());
  // The human bit stays set beside the computer bit; the computer bit alone is enough to stop the
  // write.
  pro.flags |= GOLFER_COMPUTER;
  EXPECT_EQ(SaveGolferFile(&pro, 1), ERR_NONE);
  EXPECT_TRUE(fs::is_empty(Players())) << "a professional has no golfer file";
  Player p;
  Fill(&p, Facts());
  EXPECT_EQ(SaveGolferFile(&p, 0), ERR_NONE);
  EXPECT_TRUE(fs::is_empty(Players())) << "create 0 makes nothing";
  EXPECT_EQ(SaveGolferFile(&p, 1), ERR_NONE);
  EXPECT_EQ(SaveGolferFile(&p, 0), ERR_NONE);
  EXPECT_TRUE(fs::exists(Players() + "^ann lee.amt"));
  EXPECT_EQ(DeleteGolferFile("ANN LEE"), ERR_NONE);
  EXPECT_TRUE(fs::is_empty(Players()));
  EXPECT_NE(DeleteGolferFile("ANN LEE"), ERR_NONE);
}

// Gives the golfer in memory other settings than its file, so a value that crosses over in either
// direction is seen.
TEST_F(GolferFiles, AResumedGameKeepsTheGolfersSettingsOnBothSides) {
  mkdata::GolferFacts onDisk = Facts();
  Put("^ann lee.amt", mkdata::golferfilebytes(onDisk));
  ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_STROKE));
  gGame->holeRestarted = 1;
  Player g;
  std::strcpy(g.name, "Ann Lee");
  g.level = NOVICE;
  g.flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  g.viewOptions = 7;
  ASSERT_EQ(LoadGolferFile(&g, "Ann Lee"), ERR_NONE);
  EXPECT_EQ(g.level, NOVICE);
  EXPECT_EQ(g.viewOptions, 7u);
  // The computer bit has become human, but the file's tap-ins option is not taken: in a resumed
  // game the golfer keeps its own options.
  EXPECT_EQ(g.flags, GOLFER_ACTIVE | GOLFER_HUMAN);
  EXPECT_EQ(BlockOf(g.stats), onDisk.stats);
  // Saving: version, name and statistics only.
  auto* stats = static_cast<uint32_t*>(LockHandle(g.stats));
  stats[0] = 0xABCD;
  UnlockHandle(g.stats);
  ASSERT_EQ(SaveGolferFile(&g, 0), ERR_NONE);
  mkdata::GolferFacts want = onDisk;
  putle32(want.stats.data(), 0xABCD);
  // The expected file differs from the old one in the first counter alone. Had the save stored the
  // golfer's level as well, NOVICE would stand where the file has PRO.
  EXPECT_EQ(Get("^ann lee.amt"), mkdata::golferfilebytes(want));
}

// The game reads its golfers' files again before play: the file's flags
// word brings the golfer's options, never its place in the round (a word
// without the active bit left a golfer with no figure and a ball at the
// origin).
TEST_F(GolferFiles, ReadingARostersFilesAgainKeepsEachGolferInTheRound) {
  // Each row pairs the file's flags word with the flags the golfer has in the round. The word with
  // every bit set carries the computer, out and left bits as well, none of which may reach the
  // golfer.
  const struct {
    const char* what;
    uint32_t fileFlags;
    uint32_t before;
  } cases[] = {
      {"a file without the active bit", GOLFER_TAP_INS, GOLFER_ACTIVE | GOLFER_HUMAN},
      {"a file with every bit", 0xFFFFFFFF, GOLFER_ACTIVE | GOLFER_HUMAN},
      {"a golfer out of a shoot-out", GOLFER_ACTIVE | GOLFER_TAP_INS, GOLFER_ACTIVE | GOLFER_HUMAN | GOLFER_OUT},
      {"a golfer who left", GOLFER_ACTIVE, GOLFER_ACTIVE | GOLFER_HUMAN | GOLFER_LEFT | GOLFER_OUT},
  };
  // The bits that the round owns. They are compared with the value before the reload, while the
  // tap-ins bit is compared with the file.
  constexpr uint32_t kState = GOLFER_ACTIVE | GOLFER_OUT | GOLFER_LEFT;
  ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_STROKE));
  for (const bool whole : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (whole ? " (the game's reload)" : " (the roster's reload)"));
      mkdata::GolferFacts f = Facts();
      f.flags = c.fileFlags;
      Put("^ann lee.amt", mkdata::golferfilebytes(f));
      Player* p = gGame->roster->GetPlayer(0);
      Fill(p, Facts());
      // Must follow Fill, which writes the flags of the facts. The NOVICE level set next differs
      // from the file's PRO, so the level shows whether the file was read at all.
      p->flags = c.before;
      p->level = NOVICE;
      if (whole)
        EXPECT_EQ(gGame->ReloadHumanGolfers(), 1);
      else
        gGame->roster->ReloadGolferFiles();
      EXPECT_EQ(p->level, PRO) << "the file was read";
      EXPECT_EQ(p->flags & kState, c.before & kState);
      EXPECT_EQ(p->flags & GOLFER_TAP_INS, c.fileFlags & GOLFER_TAP_INS) << "the options come from the file";
      EXPECT_TRUE(p->flags & GOLFER_HUMAN);
      EXPECT_FALSE(p->flags & GOLFER_COMPUTER);
    }
  }
}

// Fills the four slots and gives each a file with the same bytes, then resets the totals. Every
// player's money must be cleared in memory, but only the file of slot 1, the local player, may
// change.
TEST_F(GolferFiles, ANetworkGameWritesOnlyThisMachinesPlayers) {
  ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_STROKE));
  gGame->networkGame = 1;
  gGame->localPlayer = 1;
  Roster* roster = gGame->roster;
  const char* names[] = {"Ann", "Bo", "Cy", "Di"};
  for (int i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    Fill(p, Facts());
    std::strcpy(p->name, names[i]);
    p->money = 50;
    Put(GolferFileName(names[i]), mkdata::golferfilebytes(mkdata::GolferFacts{}));
  }
  // One copy serves all four comparisons, because the files were laid out with identical bytes.
  const Bytes before = Get("^ann.amt");
  roster->ResetHumanTotals();
  for (int i = 0; i < kRosterSlots; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(roster->GetPlayer(i)->money, 0u);
    if (i == 1)
      EXPECT_NE(Get(GolferFileName(names[i])), before);
    else
      EXPECT_EQ(Get(GolferFileName(names[i])), before) << "another machine's golfer file was written";
  }
  // A golfer outside the roster (the editor's) is written all the same.
  Player editing;
  Fill(&editing, Facts());
  EXPECT_EQ(SaveGolferFile(&editing, 1), ERR_NONE);
  EXPECT_TRUE(fs::exists(Players() + "^ann lee.amt"));
}

TEST_F(GolferFiles, AFailedWriteLeavesTheOldFile) {
  Put("^ann lee.amt", mkdata::golferfilebytes(Facts()));
  const Bytes before = Get("^ann lee.amt");
  Player p;
  Fill(&p, Facts());
  // Differs from the PRO on disk, so a write that got through would change the bytes and be
  // noticed.
  p.level = NOVICE;
  os::setrenamefault(true);
  EXPECT_EQ(SaveGolferFile(&p, 0), ERR_WRITE);
  // The faults are switched off before the next step because they are set outside the test object
  // and would otherwise reach later writes.
  os::setrenamefault(false);
  EXPECT_EQ(Get("^ann lee.amt"), before);
  os::setwritefault(100);
  EXPECT_EQ(SaveGolferFile(&p, 0), ERR_DISK_FULL);
  os::setwritefault(-1);
  EXPECT_EQ(Get("^ann lee.amt"), before);
  // Counts the entries of the folder: one means that neither failed save left its temporary file
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(Players()), {}), 1);
}

TEST_F(GolferFiles, APlayersFolderRemovedWhileRunningIsMadeAgainByTheEditorsSave) {
  Put("^ann lee.amt", mkdata::golferfilebytes(Facts()));
  Player p;
  Fill(&p, Facts());
  const std::string moved = home_.path() + "/Players.moved";
  // Moves the folder away while the game still holds its place in gPlayersDir, as a user might do
  // with the program running.
  fs::rename(Players(), moved);
  // The end of a round writes only golfers that have a file: none now.
  EXPECT_EQ(SaveGolferFile(&p, 0), ERR_NONE);
  EXPECT_FALSE(fs::exists(Players()));
  // The editor's save makes the folder again and writes the golfer.
  EXPECT_EQ(SaveGolferFile(&p, 1), ERR_NONE);
  EXPECT_EQ(Get("^ann lee.amt"), mkdata::golferfilebytes(Facts()));
  EXPECT_EQ(Listed(), std::vector<std::string>{"Ann Lee"});
  // A plain file where the folder was: a clear error, the file untouched.
  fs::remove_all(Players());
  filestest::PutFile(home_.path() + "/Players", Bytes{1, 2, 3});
  EXPECT_NE(SaveGolferFile(&p, 1), ERR_NONE);
  EXPECT_EQ(Read(home_.path() + "/Players"), (Bytes{1, 2, 3}));
}

// A record has a fixed length whatever the golfer holds: the missing score card becomes 720 zeros
// at offsets 180 to 899, so the fields after it keep their places.
TEST(PlayerRecords, TheRecordIsTheBuildersWithZerosForMissingBlocks) {
  mkdata::GolferFacts f = Facts();
  f.scoreCard.clear();
  Player p;
  Fill(&p, f);
  RecordBuffer out;
  EXPECT_EQ(p.WriteRecord(&out), 0);
  ASSERT_EQ(out.Size(), 930u);
  EXPECT_EQ(out.Bytes(), mkdata::playerrecordbytes(f));
  EXPECT_EQ(Bytes(out.Bytes().begin() + 180, out.Bytes().begin() + 900), Bytes(720, 0));
  // By hand: the unaligned view options and the settings tail.
  const Bytes& b = out.Bytes();
  EXPECT_EQ(getle32(&b[0]), f.flags);
  EXPECT_EQ(getle32(&b[20]), kDefaultBag);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[24])), "Ann Lee");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[40])), "annl");
  EXPECT_EQ(getle32(&b[900]), 1234567u);
  EXPECT_EQ(getle16(&b[904]), 3u);
  EXPECT_EQ(b[906], 5);
  // The settings tail starts at 906 with seven single bytes, so the view options begin at 913, off
  // any word boundary, and are read byte by byte. The camera side at 922 and the height at 926 end
  // the record at 930.
  EXPECT_EQ(getle32(&b[913]), 0x123456u);
  EXPECT_EQ(b[919], 0x32);
  EXPECT_EQ(getle32(&b[922]), 0x41480000u);  // 12.5f

  Player back;
  RecordBuffer in(b);
  EXPECT_EQ(back.ReadRecord(&in), 0);
  EXPECT_EQ(in.Position(), 930u);
  EXPECT_STREQ(back.name, "Ann Lee");
  EXPECT_EQ(back.money, 1234567u);
  EXPECT_EQ(back.viewOptions, 0x123456u);
  EXPECT_EQ(back.ballLiePoint.y, -2.25f);
  // Reading a record makes a score card even when its bytes are zeros. The stream form differs: it
  // drops the card of a golfer who has no block.
  EXPECT_EQ(BlockOf(back.scoreCard), Bytes(720, 0)) << "a new score card of zeros";
  EXPECT_EQ(BlockOf(back.stats), f.stats);
}

TEST(PlayerRecords, TheSettingsTailAloneIsRewritten) {
  const Bytes record = mkdata::playerrecordbytes(Facts());
  Bytes file(40, 0xEE);
  file.insert(file.end(), record.begin(), record.end());
  RecordBuffer buf(file);
  // The position must be the start of the record, since the settings are found from there: 40 +
  // 906 = 946. The bytes of 0xEE in front show whether anything is written before the record.
  buf.Seek(40);
  Player p;
  Fill(&p, Facts());
  p.club = 9;
  p.cameraHeight = 2.0f;
  // A change outside the settings tail. The expected record keeps the old money, so it must not
  // reach the buffer.
  p.money = 1;
  p.RewriteSettings(&buf);
  mkdata::GolferFacts want = Facts();
  want.club = 9;
  want.cameraHeight = 2.0f;
  Bytes expect(40, 0xEE);
  const Bytes changed = mkdata::playerrecordbytes(want);
  expect.insert(expect.end(), changed.begin(), changed.end());
  EXPECT_EQ(buf.Bytes(), expect);
}

// The bounds a golfer record from another machine is taken within, each at
// its edge and one past it.
TEST(PlayerRecords, ARemoteRecordsIndicesAreInRangeOrItIsRefused) {
  // The golfer id is checked against the loaded profile table, so the profiles have to be there
  // before the count is taken.
  LoadDefaultGolferProfiles();
  const int32_t ids = GetProfileGolferCount();
  ASSERT_GT(ids, 4);
  // Each row changes one field of a new golfer through a function pointer. Such lambdas cannot
  // capture, so the profile count is passed in as an argument. The first row changes nothing and
  // shows that the defaults themselves pass; -100 yards is taken and 100.5 refused, so the limit
  // itself is inside.
  struct Case {
    const char* what;
    void (*set)(Golfer*, int32_t ids);
    bool taken;
  } cases[] = {
      {"a new golfer", [](Golfer*, int32_t) {}, true},
      {"the putter", [](Golfer* g, int32_t) { g->club = CLUB_PUTTER; }, true},
      {"past the putter", [](Golfer* g, int32_t) { g->club = CLUB_PUTTER + 1; }, false},
      {"custom level", [](Golfer* g, int32_t) { g->level = CUSTOM; }, true},
      {"past custom", [](Golfer* g, int32_t) { g->level = CUSTOM + 1; }, false},
      {"the fourth tee set", [](Golfer* g, int32_t) { g->teeSet = 3; }, true},
      {"a fifth tee set", [](Golfer* g, int32_t) { g->teeSet = 4; }, false},
      {"flex shaft", [](Golfer* g, int32_t) { g->shaft = 2; }, true},
      {"a fourth shaft", [](Golfer* g, int32_t) { g->shaft = 3; }, false},
      {"the last profile", [](Golfer* g, int32_t n) { g->golferId = n - 1; }, true},
      {"past the profiles", [](Golfer* g, int32_t n) { g->golferId = n; }, false},
      {"a negative id", [](Golfer* g, int32_t) { g->golferId = -1; }, false},
      {"no swing kind", [](Golfer* g, int32_t) { g->swingKind[1] = kNoSwingKind; }, true},
      {"past no swing kind", [](Golfer* g, int32_t) { g->swingKind[1] = kNoSwingKind + 1; }, false},
      {"a negative swing kind", [](Golfer* g, int32_t) { g->swingKind[0] = -1; }, false},
      {"the camera placement unset", [](Golfer* g, int32_t) { g->cameraSide = g->cameraHeight = kPlacementNotSet; },
       true},
      {"a camera side 100 yards off", [](Golfer* g, int32_t) { g->cameraSide = -100.0f; }, true},
      {"a camera side past 100 yards", [](Golfer* g, int32_t) { g->cameraSide = 100.5f; }, false},
      {"a camera height that is no number",
       [](Golfer* g, int32_t) { g->cameraHeight = std::numeric_limits<float>::quiet_NaN(); }, false},
      {"a lie point far down the course", [](Golfer* g, int32_t) { g->ballLiePoint = {4000.0f, -6000.0f, 80.0f}; },
       true},
      {"a lie point that is no number",
       [](Golfer* g, int32_t) { g->ballLiePoint.z = std::numeric_limits<float>::quiet_NaN(); }, false},
      {"an endless lie point",
       [](Golfer* g, int32_t) { g->ballLiePoint.x = std::numeric_limits<float>::infinity(); }, false},
  };
  for (const Case& c : cases) {
    // A fresh golfer for each row, so that a value spoilt by one row cannot decide the next.
    Golfer g;
    g.InitDefaults(0, 1);
    c.set(&g, ids);
    EXPECT_EQ(GolferRecordInRange(g), c.taken) << c.what;
  }
}

// The stream is the record without the 4 bytes of money and 2 of skins: 930 - 6 = 924. What
// follows them moves down by 6, so the club is at 900 instead of 906 and the camera side at 916
// instead of 922.
TEST(PlayerRecords, TheStreamFormLeavesOutMoneyAndSkins) {
  const mkdata::GolferFacts f = Facts();
  Player p;
  Fill(&p, f);
  RecordBuffer out;
  p.WriteToStream(&out);
  ASSERT_EQ(out.Size(), 924u);
  EXPECT_EQ(out.Bytes(), mkdata::golferstreambytes(f));
  EXPECT_EQ(out.Bytes()[900], f.club);
  EXPECT_EQ(getle32(&out.Bytes()[916]), 0x41480000u);

  // Into a golfer without blocks: the score card is consumed and dropped,
  // the statistics are made.
  Bytes twice = out.Bytes();
  // Two golfers end to end: the first read must stop at 924 even though it drops the score card,
  // or the second would start in the wrong place.
  twice.insert(twice.end(), out.Bytes().begin(), out.Bytes().end());
  RecordBuffer in(twice);
  Player back;
  back.money = 9;
  back.ReadFromStream(&in);
  EXPECT_EQ(in.Position(), 924u);
  EXPECT_EQ(back.scoreCard, 0);
  EXPECT_EQ(BlockOf(back.stats), f.stats);
  // Money is not in the stream, so the golfer's own value has to survive the read.
  EXPECT_EQ(back.money, 9u);
  EXPECT_EQ(back.club, f.club);
  EXPECT_EQ(back.cameraHeight, f.cameraHeight);
  back.ReadFromStream(&in);
  // The second read uses the buffer to its last byte, which must not count as running short.
  EXPECT_FALSE(in.Short());
  // A block cut short reads zeros past its end and says so.
  RecordBuffer cut(twice.data(), 500);
  // 500 falls inside the score card, at offsets 180 to 899 of the stream, so the rest of the card
  // and all the settings lie past the end.
  back.ReadFromStream(&cut);
  EXPECT_TRUE(cut.Short());
}

// The network player file is read into the golfer that hosts or joins:
// one whose numbers are spoilt is refused and the player stays as it was.
TEST_F(GolferFiles, ASpoiltNetworkPlayerFileIsRefused) {
  // The bound on the golfer id comes from the loaded profiles, both for the reader and for the row
  // one past the table.
  LoadDefaultGolferProfiles();
  const Bytes good = mkdata::netplayerbytes(Facts());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The helpers take an offset within the player record and add 2 for the version word in front of
  // it. Each works on its own copy of the good file, so a row holds one spoilt value.
  auto f32 = [&](size_t at, float v) {
    Bytes b = good;
    putle32(&b[2 + at], std::bit_cast<uint32_t>(v));
    return b;
  };
  auto u8 = [&](size_t at, uint8_t v) {
    Bytes b = good;
    b[2 + at] = v;
    return b;
  };
  auto u32 = [&](size_t at, uint32_t v) {
    Bytes b = good;
    putle32(&b[2 + at], v);
    return b;
  };
  // The name field at offset 24, NUL-padded to its 16 bytes.
  auto named = [&](const char* name) {
    Bytes b = good;
    // The field is cleared first, or a name shorter than "Ann Lee" would keep the tail of the old
    // one. A name may have 15 bytes at most, so that a zero still ends it.
    std::fill(b.begin() + 2 + 24, b.begin() + 2 + 24 + 16, 0);
    std::memcpy(&b[2 + 24], name, std::strlen(name));
    return b;
  };
  // Rows without a name expect "Ann Lee" through the default. The literals "\xD1" "and\xFA" are
  // split because the "a" would otherwise be read as another digit of the hex escape. "Big
  // OPERATOR" and "o P e r a t o r" show that neither letter case nor spaces hide the refused
  // word.
  const struct {
    const char* what;
    Bytes bytes;
    ErrorCode code;
    const char* name = "Ann Lee";
  } cases[] = {
      {"a sound file", good, ERR_NONE},
      // Names the net golfer's editor takes, in the code page's bytes.
      {"accents, @ and an apostrophe", named("J\xF6rg@\xDC'x"), ERR_NONE, "J\xF6rg@\xDC'x"},
      {"brackets", named("Zo\xEB [NL]"), ERR_NONE, "Zo\xEB [NL]"},
      {"a tilde and an acute", named("\xD1" "and\xFA"), ERR_NONE, "\xD1" "and\xFA"},
      {"the field's longest", named("Abcdefghijklmn\xE9"), ERR_NONE, "Abcdefghijklmn\xE9"},
      {"digits and a hyphen", named("Ann-Marie 2"), ERR_NONE, "Ann-Marie 2"},
      {"a blank name", named("   "), kGolferFileRefused},
      {"no name", named(""), kGolferFileRefused},
      {"a control character", named("Ann\tLee"), kGolferFileRefused},
      {"the operator's word", named("Big OPERATOR"), kGolferFileRefused},
      {"the operator's word spaced", named("o P e r a t o r"), kGolferFileRefused},
      {"the camera placement unset", f32(922, kPlacementNotSet), ERR_NONE},
      {"a camera side that is no number", f32(922, nan), kGolferFileRefused},
      {"a camera height a mile up", f32(926, 1760.0f), kGolferFileRefused},
      {"a lie point that is no number", f32(8, nan), kGolferFileRefused},
      {"a figure past the profiles", u32(4, uint32_t(GetProfileGolferCount())), kGolferFileRefused},
      {"a club past the putter", u8(906, CLUB_PUTTER + 1), kGolferFileRefused},
      {"a level past custom", u8(907, CUSTOM + 1), kGolferFileRefused},
      {"a fourth shaft", u8(912, 3), kGolferFileRefused},
      {"a fifth tee set", u8(920, 4), kGolferFileRefused},
      {"a swing kind past none", u32(60, kNoSwingKind + 1), kGolferFileRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    filestest::PutFile(home_.path() + "/" + kNetPlayerFile, c.bytes);
    Player p;
    // Markers for a refusal: the whole record must be checked before the player takes over the
    // name or the camera placement.
    std::strcpy(p.name, "Before");
    p.cameraSide = 1.0f;
    EXPECT_EQ(LoadNetPlayers(&p), c.code);
    if (c.code == ERR_NONE) {
      EXPECT_STREQ(p.name, c.name);
    } else {
      EXPECT_STREQ(p.name, "Before");
      EXPECT_EQ(p.cameraSide, 1.0f);
    }
  }
}

TEST_F(GolferFiles, TheNetworkPlayerFileHoldsOneRecordWithoutBlocks) {
  Player p;
  Fill(&p, Facts());
  // The saved record must drop the out bit and still be active, so the expected file is built from
  // the facts without this change.
  p.flags |= GOLFER_OUT;
  SaveNetPlayers(&p);
  // Saving lets go of the player's own blocks, so a caller that still needs the statistics or the
  // score card has to keep them elsewhere first.
  EXPECT_EQ(p.stats, 0);
  EXPECT_EQ(p.scoreCard, 0);
  mkdata::GolferFacts want = Facts();
  want.stats.clear();
  want.scoreCard.clear();
  const Bytes file = Read(home_.path() + "/NetPlayr.dat");
  // Two bytes of version and the 930 of one record; the blocks that were let go are written as
  // zeros and do not shorten the file.
  ASSERT_EQ(file.size(), 932u);
  EXPECT_EQ(file, mkdata::netplayerbytes(want));
  EXPECT_EQ(getle16(&file[0]), 4u);
  EXPECT_EQ(getle32(&file[2]) & (GOLFER_ACTIVE | GOLFER_OUT), GOLFER_ACTIVE);
}

}  // namespace
