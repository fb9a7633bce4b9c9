// The hole description parser and the hole data archive reader on
// hand-made files: the directives and their guards, and damaged archives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/audio/game_audio.h"
#include "app/audio/sound_object.h"
#include "app/res/vfile.h"
#include "course/load/hole_data.h"
#include "course/load/hole_description.h"
#include "course/load/hole_loader.h"
#include "app/res/testfiles.h"
#include "course/load/hole_loading_testing.h"
#include "course/load/hole_objects.h"
#include "course/load/hole_testing.h"
#include "course/terrain/hole_render.h"
#include "os/msgbox.h"
#include "round/game/game.h"
#include "round/physics/surface.h"

namespace {

using holetest::Bytes;
using holetest::Word;

// Fixture that writes small hand-made hole files under install/DATA, runs the description parser
// on them and lets a test look at the globals it filled. Message boxes are captured instead of
// shown, so a test can count them.
class HoleFiles : public audiotest::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    course_ = data_;
    FileSpec::AppendPath(&course_, "COURSES|TEST");
    ui_ = data_;
    FileSpec::AppendPath(&ui_, "UI");
    Put("install/DATA/COURSES/TEST/lies.fsh", holetest::LieBank());
    // Width 20, height 40 and hot spot column 8 are the numbers from which the object test derives
    // its reaches and scale.
    Put("install/DATA/COURSES/TEST/tree.fsh", holetest::ImageFile(20, 40, 8));
    Put("install/DATA/COURSES/TEST/bush.fsh", holetest::ImageFile(10, 10, 5));
    Put("install/DATA/COURSES/pinflag.fsh", holetest::ImageFile(4, 8, 0));
    // Answering every box with OK keeps a test from waiting on a dialog; the text is stored for
    // Boxes().
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes_.push_back(text);
      return os::IDOK;
    });
  }
  // The capture goes first because its lambda holds this fixture. The hole is released before the
  // base class is torn down, and gGame is cleared because HoleArchive points it at a member that
  // dies with the fixture.
  void TearDown() override {
    os::setmessageboxcapture({});
    UnloadHole();
    FreeHoleGrids();
    HeldHole::Release();
    gGame = nullptr;
    AudioTest::TearDown();
  }

  // Parses a description of the given lines (CR LF), with the lie bank
  // declared first unless told otherwise.
  ErrorCode Describe(const std::string& lines, bool withBank = true) {
    // The bank line has to come before any TEXTURE line of the test, since those name shapes
    // inside the bank. Tests that declare a bank of their own, or want none, pass false.
    std::string text = withBank ? "TEXTUREFILE data\\courses\\test\\lies.fsh\r\n" : "";
    text += lines;
    Put("install/DATA/COURSES/TEST/H01.hnf", text);
    return LoadHoleDescription(&gInstallDir, &course_, &ui_, "H01.hnf", 1);
  }
  // Copies the block out under a short lock, so the caller never holds a pointer into it. When the
  // handle cannot be locked the result is all zeros.
  HoleInfo Info() {
    HoleInfo h{};
    if (auto* p = static_cast<HoleInfo*>(LockHandle(gHoleInfoHandle))) {
      h = *p;
      UnlockHandle(gHoleInfoHandle);
    }
    return h;
  }
  int Boxes(const std::string& part) const {
    int n = 0;
    for (const std::string& b : boxes_) n += b.find(part) != std::string::npos;
    return n;
  }

  FileSpec course_{}, ui_{};
  std::vector<std::string> boxes_;
};

// The HAZARDSURFACE line behind the ending word is the probe: had it been read, class 3 would have
// become the water. Untouched, gWaterLie keeps 0xFF and class 3 its name "Rough".
TEST_F(HoleFiles, EndingWordsStopTheDescription) {
  for (const char* end : {"END", "end", "DNF"}) {
    SCOPED_TRACE(end);
    ASSERT_EQ(Describe(std::string(end) + "\r\nHAZARDSURFACE 3\r\n"), ERR_NONE);
    EXPECT_EQ(gWaterLie, 0xFF);
    EXPECT_STREQ(gLieClassNames[3], "Rough");
  }
  // Blank lines and lines of spaces do not end the description, so here the probe is read. A lie
  // value carries its class in the high four bits: 3 << 4 is 0x30.
  ASSERT_EQ(Describe("  \r\n\r\nHAZARDSURFACE 3\r\nEND\r\n"), ERR_NONE);
  EXPECT_EQ(gWaterLie, 0x30);
  EXPECT_STREQ(gLieClassNames[3], "Water");
}

