// whole-build suite: MarvenHoles
// Marven Bay's hole files as the builder writes them, read back through the
// game's virtual files, shape and brush loaders, score card, object passes
// and terrain queries.
#include "tools/mkdata/marven_holes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/res/block_loaders.h"
#include "app/res/brush.h"
#include "app/res/vfile.h"
#include "app/util/file_spec.h"
#include "app/util/memory_testing.h"
#include "course/load/hole_data.h"
#include "course/load/hole_objects.h"
#include "course/load/hole_testing.h"
#include "course/load/object_cell_lists.h"
#include "course/load/scorecard.h"
#include "course/terrain/terrain.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/memman.h"
#include "lib/sys/shape_types.h"
#include "os/files.h"
#include "tests/support/paths.h"
#include "tools/mkdata/course_art.h"
#include "tools/mkdata/marven.h"

namespace {

using Bytes = std::vector<uint8_t>;

class MarvenHoles : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/fm-marven-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_TRUE(mkdata::writemarvencourse(root_));
    ASSERT_TRUE(mkdata::writemarvenholes(root_));
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(root_);
    generated_.clear();
  }

  // The hole as the builder generates it, once for the suite: its grids
  // and where it put the features.
  static const mkdata::GeneratedHole& Generated(int hole) {
    if (generated_.empty()) generated_.resize(19);
    auto& g = generated_.at(size_t(hole));
    if (!g) g = std::make_unique<mkdata::GeneratedHole>(mkdata::generatehole(hole));
    return *g;
  }

  void SetUp() override {
    setenv("FAIRMOOR_HOME", root_.c_str(), 1);
    course_ = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&course_), ERR_NONE);
    courses_ = course_;
    FileSpec::AppendPath(&courses_, "DATA|COURSES");
    course_ = courses_;
    FileSpec::AppendPath(&course_, "MARVEN");
  }
  void TearDown() override {
    HeldHole::Release();
    unsetenv("FAIRMOOR_HOME");
  }

  static std::string Name(const char* pattern, int hole) {
    char n[32];
    std::snprintf(n, sizeof n, pattern, hole);
    return n;
  }
  static Bytes Take(MemHandle m) {
    Bytes b;
    if (!m) return b;
    const auto* p = static_cast<const uint8_t*>(LockHandle(m));
    b.assign(p, p + GetHandleSize(m));
    UnlockHandle(m);
    FreeHandle(m);
    return b;
  }
  // The card of tee set t (0 front .. 3 back) as the game reads it.
  static int32_t Card(const ScoreCardData& card, int t, int hole) { return card.tee[3 - t][hole - 1]; }

  static std::string root_;
  static std::vector<std::unique_ptr<mkdata::GeneratedHole>> generated_;
  memtest::GameMemory memory_;  // before the other members, which are made in it
  FileSpec courses_{}, course_{};
};
std::string MarvenHoles::root_;
std::vector<std::unique_ptr<mkdata::GeneratedHole>> MarvenHoles::generated_;

TEST_F(MarvenHoles, TheCardIsARealCourse) {
  ASSERT_EQ(LoadScoreCard(&course_), ERR_NONE);
  const auto* card = static_cast<const ScoreCardData*>(LockHandle(gScorecardData));
  int par = 0, threes = 0, fives = 0, back = 0;
  for (int h = 0; h < 18; ++h) {
    par += card->par[h];
    threes += card->par[h] == 3;
    fives += card->par[h] == 5;
    back += card->tee[0][h];
    for (int t = 0; t < 3; ++t) EXPECT_GT(Card(*card, t + 1, h + 1), Card(*card, t, h + 1)) << h + 1;
  }
  EXPECT_EQ(par, 72);
  EXPECT_EQ(threes, 4);
  EXPECT_EQ(fives, 4);
  EXPECT_GT(back, 6800);
  EXPECT_LT(back, 7400);
  UnlockHandle(gScorecardData);
  FreeHeldHandle(&gScorecardData);
}

