/*
 * Checks the memory manager through its public calls: start-up and its refusals, placement at both
 * ends of a class, purging, compaction, resizing, guard pages and use from several threads. Two
 * base fixtures frame the tests: one starts a manager before each test, the other leaves starting
 * to the test, and both take the manager down and reset the system limits afterwards. A second
 * start is fatal, so a test that starts it repeatedly has to call restorememman in between.
 * Expected fatal errors run in child processes, so the damage, limits and exits inside them never
 * reach the test that continues.
 */
#include "lib/sys/memman.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lib/sys/asan.h"
#include "lib/sys/fatal.h"
#include "os/vmem.h"
#include "tests/support/memory_exercise.h"

namespace {

// With 8-byte pointers a MemBlock takes 72 bytes, so this pool uses the first 147,456 of the
// arena's 1,572,864 bytes.
constexpr int kPool = 2048;
constexpr int kArena = 0x180000;

// A 12-character name fills the field with no terminator, so the length has to be bounded by the
// field.
std::string nameof(const MemBlock* b) { return std::string(b->name, strnlen(b->name, 12)); }

uint8_t* ramlow() { return getmemclass(MB_RAM)->low->address; }
uint8_t* ramhigh() { return getmemclass(MB_RAM)->high->address; }

// A started manager for each test; taken down again after it.
class MemMan : public ::testing::Test {
 protected:
  void SetUp() override {
    // In this style each death test runs the binary again and repeats the test up to its
    // statement, so the child has a manager and addresses of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    arena_ = initmemmansize(kPool, kArena);
    ASSERT_NE(arenabase(), nullptr);
  }
  // Also runs after a test that has already called restorememman, so a second call on a stopped
  // manager has to be harmless. Zeroing both os settings keeps one test's limits out of the next.
  void TearDown() override {
    restorememman();
    os::setvmemlimit(0);
    os::setavailmem(0);
  }
  int arena_ = 0;
};

// Tests that start the manager themselves.
class MemStart : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  // Some of these tests never start the manager in the parent process, so this may run with
  // nothing to take down.
  void TearDown() override {
    restorememman();
    os::setvmemlimit(0);
    os::setavailmem(0);
  }
};

TEST_F(MemMan, ArenaAndItsClasses) {
  // 0x180000 is already 384 pages of 4096 bytes, so rounding adds nothing.
  EXPECT_EQ(arena_, 1572864);
  EXPECT_EQ(arenaend() - arenabase(), 1572864);
  // The descriptors come first in the arena, and MB_RAM gets everything after them.
  EXPECT_EQ(ramlow(), arenabase() + kPool * sizeof(MemBlock));
  EXPECT_EQ(ramhigh(), arenaend());

  const MemClass* ram = getmemclass(MB_RAM);
  // The trailing spaces are part of the name and fill it to exactly 12 characters.
  EXPECT_EQ(nameof(ram->low), "LOW MB_RAM  ");
  EXPECT_EQ(nameof(ram->high), "HIGH MB_RAM ");
  EXPECT_EQ(ram->low->memtype, 0x8000u);
  // MB_SYSTEM (0x8000) plus MB_HIGH (0x20); the class bits of MB_RAM are 0.
  EXPECT_EQ(ram->high->memtype, 0x8020u);
  // The mask is the alignment less one: 15 for 16 bytes here, 4095 for whole pages in MB_VMM
  // below.
  EXPECT_EQ(ram->lowmask, 15u);
  EXPECT_EQ(ram->sentinel, 4);

  const MemClass* vmm = getmemclass(MB_VMM);
  ASSERT_NE(vmm->low, nullptr);
  // MB_VMM has no address range of its own, so its end blocks serve only as list ends and have no
  // address.
  EXPECT_EQ(vmm->low->address, nullptr);
  EXPECT_EQ(vmm->high->address, nullptr);
  EXPECT_EQ(vmm->lowmask, 4095u);
  EXPECT_EQ(vmm->sentinel, 0);
  EXPECT_EQ(nameof(vmm->low), "LOW MB_VMM  ");
  EXPECT_EQ(getmemclass(0x500)->low, nullptr);

  // Four end blocks came out of the pool.
  EXPECT_EQ(freememblocks(), kPool - 4);
  // The free figure already leaves out the 4 bytes a new block's sentinel would need.
  EXPECT_EQ(minfreemem(), 1572864 - static_cast<int>(kPool * sizeof(MemBlock)) - 4);
}

TEST_F(MemStart, ArenaSizeFromWhatIsAvailable) {
  const int page = static_cast<int>(os::pagesize());
  // Rounds up to whole pages: with 4096-byte pages, 700,000 becomes 171 pages or 700,416 bytes.
  auto pages = [&](int n) { return (n + page - 1) / page * page; };
  struct Case {
    uint64_t avail;
    int bytes, reserve;
    int want;
  } cases[] = {
      // All that is available less the reserve, down to 16, then up to a page.
      {3000000, 0, 100000, pages(2900000 & ~15)},
      // More than is available is cut to what is.
      {2000000, 10000000, 0, pages(2000000)},
      // Less than is available is taken as asked.
      {8000000, 700001, 0, pages(700000)},
  };
  for (const Case& c : cases) {
    // The pretended amount has to be in place before the start, because the arena's size is worked
    // out there.
    os::setavailmem(c.avail);
    EXPECT_EQ(initmemman(64, c.bytes, c.reserve), c.want) << c.avail << " " << c.bytes;
    restorememman();
  }
}