// gMaxTeeSet counts from 0 while the tee names count from 1, so a NULL tee n leaves n - 2 as the
// highest set: 4 gives 2 and 3 gives 1. For tee 1 that would be -1, which is held at 0. A height
// after NULL changes nothing.
TEST_F(HoleFiles, TeeSetsDeclaredWithoutAnImageLowerTheHighestTeeSet) {
  struct Case {
    const char* line;
    uint16_t maxTee;
  } cases[] = {
      {"", 3},
      {"OBJECT TEE_START_4 NULL\r\n", 2},
      {"OBJECT TEE_START_3 NULL 0.3\r\n", 1},
      {"OBJECT TEE_START_1 NULL\r\n", 0},  // never below the front tees
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Describe(c.line), ERR_NONE);
    EXPECT_EQ(gMaxTeeSet, c.maxTee);
  }
}

// A rename line holds the class, a name that may contain spaces, and a closing number. Class 16 is
// past the last class that can be renamed, and its line must not disturb the others.
TEST_F(HoleFiles, RenamedLieClassesTakeTheirNameAndMaterial) {
  const std::string rename = Word(0x269);
  ASSERT_EQ(Describe(rename + " 4 Heavy_Rough 0\r\n" + rename + " 10 Plank 0\r\n" + rename +
                     " 13 Wooden Plank 1\r\n" + rename + " 16 Lost 0\r\n" + rename + " 12 no number\r\n"),
            ERR_NONE);
  // Class 4 is given its default name spelled with an underscore, so this check fails if the
  // underscore is kept instead of becoming a space.
  EXPECT_STREQ(gLieClassNames[4], "Heavy Rough");
  EXPECT_EQ(gCourseExtraLie, 13 << 4);
  EXPECT_STREQ(gLieClassNames[13], "Wooden Plank");
  EXPECT_STREQ(gLieClassNames[12], "E.S.H.");  // no flag: ignored
  // The bounce stands for the whole material row here: class 4 keeps the default row, while class
  // 10 is given another one by its new name.
  EXPECT_EQ(gSurfaceTable.rows[4].bounce, gDefaultSurfaces.rows[4].bounce);
  EXPECT_NE(gSurfaceTable.rows[10].bounce, gDefaultSurfaces.rows[10].bounce);  // the plank's row
  // A second parse starts from the defaults.
  ASSERT_EQ(Describe(""), ERR_NONE);
  EXPECT_STREQ(gLieClassNames[4], "Heavy Rough");
  EXPECT_EQ(gCourseExtraLie, 0);
  EXPECT_EQ(gSurfaceTable.rows[10].bounce, gDefaultSurfaces.rows[10].bounce);
}

// A SOUND line gives the name, the chance, the interval in seconds, the volume and the pan. Chance
// 99 has to load every time and -1 never, while 50 may go either way; that is why the parse is
// repeated and the count may be 1 or 2. The line for nosuch has no file behind it and is passed
// over without failing the parse.
TEST_F(HoleFiles, AmbientSoundsFollowTheirChance) {
  PutSound("surf.pat");
  PutSound("gulls.pat");
  PutSound("wind.pat");
  for (int k = 0; k < 10; ++k) {
    ASSERT_EQ(Describe("SOUND surf 99 20 100 -1\r\nSOUND gulls -1 45 70 -1\r\nSOUND nosuch 99 5 90 30\r\n"
                       "SOUND wind 50 1 90 30\r\n"),
              ERR_NONE);
    ASSERT_GE(gCourseSoundCount, 1);
    ASSERT_LE(gCourseSoundCount, 2);
    EXPECT_STREQ(gCourseSounds[0]->name, "surf.pat");
    // The 20 seconds of the line are kept as 20 * 1000 milliseconds. Volume 100 becomes a range
    // from half of it, 50, up to 100, and pan -1 becomes the range 10 to 117, whereas the 30 of
    // the wind is kept as a fixed pan.
    EXPECT_EQ(gCourseSoundIntervals[0], 20000);
    EXPECT_TRUE(gCourseSounds[0]->flags & SOUND_LOAD_ON_PLAY) << "unloaded until its first play loads it";
    EXPECT_EQ(gCourseSounds[0]->volumeLow, 50);
    EXPECT_EQ(gCourseSounds[0]->volumeHigh, 100);
    EXPECT_EQ(gCourseSounds[0]->panLow, 10);
    EXPECT_EQ(gCourseSounds[0]->panHigh, 117);
    if (gCourseSoundCount == 2) {
      EXPECT_STREQ(gCourseSounds[1]->name, "wind.pat");
      EXPECT_EQ(gCourseSounds[1]->pan, 30);
    }
  }
  UnloadHole();
  EXPECT_EQ(gCourseSoundCount, 0);
}

