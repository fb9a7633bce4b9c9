/*
 * Builds archives with the writer and reads them back through the game's own lookup and unpack
 * functions, so the two sides are checked against each other. Most cases stay in memory: add
 * members, take the bytes, then look entries up by name or index. The last one goes through a real
 * file in a temporary folder.
 */
#include "tools/mkdata/writers/bigwriter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "lib/sys/bigfile.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/unpack.h"
#include "os/files.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(BigWriter, ReaderFindsEveryMember) {
  mkdata::BigArchive a;
  ASSERT_TRUE(a.add("COURSE.DAT", text("course data")));
  ASSERT_TRUE(a.add("course.hnf", text("hole names")));
  ASSERT_TRUE(a.add("H01.viv", Bytes(1000, 7)));
  // An empty member is still listed; being last, its offset equals the archive's size.
  ASSERT_TRUE(a.add("empty", {}));
  Bytes b = a.bytes();
  ASSERT_EQ(typeofbigfile(b.data(), b.size()), BIGFILE_BIG);
  EXPECT_EQ(getbe32(&b[4]), b.size());
  EXPECT_EQ(getbe32(&b[8]), 4u);
  // Sixteen header bytes, then per entry eight bytes plus the name and its NUL: 16 + 19 + 19 + 16
  // + 14 = 84.
  size_t dirend = 16 + (8 + 11) + (8 + 11) + (8 + 8) + (8 + 6);
  EXPECT_EQ(bigheadersize(b.data(), b.size()), dirend);
  for (size_t i = 0; i < a.members().size(); ++i) {
    const auto& m = a.members()[i];
    uint32_t off = 0, size = 0;
    const char* n = locatebigentrya(b.data(), b.size(), m.name.c_str(), 0, &off, &size);
    ASSERT_NE(n, nullptr) << m.name;
    EXPECT_EQ(std::string(n), m.name);
    EXPECT_EQ(size, m.data.size());
    EXPECT_EQ(off % 4, 0u);
    EXPECT_GE(off, dirend);
    EXPECT_TRUE(std::equal(m.data.begin(), m.data.end(), b.begin() + off)) << m.name;
    // By index, in the order added.
    EXPECT_EQ(std::string(locatebigentrya(b.data(), b.size(), nullptr, int(i), nullptr, nullptr)), m.name);
  }
  // Differs in case from the stored "H01.viv"; index 999 is the last of its 1000 bytes.
  EXPECT_EQ(locatebigq(b.data(), b.size(), "h01.VIV")[999], 7);
  EXPECT_EQ(locatebigq(b.data(), b.size(), "H02.viv"), nullptr);
}

TEST(BigWriter, PackedMembersUnpack) {
  Bytes big;
  // Runs of seven equal bytes in a pattern that repeats every 91, so packing has much to gain.
  for (int i = 0; i < 20000; ++i) big.push_back(uint8_t((i / 7) % 13));
  mkdata::BigArchive a;
  ASSERT_TRUE(a.add("hole.dat", big, true));
  Bytes b = a.bytes();
  uint32_t off = 0, size = 0;
  ASSERT_NE(locatebigentrya(b.data(), b.size(), "HOLE.DAT", 0, &off, &size), nullptr);
  // The directory holds the packed size, here under 5000 bytes; the unpacked size comes from the
  // block itself.
  EXPECT_LT(size, big.size() / 4);
  ASSERT_EQ(unpacksizeq(&b[off], size), big.size());
  Bytes out(big.size());
  EXPECT_EQ(unpackq(&b[off], size, out.data(), out.size()), int32_t(big.size()));
  EXPECT_EQ(out, big);
}

// add() does not look for duplicates: both spellings are stored, and the reader's lookup settles
// on the earlier entry.
TEST(BigWriter, FirstOfTwoNamesWinsAndBadNamesAreRefused) {
  mkdata::BigArchive a;
  ASSERT_TRUE(a.add("grfx.fsh", text("first")));
  ASSERT_TRUE(a.add("GRFX.FSH", text("second")));
  EXPECT_FALSE(a.add("", text("x")));
  // The explicit length keeps the NUL inside the string; a plain literal would end after "a".
  EXPECT_FALSE(a.add(std::string("a\0b", 3), text("x")));
  EXPECT_EQ(a.size(), 2u);
  Bytes b = a.bytes();
  const uint8_t* p = locatebigq(b.data(), b.size(), "Grfx.Fsh");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 5), "first");
  // No members: a directory that ends at 16.
  Bytes none = mkdata::BigArchive().bytes();
  EXPECT_EQ(none.size(), 16u);
  EXPECT_EQ(bigheadersize(none.data(), none.size()), 16u);
  EXPECT_EQ(locatebigentrya(none.data(), none.size(), nullptr, 0, nullptr, nullptr), nullptr);
}

TEST(BigWriter, WritesTheFile) {
  // mkdtemp() fills in the X's in place, so this must be a writable array.
  char tmpl[] = "/tmp/fm_bigw_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string path = std::string(tmpl) + "/test.viv";
  mkdata::BigArchive a;
  ASSERT_TRUE(a.add("x.txt", text("hello")));
  ASSERT_TRUE(a.write(path));
  Bytes back;
  ASSERT_TRUE(os::readwholefile(path, back));
  EXPECT_EQ(back, a.bytes());
  EXPECT_FALSE(a.write(std::string(tmpl) + "/no/such/folder/test.viv"));
  ASSERT_EQ(std::system(("rm -rf '" + std::string(tmpl) + "'").c_str()), 0);
}

}  // namespace
