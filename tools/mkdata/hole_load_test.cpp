// Marven Bay's holes loaded the way round play loads them, from the built
// installation (LoadHole, LockHoleGrids, Game::LoadHoleData), and the hole
// loader's search and failures on copies of it: loose and archived
// descriptions, the disc prompt, a missing horizon piece.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/res/course_data.h"
#include "app/res/sprite_bank.h"
#include "app/res/vfile.h"
#include "app/util/file_spec.h"
#include "app/util/memory_testing.h"
#include "course/anim/flag_sprites.h"
#include "course/anim/impact_effects.h"
#include "course/load/course_list.h"
#include "course/load/hole_data.h"
#include "course/load/hole_description.h"
#include "course/load/hole_loader.h"
#include "course/load/hole_loading_testing.h"
#include "course/load/hole_objects.h"
#include "course/load/scorecard.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/blimp_cam.h"
#include "lib/sys/memman.h"
#include "os/msgbox.h"
#include "round/game/game.h"
#include "round/physics/surface.h"
#include "tools/mkdata/course_art.h"
#include "tools/mkdata/marven_holes.h"
#include "tools/mkdata/ui_archive.h"
#include "tools/mkdata/writers/bigwriter.h"
#include "tools/mkdata/writers/shapewriter.h"
#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;

// A installation to load from: the built one, or a copy of its course.
class HoleLoad : public testing::Test {
 protected:
  memtest::GameMemory memory_;  // first: the members after it are made in it
  void SetUp() override {
    ASSERT_TRUE(fs::exists(std::string(fmtest::DataDir()) + "/DATA/COURSES/MARVEN/H09.HBF"))
        << "the data set is built by the data target";
    char tmpl[] = "/tmp/fm-holeload-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    tmp_ = tmpl;
    // The course's ambient sounds go to a library that only records.
    SetSoundLibrary(&sound_);
    InitGameAudio();
    os::setmessageboxcapture([this](const char* text, const char*, unsigned style) {
      boxes_.push_back(text);
      // Only the disc prompt asks OK or Cancel here.
      const bool prompt = (style & os::MB_TYPEMASK) == os::MB_OKCANCEL;
      prompts_ += prompt;
      return prompt ? os::IDCANCEL : os::IDOK;
    });
  }
  void TearDown() override {
    UnloadHole();
    FreeHoleGrids();
    while (CurrentBigFile()) PopBigFile();
    FreeCourseList();
    audiotest::ResetAudio();
    SetSoundLibrary(nullptr);
    gGame = nullptr;
    os::setmessageboxcapture({});
    unsetenv("FAIRMOOR_HOME");
    unsetenv("FAIRMOOR_DISC");
    gInstallDir = FileSpec{};
    gDiscDir = FileSpec{};
    fs::remove_all(tmp_);
  }

  // Points the installation (and the disc) at the folders and finds the course.
  void Use(const std::string& install, const std::string& disc) {
    setenv("FAIRMOOR_HOME", install.c_str(), 1);
    setenv("FAIRMOOR_DISC", disc.c_str(), 1);
    gInstallDir = FileSpec{};
    gDiscDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    ASSERT_EQ(BuildCourseList(), ERR_NONE);
    course_ = FindCourse("MARVEN");
    ASSERT_GE(course_, 0);
    game_.header.courseIndex = uint16_t(course_);
    // The flag stands in the first cup: the placement a new game draws
    // depends on the random numbers earlier tests drew.
    game_.header.pinPlacement = 0;
    gGame = &game_;
  }
  void UseBuilt() { Use(fmtest::DataDir(), tmp_ + "/nodisc"); }
  // A copy of the built course below tmp_/where (DATA/COURSES/...).
  std::string Copy(const std::string& where) {
    const std::string root = tmp_ + "/" + where;
    fs::create_directories(root + "/DATA/COURSES");
    fs::copy(std::string(fmtest::DataDir()) + "/DATA/COURSES", root + "/DATA/COURSES", fs::copy_options::recursive);
    return root;
  }
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }
  static std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }
  ErrorCode Load(int hole) {
    UnloadHole();
    FreeHoleGrids();
    return LoadHole(course_, hole);
  }
  int Boxes(const std::string& part) const {
    int n = 0;
    for (const std::string& b : boxes_) n += b.find(part) != std::string::npos;
    return n;
  }

  std::string tmp_;
  int32_t course_ = -1;
  Game game_;
  std::vector<std::string> boxes_;
  int prompts_ = 0;
  audiotest::FakeLibrary sound_;
};