// The second TREE_0 line must not replace the first image, and TREE_5 shares that image but scales
// it by its own height. Type 200 lies past the 128 entries of the table, so its line is dropped
// without an error.
TEST_F(HoleFiles, ObjectTypesKeepTheirFirstImageAndShareAliases) {
  ASSERT_EQ(Describe("OBJECT TREE_0 data\\courses\\test\\tree.fsh 12.0\r\n"
                     "OBJECT TREE_0 data\\courses\\test\\bush.fsh 3.0\r\n"
                     "OBJECT TREE_5 TREE_0 6.0\r\n"
                     "OBJECT 200 data\\courses\\test\\bush.fsh 3.0\r\n"
                     "OBJECT PIN_HOLE bush.fsh 0.1 TREE_0\r\n"),
            ERR_NONE);
  const HoleObject& tree = gHoleObjectTable[TREE_0];
  EXPECT_STREQ(tree.name, "tree");
  EXPECT_EQ(tree.image.width, 20);
  EXPECT_EQ(tree.height, 12 << 16);
  EXPECT_EQ(tree.widthFactor, 1 << 15);            // 20 / 40
  EXPECT_EQ(tree.scaleFactor, (12 << 16) / 40);    // yards a pixel
  // Reaches are rounded to the nearest yard. The picture is 20 * 12 / 40 = 6 yards wide, and what
  // is not left of the hot spot lies to its right.
  EXPECT_EQ(tree.leftReach, 2);                    // 8 * 12 / 40 = 2.4
  EXPECT_EQ(tree.rightReach, 4);                   // 6 - 2.4 = 3.6
  const HoleObject& alias = gHoleObjectTable[TREE_0 + 5];
  EXPECT_EQ(alias.alias, TREE_0);
  EXPECT_EQ(alias.image.image, tree.image.image);
  EXPECT_EQ(alias.height, 6 << 16);
  // At 6 yards the same picture has 0.15 yards a pixel, so 8 pixels left of the hot spot are 1.2
  // yards, rounded to 1.
  EXPECT_EQ(alias.leftReach, 1);
  // A bare file name is looked for in the course folder too.
  EXPECT_EQ(gHoleObjectTable[PIN_HOLE].image.width, 10);
  EXPECT_EQ(gHoleObjectTable[PIN_HOLE].mapAlias, TREE_0);
  // TREE_n is 0x20 + n, so 35 gives 0x43. Names are matched with their case, an unknown one gives
  // 0, and a plain number comes back as it is even beyond the table, which leaves the range check
  // to the caller.
  EXPECT_EQ(TypeIdFromName("TREE_35"), 0x43);
  EXPECT_EQ(TypeIdFromName("tree_0"), 0);
  EXPECT_EQ(TypeIdFromName("200"), 200);
  // No line above names the flag's image; the parse brings it in by itself. A brush may hold its
  // image in either of the two handles.
  EXPECT_TRUE(gPinFlagBrush.image || gPinFlagBrush.packedImage);
}

