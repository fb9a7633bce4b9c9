/*
 * Checks how a file of fixed-size names becomes a table of brushes that are read on demand. Each
 * test writes a table file into a temporary install, mostly with small image banks beside it,
 * builds a BrushTable over data_ and then watches the image handles, where 0 means that no image
 * is held. Two tests also go through global state, gMenuScreen and the current table, and check
 * that deleting a table takes it out of there.
 */
#include "app/res/brush_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/res/testfiles.h"

using restest::Bytes;

namespace {

// The 14-byte entries of a table file.
Bytes Names(const std::vector<std::string>& names, size_t extra = 0) {
  Bytes out;
  for (const std::string& n : names) {
    // Zero filling pads a short name with NULs; a name of 14 characters or more fills its entry
    // and leaves no terminator.
    Bytes e(kBrushNameBytes, 0);
    std::memcpy(e.data(), n.data(), std::min(n.size(), size_t(kBrushNameBytes)));
    out.insert(out.end(), e.begin(), e.end());
  }
  out.insert(out.end(), extra, 'x');
  return out;
}

class BrushTableTest : public restest::TempInstall {
 protected:
  // A one-image bank that the brush loader accepts: 2 x 1, 16-bit.
  void PutImage(const std::string& name) { Put("install/DATA/" + name, restest::MakeShapeBank()); }
};

TEST_F(BrushTableTest, EntriesAreTheFileSizeOverFourteen) {
  // Ten entries make 140 bytes; with 5 more, 145 / 14 is still 10, so a trailing partial entry is
  // not counted.
  for (size_t extra : {size_t(0), size_t(5)}) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) names.push_back("img" + std::to_string(i) + ".fsh");
    Put("install/DATA/t.tbl", Names(names, extra));
    BrushTable t("t.tbl", &data_);
    EXPECT_EQ(t.count, 10) << extra;
    EXPECT_STREQ(t.GetName(3), "img3.fsh");
    EXPECT_EQ(t.GetName(10), nullptr);
  }
}

TEST_F(BrushTableTest, ABrushIsReadOnceWhenFirstAskedForAndAgainOnlyAfterFreeing) {
  PutImage("a.fsh");
  PutImage("b.fsh");
  Put("install/DATA/t.tbl", Names({"a.fsh", "b.fsh"}));
  BrushTable t("t.tbl", &data_);
  EXPECT_EQ(t.Get(-1), nullptr);
  EXPECT_EQ(t.brushes[0].image, 0) << "nothing is read at construction";
  Brush* a = t.Get(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 2);
  const MemHandle first = a->image;
  // Without a real handle here, the comparisons below would also hold for a brush that was never
  // read.
  ASSERT_NE(first, 0);
  // The file goes away: a second Get must not need it.
  std::filesystem::remove(dir_ + "/install/DATA/a.fsh");
  EXPECT_EQ(t.Get(0), a);
  EXPECT_EQ(a->image, first);
  EXPECT_EQ(t.brushes[1].image, 0) << "other entries stay unread";
  // Freed, it is read again (here: it is gone, so it stays empty).
  t.FreeOne(0);
  EXPECT_EQ(a->image, 0);
  // A failed read still returns the entry, with image 0; only an index outside the table returns
  // null.
  EXPECT_EQ(t.Get(0)->image, 0);
  EXPECT_EQ(t.Get(5), nullptr) << "an index past the table gives no image";
}

TEST_F(BrushTableTest, LoadAllStopsAtEntryThirtyThreeOnlyForTheMenuTable) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back("m" + std::to_string(i) + ".fsh");
    PutImage(names.back());
  }
  Put("install/DATA/menu.tbl", Names(names));
  BrushTable plain("menu.tbl", &data_);
  Brush* early = plain.Get(2);
  const MemHandle kept = early->image;
  plain.LoadAll();
  for (int i = 0; i < 40; ++i) EXPECT_NE(plain.brushes[i].image, 0) << i;
  EXPECT_EQ(plain.brushes[2].image, kept) << "a brush read before is not read again";

  // The same file again, so that gMenuScreen is the only thing that sets this table apart from the
  // first. It is on the heap because its deletion is part of the test.
  BrushTable* menu = new BrushTable("menu.tbl", &data_);
  ASSERT_NE(menu, nullptr);
  gMenuScreen = menu;
  menu->LoadAll();
  // Entries 0 to 32 are loaded, 33 to 39 are not.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(menu->brushes[i].image != 0, i < 33) << i;
  EXPECT_NE(menu->Get(35)->image, 0) << "the rest come on demand";
  delete menu;
  EXPECT_EQ(gMenuScreen, nullptr);
}

TEST_F(BrushTableTest, TheCurrentTableIsNeverNull) {
  SetCurrentBrushTable(nullptr);
  BrushTable* none = GetCurrentBrushTable();
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->count, 0);
  EXPECT_EQ(none->Get(0), nullptr);
  EXPECT_EQ(none->Get(-1), nullptr);

  PutImage("a.fsh");
  Put("install/DATA/t.tbl", Names({"a.fsh"}));
  BrushTable* t = new BrushTable("t.tbl", &data_);
  SetCurrentBrushTable(t);
  EXPECT_EQ(GetCurrentBrushTable(), t);
  EXPECT_NE(GetCurrentBrushTable()->Get(0)->image, 0);
  delete t;
  // The empty table seen at the start comes back as the same object, so comparing pointers is
  // enough.
  EXPECT_EQ(GetCurrentBrushTable(), none) << "a deleted table is no longer current";
}

// A name that leads out of the table's folder is refused, not cut down to
// its last part (which here would find an image of that name all the same).
TEST_F(BrushTableTest, NamesWithAFolderPartAreRefused) {
  PutImage("ok.fsh");
  PutImage("a.fsh");
  // Real images lie where some of the bad names lead, so following such a name would give a
  // non-zero handle and fail the test.
  Put("install/a.fsh", restest::MakeShapeBank());
  std::filesystem::create_directories(dir_ + "/install/DATA/sub");
  Put("install/DATA/sub/a.fsh", restest::MakeShapeBank());
  const std::vector<std::string> bad = {"..\\a.fsh", "../a.fsh", "sub/a.fsh", "sub\\a.fsh", "sub|a.fsh",
                                        "C:a.fsh",     "..a.fsh"};
  std::vector<std::string> names = bad;
  // A good name after the bad ones shows that a refusal affects its own entry and not the rest of
  // the table.
  names.push_back("ok.fsh");
  Put("install/DATA/t.tbl", Names(names));
  BrushTable t("t.tbl", &data_);
  ASSERT_EQ(t.count, int32_t(names.size()));
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(t.Get(int32_t(i))->image, 0) << bad[i];
  EXPECT_NE(t.Get(int32_t(bad.size()))->image, 0);
}

TEST_F(BrushTableTest, AMissingTableFileGivesAnEmptyTable) {
  BrushTable t("gone.tbl", &data_);
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(t.Get(0), nullptr);
  // Unterminated names are cut inside their entry.
  Put("install/DATA/long.tbl", Bytes(28, 'a'));
  // The 28 bytes make two entries without any NUL; each name keeps 13 characters, as the 14th
  // place goes to the terminator.
  BrushTable l("long.tbl", &data_);
  ASSERT_EQ(l.count, 2);
  EXPECT_EQ(std::strlen(l.GetName(0)), 13u);
  EXPECT_EQ(l.Get(1)->image, 0);
}

}  // namespace
