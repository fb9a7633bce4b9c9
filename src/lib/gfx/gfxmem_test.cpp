#include "lib/gfx/gfxmem.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"

namespace {

class GfxMem : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override { restorememman(); }
};

// A block goes back the way it was taken, whether the memory manager ran
// then or started later, and a heap block is no named block to resize.
TEST_F(GfxMem, BlocksGoBackTheWayTheyCame) {
  auto* heap = static_cast<uint8_t*>(gfxreserve("early", 64, 0, 1));
  ASSERT_NE(heap, nullptr);
  std::memset(heap, 0x5A, 64);
  ASSERT_GT(initmemmansize(64, 0x40000), 0);
  for (uint32_t memtype : {MB_RAM, MB_VMM}) {
    SCOPED_TRACE(memtype);
    auto* named = static_cast<uint8_t*>(gfxreserve("named", 100, memtype, 1));
    ASSERT_NE(named, nullptr);
    ASSERT_NE(findmemblockq(named, 0), nullptr);
    EXPECT_EQ(gfxresize(named, 40), 1);
    EXPECT_EQ(findmemblockq(named, 0)->requested, 40);
    gfxpurge(named);
    EXPECT_EQ(findmemblockq(named, 0), nullptr);
  }
  EXPECT_EQ(gfxresize(heap, 8), 1);
  EXPECT_EQ(heap[63], 0x5A);
  gfxpurge(heap);
}

// An address released twice, or never handed out, is refused with the
// memory manager's message; it is never given to the C heap to free.
TEST_F(GfxMem, AReleasedBlockIsRefusedNotFreedAgain) {
  const struct {
    const char* what;
    bool started;  // the manager runs when the block is taken
    uint32_t memtype;
    bool resize;  // the second use is a resize rather than a release
  } cases[] = {
      {"arena block released twice", true, MB_RAM, false},
      {"system block released twice", true, MB_VMM, false},
      {"heap block released twice", false, MB_RAM, false},
      {"arena block resized after its release", true, MB_RAM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          if (c.started) initmemmansize(64, 0x40000);
          void* p = gfxreserve("twice", 200, c.memtype, 1);
          if (!p) std::_Exit(1);
          gfxpurge(p);
          if (c.resize)
            gfxresize(p, 100);
          else
            gfxpurge(p);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "findmemblock - BLOCK NOT FOUND");
  }
}

}  // namespace
