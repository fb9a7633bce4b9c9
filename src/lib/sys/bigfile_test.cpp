#include "lib/sys/bigfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void be(Bytes& b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
void str(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

struct Entry {
  std::string name;
  uint32_t offset, size;
};

// A big file laid out by hand: header, directory, then `tail` bytes of data.
Bytes bigf(const std::vector<Entry>& entries, size_t tail, int direndfix = 0) {
  Bytes dir;
  for (const Entry& e : entries) {
    be(dir, e.offset, 4);
    be(dir, e.size, 4);
    str(dir, e.name);
  }
  Bytes b = {'B', 'I', 'G', 'F'};
  be(b, 0, 4);
  be(b, uint32_t(entries.size()), 4);
  be(b, uint32_t(16 + dir.size() + direndfix), 4);
  b.insert(b.end(), dir.begin(), dir.end());
  b.resize(b.size() + tail, 0x5A);
  return b;
}

Bytes unit(const std::vector<Entry>& entries, size_t tail) {
  Bytes dir;
  for (const Entry& e : entries) {
    be(dir, e.offset, 3);
    be(dir, e.size, 3);
    str(dir, e.name);
  }
  Bytes b = {0xC0, 0xFB};
  be(b, uint32_t(dir.size() + 2), 2);  // the directory ends at this + 4
  be(b, uint32_t(entries.size()), 2);
  b.insert(b.end(), dir.begin(), dir.end());
  b.resize(b.size() + tail, 0x5A);
  return b;
}

struct Found {
  bool found;
  uint32_t offset, size;
  std::string name;
};
Found find(const Bytes& a, const char* name, int index = 0) {
  uint32_t off = 99, sz = 99;
  const char* n = locatebigentrya(a.data(), a.size(), name, index, &off, &sz);
  return {n != nullptr, off, sz, n ? n : ""};
}

TEST(BigFile, Types) {
  Bytes big = {'B', 'I', 'G', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16};
  Bytes bigh = {'B', 'I', 'G', 'H', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16};
  Bytes unitb = {0xC0, 0xFB, 0x00, 0x02, 0x00, 0x00};
  EXPECT_EQ(typeofbigfile(big.data(), big.size()), 2);
  EXPECT_EQ(typeofbigfile(bigh.data(), bigh.size()), 0);
  EXPECT_EQ(typeofbigfile(unitb.data(), unitb.size()), 1);
  EXPECT_EQ(typeofbigfile(nullptr, 16), 0);
  EXPECT_EQ(typeofbigfile(big.data(), 3), 0);
  EXPECT_EQ(bigheadersize(big.data(), big.size()), 16u);
  EXPECT_EQ(bigheadersize(unitb.data(), unitb.size()), 6u);
  EXPECT_EQ(bigheadersize(bigh.data(), bigh.size()), 0u);
  // No entries: every lookup finds nothing.
  EXPECT_FALSE(find(big, "a").found);
  EXPECT_FALSE(find(big, nullptr, 0).found);
  EXPECT_EQ(find(big, "a").offset, 0u);
  EXPECT_EQ(find(big, "a").size, 0u);
  EXPECT_FALSE(find(unitb, "a").found);
}

TEST(BigFile, WholeNamesCaseFoldedFirstWins) {
  for (bool isunit : {false, true}) {
    std::vector<Entry> e = {{"grfx.fsh", 200, 10}, {"COURSE.DAT", 210, 20}, {"course.dat", 230, 30}, {"H01.viv", 260, 5}};
    Bytes a = isunit ? unit(e, 300) : bigf(e, 300);
    SCOPED_TRACE(isunit ? "unit" : "big");
    Found f = find(a, "Grfx.FSH");
    EXPECT_TRUE(f.found);
    EXPECT_EQ(f.name, "grfx.fsh");
    EXPECT_EQ(f.offset, 200u);
    EXPECT_EQ(f.size, 10u);
    EXPECT_FALSE(find(a, "grfx").found);
    EXPECT_FALSE(find(a, "grfx.fsh2").found);
    EXPECT_EQ(find(a, "Course.Dat").offset, 210u);  // the first of the two
    EXPECT_EQ(find(a, "h01.VIV").size, 5u);
    // Folding is for A-Z only.
    EXPECT_FALSE(find(a, "H01\x16viv").found);
    EXPECT_EQ(find(a, nullptr, 2).offset, 230u);
    EXPECT_FALSE(find(a, nullptr, 4).found);
    EXPECT_FALSE(find(a, nullptr, -1).found);
    EXPECT_EQ(locatebigq(a.data(), a.size(), "COURSE.dat"), a.data() + 210);
    EXPECT_EQ(locatebigq(a.data(), a.size(), "missing"), nullptr);
  }
}

TEST(BigFile, UnitEntryBytesFromHand) {
  // Six entry bytes 01 23 45 00 01 00: offset 74,565, size 256.
  Bytes a = {0xC0, 0xFB, 0x00, 0x0B, 0x00, 0x01, 0x01, 0x23, 0x45, 0x00, 0x01, 0x00, 'a', 'b', 0x00};
  a.resize(74565 + 256, 0);
  Found f = find(a, "AB");
  ASSERT_TRUE(f.found);
  EXPECT_EQ(f.offset, 74565u);
  EXPECT_EQ(f.size, 256u);
  // The same directory over fewer bytes than its data needs finds nothing.
  a.resize(74565 + 255);
  EXPECT_FALSE(find(a, "ab").found);
}

TEST(BigFile, ShortNamesInAUnitFile) {
  std::vector<Entry> e = {{"a", 100, 1}, {"bc", 101, 2}, {"def", 103, 3}, {"ghij", 106, 4}, {"klmnopq", 110, 5}};
  Bytes a = unit(e, 200);
  for (const Entry& x : e) {
    Found f = find(a, x.name.c_str());
    EXPECT_TRUE(f.found) << x.name;
    EXPECT_EQ(f.offset, x.offset) << x.name;
  }
  // The cheap test passes "A" for "a..." names; the full comparison decides.
  EXPECT_FALSE(find(a, "ab").found);
  EXPECT_FALSE(find(a, "klmn").found);
}

TEST(BigFile, EntryAtOffsetZeroIsAbsent) {
  Bytes a = bigf({{"zero", 0, 4}, {"one", 40, 4}}, 40);
  EXPECT_TRUE(find(a, "zero").found);  // the directory has it ...
  EXPECT_EQ(locatebigq(a.data(), a.size(), "zero"), nullptr);  // ... but it has no data
  EXPECT_EQ(locatebigq(a.data(), a.size(), "one"), a.data() + 40);
}

TEST(BigFile, TheWalkStaysInsideTheBytes) {
  // Directory end beyond the buffer.
  Bytes a = bigf({{"x", 40, 1}}, 20, 1000);
  EXPECT_FALSE(find(a, "x").found);
  // Entry data beyond the buffer, or running past it.
  Bytes b = bigf({{"far", 5000, 1}, {"long", 30, 100}, {"ok", 30, 2}, {"wrap", 0xFFFFFFF0u, 0x20}}, 40);
  EXPECT_FALSE(find(b, "far").found);
  EXPECT_FALSE(find(b, "long").found);
  EXPECT_FALSE(find(b, "wrap").found);
  EXPECT_TRUE(find(b, "ok").found);
  // A name that runs into the directory end without its NUL.
  Bytes c = bigf({{"first", 40, 1}, {"second", 40, 1}}, 40, -1);
  EXPECT_TRUE(find(c, "first").found);
  EXPECT_FALSE(find(c, "second").found);
  // Every truncation of a good archive: lookups end, and find nothing once
  // the directory is cut.
  Bytes good = bigf({{"alpha", 60, 3}, {"beta", 63, 3}}, 10);
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + n);
    uint32_t dirend = bigheadersize(cut.data(), cut.size());
    bool whole = dirend && dirend <= n && n >= 63;
    EXPECT_EQ(find(cut, "alpha").found, whole) << n;
    EXPECT_FALSE(find(cut, "gamma").found) << n;
  }
}

}  // namespace