// World point of grid coordinates.
Vec3 At(double u, double v) { return {gGridCentreX - float(u), float(v) - gGridCentreY, 0.0f}; }

TEST_F(HoleLoad, EveryHoleOfTheBuiltCoursePlaysAsItsCardSays) {
  UseBuilt();
  for (int hole = 1; hole <= 18; ++hole) {
    SCOPED_TRACE("hole " + std::to_string(hole));
    ASSERT_EQ(Load(hole), ERR_NONE);
    ASSERT_EQ(LockHoleGrids(), ERR_NONE);
    ScoreCardData card;
    ASSERT_NE(gScorecardData, 0);
    std::memcpy(&card, LockHandle(gScorecardData), sizeof card);
    UnlockHandle(gScorecardData);

    // Each tee set's route over its aim to the cup is the card's length.
    Vec3 cup, aim, tee;
    CellIndexToPoint(gHoleInfo->pinCells[0], &cup);
    for (int t = 0; t < kTeeSets; ++t) {
      CellIndexToPoint(gHoleInfo->teeCells[t], &tee);
      CellIndexToPoint(gHoleInfo->teeAimCells[t], &aim);
      const double route = std::hypot(tee.x - aim.x, tee.y - aim.y) + std::hypot(aim.x - cup.x, aim.y - cup.y);
      EXPECT_NEAR(route, card.tee[TeeBlockOfTeeSet(t)][hole - 1], 3.0) << "tee set " << t;
      EXPECT_EQ(GetLieAt(tee.x, tee.y), LIE_TEE << 4) << "tee set " << t;
    }
    for (int p = 0; p < kPinPlacements; ++p) {
      CellIndexToPoint(gHoleInfo->pinCells[p], &cup);
      EXPECT_EQ(GetLieAt(cup.x, cup.y), LIE_GREEN << 4) << "pin " << p;
      EXPECT_EQ(gCells[gHoleInfo->pinCells[p]].object, p == 0 ? PIN_FLAG1 : 0) << "pin " << p;
    }
    const mkdata::GeneratedHole gen = mkdata::generatehole(hole);
    if (gen.par > 3) {
      CellIndexToPoint(gHoleInfo->teeAimCells[0], &aim);
      EXPECT_EQ(GetLieAt(aim.x, aim.y), LIE_FAIRWAY << 4);
    }
    for (const auto& b : gen.bunkerCentres) {
      const Vec3 p = At(b.u, b.v);
      EXPECT_EQ(GetLieAt(p.x, p.y), LIE_BUNKER << 4);
    }
    for (const auto& w : gen.pondCentres) {
      const Vec3 p = At(w.u, w.v);
      EXPECT_EQ(GetLieAt(p.x, p.y), gWaterLie);
    }
    EXPECT_EQ(gWaterLie, LIE_WATER << 4);
    // Off the grid.
    EXPECT_EQ(GetLieAt(gGridCentreX + 5.0f, 0.0f), kOffGridLie);
    EXPECT_EQ(GetTerrainHeight(0.0f, gGridCentreY + 5.0f), kOffGridHeight);

    // Every declared object type has its image; the horizon's pieces are
    // one band.
    for (int k = 0; k < mkdata::kObjectArtCount; ++k) {
      const int32_t id = TypeIdFromName(mkdata::kObjectArt[k].typeName);
      const Brush& b = gHoleObjectTable[id].image;
      EXPECT_TRUE(b.image || b.packedImage) << mkdata::kObjectArt[k].typeName;
      EXPECT_GT(gHoleObjectTable[id].height, 0) << mkdata::kObjectArt[k].typeName;
      // The kinds the holes place stand on the overhead map as a picture.
      const Brush& m = gHoleObjectTable[id].mapImage;
      if (mkdata::kObjectArt[k].mapFile) {
        EXPECT_TRUE(m.image || m.packedImage) << mkdata::kObjectArt[k].mapFile;
      }
    }
    EXPECT_EQ(gHoleObjectTable[PIN_FLAG2].image.image, gHoleObjectTable[PIN_FLAG1].image.image);
    // The cup is drawn as wide as the circle a slow ball drops into (the
    // ground model's 0.0667 yards from the pin): a ball that rests outside
    // it is never drawn inside the hole.
    const HoleObject& cupArt = gHoleObjectTable[PIN_HOLE];
    const double cupWidth = double(cupArt.height) / 65536.0 * double(cupArt.widthFactor) / 65536.0;
    EXPECT_NEAR(cupWidth, 2 * 0.0667, 0.002);
    EXPECT_GT(gHorizon.height, 0);
    for (int k = 0; k < kHorizonPieces; ++k) {
      EXPECT_EQ(gHorizonPieces[k].height, gHorizon.height) << "piece " << k;
      EXPECT_NE(gHorizonPieces[k].lockedShape, nullptr) << "piece " << k;
    }
    // Every fairway is mown in stripes, drawn with the stripe class and its
    // two blends for the coarser levels.
    EXPECT_EQ(gHoleInfo->flags & 1, 1);
    EXPECT_NE(gLieTextures.classes[LIE_FAIRWAY].texture, nullptr);
    EXPECT_NE(gLieTextures.classes[kStripeClass].texture, nullptr);
    EXPECT_NE(gLieTextures.classes[17].texture, nullptr);
    EXPECT_NE(gLieTextures.classes[18].texture, nullptr);
    EXPECT_EQ(CurrentBigFile(), nullptr);  // every archive of the load let go
    UnlockHoleGrids();
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The surface table a built hole leaves for the ball: reset from the
// defaults, whatever the last course made of it, with the water its
// description names played as water and the cart path as the defaults
// give it; the numbers are the surface table's own.
TEST_F(HoleLoad, ABuiltHoleSetsTheSurfacesItsDescriptionNames) {
  struct Row {
    uint8_t lie;
    SurfaceRow row;
  };
  const Row rows[] = {
      {LIE_WATER, {0.0f, 0.0f, 5.0f, 15.0f / 36.0f, 0}},
      {LIE_CARTPATH, {0.5f, 0.35f, 0.05f, 2.0f / 36.0f, 0}},
      {LIE_FAIRWAY, {0.31f, 0.43f, 0.36f, 8.0f / 36.0f, 1}},
      {LIE_GREEN, {0.28f, 0.55f, 0.15f, 4.0f / 36.0f, 1}},
  };
  auto check = [&](const SurfaceRow& got, const SurfaceRow& want, const char* what) {
    EXPECT_EQ(got.bounce, want.bounce) << what;
    EXPECT_EQ(got.roll, want.roll) << what;
    EXPECT_EQ(got.friction, want.friction) << what;
    EXPECT_EQ(got.stopSpeed, want.stopSpeed) << what;
    EXPECT_EQ(got.playable, want.playable) << what;
  };
  InitPhysicsConstants();
  UseBuilt();
  for (int hole : {3, 12}) {  // a pond on each
    SCOPED_TRACE("hole " + std::to_string(hole));
    for (SurfaceRow& r : gSurfaceTable.rows) r = {9.0f, 9.0f, 9.0f, 9.0f, 7};
    ASSERT_EQ(Load(hole), ERR_NONE);
    EXPECT_EQ(gWaterLie, LIE_WATER << 4);
    for (const Row& r : rows) check(gSurfaceTable.rows[r.lie], r.row, gLieClassNames[r.lie]);
    for (int c = 0; c < kLieClasses; ++c) check(gSurfaceTable.rows[c], gDefaultSurfaces.rows[c], gLieClassNames[c]);
    // The ball reads them by the lie under it: the pond's water.
    ASSERT_EQ(LockHoleGrids(), ERR_NONE);
    const mkdata::GeneratedHole gen = mkdata::generatehole(hole);
    ASSERT_FALSE(gen.pondCentres.empty());
    const Vec3 p = At(gen.pondCentres[0].u, gen.pondCentres[0].v);
    EXPECT_EQ(GetSurfaceRow(GetLieAt(p.x, p.y)).friction, 5.0f);
    EXPECT_EQ(GetSurfaceRow(GetLieAt(p.x, p.y)).playable, 0u);
    UnlockHoleGrids();
  }

  // The same hole with a description that names another water and a
  // cart path of its own: the water's row and the cart path's are copied
  // onto those classes, and the next hole starts from the defaults again.
  const std::string install = Copy("install");
  const std::string folder = install + "/DATA/COURSES/MARVEN";
  const std::vector<uint8_t> own = mkdata::holedescription(3);
  std::string text(own.begin(), own.end());
  text.insert(text.rfind("END"), "HAZARDSURFACE 13\r\n" + holetest::Word(0x269) + " 14 Hazard 0\r\n");
  mkdata::BigArchive a;
  ASSERT_TRUE(a.add("H03.hnf", Text(text), true));
  ASSERT_TRUE(a.write(folder + "/H03.viv"));
  Use(install, tmp_ + "/nodisc");
  ASSERT_EQ(Load(3), ERR_NONE);
  EXPECT_EQ(gWaterLie, 13 << 4);
  check(gSurfaceTable.rows[13], rows[0].row, "class 13 as water");
  check(gSurfaceTable.rows[14], rows[1].row, "class 14 as cart path");
  check(gSurfaceTable.rows[LIE_WATER], rows[0].row, "water");
  check(gSurfaceTable.rows[15], gDefaultSurfaces.rows[15], "class 15");
  ASSERT_EQ(Load(4), ERR_NONE);
  check(gSurfaceTable.rows[13], gDefaultSurfaces.rows[13], "class 13 on the next hole");
  check(gSurfaceTable.rows[14], gDefaultSurfaces.rows[14], "class 14 on the next hole");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(HoleLoad, RoundPlayLoadsTheHeadersHoleAndReloadsIt) {
  UseBuilt();
  game_.header.currentHole = 8;
  game_.header.pinPlacement = 2;
  ASSERT_EQ(game_.LoadHoleData(), ERR_NONE);
  ASSERT_TRUE(HoleGridsLocked());
  Vec3 pin;
  game_.GetPinPosition(&pin);
  EXPECT_EQ(GetLieAt(pin.x, pin.y), LIE_GREEN << 4);
  EXPECT_EQ(gCells[gHoleInfo->pinCells[2]].object, PIN_FLAG1);
  EXPECT_EQ(gCells[gHoleInfo->pinCells[0]].object, 0);
  // The next hole, over the locked one.
  game_.header.currentHole = 9;
  ASSERT_EQ(game_.LoadHoleData(), ERR_NONE);
  EXPECT_TRUE(HoleGridsLocked());
  EXPECT_EQ(gHoleInfo->width, gGridWidth);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(HoleLoad, ALooseCourseDescriptionServesFromTheInstallationOnly) {
  const std::string install = Copy("install");
  const std::string folder = install + "/DATA/COURSES/MARVEN";
  fs::remove(folder + "/H01.viv");
  Write(folder + "/course.hnf", mkdata::holedescription(1));
  Use(install, tmp_ + "/nodisc");
  ASSERT_EQ(Load(1), ERR_NONE);
  EXPECT_EQ(prompts_, 0);
  EXPECT_NE(gLieTextures.classes[LIE_FAIRWAY].texture, nullptr);

  // The same on the disc only: the player is asked for the disc.
  const std::string disc = tmp_ + "/disc/QRFPRO";
  fs::create_directories(disc + "/DATA");
  fs::rename(install + "/DATA/COURSES", disc + "/DATA/COURSES");
  fs::create_directories(folder);
  fs::copy_file(disc + "/DATA/COURSES/MARVEN/COURSE.DAT", folder + "/COURSE.DAT");
  Use(install, tmp_ + "/disc");
  boxes_.clear();
  EXPECT_EQ(Load(1), ERR_USER_ABORT);  // cancelled at the prompt
  EXPECT_EQ(prompts_, 1);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_.back(), kHoleNeedsDiscText) << "the end of the load says why";
}

TEST_F(HoleLoad, TheHoleArchiveWinsOverTheCourseArchiveAndItsOwnDescriptionOverTheShared) {
  const std::string install = Copy("install");
  const std::string folder = install + "/DATA/COURSES/MARVEN";
  std::string shared(reinterpret_cast<const char*>(mkdata::holedescription(2).data()), mkdata::holedescription(2).size());
  // The course archive's descriptions name another water class.
  const std::string other = "HAZARDSURFACE 3\r\n" + shared;
  mkdata::BigArchive course;
  ASSERT_TRUE(course.add("H02.hnf", Text(other)));
  ASSERT_TRUE(course.add("course.hnf", Text("HAZARDSURFACE 4\r\n" + shared)));
  ASSERT_TRUE(course.write(folder + "/MARVEN.viv"));
  Use(install, tmp_ + "/nodisc");
  ASSERT_EQ(Load(2), ERR_NONE);
  EXPECT_EQ(gWaterLie, LIE_WATER << 4);  // the hole archive's own
  EXPECT_STREQ(gLieClassNames[3], "Rough");
  fs::remove(folder + "/H02.viv");
  ASSERT_EQ(Load(2), ERR_NONE);
  EXPECT_EQ(gWaterLie, LIE_WATER << 4);  // its last line names water again
  EXPECT_STREQ(gLieClassNames[3], "Water");  // H02.hnf before course.hnf
  EXPECT_STREQ(gLieClassNames[4], "Heavy Rough");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(HoleLoad, ABadDescriptionOrAMissingCardIsToldAndTheHoleLoadsAHorizonFailsIt) {
  const std::string install = Copy("install");
  const std::string folder = install + "/DATA/COURSES/MARVEN";
  // Hole 3 ending in a texture its lie bank does not hold; hole 4's horizon
  // without piece 7.
  std::string three(reinterpret_cast<const char*>(mkdata::holedescription(3).data()), mkdata::holedescription(3).size());
  mkdata::BigArchive broken;
  three.insert(three.rfind("END\r\n"), "TEXTURE x 3 none\r\n");
  ASSERT_TRUE(broken.add("H03.hnf", Text(three)));
  ASSERT_TRUE(broken.write(folder + "/H03.viv"));
  mkdata::BigArchive horizon;
  for (int k = 0; k < kHorizonPieces; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "horiz%02d.fsh", k + 1);
    if (k == 6) continue;
    ASSERT_TRUE(horizon.add(name, mkdata::shapebankbytes(mkdata::horizonbank(k)), true));
  }
  Use(install, tmp_ + "/nodisc");
  EXPECT_EQ(Load(3), ERR_NONE);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_NE(gScorecardData, 0) << "the card is read after a failed description";
  EXPECT_EQ(LockHoleGrids(), ERR_NONE) << "the hole is there to play";
  UnlockHoleGrids();
  // Without the score card the hole loads after its box.
  fs::rename(folder + "/SCRCARD.ASC", folder + "/SCRCARD.OLD");
  boxes_.clear();
  EXPECT_EQ(Load(2), ERR_NONE);
  EXPECT_EQ(Boxes(ErrorMessage(ERR_FILE_NOT_FOUND)), 1);
  ASSERT_NE(gScorecardData, 0) << "an empty card stands in";
  EXPECT_EQ(static_cast<const ScoreCardData*>(LockHandle(gScorecardData))->par[1], 0);
  UnlockHandle(gScorecardData);
  EXPECT_EQ(LockHoleGrids(), ERR_NONE);
  UnlockHoleGrids();
  fs::rename(folder + "/SCRCARD.OLD", folder + "/SCRCARD.ASC");
  boxes_.clear();
  ASSERT_EQ(Load(4), ERR_NONE);
  ASSERT_TRUE(horizon.write(folder + "/horiz.viv"));
  boxes_.clear();
  EXPECT_EQ(Load(4), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(boxes_.size(), 1u);
  ShowHoleLoadError(ERR_FILE_NOT_FOUND);  // as the round does
  EXPECT_EQ(boxes_.size(), 1u) << "the piece's box has said it";
  EXPECT_TRUE(gHorizonPieces[5].lockedShape == nullptr && (gHorizonPieces[5].image || gHorizonPieces[5].packedImage));
  EXPECT_FALSE(gHorizonPieces[7].image || gHorizonPieces[7].packedImage);  // loading stopped at piece 7
  EXPECT_EQ(CurrentBigFile(), nullptr);
}

// An object image that cannot be loaded stops the description with a box
// that names the file; the player sees that box alone, whether the hole is
// then played (its ground was described before) or refused (it was not),
// and whatever kind of file it was.
TEST_F(HoleLoad, AnObjectImageThatCannotLoadIsToldOnce) {
  const std::string install = Copy("install");
  const std::string folder = install + "/DATA/COURSES/MARVEN";
  Write(folder + "/notashape.fsh", Text("this is no shape bank"));
  std::string three(reinterpret_cast<const char*>(mkdata::holedescription(3).data()), mkdata::holedescription(3).size());
  const std::string missing = "OBJECT 100 data\\courses\\marven\\nosuch.fsh 10.0\r\n";
  const std::string damaged = "OBJECT 100 data\\courses\\marven\\notashape.fsh 10.0\r\n";
  const struct {
    const char* what;
    std::string text;
    bool played;
    const char* box;  // a piece of the one box's text
  } cases[] = {
      {"missing, after the ground", std::string(three).insert(three.rfind("END\r\n"), missing), true,
       "File was not found: nosuch.fsh"},
      {"missing, before the ground", missing + three, false, "File was not found: nosuch.fsh"},
      {"no shape, after the ground", std::string(three).insert(three.rfind("END\r\n"), damaged), true, ""},
      {"no shape, before the ground", damaged + three, false, ""},
  };
  Use(install, tmp_ + "/nodisc");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mkdata::BigArchive a;
    ASSERT_TRUE(a.add("H03.hnf", Text(c.text)));
    ASSERT_TRUE(a.write(folder + "/H03.viv"));
    boxes_.clear();
    game_.header.currentHole = 2;
    const ErrorCode err = game_.LoadHoleData();
    EXPECT_EQ(err == ERR_NONE, c.played) << err;
    if (err != ERR_NONE) ShowHoleLoadError(err);  // as the round does
    EXPECT_EQ(boxes_.size(), 1u) << (boxes_.empty() ? "" : boxes_.back());
    if (!boxes_.empty()) {
      EXPECT_NE(boxes_[0].find(c.box), std::string::npos) << boxes_[0];
    }
    EXPECT_EQ(CurrentBigFile(), nullptr);
  }
}

// A description that leaves nothing to draw the ground with refuses the
// hole with its own error, told once by the round, and the course's other
// holes still load.
TEST_F(HoleLoad, AHoleWhoseDescriptionGivesNoGroundIsRefused) {
  const std::string install = Copy("install");
  const std::string folder = install + "/DATA/COURSES/MARVEN";
  std::ifstream in(folder + "/H05.viv", std::ios::binary);
  const std::vector<uint8_t> whole{std::istreambuf_iterator<char>(in), {}};
  const std::string bank = "TEXTUREFILE data\\courses\\marven\\lies.fsh\r\n";
  const struct {
    const char* what;
    std::vector<uint8_t> archive;  // empty: a description of text
    std::string text;
    ErrorCode err;
  } cases[] = {
      {"the archive cut in half", {whole.begin(), whole.begin() + long(whole.size() / 2)}, "", ERR_FILE_NOT_FOUND},
      {"an empty description", {}, "", ERR_FILE_NOT_FOUND},
      {"no bank line before its end", {}, "HAZARDSURFACE 5\r\nEND\r\n" + bank, ERR_READ},
      {"cut after the bank", {}, bank, ERR_READ},
      {"cut in the bank's line", {}, bank.substr(0, 20), ERR_FILE_NOT_FOUND},
      {"a bad texture first", {}, bank + "TEXTURE x 3 none\r\nTEXTURE y 1 fair\r\n", ERR_UNKNOWN},
  };
  Use(install, tmp_ + "/nodisc");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.archive.empty()) {
      mkdata::BigArchive a;
      ASSERT_TRUE(a.add("H05.hnf", Text(c.text), true));
      ASSERT_TRUE(a.write(folder + "/H05.viv"));
    } else {
      Write(folder + "/H05.viv", c.archive);
    }
    boxes_.clear();
    game_.header.currentHole = 4;
    EXPECT_EQ(game_.LoadHoleData(), c.err);
    EXPECT_TRUE(boxes_.empty()) << "the round tells it: " << (boxes_.empty() ? "" : boxes_[0]);
    ShowHoleLoadError(c.err);
    EXPECT_EQ(boxes_.size(), 1u);
    boxes_.clear();
    EXPECT_FALSE(HoleGridsLocked());
    EXPECT_EQ(CurrentBigFile(), nullptr);
    game_.header.currentHole = 5;
    EXPECT_EQ(game_.LoadHoleData(), ERR_NONE);
    EXPECT_TRUE(HoleGridsLocked());
    EXPECT_TRUE(boxes_.empty());
  }
}

TEST_F(HoleLoad, OpeningAMissingArchiveShowsNotFoundThenOutOfMemory) {
  UseBuilt();
  FileSpec ui = gInstallDir;
  FileSpec::AppendPath(&ui, "DATA|UI");
  EXPECT_EQ(OpenVivArchive("nosuch.viv", &ui), 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].find(ErrorMessage(ERR_FILE_NOT_FOUND)), std::string::npos);
  EXPECT_NE(boxes_[1].find(ErrorMessage(ERR_MEMORY_FULL)), std::string::npos);
  FileSpec course = gInstallDir;
  FileSpec::AppendPath(&course, "DATA|COURSES|MARVEN");
  EXPECT_EQ(OpenVivArchive("horiz.viv", &course), 1);
  EXPECT_NE(CurrentBigFile(), nullptr);
  PopBigFile();
}