// Each line breaks one limit, except "7 5 12", which sits just inside and must still work after
// the bad lines before it.
TEST_F(HoleFiles, OutOfRangeNumbersLeaveTheirLinesWithoutEffect) {
  ASSERT_EQ(Describe(Word(0x1DF) + " 19 4\r\n" + Word(0x1DF) + " 2 16\r\n" + Word(0x627) + " 1 5 13\r\n" +
                     Word(0x627) + " 1 0 2\r\n" + Word(0x627) + " 7 5 12\r\n" + "TEXTURE t 19 fair\r\n" +
                     "HAZARDSURFACE 16\r\n" + Word(0x342) + " -1\r\n" + Word(0x6D2) + " 99\r\n" + Word(0x68C) +
                     " 20 -3 7\r\n" + Word(0x30F) + " 9\r\n"),
            ERR_NONE);
  EXPECT_EQ(Info().groundTexture, 3);
  EXPECT_EQ(Info().groundPalette, 8);
  // The shade and the piece in the file count from 1. Piece 13 and shade 0 are therefore out of
  // range, while "7 5 12" lands in entry 11 with class 7 and shade 4.
  for (int k = 0; k < 11; ++k) EXPECT_EQ(gHorizonGround[k].colourClass, 0) << k;
  EXPECT_EQ(gHorizonGround[11].colourClass, 7);
  EXPECT_EQ(gHorizonGround[11].shade, 4);
  EXPECT_EQ(gWaterLie, 0xFF);
  EXPECT_EQ(gLostBallLieA, 0xFF);
  // Water shades are clamped to 0..15 rather than dropped: 20 becomes 15, -3 becomes 0 and 7
  // stays.
  EXPECT_EQ(gWaterShades[0], 15);
  EXPECT_EQ(gWaterShades[1], 0);
  EXPECT_EQ(gWaterShades[2], 7);
  EXPECT_EQ(gWaterBlendOverride, 3);
  EXPECT_EQ(gLieTargetable[LIE_OB], 0);
  EXPECT_EQ(gLieTargetable[LIE_WATER], 1);
}

TEST_F(HoleFiles, ClassTexturesTheirColoursAndTheStripeBlends) {
  ASSERT_EQ(Describe("TEXTURE fairway 1 fair\r\nTEXTURE stripes 16 strp\r\nTEXTURE again 13 fair\r\n" +
                     Word(0x1DE) + " 7\r\nTEXTURE green 7 gren\r\nHORIZON 3.0 4 bay\r\nNOSTRIPES\r\n"),
            ERR_NONE);
  const LieTextureSet& t = gLieTextures;
  ASSERT_NE(t.palettes[0], nullptr);
  // The bank stores 0x0841 + 255 = 0x0940 in this entry. The loader overwrites entry 255 of the
  // palette with 0xF81F.
  EXPECT_EQ(getle16(t.palettes[0] + 2 * 255), 0xF81F);
  EXPECT_EQ(t.palettes[16], t.palettes[15]);
  EXPECT_EQ(std::string(t.classes[1].name), "fair");
  // Two classes that name the same shape share one texture pointer.
  EXPECT_EQ(t.classes[13].texture, t.classes[1].texture);
  EXPECT_EQ(t.classes[7].detail, 1u);  // set by the first pass, whatever the order
  EXPECT_EQ(t.classes[1].detail, 0u);
  // Texture index 1 is pure red in every palette.
  for (int s = 0; s < kShadeLevels; ++s) EXPECT_EQ(gLieMapColours[1][s], 0xF800u) << s;
  // "gren" is filled with index 3, and the first palette gives that index 1 * 0x0841 + 3.
  EXPECT_EQ(gLieMapColours[7][0], 0x0841u + 3);
  // Class 17: stripes left, fairway right; class 18: quarters alternating.
  const uint8_t* c17 = t.classes[17].texture + 16;
  // The 16 skips the shape header, so the offsets below are row * 64 + column. Value 2 is a stripe
  // pixel and 1 a fairway pixel. Class 17 changes at column 32, class 18 every 16 columns: column
  // 5 is stripe, 20 fairway and 40 stripe again, in the last row as in the first.
  const uint8_t* c18 = t.classes[18].texture + 16;
  EXPECT_EQ(c17[0], 2);
  EXPECT_EQ(c17[40], 1);
  EXPECT_EQ(c18[5], 2);
  EXPECT_EQ(c18[20], 1);
  EXPECT_EQ(c18[63 * 64 + 40], 2);
  EXPECT_EQ(t.classes[17].detail, 1u);
  // The 3.0 of the line comes out as 1.0 in 16.16 fixed point, which is 65536.
  EXPECT_EQ(Info().horizonElevation, 65536);
  EXPECT_EQ(Info().firstHorizonPiece, 4);
  EXPECT_STREQ(gHorizonName, "bay");
  EXPECT_EQ(Info().flags & HOLE_MOWING_STRIPES, 0);
}