TEST_F(MemStart, RefusedArenaRetriesHalfAMegabyteSmaller) {
  // 1,000,000 bytes are 1,003,520 after rounding; with the guard pages that
  // is refused, and 479,232 bytes are asked for next.
  os::setvmemlimit(600000);
  // 1,003,520 less 524,288 is 479,232, exactly 117 pages. With its two guard pages that makes
  // 487,424 bytes, which the limit of 600,000 allows.
  EXPECT_EQ(initmemmansize(64, 1000000), 479232);
}

TEST_F(MemStart, NoArenaAtAllIsFatal) {
  // Both tries exceed this limit: 1,003,520 bytes, then 479,232. Another half megabyte off would
  // leave less than nothing, so the start gives up.
  EXPECT_EXIT(
      {
        os::setvmemlimit(400000);
        initmemmansize(64, 1000000);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "initmem - INSUFFICIENT MEMORY TO CONTINUE");
}

TEST_F(MemStart, ArenaTooSmallForItsPoolIsFatal) {
  // 2048 descriptors need far more than the 4096 bytes of this arena.
  EXPECT_EXIT(initmemmansize(2048, 4096), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "initmem - INSUFFICIENT MEMORY");
}

TEST_F(MemMan, SecondStartIsFatal) {
  // The first start is the one made by SetUp, which the child process repeats.
  EXPECT_EXIT(initmemmansize(kPool, kArena), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "initmemman - ATTEMPT TO INITIALIZE MEMORY MANAGER TWICE");
}

TEST_F(MemStart, DescriptorCountLimits) {
  std::vector<MemBlock> area(10);
  // The pool can be built over any caller's memory, without an arena or a started manager.
  initmemblocks(area.data(), 10);
  EXPECT_EQ(freememblocks(), 10);
  EXPECT_EQ(getmemblock(), &area[0]);
  EXPECT_EQ(getmemblock(), &area[1]);
  // A freed descriptor goes to the front of the chain, so it is handed out again before the
  // untouched third one.
  freememblock(&area[0]);
  EXPECT_EQ(getmemblock(), &area[0]);

  const size_t big = 1000000 * sizeof(MemBlock);
  void* many = os::valloc(big);
  ASSERT_NE(many, nullptr);
  // Building a pool replaces the previous one, so the count is 1,000,000 and not ten more.
  initmemblocks(many, 1000000);
  EXPECT_EQ(freememblocks(), 1000000);
  // The pool's descriptors lived in this area, so nothing may take one from it after this line.
  os::vrelease(many, big);
  restorememman();

  // 10 and 1,000,000 are the accepted ends of the range, and these are one outside each. The area
  // holds ten records, so a bad count has to be refused before any record is written.
  EXPECT_EXIT(initmemblocks(area.data(), 9), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "initmemblocks - INVALID NUMBER OF BLOCKS 9");
  EXPECT_EXIT(initmemblocks(area.data(), 1000001), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "initmemblocks - INVALID NUMBER OF BLOCKS 1000001");
}

TEST_F(MemStart, EmptyPoolIsFatal) {
  EXPECT_EXIT(
      {
        initmemmansize(10, 0x10000);  // four end blocks leave six
        for (int i = 0; i < 7; ++i) reservemem("b", 16, MB_RAM, 1);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "getmemblock - NO MEMORY BLOCKS LEFT");
}

TEST_F(MemMan, GuardPagesFrameArenaAndSystemBlocks) {
  // The pointers are volatile so that the compiler can't drop accesses whose results are unused.
  volatile uint8_t* below = arenabase() - 1;
  volatile uint8_t* above = arenaend();
  EXPECT_DEATH(*below = 1, "");
  EXPECT_DEATH((void)*above, "");
  MemBlock* v = reservemem("vmm", 100, MB_VMM, 1);
  ASSERT_NE(v, nullptr);
  // The upper guard page begins after the reserved bytes, not the requested ones, so a write at
  // offset 100 to 4095 would not hit it.
  EXPECT_EQ(v->reserved, 4096);
  volatile uint8_t* vb = v->address - 1;
  volatile uint8_t* va = v->address + v->reserved;
  EXPECT_DEATH(*vb = 1, "");
  EXPECT_DEATH(*va = 1, "");
}

TEST_F(MemStart, GuardedReservations) {
  int bytes = 1;
  auto* p = static_cast<uint8_t*>(allocarena(&bytes));
  ASSERT_NE(p, nullptr);
  // The rounded size comes back through the argument: one byte became a page.
  EXPECT_EQ(bytes, 4096);
  EXPECT_EQ(mempagesize(), 4096);
  std::memset(p, 0x11, 4096);
  volatile uint8_t* below = p - 1;
  volatile uint8_t* above = p + 4096;
  EXPECT_DEATH(*below = 1, "");
  EXPECT_DEATH(*above = 1, "");
  freearena(p);
  // Null is accepted and ignored.
  freearena(nullptr);
  static uint8_t notours[8];
  freearena(notours);  // not a reservation of ours: left alone
  int negative = -1;
  EXPECT_EQ(allocarena(&negative), nullptr);
  // The largest multiple of 4096 that an int holds; adding two guard pages would already overflow
  // an int.
  int big = 0x7FFFF000;
  os::setvmemlimit(1 << 20);
  EXPECT_EQ(allocarena(&big), nullptr);
}

TEST_F(MemMan, SizesAndTheSentinel) {
  // Reserved is size plus 4 for the sentinel, rounded up to 16. So 12 gives exactly 16, while 13
  // gives 17 and therefore 32; likewise 28 gives 32 and 29 gives 48.
  struct Case {
    int size;
    int reserved;
  } cases[] = {{1, 16}, {12, 16}, {13, 32}, {28, 32}, {29, 48}};
  for (const Case& c : cases) {
    MemBlock* b = reservemem("sized", c.size, MB_RAM, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->reserved, c.reserved) << c.size;
    EXPECT_EQ(b->requested, c.size);
    EXPECT_TRUE(b->memtype & MB_SENTINEL);
    EXPECT_EQ(std::memcmp(b->address + c.size, "BEND", 4), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->address) % 16, 0u);
    // Releasing checks the sentinel too, and empties the class for the next size.
    purgememblock(b);
  }
}

TEST_F(MemMan, LowAndHighEndsFillInOrderAndReuseGapsFirstFit) {
  MemBlock* l1 = reservemem("l1", 100, MB_RAM | MB_LOW, 1);
  MemBlock* l2 = reservemem("l2", 100, MB_RAM | MB_LOW, 1);
  MemBlock* l3 = reservemem("l3", 100, MB_RAM | MB_LOW, 1);
  // Each block takes 100 + 4 = 104 bytes, rounded up to 112. LOW blocks stack upwards from the
  // class's start and HIGH blocks downwards from its end.
  EXPECT_EQ(l1->address, ramlow());
  EXPECT_EQ(l2->address, l1->address + 112);
  EXPECT_EQ(l3->address, l2->address + 112);
  MemBlock* h1 = reservemem("h1", 100, MB_RAM | MB_HIGH, 1);
  MemBlock* h2 = reservemem("h2", 100, MB_RAM | MB_HIGH, 1);
  MemBlock* h3 = reservemem("h3", 100, MB_RAM | MB_HIGH, 1);
  EXPECT_EQ(h1->address, ramhigh() - 112);
  EXPECT_EQ(h2->address, h1->address - 112);
  EXPECT_EQ(h3->address, h2->address - 112);

  // The list runs in address order between the end blocks.
  std::vector<MemBlock*> order;
  for (MemBlock* b = getmemclass(MB_RAM)->low->next; b != getmemclass(MB_RAM)->high; b = b->next)
    order.push_back(b);
  EXPECT_EQ(order, (std::vector<MemBlock*>{l1, l2, l3, h3, h2, h1}));

  // Save the addresses first: releasing a block clears the address in its descriptor.
  uint8_t* lgap = l2->address;
  uint8_t* hgap = h2->address;
  purgemem(l2->address);
  purgememblock(h2);
  // 97 + 4 rounds up to 112 as well, so this block fills the gap exactly.
  MemBlock* l4 = reservemem("l4", 97, MB_RAM, 1);
  MemBlock* h4 = reservemem("h4", 100, MB_RAM | MB_HIGH, 1);
  EXPECT_EQ(l4->address, lgap);
  EXPECT_EQ(h4->address, hgap);
  // A block too large for the gap goes past it.
  purgememblock(l4);
  // 120 + 4 rounds up to 128, too much for the 112-byte gap, so first fit carries on to the space
  // after l3.
  MemBlock* l5 = reservemem("l5", 120, MB_RAM, 1);
  EXPECT_EQ(l5->address, l3->address + 112);
}

TEST_F(MemMan, NamesAreCutToTheirLastComponent) {
  // A backslash, a colon and a slash each end a path component. What remains is cut to 12
  // characters, so "longfilename.dat" loses its extension.
  struct Case {
    const char* given;
    const char* stored;
  } cases[] = {
      {"data\\sounds\\click.pat", "click.pat"},
      {"c:longfilename.dat", "longfilename"},
      {"a/b/c", "c"},
      {"exactlytwelv", "exactlytwelv"},
  };
  for (const Case& c : cases) {
    MemBlock* b = reservemem(c.given, 8, MB_RAM, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(nameof(b), c.stored);
  }
}

// The owner is set out of line: GCC 12 with -fsanitize=null can misjudge a
// thread_local access late in a large function as a null store.
__attribute__((noinline)) void setowner(const char* file, int line) {
  fatalfile = file;
  fatalline = line;
}

TEST_F(MemMan, BlocksRecordTheirOwnerAndAge) {
  setowner("cmn\\test", 321);
  MemBlock* a = reservemem("a", 8, MB_RAM, 1);
  MemBlock* b = reservemem("b", 8, MB_RAM, 1);
  // Clearing the owner here shows that the blocks took it at reservation and don't read it later.
  setowner(nullptr, 0);
  EXPECT_STREQ(a->file, "cmn\\test");
  EXPECT_EQ(a->line, 321);
  // The counter goes up by one for each reservation; purging uses it to tell older blocks from
  // younger ones.
  EXPECT_EQ(b->serial, a->serial + 1);
}

TEST_F(MemMan, FindOnlyAtTheStartOfABlock) {
  MemBlock* b = reservemem("find", 40, MB_RAM, 1);
  MemBlock* v = reservemem("findv", 40, MB_VMM, 1);
  EXPECT_EQ(findmemblock(b->address), b);
  EXPECT_EQ(findmemblock(v->address), v);
  EXPECT_EQ(findmemblockq(b->address + 1, 0), nullptr);
  // A null address gives null even when fatal is set, unlike an address that matches no block.
  EXPECT_EQ(findmemblockq(nullptr, 1), nullptr);
  EXPECT_EQ(findmemblockq(ramhigh(), 0), nullptr);  // end blocks are not found
  EXPECT_EXIT(findmemblock(b->address + 4), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "findmemblock - BLOCK NOT FOUND");
}

TEST_F(MemMan, RefusedReservationsQuietAndFatal) {
  // Each request is made twice, quietly for a null result and then fatally for the message. The
  // messages are regular expressions, hence the escaped parentheses. The 0x200000-byte requests
  // exceed the whole arena, so no purge could make room.
  struct Case {
    const char* name;
    int size;
    uint32_t memtype;
    const char* message;
  } cases[] = {
      {"x", 0, MB_RAM, "reservemem - INVALID SIZE REQUESTED\nrequested: 0 available: "},
      {"x", -5, MB_RAM, "reservemem - INVALID SIZE REQUESTED\nrequested: -5"},
      {"", 10, MB_RAM, "reservemem - NAME NOT SPECIFIED.\nrequested: 10"},
      {nullptr, 10, MB_RAM, "reservemem - NAME NOT SPECIFIED."},
      {"x", 10, 0x500, "reservemem - INVALID TYPE FLAGS \\(0500\\)"},
      {"big", 0x200000, MB_RAM, "reservemem - OUT OF MEMORY\nrequested 'big': 2097152\navailable: [0-9]+. type 0000 MB_LOW"},
      {"big", 0x200000, MB_RAM | MB_HIGH, "reservemem - OUT OF MEMORY\nrequested 'big': 2097152 available: [0-9]+. type 0020 MB_HIGH"},
  };
  const int before = freememblocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(reservemem(c.name, c.size, c.memtype, 0), nullptr);
    EXPECT_EXIT(reservemem(c.name, c.size, c.memtype, 1), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
                c.message);
  }
  // A refused request must not keep a descriptor, or repeated refusals would drain the pool.
  EXPECT_EQ(freememblocks(), before);
}

// A fatal error raised under the memory lock lets go of it before the exit
// list runs: a shutdown step whose thread still reserves memory ends.
void reserveonanotherthread() {
  // The join waits for a reservation made on another thread. If the exiting thread still held the
  // memory lock, this would wait for ever.
  std::thread([] { purgemem(reservememadrq("exit", 64, MB_RAM)); }).join();
  std::fprintf(stderr, "exit list ran\n");
}

TEST_F(MemMan, AFatalErrorUnderTheMemoryLockLetsTheExitListReserve) {
  // The pattern needs the error text first and the exit step's line after it, which proves that
  // the step ran to its end.
  EXPECT_EXIT(
      {
        onexit(reserveonanotherthread);
        reservemem("x", 10, 0x500, 1);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "INVALID TYPE FLAGS(.|\n)*exit list ran");
}

TEST_F(MemMan, ReservationBeforeStartIsRefused) {
  // Undoes the start made by SetUp, so both calls meet a stopped manager.
  restorememman();
  EXPECT_EQ(reservememadrq("x", 10, MB_RAM), nullptr);
  EXPECT_EXIT(reservememadr("x", 10, MB_RAM), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "reservemem - MEMORY MANAGER NOT INITIALIZED\nrequested: 10");
}

TEST_F(MemMan, DamagedSentinelIsFatalAtRelease) {
  MemBlock* b = reservemem("tramp", 5, MB_RAM, 1);
  // The sentinel starts right after the 5 requested bytes, so this overwrites its 'B', as a
  // one-byte overrun would.
  b->address[5] = 'X';
  EXPECT_EXIT(purgememblock(b), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "purgememblock - SENTINEL CORRUPTED.  BLOCK 'tramp' @ [0-9a-f]+, LENGTH 5");
  EXPECT_EXIT(purgememblock(getmemclass(MB_RAM)->low), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "purgememblock - CAN NOT PURGE SYSTEM BLOCKS");
  // The fatal release happened in a child, so the block is still held here. With the 'B' restored
  // its release passes the check.
  b->address[5] = 'B';
  purgememblock(b);
  purgememblock(nullptr);
}

TEST_F(MemMan, SystemBlocksGoBackToTheSystem) {
  const int before = freememblocks();
  MemBlock* v = reservemem("sys", 5000, MB_VMM, 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->reserved, 8192);
  EXPECT_EQ(v->requested, 5000);
  EXPECT_FALSE(v->memtype & MB_SENTINEL);
  // Youngest first, right after the LOW end block.
  MemBlock* w = reservemem("sys2", 10, MB_VMM, 1);
  // This list runs youngest first; the address order of the arena classes doesn't apply to MB_VMM.
  EXPECT_EQ(getmemclass(MB_VMM)->low->next, w);
  EXPECT_EQ(w->next, v);
  std::memset(v->address, 0x77, 5000);
  purgemem(v->address);
  purgememblock(w);
  EXPECT_EQ(freememblocks(), before);
  // A refused system block leaves the pool as it was, fatal or not.
  os::setvmemlimit(1 << 20);
  // Unlike the arena classes, MB_VMM returns null here even with fatal set, so callers have to
  // check the result.
  EXPECT_EQ(reservemem("huge", 2 << 20, MB_VMM, 1), nullptr);
  EXPECT_EQ(freememblocks(), before);
}

TEST_F(MemMan, CachedBlocksArePurgedByPriorityThenAge) {
  MemBlock* a = reservemem("a", 16, MB_RAM | MB_CACHED | 1, 1);
  MemBlock* b = reservemem("b", 16, MB_RAM | MB_CACHED | 3, 1);
  MemBlock* c = reservemem("c", 16, MB_RAM | MB_CACHED | 3, 1);
  MemBlock* d = reservemem("d", 16, MB_RAM | MB_CACHED | 2, 1);
  MemBlock* fixed = reservemem("fixed", 16, MB_RAM, 1);
  // A cleared address marks a released descriptor. This holds only while nothing new is reserved,
  // since a reservation could reuse the descriptor.
  auto alive = [](MemBlock* m) { return m->address != nullptr; };
  // Only priorities at or above the request's count.
  EXPECT_EQ(purgeoldmemblock(MB_RAM | 3), 1);
  EXPECT_FALSE(alive(b));  // highest priority, older of the two
  EXPECT_TRUE(alive(c));
  EXPECT_EQ(purgeoldmemblock(MB_RAM | 3), 1);
  EXPECT_FALSE(alive(c));
  EXPECT_EQ(purgeoldmemblock(MB_RAM | 3), 0);
  // With priority 0 in the request any cached block qualifies, so d (2) goes before a (1).
  EXPECT_EQ(purgeoldmemblock(MB_RAM), 1);
  EXPECT_FALSE(alive(d));
  EXPECT_EQ(purgeoldmemblock(MB_RAM), 1);
  EXPECT_FALSE(alive(a));
  EXPECT_EQ(purgeoldmemblock(MB_RAM), 0);
  EXPECT_TRUE(alive(fixed));
}

TEST_F(MemMan, PressurePurgesCachedBlocksToMakeRoom) {
  const int room = largestfreemem();
  // Fill the arena with cached blocks, the older ones at higher priority.
  std::vector<MemBlock*> cached;
  // Asking for piece - 4 leaves room for the sentinel, so each block occupies exactly 65,536
  // bytes.
  const int piece = 64 * 1024;
  while (largestfreemem() > piece + 16) cached.push_back(reservemem("cache", piece - 4, MB_RAM | MB_CACHED | 2, 1));
  ASSERT_GT(cached.size(), 4u);
  MemBlock* keep = reservemem("keep", 32, MB_RAM, 1);
  // Three pieces' worth only fits once some cached blocks are gone.
  MemBlock* big = reservemem("big", 3 * piece - 64, MB_RAM, 1);
  ASSERT_NE(big, nullptr);
  EXPECT_NE(keep->address, nullptr);
  size_t gone = 0;
  // A purged descriptor may already describe "keep" or "big", so a changed name counts as gone
  // just like a cleared address.
  for (MemBlock* m : cached)
    if (!m->address || nameof(m) != "cache") ++gone;
  // "big" occupies 196,560 bytes and at most 65,552 were free. The missing 131,008 take at least
  // two pieces of 65,536.
  EXPECT_GE(gone, 2u);
  // Equal priority: the oldest go first.
  EXPECT_EQ(cached[0]->address, nullptr);
  EXPECT_EQ(nameof(cached.back()), "cache");
  EXPECT_NE(cached.back()->address, nullptr);
  EXPECT_LT(largestfreemem(), room);
  // Without cached blocks left to purge, a too-large request is refused.
  EXPECT_EQ(reservemem("huge", room, MB_RAM, 0), nullptr);
}

TEST_F(MemMan, CompactionMovesMovableBlocksAndTheirDescriptorsFollow) {
  MemBlock* fixed = reservemem("fixed", 60, MB_RAM, 1);
  MemBlock* m = reservemem("mover", 60, MB_RAM | MB_MOVABLE, 1);
  // It was placed right after "fixed", and the free-space check that ends
  // every reservation pushed it to the top of the arena.
  EXPECT_EQ(m->address, ramhigh() - 64);
  EXPECT_EQ(findmemblock(m->address), m);
  for (int i = 0; i < 60; ++i) m->address[i] = static_cast<uint8_t>(i * 7);
  // "mover" has left the space after "fixed", so first fit puts this block there.
  MemBlock* other = reservemem("other", 60, MB_RAM, 1);
  EXPECT_EQ(other->address, fixed->address + 64);
  // compactmem brings it down next to the fixed blocks.
  compactmem();
  // The test reads the address through the descriptor again, since any compaction may change it
  // while the descriptor stays the same.
  EXPECT_EQ(m->address, other->address + 64);
  EXPECT_EQ(other->next, m);
  EXPECT_EQ(findmemblock(m->address), m);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(m->address[i], static_cast<uint8_t>(i * 7));
  EXPECT_EQ(std::memcmp(m->address + 60, "BEND", 4), 0);
  purgememblock(m);
}

TEST_F(MemMan, CompactionFillsHolesWithBlocksThatFit) {
  MemBlock* a = reservemem("a", 60, MB_RAM, 1);
  MemBlock* hole = reservemem("hole", 60, MB_RAM, 1);
  MemBlock* b = reservemem("b", 60, MB_RAM, 1);
  MemBlock* big = reservemem("big", 200, MB_RAM | MB_MOVABLE | MB_HIGH, 1);
  MemBlock* small = reservemem("small", 40, MB_RAM | MB_MOVABLE | MB_HIGH, 1);
  // This opens a 64-byte hole between two blocks that can't move. "small" occupies 48 bytes and
  // fits; "big" occupies 208 and has to go after b.
  purgememblock(hole);
  std::memset(small->address, 0x3C, 40);
  compactmem();
  // The small one fits the hole left by "hole" though the big one does not.
  EXPECT_EQ(small->address, a->address + 64);
  EXPECT_EQ(big->address, b->address + 64);
  // Moving a block also relinks it, so the list stays in address order.
  EXPECT_EQ(a->next, small);
  EXPECT_EQ(small->next, b);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(small->address[i], 0x3C);
}

TEST_F(MemMan, LowPointOnlyFalls) {
  const int start = minfreemem();
  MemBlock* b = reservemem("b", 100000, MB_RAM, 1);
  const int low = minfreemem();
  // 100,000 + 4 rounds up to 100,016. Both figures leave out the sentinel's 4 bytes, so the
  // difference is exactly the reserved size.
  EXPECT_EQ(low, start - 100016);
  purgememblock(b);
  EXPECT_EQ(largestfreemem(), start);
  EXPECT_EQ(minfreemem(), low);
}

TEST_F(MemMan, FillAndCopy) {
  uint8_t buf[64];
  for (int i = 0; i < 64; ++i) buf[i] = static_cast<uint8_t>(i);
  // The source comes first and the destination second, the reverse of memmove. A plain forward
  // copy would spread buf[0] over all ten bytes here.
  movemem(buf, buf + 1, 10);  // up by one over itself
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(buf[i], i - 1);
  EXPECT_EQ(buf[11], 11);
  for (int i = 0; i < 64; ++i) buf[i] = static_cast<uint8_t>(i);
  movemem(buf + 1, buf, 10);  // down by one
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], i + 1);
  EXPECT_EQ(buf[10], 10);

  for (int i = 0; i < 64; ++i) buf[i] = static_cast<uint8_t>(i);
  // Only the low byte of the value is used, so 0x1FF fills with 0xFF. The odd start and length
  // cover bytes 3 to 39, and both neighbours have to stay untouched.
  fillmem(buf + 3, 37, 0x1FF);
  EXPECT_EQ(buf[2], 2);
  for (int i = 3; i < 40; ++i) EXPECT_EQ(buf[i], 0xFF);
  EXPECT_EQ(buf[40], 40);
  clearmem(buf + 1, 5);
  EXPECT_EQ(buf[0], 0);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(buf[i], 0);
  // Negative counts do nothing: byte 0 keeps its zero and byte 6 the 0xFF from the earlier fill.
  fillmem(buf, -1, 0x11);
  clearmem(buf + 6, -3);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[6], 0xFF);

  uint8_t src[41], dst[41] = {};
  for (int i = 0; i < 41; ++i) src[i] = static_cast<uint8_t>(0xFF - i * 3);
  // Source and destination start at different offsets, and the 37 bytes end at dst[39], so dst[2]
  // and dst[40] show any spill.
  fastcopy(src + 1, dst + 3, 37);
  EXPECT_EQ(dst[2], 0);
  EXPECT_EQ(std::memcmp(dst + 3, src + 1, 37), 0);
  EXPECT_EQ(dst[40], 0);
}

