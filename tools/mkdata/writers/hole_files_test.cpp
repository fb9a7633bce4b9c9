// The hole file writers, read back by the game's virtual files, unpacker,
// lie masks, coarse sampling and lie queries.
#include "tools/mkdata/writers/hole_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "app/res/testfiles.h"
#include "app/res/vfile.h"
#include "course/load/grid_rebuild.h"
#include "course/load/hole_testing.h"
#include "course/load/lie_masks.h"
#include "course/terrain/terrain_testing.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/memman.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pictures of one cell's 256 sub-cells with the classes 0..3.
const std::vector<std::function<uint8_t(int)>> kPictures = {
    [](int) { return uint8_t{2}; },
    [](int) { return uint8_t{0}; },
    [](int p) { return uint8_t(p < 200 ? 2 : 1); },
    [](int p) { return uint8_t((p % 16 + p / 16) % 2 ? 2 : 3); },
    [](int p) { return uint8_t(p % 16 < 5 ? 2 : p / 16 < 9 ? 1 : 3); },
    [](int p) { return uint8_t((p * 2654435761u >> 7) % 4); },
};

TEST(HoleFiles, MasksEncodeAsTheGameEncodes) {
  for (size_t k = 0; k < kPictures.size(); ++k) {
    uint8_t picture[256];
    for (int p = 0; p < 256; ++p) picture[p] = kPictures[k](p);
    for (uint8_t value : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
      uint8_t game[kMaxMaskCodes];
      const int32_t n = EncodeMask(picture, value, game);
      EXPECT_EQ(mkdata::encodemask(picture, value), Bytes(game, game + n)) << "picture " << k << " value " << int(value);
    }
  }
  uint8_t picture[256];
  for (int p = 0; p < 256; ++p) picture[p] = kPictures[2](p);
  EXPECT_EQ(mkdata::encodemask(picture, 2), (Bytes{0xFF, 0xC9, 0x38}));
}

// Lie maps built by the writer, asked through the game's lie query.
TEST(HoleFiles, LieMapsAnswerTheGamesLieQuery) {
  mkdata::LieMapBuilder maps;
  // A green edge in one cell, a bunker and a green in another, the first
  // again in a third (its mask and pattern stored once).
  uint8_t edge[256], two[256];
  for (int p = 0; p < 256; ++p) {
    edge[p] = p % 16 < 6 ? LIE_GREEN : LIE_FRINGE;
    two[p] = p / 16 < 4 ? LIE_BUNKER : p % 16 >= 12 ? LIE_GREEN : LIE_FRINGE;
  }
  const uint16_t r1 = maps.addrecord(LIE_GREEN, mkdata::encodemask(edge, LIE_GREEN), 0, {});
  const uint16_t r2 = maps.addrecord(LIE_BUNKER, mkdata::encodemask(two, LIE_BUNKER), LIE_GREEN,
                                     mkdata::encodemask(two, LIE_GREEN));
  const uint16_t r3 = maps.addrecord(LIE_GREEN, mkdata::encodemask(edge, LIE_GREEN), 0, {});
  EXPECT_EQ(r1, 1);
  EXPECT_EQ(r2, 2);
  EXPECT_EQ(r3, 3);
  const Bytes qmd = maps.qmd(), qmt = maps.qmt(), qm2 = maps.qm2();
  EXPECT_EQ(qmd[0], 0);
  EXPECT_EQ(qm2.size(), 16u);  // two patterns: the first cell's is shared
  EXPECT_EQ(qmt.size(), 24u);
  EXPECT_EQ(getle16(&qmt[18]), 0);

  TestGrid grid(8, 8);
  grid.C(2, 2).lie = LIE_FRINGE << 4;
  grid.C(2, 2).SetRecord(r1);
  grid.C(3, 2).lie = LIE_FRINGE << 4;
  grid.C(3, 2).SetRecord(r2);
  grid.C(4, 2).lie = LIE_FRINGE << 4;
  grid.C(4, 2).SetRecord(r3);
  grid.masks = qmd;
  grid.detail = qmt;
  grid.patterns = qm2;
  ASSERT_TRUE(grid.Publish());
  const struct {
    int i;
    const uint8_t* picture;
  } cells[] = {{2, edge}, {3, two}, {4, edge}};
  for (const auto& c : cells)
    for (int p = 0; p < 256; ++p) {
      const float u = c.i + (p % 16 + 0.5f) / 16, v = 2 + (p / 16 + 0.5f) / 16;
      ASSERT_EQ(GetLieAt(grid.X(u), grid.Y(v)), c.picture[p] << 4) << c.i << " " << p;
    }
  WithdrawHoleGrids();

  // No masks at all: one zero record, the pattern {1, 1}, one whole mask.
  const mkdata::LieMapBuilder none;
  EXPECT_EQ(none.qmd(), (Bytes{0x00, 0xFF, 0xFF, 0x82}));
  EXPECT_EQ(none.qmt(), Bytes(8, 0));
  EXPECT_EQ(none.qm2(), (Bytes{1, 0, 0, 0, 1, 0, 0, 0}));
}