TEST_F(HoleFiles, ShadePalettesStoredAsColourTablesShadeAsPicturesDo) {
  const std::string lines = "TEXTURE fairway 1 fair\r\nTEXTURE green 7 gren\r\n";
  struct Loaded {
    std::vector<uint16_t> palettes;
    std::vector<uint32_t> colours;
  };
  // Loads the bank with its palettes stored as the given shape type and copies the resulting
  // values out before UnloadHole lets the hole go. A missing palette is recorded as zeros, so it
  // shows up as a difference instead of a crash.
  auto load = [&](uint8_t type) {
    Put("install/DATA/COURSES/TEST/lies.fsh", holetest::LieBank(true, type));
    Loaded l;
    EXPECT_EQ(Describe(lines), ERR_NONE) << int(type);
    for (int s = 0; s <= kShadeLevels; ++s)
      for (int k = 0; k < 256; ++k)
        l.palettes.push_back(gLieTextures.palettes[s] ? getle16(gLieTextures.palettes[s] + 2 * k) : 0);
    for (int c : {1, 7})
      for (int s = 0; s < kShadeLevels; ++s) l.colours.push_back(gLieMapColours[c][s]);
    UnloadHole();
    return l;
  };
  const Loaded pictures = load(SHAPE_16BIT), tables = load(CLUT_16BIT);
  // Entry 3 of palettes[5], which is "pl06" because the names count from 1: 6 * 0x0841 + 3 =
  // 0x3189. This pins the values themselves; the comparisons below only show that both kinds
  // agree.
  EXPECT_EQ(pictures.palettes[5 * 256 + 3], 6 * 0x0841 + 3);
  EXPECT_EQ(pictures.palettes[255], 0xF81F);
  EXPECT_EQ(tables.palettes, pictures.palettes);
  EXPECT_EQ(tables.colours, pictures.colours);
  // A palette of another kind is no shade palette.
  for (uint8_t type : {CLUT_RGB888, SHAPE_8BIT}) {
    Put("install/DATA/COURSES/TEST/lies.fsh", holetest::LieBank(true, type));
    EXPECT_NE(Describe(lines), ERR_NONE) << int(type);
  }
}