// Every hole's archive loaded member by member into the loader's handles,
// passed through the object passes and published for the queries.
TEST_F(MarvenHoles, GridsAnswerTheGamesQueriesLikeAGolfHole) {
  ASSERT_EQ(LoadScoreCard(&course_), ERR_NONE);
  ScoreCardData card;
  std::memcpy(&card, LockHandle(gScorecardData), sizeof card);
  UnlockHandle(gScorecardData);
  FreeHeldHandle(&gScorecardData);

  for (int hole = 1; hole <= 18; ++hole) {
    SCOPED_TRACE("hole " + std::to_string(hole));
    const mkdata::GeneratedHole& gen = Generated(hole);
    // Two builds give the same bytes: this suite's and the data target's,
    // another run of the builder (in the sanitizer tree, of another
    // compiler's builder).
    Bytes file, built;
    const std::string rel = "/DATA/COURSES/MARVEN/" + Name("H%02d.HBF", hole);
    ASSERT_TRUE(os::readwholefile(root_ + rel, file));
    ASSERT_TRUE(os::readwholefile(std::string(fmtest::DataDir()) + rel, built)) << "the data set is built by the data target";
    ASSERT_EQ(file, built);

    ASSERT_EQ(PushBigFile(&course_, Name("H%02d.HBF", hole).c_str()), ERR_NONE);
    const std::string base = Name("H%02d", hole);
    auto load = [&](const char* ext) { return LoadResourceFile((base + ext).c_str()); };
    const Bytes mis = Take(load(".MIS"));
    ASSERT_EQ(mis.size(), 72u);
    const int32_t w = getle32s(&mis[16]), h = getle32s(&mis[20]);
    EXPECT_GE(w, 64);
    EXPECT_GE(h, 64);
    HeldHole held(w, h);
    FreeHeldHandle(&gHoleData.cells[0]);
    gHoleData.heights = load(".QZH");
    gHoleData.cells[0] = load(".QF1");
    gHoleData.cells[1] = load(".QF2");
    gHoleData.cells[2] = load(".QF4");
    gHoleData.cells[3] = load(".QF8");
    gHoleData.masks = load(".QMD");
    gHoleData.detail = load(".QMT");
    gHoleData.coarseDetail = load(".QMB");
    gHoleData.patterns = load(".QM2");
    PopBigFile();
    HoleInfo* info = held.Info();
    for (int k = 0; k < 3; ++k) info->pinCells[k] = getle32s(&mis[28 + 4 * k]);
    for (int k = 0; k < 4; ++k) info->teeCells[k] = getle32s(&mis[40 + 4 * k]);
    for (int k = 0; k < 4; ++k) info->teeAimCells[k] = getle32s(&mis[56 + 4 * k]);
    gObjectIdLimit = getle32s(&mis[24]);
    EXPECT_EQ(gObjectIdLimit, 0x5B);  // trees and tee markers; the cups and aims are marked by the game
    ASSERT_EQ(MarkObjectFootprints(), ERR_NONE);
    ASSERT_EQ(BuildObjectCellLists(), ERR_NONE);
    ASSERT_TRUE(held.Publish());

    // The objects: trees and the two markers of each tee, in list 0 of
    // the walk orders; trees in the rough only.
    int homes = 0;
    for (int32_t k = 0; k < w * h; ++k) homes += gCells[k].object && !(gCells[k].object & 0x80);
    EXPECT_EQ(homes, int(gen.treeCells.size()) + 8);
    EXPECT_GT(gen.treeCells.size(), 10u);
    {
      const auto* list = static_cast<const uint8_t*>(LockHandle(gObjectCellLists[0]));
      int listed = 0;
      for (int32_t j = 0; j < h; ++j) listed += int(getle32(list + getle32(list + 4 * j)));
      UnlockHandle(gObjectCellLists[0]);
      EXPECT_EQ(listed, homes);
    }
    Vec3 p;
    for (int32_t t : gen.treeCells) {
      CellIndexToPoint(t, &p);
      const uint8_t lie = GetLieAt(p.x, p.y) >> 4;
      EXPECT_TRUE(lie == LIE_ROUGH || lie == LIE_HEAVY_ROUGH) << "tree at cell " << t;
      EXPECT_GE(gCells[t].object, 0x20);
      EXPECT_LE(gCells[t].object, 0x22);
    }

    // Tees on the tee boxes, higher up the grid than the cup; cups on the
    // green; the aim on the fairway (on the green for a par 3); the card's
    // lengths by the route.
    Vec3 cup, aim;
    CellIndexToPoint(info->pinCells[0], &cup);
    for (int k = 0; k < 3; ++k) {
      CellIndexToPoint(info->pinCells[k], &p);
      EXPECT_EQ(GetLieAt(p.x, p.y), LIE_GREEN << 4) << "pin " << k;
    }
    CellIndexToPoint(info->teeAimCells[0], &aim);
    EXPECT_EQ(GetLieAt(aim.x, aim.y), (gen.par == 3 ? LIE_GREEN : LIE_FAIRWAY) << 4);
    for (int t = 0; t < 4; ++t) {
      Vec3 tee;
      CellIndexToPoint(info->teeCells[t], &tee);
      EXPECT_EQ(GetLieAt(tee.x, tee.y), LIE_TEE << 4) << "tee set " << t;
      EXPECT_GT(tee.y, cup.y + 100);
      EXPECT_EQ(info->teeAimCells[t], info->teeAimCells[0]);
      const double route = std::hypot(tee.x - aim.x, tee.y - aim.y) + std::hypot(aim.x - cup.x, aim.y - cup.y);
      EXPECT_NEAR(route, Card(card, t, hole), 2.0) << "tee set " << t;
      // Raised and flat.
      Vec3 n;
      GetTerrainNormal(&n, tee.x, tee.y);
      EXPECT_EQ(n.x, 0.0f);
      EXPECT_EQ(n.y, 0.0f);
    }

    // Greens slope a few per cent at most.
    const float W2 = w / 2.0f, H2 = h / 2.0f;
    auto world = [&](double u, double v) { return std::pair<float, float>{float(W2 - u), float(v - H2)}; };
    for (int k = 0; k < 40; ++k) {
      const double a = k * 0.9, r = (k % 5) * 0.15 * gen.greenRadius * 0.5;
      const auto [x, y] = world(gen.greenCentre.u + r * std::cos(a), gen.greenCentre.v + r * std::sin(a));
      ASSERT_EQ(GetLieAt(x, y), LIE_GREEN << 4);
      Vec3 n;
      GetTerrainNormal(&n, x, y);
      EXPECT_LE(std::fabs(n.x), 0.03f);
      EXPECT_LE(std::fabs(n.y), 0.03f);
    }
    // Bunkers sunk below their surrounds.
    for (const auto& b : gen.bunkerCentres) {
      const auto [x, y] = world(b.u, b.v);
      EXPECT_EQ(GetLieAt(x, y), LIE_BUNKER << 4);
      const auto [ox, oy] = world(b.u + 8, b.v);
      EXPECT_LT(GetTerrainHeight(x, y), GetTerrainHeight(ox, oy) - 0.5f);
    }
    // Water flat, below its banks.
    for (const auto& pond : gen.pondCentres) {
      const auto [x, y] = world(pond.u, pond.v);
      EXPECT_EQ(GetLieAt(x, y), LIE_WATER << 4);
      const float level = GetTerrainHeight(x, y);
      for (double d : {-2.0, 2.0}) {
        const auto [ax, ay] = world(pond.u + d, pond.v + d / 2);
        EXPECT_EQ(GetTerrainHeight(ax, ay), level);
        Vec3 n;
        GetTerrainNormal(&n, ax, ay);
        EXPECT_EQ(n.z, 1.0f);
        EXPECT_EQ(n.x, 0.0f);
      }
    }
    // Lie maps run along the edges, and the shades vary with the slope.
    EXPECT_GT(gLieDetailBytes / 8, 100u);
    // The fairway's and the rough's edges are masked too: cells split
    // between fairway and rough, and between rough and heavy rough.
    int fairwayEdges = 0, roughEdges = 0;
    for (int32_t k = 0; k < w * h; ++k) {
      uint8_t picture[256];
      if (!BuildCellLiePicture(gCells[k], picture)) continue;
      bool has[16] = {};
      for (uint8_t c : picture) has[c & 15] = true;
      fairwayEdges += has[LIE_FAIRWAY] && has[LIE_ROUGH];
      roughEdges += has[LIE_ROUGH] && has[LIE_HEAVY_ROUGH];
    }
    EXPECT_GT(fairwayEdges, gen.par == 3 ? 20 : 200);
    EXPECT_GT(roughEdges, 200);
    // The coarse levels keep the fine cells' lies at their level points and
    // blend their edges and shadows too: their records, decoded as the game
    // decodes masks, give the lies the fine cells answer at the same points.
    {
      const Bytes qmb = HeldHole::Bytes(gHoleData.coarseDetail), qm2 = HeldHole::Bytes(gHoleData.patterns),
                  qmd = HeldHole::Bytes(gHoleData.masks);
      int records = 0, shadowed = 0, agree = 0, samples = 0;
      for (int level = 1; level < kDetailLevels; ++level) {
        const Bytes coarse = HeldHole::Bytes(gHoleData.cells[level]);
        const LevelExtent& e = gLevelExtents[level];
        const int32_t step = kLevelStep[level];
        ASSERT_EQ(coarse.size(), size_t(e.columns * e.rows) * 4);
        for (int32_t lj = 0; lj < e.rows; ++lj)
          for (int32_t li = 0; li < e.columns; ++li) {
            const uint8_t* c = &coarse[size_t(li + lj * e.columns) * 4];
            const int32_t i = li * step, j = lj * step;
            ASSERT_EQ(c[2], gCells[i + j * w].lie) << "level " << level << " point " << i << "," << j;
            const uint16_t r = uint16_t(c[0] | c[1] << 8);
            if (!r) continue;
            ASSERT_LE(size_t(r) * 8, qmb.size());
            const uint8_t* rec = &qmb[size_t(r - 1) * 8];
            ++records;
            shadowed += getle32(rec + 4) != 0;
            if (!rec[0]) continue;
            const uint32_t pattern = getle16(rec + 2) * 8u;
            ASSERT_LE(pattern + 8, qm2.size());
            uint8_t picture[256];
            std::memset(picture, c[2] >> 4, sizeof picture);
            const uint32_t m1 = getle32(&qm2[pattern]), m2 = getle32(&qm2[pattern + 4]);
            ASSERT_LT(m1, qmd.size());
            DecodeMask(picture, &qmd[m1], uint32_t(qmd.size() - m1), rec[0]);
            if (rec[1]) {
              ASSERT_LT(m2, qmd.size());
              DecodeMask(picture, &qmd[m2], uint32_t(qmd.size() - m2), rec[1]);
            }
            for (int p = 0; p < 256; p += 7) {
              const double u = i + step * (p % 16 + 0.5) / 16, v = j + step * (p / 16 + 0.5) / 16;
              const auto [x, y] = world(u, v);
              agree += GetLieAt(x, y) >> 4 == picture[p];
              ++samples;
            }
          }
      }
      EXPECT_GT(records, 100);
      EXPECT_GT(shadowed, int(gen.treeCells.size()));
      EXPECT_GT(agree, samples * 9 / 10) << agree << " of " << samples;
    }
    // Every tree casts its shadow away from the sun: the ground where the
    // shadow of the tree's middle falls is shaded; as far toward the sun,
    // past the tree's foot, it is not (unless another tree stands near).
    int alone = 0;
    for (int32_t t : gen.treeCells) {
      const int kind = gCells[t].object - 0x20;
      ASSERT_TRUE(kind >= 0 && kind < 3);
      const double top = mkdata::kObjectArt[kind].heightYards;
      const double du = mkdata::kMarvenSun[0] / mkdata::kMarvenSun[2], dv = -mkdata::kMarvenSun[1] / mkdata::kMarvenSun[2];
      auto shaded = [&](double u, double v) {
        const int32_t i = int32_t(std::floor(u)), j = int32_t(std::floor(v));
        uint8_t picture[256];
        if (!BuildCellOverlayPicture(gCells[i + j * w], picture)) return false;
        return picture[int(16 * (v - j)) * 16 + int(16 * (u - i))] == 0xFF;
      };
      const double u = t % w + 0.5, v = t / w + 0.5;
      EXPECT_TRUE(shaded(u + du * top / 2, v + dv * top / 2)) << "tree at cell " << t;
      const double a = std::hypot(du, dv), back = 2.0 / a;  // two yards behind the foot
      const double su = u - du * back, sv = v - dv * back;
      // Another tree's shadow may reach there: one standing toward the sun
      // from it, within the length of its shadow and a crown's width.
      bool reached = false;
      for (int32_t o : gen.treeCells) {
        if (o == t) continue;
        const double ou = su - (o % w + 0.5), ov = sv - (o / w + 0.5);
        const double along = (ou * du + ov * dv) / a, across = std::fabs(ou * dv - ov * du) / a;
        reached = reached || (along > -5 && along < 12 * a + 5 && across < 5);
      }
      if (reached) continue;
      ++alone;
      EXPECT_FALSE(shaded(su, sv)) << "tree at cell " << t;
    }
    EXPECT_GT(alone, int(gen.treeCells.size()) / 3);
    std::set<int> shades;
    for (int32_t k = 0; k < w * h; ++k) shades.insert(gCells[k].lie & 0x0F);
    EXPECT_GT(shades.size(), 6u);
    WithdrawHoleGrids();
  }
}