// Shadow overlays on a record of their own or on a lie record, read back by
// the game's overlay picture of a cell.
TEST(HoleFiles, OverlaysRideOnTheirRecords) {
  mkdata::LieMapBuilder maps;
  uint8_t edge[256], shadow[256], whole[256], none[256];
  for (int p = 0; p < 256; ++p) {
    edge[p] = p % 16 < 6 ? LIE_GREEN : LIE_FRINGE;
    shadow[p] = (p / 16 > 3 && p / 16 < 9 && p % 16 > 4) ? 0xFF : 0;
    whole[p] = 0xFF;
    none[p] = 0;
  }
  const uint16_t lie = maps.addrecord(LIE_GREEN, mkdata::encodemask(edge, LIE_GREEN), 0, {});
  maps.setoverlay(lie, mkdata::encodemask(shadow, 0xFF));
  const uint16_t plain = maps.addoverlay(mkdata::encodemask(shadow, 0xFF));
  const uint16_t dark = maps.addoverlay(mkdata::encodemask(whole, 0xFF));
  const uint16_t clear = maps.addoverlay(mkdata::encodemask(none, 0xFF));
  maps.setoverlay(0, mkdata::encodemask(whole, 0xFF));  // no record 0: nothing
  maps.setoverlay(9, mkdata::encodemask(whole, 0xFF));  // none past the last either
  EXPECT_EQ(maps.records(), 4u);
  const Bytes qmd = maps.qmd(), qmt = maps.qmt(), qm2 = maps.qm2();
  // The same shadow is stored once; the whole cell and the empty one name
  // no mask.
  EXPECT_EQ(getle32(&qmt[4]), getle32(&qmt[12]));
  EXPECT_EQ((Bytes{qmt[8], qmt[9], qmt[10], qmt[11]}), Bytes(4, 0));  // class A 0: no lie mask
  EXPECT_EQ(getle32(&qmt[20]), 0xFFFFFFFFu);
  EXPECT_EQ(getle32(&qmt[28]), 0u);

  const struct {
    uint16_t record;
    int overlay;
    const uint8_t* picture;
  } cells[] = {{lie, 1, shadow}, {plain, 1, shadow}, {dark, 1, whole}, {clear, 0, none}};
  {
    if (!arenabase()) InitMemorySystem();
    HeldHole held(8, 8);
    gHoleData.masks = HeldHole::Table(qmd);
    gHoleData.detail = HeldHole::Table(qmt);
    gHoleData.patterns = HeldHole::Table(qm2);
    for (const auto& c : cells) {
      SCOPED_TRACE(c.record);
      TerrainCell cell{};
      cell.lie = LIE_FRINGE << 4;
      cell.SetRecord(c.record);
      uint8_t picture[256];
      std::memset(picture, 0x55, sizeof picture);
      ASSERT_EQ(BuildCellOverlayPicture(cell, picture), c.overlay);
      if (c.overlay) {
        EXPECT_EQ(Bytes(picture, picture + 256), Bytes(c.picture, c.picture + 256));
      }
    }
  }
  // The lie under the shadow is the lie record's own.
  TestGrid grid(8, 8);
  grid.masks = qmd;
  grid.detail = qmt;
  grid.patterns = qm2;
  grid.C(2, 2).lie = LIE_FRINGE << 4;
  grid.C(2, 2).SetRecord(lie);
  grid.C(3, 2).lie = LIE_FRINGE << 4;
  grid.C(3, 2).SetRecord(plain);
  ASSERT_TRUE(grid.Publish());
  for (int p = 0; p < 256; ++p) {
    const float u = (p % 16 + 0.5f) / 16, v = 2 + (p / 16 + 0.5f) / 16;
    ASSERT_EQ(GetLieAt(grid.X(2 + u), grid.Y(v)), edge[p] << 4) << p;
    ASSERT_EQ(GetLieAt(grid.X(3 + u), grid.Y(v)), LIE_FRINGE << 4) << p;
  }
  WithdrawHoleGrids();

  // Overlays alone still give a pattern and a mask stream to name.
  mkdata::LieMapBuilder only;
  only.addoverlay(mkdata::encodemask(whole, 0xFF));
  EXPECT_EQ(only.qmd(), (Bytes{0x00, 0xFF, 0xFF, 0x82}));
  EXPECT_EQ(only.qm2(), (Bytes{1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(only.qmt(), (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// A small hole's grid with objects, the cups and aims marked in memory.
mkdata::HoleGridFiles SmallGrid(int32_t w, int32_t h) {
  mkdata::HoleGridFiles g;
  g.width = w;
  g.height = h;
  g.heights.resize(size_t(w * h));
  g.cells.resize(size_t(w * h) * 4);
  for (int32_t k = 0; k < w * h; ++k) {
    g.heights[size_t(k)] = k * 977 - 40000;
    g.cells[size_t(k) * 4 + 2] = uint8_t(((k % 7) << 4) | (k % 16));
  }
  g.pinCells = {5 + 3 * w, 6 + 3 * w, 7 + 4 * w};
  g.teeCells = {10 + 60 * w, 11 + 62 * w, 12 + 64 * w, 13 + 66 * w};
  g.aimCells = {20 + 30 * w, 20 + 30 * w, 21 + 30 * w, 21 + 31 * w};
  for (int32_t c : g.pinCells) g.cells[size_t(c) * 4 + 3] = 0x50;
  for (int32_t c : g.aimCells) g.cells[size_t(c) * 4 + 3] = 0x53;
  g.cells[size_t(30 + 10 * w) * 4 + 3] = 0x22;
  g.cells[size_t(31 + 10 * w) * 4 + 3] = 0x59;
  g.cells[size_t(32 + 10 * w) * 4 + 3] = 0x83;  // a link is no object
  mkdata::LieMapBuilder none;
  g.qmd = none.qmd(), g.qmt = none.qmt(), g.qm2 = none.qm2();
  return g;
}

class HoleArchive : public restest::TempInstall {};

TEST_F(HoleArchive, MembersReadBackThroughTheVirtualFiles) {
  const int32_t w = 37, h = 70;
  const mkdata::HoleGridFiles g = SmallGrid(w, h);
  const mkdata::BigArchive a = mkdata::holearchive("H07", g);
  ASSERT_EQ(a.size(), 10u);
  Put("install/DATA/H07.HBF", a.bytes());
  ASSERT_EQ(PushBigFile(&data_, "H07.HBF"), ERR_NONE);
  auto member = [](const char* ext) {
    const MemHandle m = LoadResourceFile((std::string("H07") + ext).c_str());
    Bytes b;
    if (m) {
      const auto* p = static_cast<const uint8_t*>(LockHandle(m));
      b.assign(p, p + GetHandleSize(m));
      UnlockHandle(m);
      FreeHandle(m);
    }
    return b;
  };

  const Bytes mis = member(".MIS");
  ASSERT_EQ(mis.size(), 72u);
  EXPECT_EQ(std::string(mis.begin(), mis.begin() + 16), "QRFADV HOLE V1.1");
  EXPECT_EQ(getle32s(&mis[16]), w);
  EXPECT_EQ(getle32s(&mis[20]), h);
  EXPECT_EQ(getle32s(&mis[24]), 0x5A);  // the highest object id + 1; links and cleared cells do not count
  for (int k = 0; k < 3; ++k) EXPECT_EQ(getle32s(&mis[28 + 4 * k]), g.pinCells[size_t(k)]);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(getle32s(&mis[40 + 4 * k]), g.teeCells[size_t(k)]);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(getle32s(&mis[56 + 4 * k]), g.aimCells[size_t(k)]);

  const Bytes qzh = member(".QZH");
  ASSERT_EQ(qzh.size(), size_t(w * h) * 4);
  for (int32_t k = 0; k < w * h; ++k) ASSERT_EQ(getle32s(&qzh[size_t(k) * 4]), g.heights[size_t(k)]) << k;
  const Bytes qf1 = member(".QF1");
  ASSERT_EQ(qf1.size(), g.cells.size());
  for (size_t k = 0; k < qf1.size(); ++k) {
    const int32_t c = int32_t(k / 4);
    const bool cleared = k % 4 == 3 && (std::count(g.pinCells.begin(), g.pinCells.end(), c) ||
                                        std::count(g.aimCells.begin(), g.aimCells.end(), c));
    ASSERT_EQ(qf1[k], cleared ? 0 : g.cells[k]) << k;
  }
  EXPECT_EQ(member(".QMD"), (Bytes{0x00, 0xFF, 0xFF, 0x82}));
  EXPECT_EQ(member(".QMT"), Bytes(8, 0));
  EXPECT_EQ(member(".QMB"), Bytes(8, 0));
  EXPECT_EQ(member(".QM2"), (Bytes{1, 0, 0, 0, 1, 0, 0, 0}));

  // The coarse arrays are what the game's own sampling makes of the fine
  // cells, at the level extents of the grid.
  HeldHole held(w, h);
  std::memcpy(held.Cells(), qf1.data(), qf1.size());
  for (int level = 1; level < kDetailLevels; ++level) {
    const Bytes coarse = member(level == 1 ? ".QF2" : level == 2 ? ".QF4" : ".QF8");
    const LevelExtent& e = gLevelExtents[level];
    ASSERT_EQ(coarse.size(), size_t(e.columns * e.rows) * 4) << level;
    gHoleData.cells[level] = AllocTableHandle(uint32_t(coarse.size()));
    SampleCoarseCells(kLevelStep[level]);
    EXPECT_EQ(HeldHole::Bytes(gHoleData.cells[level]), coarse) << level;
  }
  PopBigFile();
}

// The coarse cells' records are numbered apart from the fine ones and share
// their masks and patterns; given coarse cells are written as they are.
TEST_F(HoleArchive, CoarseCellsAndTheirRecordsGoIntoTheirMembers) {
  mkdata::LieMapBuilder maps;
  uint8_t edge[256];
  for (int p = 0; p < 256; ++p) edge[p] = p % 16 < 6 ? LIE_GREEN : LIE_FRINGE;
  const Bytes codes = mkdata::encodemask(edge, LIE_GREEN);
  using L = mkdata::LieMapBuilder::Level;
  EXPECT_EQ(maps.addrecord(LIE_GREEN, codes, 0, {}), 1);
  EXPECT_EQ(maps.addrecord(LIE_GREEN, codes, 0, {}, L::coarse), 1);
  EXPECT_EQ(maps.addoverlay(codes, L::coarse), 2);
  maps.setoverlay(1, Bytes{0xFF, 0xFF, 0x82}, L::coarse);
  EXPECT_EQ(maps.records(L::fine), 1u);
  EXPECT_EQ(maps.records(L::coarse), 2u);
  const Bytes qmt = maps.qmt(), qmb = maps.qmb();
  EXPECT_EQ(Bytes(qmb.begin(), qmb.begin() + 4), Bytes(qmt.begin(), qmt.begin() + 4));  // one mask, one pattern
  EXPECT_EQ(getle32(&qmt[4]), 0u);
  EXPECT_EQ(getle32(&qmb[4]), 0xFFFFFFFFu);
  EXPECT_EQ(getle32(&qmb[12]), getle32(&maps.qm2()[0]));  // the lie mask again, as a decal
  EXPECT_EQ(maps.qm2().size(), 8u);

  const int32_t w = 37, h = 70;
  mkdata::HoleGridFiles g = SmallGrid(w, h);
  for (int k = 0; k < 3; ++k) {
    const auto [columns, rows] = mkdata::levelpoints(w, h, 2 << k);
    g.coarse[size_t(k)].assign(size_t(columns * rows) * 4, uint8_t(0x10 + k));
  }
  g.qmb = qmb;
  Put("install/DATA/H08.HBF", mkdata::holearchive("H08", g).bytes());
  ASSERT_EQ(PushBigFile(&data_, "H08.HBF"), ERR_NONE);
  for (int k = 0; k < 3; ++k) {
    const char* ext = k == 0 ? "H08.QF2" : k == 1 ? "H08.QF4" : "H08.QF8";
    const MemHandle m = LoadResourceFile(ext);
    ASSERT_NE(m, 0) << ext;
    EXPECT_EQ(HeldHole::Bytes(m), g.coarse[size_t(k)]) << ext;
    FreeHandle(m);
  }
  const MemHandle m = LoadResourceFile("H08.QMB");
  ASSERT_NE(m, 0);
  EXPECT_EQ(HeldHole::Bytes(m), qmb);
  FreeHandle(m);
  PopBigFile();
  // Coarse cells that do not fit the grid's levels give no archive.
  g.coarse[1].resize(g.coarse[1].size() - 4);
  EXPECT_EQ(mkdata::holearchive("H08", g).size(), 0u);
}

TEST(HoleFiles, EveryMemberButTheHeaderIsPackedAndNoneIsEmpty) {
  const mkdata::BigArchive a = mkdata::holearchive("H01", SmallGrid(64, 64));
  const char* exts[] = {".MIS", ".QZH", ".QF1", ".QF2", ".QF4", ".QF8", ".QMD", ".QMT", ".QMB", ".QM2"};
  ASSERT_EQ(a.members().size(), 10u);
  for (size_t k = 0; k < 10; ++k) {
    const mkdata::ArchiveMember& m = a.members()[k];
    EXPECT_EQ(m.name, std::string("H01") + exts[k]);
    ASSERT_FALSE(m.data.empty()) << m.name;
    EXPECT_EQ(m.data[0] == 0x10 && m.data[1] == 0xFB, k != 0) << m.name;
  }
  // Arrays that do not match the grid's size give no archive.
  mkdata::HoleGridFiles bad = SmallGrid(64, 64);
  bad.cells.pop_back();
  EXPECT_EQ(mkdata::holearchive("H01", bad).size(), 0u);
}

TEST(HoleFiles, DirectiveWordsHashToTheirDirectives) {
  std::set<uint16_t> seen;
  for (size_t k = 0; k < mkdata::kDirectiveWordCount; ++k) {
    const mkdata::DirectiveWord& d = mkdata::kDirectiveWords[k];
    EXPECT_EQ(mkdata::keywordhash(d.word), d.hash) << d.word;
    EXPECT_TRUE(seen.insert(d.hash).second) << d.word << " shares its hash";
  }
  // The rule: twice the first character plus the others, after upper-casing.
  EXPECT_EQ(mkdata::keywordhash("end"), 0x11C);
  EXPECT_EQ(mkdata::keywordhash("RIPPLES"), mkdata::keywordhash("HORIZON"));
  EXPECT_EQ(mkdata::keywordhash("\xE9"), uint16_t(-2 * 23));  // signed bytes

  mkdata::HoleDescription d;
  d.add(mkdata::HoleDirective::horizon, "0.0 3 horiz");
  d.add(mkdata::HoleDirective::nostripes);
  const Bytes b = d.bytes();
  EXPECT_EQ(std::string(b.begin(), b.end()), "HORIZON 0.0 3 horiz\r\nNOSTRIPES\r\nEND\r\n");
}

}  // namespace