TEST_F(MemStart, TouchPagesNeedsAStartedManager) {
  // The check for a started manager comes before the address is used, so null gives this message
  // and not a crash.
  EXPECT_EXIT(touchmempages(nullptr, 4096), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "touchmempages - MUST initmenman FIRST");
  initmemmansize(64, 0x40000);
  touchmempages(arenabase(), 4096);
}

#ifdef FM_ASAN
// Free arena space and the unused tail of a block are closed to the address
// sanitizer, so that a run past a block is reported at once.
TEST_F(MemMan, SanitizerSeesPastTheLiveBytes) {
  // 20 bytes and the sentinel make 24 live bytes of 32 reserved, so offsets 24 to 31 are closed.
  MemBlock* b = reservemem("b", 20, MB_RAM, 1);
  volatile uint8_t* p = b->address;
  // Offset 23 already holds the 'D' of "BEND", so this write leaves the sentinel valid for the
  // release below.
  p[23] = 'D';  // the sentinel's bytes are the block's own
  EXPECT_DEATH(p[24] = 1, "use-after-poison");
  MemBlock* v = reservemem("v", 100, MB_VMM, 1);
  volatile uint8_t* q = v->address;
  // MB_VMM blocks have no sentinel, so the closed tail starts right at the requested size.
  EXPECT_DEATH(q[100] = 1, "use-after-poison");
  purgememblock(b);
  EXPECT_DEATH(p[0] = 1, "use-after-poison");
}
#endif