// A real bank is placed in the install folder above DATA, so the paths that climb out or start at
// a root name a file that exists. Their ERR_FILE_NOT_FOUND thus comes from refusing the path. A
// bank that opens but lacks a shape gives ERR_UNKNOWN instead.
TEST_F(HoleFiles, BanksAndImagesOutsideTheirFolderOrMissingFailTheParse) {
  Put("install/lies.fsh", holetest::LieBank());
  Put("install/DATA/COURSES/TEST/part.fsh", holetest::LieBank(false));
  struct Case {
    std::string lines;
    ErrorCode code;
  } cases[] = {
      {"TEXTUREFILE ..\\lies.fsh\r\n", ERR_FILE_NOT_FOUND},
      {"TEXTUREFILE data\\..\\..\\lies.fsh\r\n", ERR_FILE_NOT_FOUND},
      {"TEXTUREFILE \\lies.fsh\r\n", ERR_FILE_NOT_FOUND},
      {"TEXTUREFILE C:\\lies.fsh\r\n", ERR_FILE_NOT_FOUND},
      {"TEXTUREFILE data\\courses\\test\\none.fsh\r\n", ERR_FILE_NOT_FOUND},
      {"TEXTUREFILE data\\courses\\test\\part.fsh\r\n", ERR_UNKNOWN},  // pl16 missing
      {"TEXTUREFILE data\\courses\\test\\lies.fsh\r\nTEXTURE x 3 rugh\r\n", ERR_UNKNOWN},
      {"OBJECT TREE_1 ..\\..\\..\\tree.fsh 3.0\r\n", ERR_FILE_NOT_FOUND},
      {"OBJECT TREE_1 data\\courses\\test\\gone.fsh 3.0\r\n", ERR_FILE_NOT_FOUND},
      {"HORIZON 0.0 0 ..\\horiz\r\n", ERR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(Describe(c.lines + "HAZARDSURFACE 3\r\n", false), c.code);
    EXPECT_EQ(gWaterLie, 0xFF);  // the parse stopped there
  }
  EXPECT_EQ(Boxes("File was not found: gone.fsh"), 1);
  EXPECT_EQ(Describe("", false), ERR_NONE);
  // Two dots inside a file name are allowed; only a path that leaves its folder is refused. An
  // empty path is refused too.
  EXPECT_TRUE(IsContainedDataPath("data\\courses\\x..y.fsh"));
  EXPECT_FALSE(IsContainedDataPath(""));
}

TEST_F(HoleFiles, AMissingDescriptionIsNotFound) {
  EXPECT_EQ(LoadHoleDescription(&gInstallDir, &course_, &ui_, "H09.hnf", 9), ERR_FILE_NOT_FOUND);
}

// ---- The hole data archive ----------------------------------------------

class HoleArchive : public HoleFiles {
 protected:
  // The loader takes the chosen pin from gGame, so a game has to be in place before any archive is
  // read.
  void SetUp() override {
    HoleFiles::SetUp();
    game_.header.pinPlacement = 0;
    gGame = &game_;
  }
  // Always writes H07.HBF, whatever name is then asked for. The grids of an earlier load are
  // released first, so a refused archive cannot pass on the strength of old data.
  ErrorCode Load(const std::vector<std::pair<std::string, Bytes>>& members, const char* name = "H07.HBF") {
    Put("install/DATA/COURSES/TEST/H07.HBF", restest::MakeBig(members));
    FreeHoleGrids();
    return LoadHoleDataFiles(&course_, name);
  }
  TerrainCell Cell(int32_t k) {
    LockedHandle c(gHoleData.cells[0]);
    return c.Cells()[k];
  }
  Game game_;
};

// The object id is the last of a cell's four bytes. The stored cells already mark cup 9, so
// choosing pin 1 or 2 must clear that mark as well as set the one at 18 or 27. The id written is
// PIN_FLAG1 for each pin.
TEST_F(HoleArchive, OnlyTheChosenPinsCupCarriesTheFlag) {
  holetest::HoleHeader hh;
  auto members = holetest::HoleMembers("H07", hh);
  Bytes& qf1 = holetest::Member(members, "H07.QF1");
  qf1[size_t(hh.pins[0]) * 4 + 3] = PIN_FLAG1;  // the stored file marked the first cup
  qf1[size_t(hh.aims[0]) * 4 + 3] = 0;
  for (uint16_t pin = 0; pin < 3; ++pin) {
    SCOPED_TRACE(pin);
    game_.header.pinPlacement = pin;
    ASSERT_EQ(Load(members), ERR_NONE);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Cell(hh.pins[k]).object, k == pin ? PIN_FLAG1 : 0);
    const HoleInfo info = Info();
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.teeCells[3], 53);
    EXPECT_EQ(info.teeAimCells[2], 36);
    EXPECT_EQ(gObjectIdLimit, 0x5B);
  }
  EXPECT_EQ(LockHoleGrids(), ERR_NONE);
  EXPECT_EQ(GetLieAt(0.0f, 0.0f), LIE_FAIRWAY << 4);
  UnlockHoleGrids();
  EXPECT_TRUE(boxes_.empty());
}

// Version 1.0 differs from the current tag only in its last character, yet it is accepted after
// one notice. Another last character, as in the first case of the next test, is refused.
TEST_F(HoleArchive, AnOldVersionShowsItsNoticeOnceThenLoads) {
  holetest::HoleHeader hh;
  std::memcpy(hh.tag, "QRFADV HOLE V1.0", 16);
  ASSERT_EQ(Load(holetest::HoleMembers("H07", hh)), ERR_NONE);
  EXPECT_EQ(Boxes("Hole data needs to be reprocessed.  Press OK to continue loading the data"), 1);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Cell(hh.pins[0]).object, PIN_FLAG1);
}

