/*
 * Tests the checked allocator through the exact bytes it places around a block, the block record
 * it leaves in the memory manager, and the message it gives on misuse. The fixture starts a small
 * memory manager before each test and closes it afterwards. Fatal errors end the process, so every
 * misuse runs inside a death test, whose child process does the damage while the parent checks
 * exit status and message.
 */
#include "lib/sys/galloc.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"

namespace {

class Galloc : public ::testing::Test {
 protected:
  void SetUp() override {
    // The threadsafe style runs the test binary anew for each death test, so the child repeats the
    // test from its start, including this set-up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    initmemmansize(64, 0x40000);
  }
  void TearDown() override { restorememman(); }
};

const char kCorrupt[] = "gfree - SENTINEL CORRUPTED;\nPROBABLE MEMORY HEAP CORRUPTION";
const char kTwice[] = "gfree - ATTEMPT TO FREE MEMORY TWICE";

TEST_F(Galloc, LayoutOfOneByte) {
  // Counts are compared with this starting value because restarting the memory manager does not
  // reset the allocator's counter.
  const int count = galloccount();
  auto* p = static_cast<uint8_t*>(galloc(1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(galloccount(), count + 1);
  // Head tag and little-endian size before the caller's byte, tail after it.
  const uint8_t head[8] = {'G', 'M', 'E', 'M', 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(p - 8, head, 8), 0);
  EXPECT_EQ(std::memcmp(p + 1, "GEND", 4), 0);
  MemBlock* b = findmemblock(p - 8);
  ASSERT_NE(b, nullptr);
  // One byte for the caller plus 12 of framing: tag and size before it, tail tag after it.
  EXPECT_EQ(b->requested, 13);
  EXPECT_EQ(b->reserved, 4096);
  EXPECT_EQ(b->memtype & MB_CLASSMASK, MB_VMM);
  EXPECT_EQ(std::string(b->name, 6), "galloc");
  p[0] = 0xEE;
  EXPECT_EQ(gfree(p), 1);
  EXPECT_EQ(galloccount(), count);
  EXPECT_EQ(findmemblockq(p - 8, 0), nullptr);
}

TEST_F(Galloc, SizeBytesAreLittleEndian) {
  auto* p = static_cast<uint8_t*>(galloc(0x012345));
  const uint8_t size[4] = {0x45, 0x23, 0x01, 0x00};
  EXPECT_EQ(std::memcmp(p - 4, size, 4), 0);
  EXPECT_EQ(std::memcmp(p + 0x012345, "GEND", 4), 0);
  EXPECT_EQ(gfree(p), 1);
}

TEST_F(Galloc, InvalidSizesAreFatal) {
  EXPECT_EXIT(galloc(0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "galloc - INVALID SIZE 0");
  EXPECT_EXIT(galloc(-5), ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "galloc - INVALID SIZE -5");
  EXPECT_EXIT(galloc(0x7FFFFFFF), ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "galloc - INVALID SIZE");
}

TEST_F(Galloc, DamageIsReportedAtFree) {
  // Each row damages a fresh 10-byte block. Writing 2 into the top size byte makes the size
  // 0x200000A, over the limit; 0xC8 makes it 200, which passes the limit but disagrees with the
  // block's own record of 10 + 12 bytes.
  struct Case {
    const char* what;
    int offset;  // from the caller's pointer
    const char* bytes;
    int length;
    const char* message;
  } cases[] = {
      {"one byte past the end", 10, "X", 1, kCorrupt},
      {"top size byte of 2: 32 MB or more", -1, "\x02", 1, kCorrupt},
      {"size still small but wrong", -4, "\xC8", 1, kCorrupt},
      {"size zero", -4, "\0", 1, kCorrupt},
      {"head tag", -8, "X", 1, kCorrupt},
      {"head marked freed", -8, "GFRE", 4, kTwice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          auto* p = static_cast<uint8_t*>(galloc(10));
          std::memcpy(p + c.offset, c.bytes, static_cast<size_t>(c.length));
          gfree(p);
        },
        ::testing::ExitedWithCode(FATAL_EXIT_STATUS), c.message);
  }
}

TEST_F(Galloc, SecondFreeAndForeignPointers) {
  EXPECT_EXIT(
      {
        void* p = galloc(100);
        gfree(p);
        gfree(p);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), kTwice);
  // Static memory has no block record, so gfree refuses it without reading the bytes before it.
  static uint8_t notours[64];
  EXPECT_EXIT(gfree(notours + 8), ::testing::ExitedWithCode(FATAL_EXIT_STATUS), kCorrupt);
  EXPECT_EXIT(gfree(nullptr), ::testing::ExitedWithCode(FATAL_EXIT_STATUS), kCorrupt);
}

TEST_F(Galloc, ReusedAddressIsNotADoubleFree) {
  void* p = galloc(50);
  EXPECT_EQ(gfree(p), 1);
  // The system tends to hand the same pages out again.
  void* q = galloc(50);
  // galloc drops a reissued address from its list of freed pointers, and gfree looks for a live
  // block before it consults that list.
  ASSERT_EQ(q, p) << "the pages were not handed out again; nothing to check";
  EXPECT_EQ(gfree(q), 1);
}

TEST_F(Galloc, GuardPagesAroundEachAllocation) {
  // With 12 bytes of framing this size fills one page exactly. Offset 4096 - 8 from the pointer is
  // then the first byte of the guard page after it, and -9 the last byte of the one before.
  auto* p = static_cast<volatile uint8_t*>(galloc(4096 - 12));
  p[4096 - 12 + 3] = 'D';  // the last byte of "GEND" is still ours
  EXPECT_DEATH(p[4096 - 8] = 1, "");
  EXPECT_DEATH((void)p[-9], "");
}

}  // namespace