// --- resizing ---------------------------------------------------------------

// A small class of its own inside an arena block, so that no reservation of
// class 0 compacts it behind the test's back.
class MemResize : public MemMan {
 protected:
  void SetUp() override {
    MemMan::SetUp();
    // The block is neither cached nor movable, so compaction can't shift it from under the class,
    // which keeps addresses into it. The 32 extra bytes leave 16 free on each side of the
    // 1024-byte class.
    area_ = static_cast<uint8_t*>(reservememadr("area", 1024 + 32, MB_RAM));
    cls_ = creatememclass("MB_TEST", kTest, area_ + 16, area_ + 16 + 1024, 16, 16, 0, 1);
  }
  static constexpr uint32_t kTest = 0x100;
  uint8_t* base() { return area_ + 16; }
  MemBlock* take(const char* n, int size, uint32_t flags = 0) { return reservemem(n, size, kTest | flags, 1); }
  uint8_t* area_ = nullptr;
  MemClass* cls_ = nullptr;
};

TEST_F(MemResize, ClassInsideABlockButNotAtItsStart) {
  EXPECT_EQ(cls_->low->address, base());
  EXPECT_EQ(nameof(cls_->low), "LOW MB_TEST ");
  // area_ is exactly where the block "area" starts, the one position that is refused; base() lies
  // 16 bytes further on.
  EXPECT_EXIT(creatememclass("MB_BAD", 0x200, area_, area_ + 16, 16, 16, 0, 0),
              ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "creatememclass - MUST NOT CREATE MEMORY CLASS AT START OF QVK MEMMAN BLOCK");
}