// The words the game parses, their targets present: every object id in the
// cells declared, every file named there loadable.
TEST_F(MarvenHoles, DescriptionsDeclareWhatTheHolesHold) {
  const std::map<std::string, int> ids = {{"TREE_0", 0x20},      {"TREE_1", 0x21},      {"TREE_2", 0x22},
                                          {"PIN_FLAG1", 0x50},   {"PIN_FLAG2", 0x51},   {"PIN_FLAG3", 0x52},
                                          {"TEE_START_1", 0x57}, {"TEE_START_2", 0x58}, {"TEE_START_3", 0x59},
                                          {"TEE_START_4", 0x5A}, {"PIN_HOLE", 0x5B}};
  std::set<uint16_t> known;
  for (size_t k = 0; k < mkdata::kDirectiveWordCount; ++k) known.insert(mkdata::kDirectiveWords[k].hash);
  for (int hole = 1; hole <= 18; ++hole) {
    SCOPED_TRACE("hole " + std::to_string(hole));
    ASSERT_EQ(PushBigFile(&course_, Name("H%02d.viv", hole).c_str()), ERR_NONE);
    TextReader* r = TextReader::Open(&course_, Name("H%02d.hnf", hole).c_str(), 1);
    ASSERT_NE(r, nullptr);
    std::set<int> declared;
    std::set<std::string> textures, files;
    std::string last;
    while (char* line = TextReader::ReadLine(r)) {
      std::istringstream in(line);
      std::string word;
      if (!(in >> word)) continue;
      EXPECT_TRUE(known.count(mkdata::keywordhash(word))) << word;
      last = word;
      std::string a, b;
      if (word == "OBJECT" && in >> a >> b) {
        ASSERT_TRUE(ids.count(a)) << a;
        declared.insert(ids.at(a));
        if (b.find('.') != std::string::npos) files.insert(b.substr(b.rfind('\\') + 1));
      } else if (word == "TEXTURE") {
        int n;
        in >> a >> n >> b;
        textures.insert(b);
      }
    }
    TextReader::Close(r);
    PopBigFile();
    EXPECT_EQ(last, "END");
    EXPECT_EQ(textures.size(), size_t(mkdata::kLieTextureCount));
    const mkdata::GeneratedHole& gen = Generated(hole);
    for (size_t k = 3; k < gen.grid.cells.size(); k += 4)
      EXPECT_TRUE(!gen.grid.cells[k] || declared.count(gen.grid.cells[k])) << int(gen.grid.cells[k]);
    for (const std::string& f : files) {
      Brush brush{};
      EXPECT_EQ(Brush::Load(&brush, &course_, f.c_str(), BRUSH_UNPACK_ON_LOAD, 0, 0, 0), ERR_NONE) << f;
      EXPECT_EQ(brush.bitsPerPixel, 8) << f;
      EXPECT_GT(brush.height, 0) << f;
      // The bank's 16-bit palette comes with the image.
      ASSERT_EQ(Brush::Lock(&brush), ERR_NONE) << f;
      ASSERT_NE(brush.colourTable, nullptr) << f;
      EXPECT_EQ(brush.colourTable[0], CLUT_16BIT) << f;
      Brush::Unlock(&brush);
      Brush::Free(&brush);
    }
  }
}

