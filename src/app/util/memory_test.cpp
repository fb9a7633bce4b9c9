#include "app/util/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/sys/asan.h"
#include "lib/sys/memman.h"
#include "os/vmem.h"

namespace {

class GameMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (arenabase()) restorememman();
    InitMemorySystem();
  }
  void TearDown() override {
    os::setvmemlimit(0);
    for (MemHandle h = 1; h < kHandleSlots; ++h)
      if (IsValidHandle(h)) FreeHandle(h);
    restorememman();
  }
};

TEST_F(GameMemory, StartsTheLibraryManager) {
  EXPECT_EQ(arenaend() - arenabase(), 0x180000);
  EXPECT_EQ(MemoryLowWater(), minfreemem());
  EXPECT_GT(MemoryLowWater(), 0);
  EXPECT_EQ(NextFreeHandle(), 1);
}

TEST_F(GameMemory, HandlesReuseTheLowestFreeSlot) {
  EXPECT_EQ(AllocHandle(10, 0), 1);
  EXPECT_EQ(FreeHandle(1), ERR_NONE);
  EXPECT_EQ(NextFreeHandle(), 1);
  EXPECT_EQ(AllocHandle(10, 0), 1);
  EXPECT_EQ(AllocHandle(10, 0), 2);
  EXPECT_EQ(AllocHandle(10, 0), 3);
  EXPECT_EQ(FreeHandle(2), ERR_NONE);
  EXPECT_EQ(AllocHandle(10, 0), 2);
  EXPECT_EQ(AllocHandle(10, 0), 4);
  // Freeing above the next free slot leaves it where it is.
  EXPECT_EQ(FreeHandle(1), ERR_NONE);
  EXPECT_EQ(FreeHandle(3), ERR_NONE);
  EXPECT_EQ(NextFreeHandle(), 1);
  EXPECT_EQ(AllocHandle(10, 0), 1);
  EXPECT_EQ(AllocHandle(10, 0), 3);
  EXPECT_EQ(AllocHandle(10, 0), 5);
}

TEST_F(GameMemory, TheLastSlotCanBeTakenAndOnlyThenAllocationFails) {
  for (MemHandle want = 1; want < kHandleSlots; ++want) ASSERT_EQ(AllocHandle(8, 0), want);
  EXPECT_TRUE(IsValidHandle(kHandleSlots - 1));
  EXPECT_EQ(NextFreeHandle(), kHandleSlots);
  EXPECT_EQ(AllocHandle(8, 0), 0);
  EXPECT_EQ(NextFreeHandle(), kHandleSlots);
  EXPECT_EQ(FreeHandle(100), ERR_NONE);
  EXPECT_EQ(AllocHandle(8, 0), 100);
  EXPECT_EQ(AllocHandle(8, 0), 0);
}

TEST_F(GameMemory, InvalidHandles) {
  const MemHandle h = AllocHandle(16, 0);
  ASSERT_EQ(FreeHandle(h), ERR_NONE);
  for (MemHandle bad : {0, -1, h, kHandleSlots, kHandleSlots + 5}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(IsValidHandle(bad));
    EXPECT_EQ(LockHandle(bad), nullptr);
    EXPECT_EQ(UnlockHandle(bad), ERR_INVALID_HANDLE);
    EXPECT_EQ(SetHandleSize(bad, 10, 0), ERR_INVALID_HANDLE);
    EXPECT_EQ(GetHandleSize(bad), 0u);
    EXPECT_EQ(FreeHandle(bad), ERR_INVALID_HANDLE);
  }
  // A second free of a handle whose slot was taken again must not free the
  // new owner's block.
  const MemHandle again = AllocHandle(16, 0);
  ASSERT_EQ(again, h);
  EXPECT_EQ(FreeHandle(again), ERR_NONE);
  EXPECT_EQ(FreeHandle(again), ERR_INVALID_HANDLE);
}