// The round's common shapes from banks the shape writer makes: the Blimp
// Cam's three from the UI folder, then all ten, then with a wind flag
// missing, which stops the loading there.
TEST_F(HoleLoad, CommonShapesLoadInOrderAndStopAtTheFirstMissing) {
  const std::string folder = tmp_ + "/shapes";
  const std::vector<uint8_t> bank = mkdata::shapebankbytes(mkdata::horizonbank(2));
  const char* const names[] = {"divot.fsh",  "sand.fsh",   "splash.fsh", "flagsoft.fsh", "flaghn.fsh",
                               "flaghe.fsh", "flaghs.fsh", "flaghw.fsh", "flaghne.fsh",  "flaghnw.fsh"};
  for (const char* n : names) Write(folder + "/" + n, bank);
  setenv("FAIRMOOR_HOME", folder.c_str(), 1);
  FileSpec spec{};
  ASSERT_EQ(FileSpec::SetProgramFolder(&spec), ERR_NONE);
  const FileSpec savedUi = gUiDir;
  gUiDir = spec;
  // Without the spin banks nothing further is loaded.
  EXPECT_EQ(LoadCommonShapes(&spec), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(gBlimpCam.iconsLoaded, 0);
  EXPECT_EQ(gImpactBanks[0].handle, 0);
  boxes_.clear();
  for (int k = 0; k < 3; ++k) Write(folder + "/" + mkdata::kSpinBankNames[k], mkdata::shapebankbytes(mkdata::spinbank(k)));
  ASSERT_EQ(LoadCommonShapes(&spec), ERR_NONE);
  EXPECT_EQ(gBlimpCam.iconsLoaded, 1);
  for (const SpriteBank& b : gBlimpCam.spinBanks) EXPECT_GE(b.imageCount, 42u);
  EXPECT_EQ(BlimpCam::GetSpinBank(1), &gBlimpCam.spinBanks[1]) << "the hole map's ball marker";
  for (const SpriteBank& b : gImpactBanks) EXPECT_NE(b.handle, 0);
  for (const SpriteBank& b : gWindFlagBanks) EXPECT_GT(b.imageCount, 0u);
  fs::remove(folder + "/flaghs.fsh");
  EXPECT_EQ(LoadCommonShapes(&spec), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_NE(gWindFlagBanks[2].handle, 0);  // "flaghe.fsh"
  EXPECT_EQ(gWindFlagBanks[3].handle, 0);
  EXPECT_EQ(gWindFlagBanks[4].handle, 0);  // never reached
  FreeCommonShapes();
  gUiDir = savedUi;
  for (const SpriteBank& b : gImpactBanks) EXPECT_EQ(b.handle, 0);
  EXPECT_EQ(gWindFlagBanks[0].handle, 0);
  EXPECT_EQ(gBlimpCam.iconsLoaded, 0);
  for (const SpriteBank& b : gBlimpCam.spinBanks) EXPECT_EQ(b.handle, 0);
  EXPECT_EQ(BlimpCam::GetSpinBank(1), nullptr);
}

}  // namespace