TEST_F(MemResize, ShrinkAndGrowInPlace) {
  MemBlock* a = take("a", 60);
  MemBlock* b = take("b", 60);
  purgememblock(b);  // free space right after a
  std::memset(a->address, 0x5A, 60);
  uint8_t* at = a->address;
  // The result is the new requested size. 20 + 4 rounds up to 32, and a new sentinel goes after
  // byte 20.
  EXPECT_EQ(resizememblock(a, 20, 1), 20);
  EXPECT_EQ(a->address, at);
  EXPECT_EQ(a->reserved, 32);
  EXPECT_EQ(std::memcmp(a->address + 20, "BEND", 4), 0);
  // Growing takes the free space after the block, and the sentinel moves again. Only the 20 bytes
  // kept by the shrink are sure to survive.
  EXPECT_EQ(resizememblock(a, 300, 1), 300);
  EXPECT_EQ(a->address, at);
  EXPECT_EQ(a->reserved, 304);
  EXPECT_EQ(std::memcmp(a->address + 300, "BEND", 4), 0);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(a->address[i], 0x5A);
  purgememblock(a);  // the moved sentinel checks out
}

TEST_F(MemResize, GrowingPastAFixedNeighbourMovesAMovableBlock) {
  MemBlock* a = take("a", 60);
  MemBlock* gap = take("gap", 60);
  MemBlock* c = take("c", 60);
  purgememblock(gap);
  // Movable requests are not compacted first: this one lands in the hole,
  // between two fixed blocks.
  MemBlock* m = take("m", 60, MB_MOVABLE);
  ASSERT_EQ(m->address, base() + 64);
  for (int i = 0; i < 60; ++i) m->address[i] = static_cast<uint8_t>(200 - i);
  // 200 + 4 rounds up to 208, but m has only 64 bytes before c, which is fixed. The first gap
  // large enough starts after c.
  EXPECT_EQ(resizememblock(m, 200, 1), 200);
  EXPECT_EQ(m->address, c->address + 64);  // a new place, same descriptor
  EXPECT_EQ(m->requested, 200);
  EXPECT_EQ(m->reserved, 208);
  EXPECT_EQ(nameof(m), "m");
  EXPECT_EQ(findmemblock(m->address), m);
  EXPECT_EQ(c->next, m);
  // Only the 60 bytes the block had before are carried over.
  for (int i = 0; i < 60; ++i) ASSERT_EQ(m->address[i], static_cast<uint8_t>(200 - i));
  EXPECT_EQ(std::memcmp(m->address + 200, "BEND", 4), 0);
  EXPECT_EQ(a->next, c);  // the old place is free again
  purgememblock(m);
}