TEST_F(GameMemory, LockCountsAreNotChecked) {
  const MemHandle h = AllocHandle(32, MEM_ZERO);
  void* p = LockHandle(h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(LockHandle(h), p);
  EXPECT_EQ(HandleLockCount(h), 2);
  EXPECT_EQ(UnlockHandle(h), ERR_NONE);
  EXPECT_EQ(UnlockHandle(h), ERR_NONE);
  EXPECT_EQ(UnlockHandle(h), ERR_NONE);
  EXPECT_EQ(HandleLockCount(h), -1);
  // Locked or not, a handle can be resized and freed.
  LockHandle(h);
  LockHandle(h);
  EXPECT_EQ(SetHandleSize(h, 64, 0), ERR_NONE);
  EXPECT_EQ(HandleLockCount(h), 1);
  EXPECT_EQ(FreeHandle(h), ERR_NONE);
}

TEST_F(GameMemory, ResizingKeepsTheContents) {
  const MemHandle h = AllocHandle(100, MEM_ZERO);
  auto* p = static_cast<uint8_t*>(LockHandle(h));
  for (int i = 0; i < 100; ++i) p[i] = static_cast<uint8_t>(i + 1);
  UnlockHandle(h);

  ASSERT_EQ(SetHandleSize(h, 40, 0), ERR_NONE);
  EXPECT_EQ(GetHandleSize(h), 40u);
  p = static_cast<uint8_t*>(LockHandle(h));
  for (int i = 0; i < 40; ++i) ASSERT_EQ(p[i], i + 1);
  UnlockHandle(h);

  ASSERT_EQ(SetHandleSize(h, 9000, MEM_ZERO), ERR_NONE);
  EXPECT_EQ(GetHandleSize(h), 9000u);
  p = static_cast<uint8_t*>(LockHandle(h));
  for (int i = 0; i < 40; ++i) ASSERT_EQ(p[i], i + 1);
  for (int i = 40; i < 9000; ++i) ASSERT_EQ(p[i], 0) << i;
  UnlockHandle(h);

  // Refused: the handle keeps its block, size and bytes.
  os::setvmemlimit(16384);
  EXPECT_EQ(SetHandleSize(h, 100000, 0), ERR_MEMORY_FULL);
  os::setvmemlimit(0);
  EXPECT_EQ(GetHandleSize(h), 9000u);
  EXPECT_EQ(LockHandle(h), p);
  EXPECT_EQ(p[39], 40);
  UnlockHandle(h);
}

TEST_F(GameMemory, RefusedMemoryLeavesTheTableAlone) {
  os::setvmemlimit(4096);
  EXPECT_EQ(AllocHandle(5000, 0), 0);
  EXPECT_EQ(AllocPtr(5000, MEM_ZERO), nullptr);
  os::setvmemlimit(0);
  EXPECT_EQ(NextFreeHandle(), 1);
  EXPECT_EQ(AllocHandle(0, 0), 0);
}

TEST_F(GameMemory, PointerBlocks) {
  auto* p = static_cast<uint8_t*>(AllocPtr(5000, MEM_ZERO));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(p[i], 0);
  std::memset(p, 0xA5, 5000);
  EXPECT_EQ(FreePtr(p), ERR_NONE);
  EXPECT_EQ(FreePtr(nullptr), ERR_NONE);
  // Not one of ours (or already given back): refused, nothing unmapped.
  static uint8_t notours[16];
  EXPECT_EQ(FreePtr(notours), ERR_FREE_BLOCK);
  EXPECT_EQ(FreePtr(p), ERR_FREE_BLOCK);
  void* q = NewBlock(64, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(FreePtr(q), ERR_NONE);
}

// Blocks freed and taken again, of one page and of more, with and without
// the zero flag: every byte of the page is zero as a fresh one's, whatever
// the last owner left, and a block given back twice is refused the second
// time.
TEST_F(GameMemory, BlocksTakenAgainComeZeroedAndAreFreedOnce) {
  const uint32_t page = uint32_t(os::pagesize());
  struct Case {
    uint32_t size;
    uint16_t flags;
  };
  const Case cases[] = {{1, 0}, {288, 0}, {1208, MEM_ZERO}, {page, 0}, {page + 1, 0}, {3 * page, MEM_ZERO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t*> used;
    for (int i = 0; i < 40; ++i) {
      auto* p = static_cast<uint8_t*>(AllocPtr(c.size, c.flags));
      ASSERT_NE(p, nullptr);
#ifdef FM_ASAN
      // Past the asked bytes the sanitizer holds the page closed.
      const size_t whole = c.size;
#else
      const size_t whole = (size_t(c.size) + page - 1) / page * page;
#endif
      for (size_t b = 0; b < whole; ++b) ASSERT_EQ(p[b], 0) << "byte " << b << " of block " << i;
      std::memset(p, 0xA5, whole);
      used.push_back(p);
      // Half of them go back at once and are taken by the next.
      if (i % 2) {
        EXPECT_EQ(FreePtr(p), ERR_NONE);
        EXPECT_EQ(FreePtr(p), ERR_FREE_BLOCK);
        used.pop_back();
      }
    }
    for (uint8_t* p : used) EXPECT_EQ(FreePtr(p), ERR_NONE);
    for (uint8_t* p : used) EXPECT_EQ(FreePtr(p), ERR_FREE_BLOCK);
    // Game objects made where others were start from their own state.
    struct Fresh : GameAllocated {
      uint8_t bytes[300];
    };
    for (int i = 0; i < 3; ++i) {
      auto* f = new Fresh;
      ASSERT_NE(f, nullptr);
      for (uint8_t b : f->bytes) ASSERT_EQ(b, 0);
      std::memset(f->bytes, 0x5A, sizeof f->bytes);
      delete f;
    }
  }
}

struct Thing : GameAllocated {
  explicit Thing(int v) : value(v) { ++alive; }
  ~Thing() { --alive; }
  int value;
  char pad[300];
  static int alive;
};
int Thing::alive = 0;

struct Plain : GameAllocated {
  Plain() { ++made; }
  char bytes[8192];
  static int made;
};
int Plain::made = 0;

TEST_F(GameMemory, GameObjectsLiveInBlocksAndFailWithoutThrowing) {
  Thing* t = new Thing(7);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->value, 7);
  EXPECT_EQ(Thing::alive, 1);
  delete t;
  EXPECT_EQ(Thing::alive, 0);

  Thing* many = new Thing[3]{Thing(1), Thing(2), Thing(3)};
  EXPECT_EQ(many[2].value, 3);
  delete[] many;
  EXPECT_EQ(Thing::alive, 0);

  // More than the system will give: a null result and no constructor run.
  const size_t huge = size_t{1} << 36;
  Plain* none = new Plain[huge];
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(GameAllocated::operator new(size_t{1} << 60), nullptr);
  os::setvmemlimit(4096);
  EXPECT_EQ(new Plain, nullptr);
  os::setvmemlimit(0);
  EXPECT_EQ(Plain::made, 0);

  void* block = NewBlock(sizeof(Thing), 0);
  Thing* placed = new (block) Thing(9);
  EXPECT_EQ(static_cast<void*>(placed), block);
  placed->~Thing();
  EXPECT_EQ(FreePtr(block), ERR_NONE);
  delete static_cast<Thing*>(nullptr);
}

TEST_F(GameMemory, CompactMemoryMovesTheLibrarysMovableBlocksDown) {
  MemBlock* fixed = reservemem("fixed", 60, MB_RAM, 1);
  MemBlock* m = reservemem("mover", 60, MB_RAM | MB_MOVABLE, 1);
  ASSERT_NE(m->address, fixed->address + 64);  // pushed up by the free-space check
  CompactMemory();
  EXPECT_EQ(m->address, fixed->address + 64);
}

TEST_F(GameMemory, ByteHelpers) {
  uint8_t b[16];
  for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(i);
  CopyBytes(b + 2, b, 8);  // overlapping, upward
  const uint8_t up[] = {0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 10};
  EXPECT_EQ(std::memcmp(b, up, sizeof up), 0);
  CopyBytes(b, b + 2, 8);  // and back down
  EXPECT_EQ(std::memcmp(b, up + 2, 8), 0);
  FillBytes(b, 0x1234, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b[i], 0x34);
  EXPECT_EQ(b[5], 5);
  ZeroBytes(b + 1, 3);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[3], 0);
  EXPECT_EQ(b[4], 0x34);
}

#ifdef FM_ASAN
TEST_F(GameMemory, SanitizerSeesPastAPointerBlock) {
  auto* p = static_cast<volatile uint8_t*>(AllocPtr(100, 0));
  p[99] = 1;
  EXPECT_DEATH(p[100] = 1, "use-after-poison");
  FreePtr(const_cast<uint8_t*>(p));
  // Freed blocks stay closed for a while.
  EXPECT_DEATH(p[0] = 1, "use-after-poison");
  struct Obj : GameAllocated {
    int v = 5;
  };
  Obj* o = new Obj;
  delete o;
  volatile int* stale = &o->v;
  EXPECT_DEATH(*stale = 1, "use-after-poison");
}
#endif

}  // namespace