// Every file of the table written again gives the same bytes (the grids are
// compared with the data target's above).
TEST_F(MarvenHoles, EveryOtherFileIsWrittenTheSameTwice) {
  char tmpl[] = "/tmp/fm-marven2-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string again = tmpl;
  int compared = 0;
  for (int k = 0; k < mkdata::kHoleFileCount; ++k) {
    const std::string pattern = mkdata::kHoleFiles[k].path;
    if (pattern.find(".HBF") != std::string::npos) continue;
    const bool perhole = pattern.find("%02d") != std::string::npos;
    for (int hole = 1; hole <= (perhole ? 18 : 1); ++hole) {
      const std::string rel = perhole ? Name(pattern.c_str(), hole) : pattern;
      std::filesystem::create_directories(std::filesystem::path(again + "/" + rel).parent_path());
      ASSERT_TRUE(mkdata::kHoleFiles[k].write(again + "/" + rel, hole)) << rel;
      Bytes first, second;
      ASSERT_TRUE(os::readwholefile(root_ + "/" + rel, first)) << rel;
      ASSERT_TRUE(os::readwholefile(again + "/" + rel, second)) << rel;
      EXPECT_EQ(first, second) << rel;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 18 + mkdata::kHoleFileCount - 2);
  std::filesystem::remove_all(again);
}

TEST_F(MarvenHoles, TheTextureBankHoldsShadesDarkToLightAndEveryClass) {
  const MemHandle bank = LoadFsh(&course_, "lies.fsh", 0);
  ASSERT_NE(bank, 0);
  const auto* b = static_cast<const uint8_t*>(LockHandle(bank));
  double previous = -1;
  for (int k = 1; k <= 16; ++k) {
    char name[8];
    std::snprintf(name, sizeof name, "pl%02d", k);
    const uint8_t* pl = locateshapeq(b, name);
    ASSERT_NE(pl, nullptr) << name;
    double sum = 0;
    for (int e = 0; e < 255; ++e) {
      const uint16_t c = getle16(pl + 16 + 2 * e);
      sum += (c >> 11) + ((c >> 5) & 0x3F) / 2.0 + (c & 0x1F);
    }
    EXPECT_GT(sum, previous) << name;
    previous = sum;
  }
  std::set<int> classes;
  for (int t = 0; t < mkdata::kLieTextureCount; ++t) {
    const uint8_t* s = locateshapeq(b, mkdata::kLieTextures[t].name);
    ASSERT_NE(s, nullptr) << mkdata::kLieTextures[t].name;
    EXPECT_EQ(getle16(s + 4), 64);
    EXPECT_EQ(getle16(s + 6), 64);
    EXPECT_EQ(shapebpp(s), 8);
    classes.insert(mkdata::kLieTextures[t].colourClass);
  }
  for (int c : {1, 3, 4, 5, 6, 7, 8, 11, 16}) EXPECT_TRUE(classes.count(c)) << c;
  UnlockHandle(bank);
  FreeHandle(bank);

  Brush flag{};
  EXPECT_EQ(Brush::Load(&flag, &courses_, "pinflag.fsh", BRUSH_UNPACK_ON_LOAD, 0, 0, 0), ERR_NONE);
  Brush::Free(&flag);
}

TEST_F(MarvenHoles, TheHorizonIsAFullTurnOfOneHeightWithSkyFirst) {
  ASSERT_EQ(PushBigFile(&course_, "horiz.viv"), ERR_NONE);
  int32_t total = 0;
  for (int k = 1; k <= 12; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "horiz%02d.fsh", k);
    Brush piece{};
    ASSERT_EQ(Brush::Load(&piece, &course_, name, BRUSH_UNPACK_ON_LOAD, 0, 0, 0), ERR_NONE) << name;
    EXPECT_EQ(piece.height, mkdata::kHorizonHeight) << name;
    EXPECT_EQ(piece.bitsPerPixel, 8);
    total += piece.width;
    Brush::Free(&piece);
  }
  EXPECT_NEAR(total, 2 * 3.14159265358979 * 2125, 1.0);
  // The first pixel, through the piece's palette, is the sky.
  const MemHandle first = LoadFsh(&course_, "horiz01.fsh", 0);
  PopBigFile();
  ASSERT_NE(first, 0);
  const auto* b = static_cast<const uint8_t*>(LockHandle(first));
  const uint8_t* grfx = locateshapeq(b, "grfx");
  const uint8_t* pal = locateshapeq(b, "!pal");
  ASSERT_NE(grfx, nullptr);
  ASSERT_NE(pal, nullptr);
  const uint16_t sky = getle16(pal + 16 + 2 * grfx[16]);
  EXPECT_GT(sky & 0x1F, (sky >> 11) + 4);  // more blue than red
  UnlockHandle(first);
  FreeHandle(first);
}

}  // namespace

