/*
 * Runs the page functions against the real system: contents and rounding of fresh pages, partial
 * commits, faults on closed pages, refused sizes and the memory figures. The limit and the
 * override are process-wide, so the tests that set them put them back to zero.
 */
#include "os/vmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(VmemTest, CommittedPagesAreZeroedAndWritable) {
  const size_t page = os::pagesize();
  // The rounding mask in vmem.cpp relies on a power of two.
  ASSERT_EQ(page & (page - 1), 0u);
  auto* p = static_cast<unsigned char*>(os::valloc(page + 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % page, 0u);
  // Rounded up to two pages: the last byte of the second one is ours.
  for (size_t i = 0; i < 2 * page; i += 97) EXPECT_EQ(p[i], 0);
  p[2 * page - 1] = 0x5A;
  EXPECT_EQ(p[2 * page - 1], 0x5A);
  EXPECT_TRUE(os::vrelease(p, page + 1));
}

TEST(VmemTest, ReserveThenCommitPartOfIt) {
  const size_t page = os::pagesize();
  auto* p = static_cast<unsigned char*>(os::vreserve(3 * page));
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(os::vcommit(p + page, page));
  std::memset(p + page, 0xAB, page);
  EXPECT_EQ(p[2 * page - 1], 0xAB);
  EXPECT_TRUE(os::vrelease(p, 3 * page));
}

using VmemDeathTest = ::testing::Test;

TEST_F(VmemDeathTest, GuardPageFaultsOnWriteAndRead) {
  // The threadsafe style runs the test binary again for each death test instead of carrying on in
  // a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const size_t page = os::pagesize();
  auto* p = static_cast<unsigned char*>(os::valloc(2 * page));
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(os::vguard(p + page, page));
  p[page - 1] = 1;  // still ours
  // Volatile keeps the compiler from dropping the read below, whose value is not used.
  volatile unsigned char* guard = p + page;
  EXPECT_DEATH(guard[0] = 1, "");
  EXPECT_DEATH((void)guard[page - 1], "");
  // Uncommitted reserved space faults too.
  auto* r = static_cast<volatile unsigned char*>(os::vreserve(page));
  ASSERT_NE(r, nullptr);
  EXPECT_DEATH(r[0] = 1, "");
  os::vrelease(const_cast<unsigned char*>(r), page);
  os::vrelease(p, 2 * page);
}

TEST(VmemTest, LimitRefusesLargerReservations) {
  const size_t page = os::pagesize();
  os::setvmemlimit(4 * page);
  void* small = os::valloc(4 * page);
  void* big = os::valloc(4 * page + 1);  // five pages after rounding
  void* reserved = os::vreserve(5 * page);
  // Cleared before the checks, so the limit is gone whatever they find.
  os::setvmemlimit(0);
  EXPECT_NE(small, nullptr);
  EXPECT_EQ(big, nullptr);
  EXPECT_EQ(reserved, nullptr);
  os::vrelease(small, 4 * page);
}

TEST(VmemTest, ImpossibleSizesAreRefused) {
  // Zero and the two sizes within a page of SIZE_MAX are refused before mmap is called; 1 << 62
  // rounds without overflow and is left for mmap to refuse.
  EXPECT_EQ(os::valloc(0), nullptr);
  EXPECT_EQ(os::valloc(SIZE_MAX), nullptr);
  EXPECT_EQ(os::valloc(SIZE_MAX - 10), nullptr);
  // More than the address space.
  EXPECT_EQ(os::valloc(size_t{1} << 62), nullptr);
  EXPECT_FALSE(os::vcommit(nullptr, 1));
  EXPECT_TRUE(os::vrelease(nullptr, 1));
}

TEST(VmemTest, MemoryFiguresAndOverride) {
  EXPECT_GT(os::totalphysmem(), 0u);
  EXPECT_GT(os::availmem(), 0u);
  os::setavailmem(12345);
  EXPECT_EQ(os::availmem(), 12345u);
  os::setavailmem(0);
  EXPECT_NE(os::availmem(), 12345u);
}

}  // namespace