TEST_F(MemResize, GrowingPushesMovableNeighboursAway) {
  MemBlock* a = take("a", 60);
  MemBlock* n = take("n", 60, MB_MOVABLE);
  ASSERT_EQ(n->address, a->address + 64);
  std::memset(n->address, 0x42, 60);
  // -1 asks for the room up to the next block once neighbours are pushed.
  EXPECT_EQ(resizememblock(a, -1, 0), 1024 - 64);
  EXPECT_EQ(n->address, base() + 1024 - 64);
  EXPECT_EQ(resizememblock(a, 500, 1), 500);
  EXPECT_EQ(n->address[0], 0x42);
  EXPECT_EQ(n->address[59], 0x42);
}

TEST_F(MemResize, FixedBlockWithoutRoomIsRefused) {
  MemBlock* a = take("a", 60);
  MemBlock* b = take("b", 60);
  uint8_t* at = a->address;
  // A refusal leaves the address, the size and the sentinel as they were, so the block stays
  // usable.
  EXPECT_EQ(resizememblock(a, 100, 0), 0);
  EXPECT_EQ(a->address, at);
  EXPECT_EQ(a->requested, 60);
  EXPECT_EQ(std::memcmp(a->address + 60, "BEND", 4), 0);
  EXPECT_EQ(resizememblock(a, -2, 0), 0);
  // The figures in the message are occupied sizes: 100 + 4 rounded up to 112, against the 64 bytes
  // up to b.
  EXPECT_EXIT(resizememblock(a, 100, 1), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "resizememblock - NO ROOM TO RESIZE\nrequested: 112 available: 64");
  EXPECT_EXIT(resizememblock(a, -2, 1), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "resizemem - INVALID SIZE REQUESTED\nrequested: -2");
  b->address[60] = 0;
  // A damaged sentinel, a null block and an end block are fatal even with fatal 0, which silences
  // only an invalid size or a lack of room.
  EXPECT_EXIT(resizememblock(b, 10, 0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "resizememblock - SENTINEL CORRUPTED.  BLOCK 'b'");
  EXPECT_EXIT(resizememblock(nullptr, 10, 0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "resizememblock - NULL pointer");
  EXPECT_EXIT(resizememblock(cls_->high, 10, 0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "resizememblock - CAN NOT RESIZE SYSTEM BLOCKS");
}

TEST_F(MemMan, ResizeSystemBlocks) {
  MemBlock* v = reservemem("v", 100, MB_VMM, 1);
  std::memset(v->address, 0x6B, 100);
  uint8_t* at = v->address;
  // 4000 bytes still fit the single page the block already has, so it stays in place.
  EXPECT_EQ(resizememblock(v, 4000, 1), 4000);
  EXPECT_EQ(v->address, at);
  EXPECT_EQ(v->requested, 4000);
  // 10,000 bytes need three pages. The block may move for this, so its address is read again
  // below.
  EXPECT_EQ(resizememblock(v, 10000, 1), 10000);
  EXPECT_EQ(v->reserved, 12288);
  EXPECT_EQ(v->address[0], 0x6B);
  EXPECT_EQ(v->address[99], 0x6B);
  EXPECT_EQ(findmemblock(v->address), v);
  // Refused: the block stays as it was.
  os::setvmemlimit(16384);
  EXPECT_EQ(resizememblock(v, 100000, 0), 0);
  os::setvmemlimit(0);
  EXPECT_EQ(v->requested, 10000);
  EXPECT_EQ(resizememblock(v, -7, 0), 0);
  EXPECT_EQ(v->requested, 10000);
  EXPECT_EQ(v->address[99], 0x6B);
  purgememblock(v);
}

}  // namespace

namespace {

// Long random runs of every operation over a small arena, checked after
// each step (the fuzz target runs the same exercise on its own bytes).
TEST_F(MemStart, RandomOperationsKeepListsAndContentsIntact) {
  // Fixed seeds make each run repeatable, and the trace names the seed that failed.
  for (uint32_t seed : {1u, 2u, 3u, 0xC0FFEEu}) {
    SCOPED_TRACE(seed);
    initmemmansize(64, 0x10000);
    std::vector<uint8_t> bytes(30000);
    uint32_t x = seed;
    for (uint8_t& b : bytes) {
      x = x * 1664525u + 1013904223u;
      // The top byte is used because the low bits of such a generator repeat after short cycles.
      b = static_cast<uint8_t>(x >> 24);
    }
    memexercise::Exercise ex(bytes.data(), bytes.size(), 40);
    EXPECT_EQ(ex.run(), "");
    // Guards against a run that stops early and passes without having done much.
    EXPECT_GT(ex.steps(), 5000);
    // Only the four end blocks still hold descriptors, so the exercise has released everything it
    // reserved.
    EXPECT_EQ(freememblocks(), 64 - 4);
    restorememman();
  }
}

}  // namespace

namespace {

// Reservations and releases from several threads at once stay consistent:
// every public operation that changes the classes holds the memory lock.
TEST_F(MemMan, ThreadsReserveAndReleaseTogether) {
  const int before = freememblocks();
  std::atomic<int> bad{0};
  // Each thread fills its blocks with its own number and checks them just before release, so
  // overlapping blocks show up as foreign bytes. The blocks are neither cached nor movable, so
  // compaction on another thread can't change their addresses meanwhile.
  auto work = [&](int t) {
    std::vector<MemBlock*> mine;
    for (int i = 0; i < 3000; ++i) {
      const uint32_t type = (i % 7 == 0) ? MB_VMM : (i & 1) ? MB_RAM | MB_HIGH : MB_RAM;
      MemBlock* b = reservemem("thread", 1 + (i * 37 + t) % 700, type, 0);
      if (b) {
        std::memset(b->address, t + 1, static_cast<size_t>(b->requested));
        mine.push_back(b);
      }
      // Releases the oldest block once nine are held, or when a reservation was refused, so a
      // thread never holds more than nine.
      if (mine.size() > 8 || (!b && !mine.empty())) {
        MemBlock* old = mine.front();
        for (int k = 0; k < old->requested; ++k)
          if (old->address[k] != t + 1) ++bad;
        purgememblock(old);
        mine.erase(mine.begin());
      }
    }
    for (MemBlock* b : mine) purgememblock(b);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
  // The counts below mean something only once every thread has released its blocks.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(freememblocks(), before);
  // With every block released, the two end blocks are neighbours in the list again.
  EXPECT_EQ(getmemclass(MB_RAM)->low->next, getmemclass(MB_RAM)->high);
}

}  // namespace