TEST_F(HoleArchive, DamagedArchivesAreRefused) {
  using Members = std::vector<std::pair<std::string, Bytes>>;
  // Each case spoils one thing in a good 8 x 8 hole. Its cells run from 0 to 63, so a cup at 64 is
  // the first index outside. Heights and fine cells take 8 * 8 * 4 = 256 bytes and the step 2
  // level 4 * 4 * 4 = 64, so 255 and 60 fall just short. A member that is absent, not short, gives
  // ERR_MEMORY_FULL.
  struct Case {
    const char* what;
    void (*damage)(holetest::HoleHeader&, Members&);
    ErrorCode code;
  } cases[] = {
      {"tag off in its last character", [](holetest::HoleHeader& h, Members&) { h.tag[15] = '2'; }, ERR_HOLE_FILE},
      {"tag of another file", [](holetest::HoleHeader& h, Members&) { std::memcpy(h.tag, "BIGF", 4); }, ERR_HOLE_FILE},
      {"header one byte short",
       [](holetest::HoleHeader&, Members& m) { holetest::Member(m, "H07.MIS").pop_back(); }, ERR_HOLE_FILE},
      {"no width", [](holetest::HoleHeader& h, Members&) { h.w = 0; }, ERR_HOLE_FILE},
      {"negative height", [](holetest::HoleHeader& h, Members&) { h.h = -8; }, ERR_HOLE_FILE},
      {"a side too long", [](holetest::HoleHeader& h, Members&) { h.w = 40000; }, ERR_HOLE_FILE},
      {"too many points", [](holetest::HoleHeader& h, Members&) { h.w = h.h = 8000; }, ERR_HOLE_FILE},
      {"a cup past the grid", [](holetest::HoleHeader& h, Members&) { h.pins[2] = 64; }, ERR_HOLE_FILE},
      {"a negative tee", [](holetest::HoleHeader& h, Members&) { h.tees[1] = -1; }, ERR_HOLE_FILE},
      {"an aim past the grid", [](holetest::HoleHeader& h, Members&) { h.aims[3] = 1000; }, ERR_HOLE_FILE},
      {"short heights",
       [](holetest::HoleHeader&, Members& m) { holetest::Member(m, "H07.QZH").resize(255); }, ERR_HOLE_FILE},
      {"short cells",
       [](holetest::HoleHeader&, Members& m) { holetest::Member(m, "H07.QF1").resize(100); }, ERR_HOLE_FILE},
      {"short coarse cells",
       [](holetest::HoleHeader&, Members& m) { holetest::Member(m, "H07.QF2").resize(60); }, ERR_HOLE_FILE},
      {"no pattern table",
       [](holetest::HoleHeader&, Members& m) { m.pop_back(); }, ERR_MEMORY_FULL},
      {"no heights",
       [](holetest::HoleHeader&, Members& m) { m.erase(m.begin() + 1); }, ERR_MEMORY_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    holetest::HoleHeader hh;
    Members m = holetest::HoleMembers("H07", hh);
    c.damage(hh, m);
    // The header is written back only when a case changed its fields; otherwise this would restore
    // the full 72 bytes in the case that shortens the member itself.
    if (hh.Bytes72() != holetest::HoleHeader{}.Bytes72()) holetest::Member(m, "H07.MIS") = hh.Bytes72();
    EXPECT_EQ(Load(m), c.code);
    EXPECT_EQ(CurrentBigFile(), nullptr);  // the archive is let go on every path
  }
  EXPECT_EQ(LoadHoleDataFiles(&course_, "H07"), ERR_FILE_NOT_FOUND);
  FreeHoleGrids();
  EXPECT_EQ(LockHoleGrids(), ERR_INVALID_HANDLE);
}

// The grid lock is all or nothing. With one block gone it must fail and also undo the locks
// already taken, hence the checks that gHoleInfo is null and the info handle's lock count is back
// at 0.
TEST_F(HoleArchive, TheGridLockRefusesAHoleWithoutItsLieMaps) {
  ASSERT_EQ(Load(holetest::HoleMembers("H07", {})), ERR_NONE);
  FreeHeldHandle(&gHoleData.coarseDetail);
  EXPECT_EQ(LockHoleGrids(), ERR_INVALID_HANDLE);
  EXPECT_FALSE(HoleGridsLocked());
  EXPECT_EQ(gHoleInfo, nullptr);
  EXPECT_EQ(HandleLockCount(gHoleInfoHandle), 0);
}

}  // namespace