// Turning the view carries the panorama round past its last piece to its
// first: the sky's clouds and the land's skyline go on there as they do
// from any column to the next, with no torn edge.
TEST(MarvenHorizon, ThePanoramaClosesWithoutASeam) {
  std::vector<std::vector<uint8_t>> columns;  // palette indices, top to bottom
  std::vector<uint16_t> palette;
  for (int k = 0; k < mkdata::kHorizonPieces; ++k) {
    const std::vector<mkdata::ShapeImage> bank = mkdata::horizonbank(k);
    ASSERT_EQ(bank.size(), 2u);
    const mkdata::ShapeImage& im = bank[0];
    if (k == 0)
      for (size_t i = 0; i + 1 < bank[1].pixels.size(); i += 2) palette.push_back(getle16(&bank[1].pixels[i]));
    for (int x = 0; x < im.width; ++x) {
      std::vector<uint8_t> c(im.height);
      for (int y = 0; y < im.height; ++y) c[y] = im.pixels[size_t(y) * im.width + x];
      columns.push_back(c);
    }
  }
  ASSERT_FALSE(palette.empty());
  auto colour = [&](uint8_t i) { return i < palette.size() ? palette[i] : uint16_t(0); };
  // The sky and cloud rows, above the tallest land, and the first row of
  // land (an index past the sky's and the clouds' ramps).
  constexpr int kSkyRows = 40, kSkyRamps = 1 + 48 + 16;  // index 0 is the key colour
  auto skydiff = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int sum = 0;
    for (int y = 0; y < kSkyRows; ++y) {
      const uint16_t p = colour(a[y]), q = colour(b[y]);
      sum += std::abs((p >> 11) - (q >> 11)) + std::abs(((p >> 5) & 63) - ((q >> 5) & 63)) + std::abs((p & 31) - (q & 31));
    }
    return sum;
  };
  auto skyline = [&](const std::vector<uint8_t>& c) {
    int y = 0;
    while (y < int(c.size()) && c[y] < kSkyRamps) ++y;
    return y;
  };
  int worstSky = 0, worstSkyline = 0;
  for (size_t x = 1; x < columns.size(); ++x) {
    worstSky = std::max(worstSky, skydiff(columns[x - 1], columns[x]));
    worstSkyline = std::max(worstSkyline, std::abs(skyline(columns[x - 1]) - skyline(columns[x])));
  }
  EXPECT_LE(skydiff(columns.back(), columns.front()), worstSky);
  EXPECT_LE(std::abs(skyline(columns.back()) - skyline(columns.front())), worstSkyline);
}
