/*
 * Tests the lists on the program's own memory manager, which the fixture sets up afresh around
 * each test. Lists are mostly built by a helper that appends 0, 1, 2 and so on, so an item's value
 * tells where it started. A recording dispose function shows which items were destroyed and in
 * what order, and other helpers copy the header or items out under a short lock for checking.
 */
#include "app/util/handle_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/sys/memman.h"
#include "os/vmem.h"

namespace {

// Values in the order they were disposed of; shared by the tests, so SetUp empties it.
std::vector<int> gDisposed;
void disposeint(void* item) {
  int v;
  std::memcpy(&v, item, sizeof v);
  gDisposed.push_back(v);
}
// Does nothing; it only has to be a second function with an address of its own.
void disposeother(void*) {}

class HandleLists : public ::testing::Test {
 protected:
  void SetUp() override {
    if (arenabase()) restorememman();
    InitMemorySystem();
    gDisposed.clear();
  }
  void TearDown() override {
    // Lifted here too, in case a test stopped before lifting its own limit.
    os::setvmemlimit(0);
    // Starts at 1 because 0 is what a failed allocation returns.
    for (MemHandle h = 1; h < kHandleSlots; ++h)
      if (IsValidHandle(h)) FreeHandle(h);
    restorememman();
  }

  // A list of ints 0..n-1.
  MemHandle ints(uint32_t capacity, int n, HandleListDisposeFn fn = disposeint) {
    // With n no larger than capacity the list is filled without a resize, so tests know the
    // capacity they start from.
    MemHandle h = HandleListNew(capacity, sizeof(int), fn);
    for (int i = 0; i < n; ++i) EXPECT_EQ(HandleListAppend(h, &i, 1), ERR_NONE);
    return h;
  }
  std::vector<int> contents(MemHandle h) {
    auto* hdr = static_cast<HandleListHeader*>(LockHandle(h));
    std::vector<int> out(hdr->count);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (hdr->count) std::memcpy(out.data(), HandleListItem(hdr, 0), hdr->count * sizeof(int));
    UnlockHandle(h);
    return out;
  }
  // Returns a copy, so it stays readable after the unlock and does not follow later changes.
  HandleListHeader header(MemHandle h) {
    auto* hdr = static_cast<HandleListHeader*>(LockHandle(h));
    HandleListHeader copy = *hdr;
    UnlockHandle(h);
    return copy;
  }
};

TEST_F(HandleLists, NewListIsZeroedAndSized) {
  MemHandle h = HandleListNew(20, 12, nullptr);
  ASSERT_NE(h, 0);
  EXPECT_EQ(GetHandleSize(h), 20u + 21u * 12u);
  HandleListHeader hdr = header(h);
  EXPECT_EQ(hdr.capacity, 20u);
  EXPECT_EQ(hdr.count, 0u);
  EXPECT_EQ(hdr.itemSize, 12u);
  EXPECT_EQ(hdr.dispose, 0u);
  auto* bytes = static_cast<uint8_t*>(LockHandle(h));
  // Starts at byte 16, right after the struct, so the 4 further bytes counted as overhead are
  // checked along with the item slots.
  for (uint32_t i = sizeof(HandleListHeader); i < GetHandleSize(h); ++i) ASSERT_EQ(bytes[i], 0);
  UnlockHandle(h);
  EXPECT_EQ(HandleLockCount(h), 0);
}

TEST_F(HandleLists, GrowthDoublesOrTakesWhatIsNeeded) {
  MemHandle h = ints(20, 20);
  EXPECT_EQ(header(h).capacity, 20u);
  EXPECT_EQ(GetHandleSize(h), 20u + 21u * 4u);  // no resize yet
  int v = 20;
  ASSERT_EQ(HandleListAppend(h, &v, 1), ERR_NONE);
  EXPECT_EQ(header(h).capacity, 40u);
  // A grown block has no extra item slot: 104 bytes become 180, not 184.
  EXPECT_EQ(GetHandleSize(h), 20u + 40u * 4u);
  EXPECT_EQ(header(h).count, 21u);

  MemHandle g = ints(20, 10);
  std::vector<int> hundred(100);
  for (int i = 0; i < 100; ++i) hundred[i] = 1000 + i;
  ASSERT_EQ(HandleListAppend(g, hundred.data(), 100), ERR_NONE);
  // 10 + 100 = 110 is more than the doubled 40, so the exact need is taken.
  EXPECT_EQ(header(g).capacity, 110u);
  EXPECT_EQ(header(g).count, 110u);
  std::vector<int> all = contents(g);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(all[i], i);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(all[10 + i], 1000 + i);
  EXPECT_EQ(HandleLockCount(g), 0);
}

TEST_F(HandleLists, GrowthFromAnEmptyCapacity) {
  // Doubling 0 gives 0, so growth here depends on count + n, which is 3.
  MemHandle h = HandleListNew(0, sizeof(int), nullptr);
  int v[3] = {7, 8, 9};
  ASSERT_EQ(HandleListAppend(h, v, 3), ERR_NONE);
  EXPECT_EQ(header(h).capacity, 3u);
  EXPECT_EQ(contents(h), (std::vector<int>{7, 8, 9}));
}

TEST_F(HandleLists, RefusedGrowthAppendsNothing) {
  MemHandle h = ints(2, 2);
  std::vector<int> more(5000, 5);
  // The append needs room for 5002 ints, 20028 bytes. That fits 32 bits, so the refusal comes from
  // the resize and not from the list's own size check.
  os::setvmemlimit(4096);
  EXPECT_EQ(HandleListAppend(h, more.data(), 5000), ERR_MEMORY_FULL);
  os::setvmemlimit(0);
  EXPECT_EQ(contents(h), (std::vector<int>{0, 1}));
  EXPECT_EQ(header(h).capacity, 2u);
  // The failure path must leave no lock behind.
  EXPECT_EQ(HandleLockCount(h), 0);
  EXPECT_EQ(HandleListAppend(0, more.data(), 1), ERR_INVALID_HANDLE);
}

TEST_F(HandleLists, AppendingItsOwnItemsAcrossAGrowth) {
  MemHandle h = ints(4, 4);
  auto* hdr = static_cast<HandleListHeader*>(LockHandle(h));
  // Used after the unlock, which works because nothing resizes the block before the append reads
  // the pointer.
  const void* own = HandleListItem(hdr, 1);
  UnlockHandle(h);
  // Needs 7 places and has 4, so capacity becomes 8. The source lies 16 + 4 = 20 bytes into the
  // block and is found again there after the resize.
  ASSERT_EQ(HandleListAppend(h, own, 3), ERR_NONE);
  EXPECT_EQ(contents(h), (std::vector<int>{0, 1, 2, 3, 1, 2, 3}));
}

TEST_F(HandleLists, DeleteDisposesOnlyTheRun) {
  MemHandle h = ints(5, 5);
  auto* hdr = static_cast<HandleListHeader*>(LockHandle(h));
  // Items 1 and 2 are disposed of, then 3 and 4 move down to index 1.
  HandleListDelete(hdr, 1, 2);
  UnlockHandle(h);
  EXPECT_EQ(contents(h), (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(gDisposed, (std::vector<int>{1, 2}));

  hdr = static_cast<HandleListHeader*>(LockHandle(h));
  HandleListRemove(hdr, 2, 1);  // the last one; nothing to move
  HandleListRemove(hdr, 0, 1);
  UnlockHandle(h);
  EXPECT_EQ(contents(h), (std::vector<int>{3}));
  EXPECT_EQ(gDisposed.size(), 2u);
}

TEST_F(HandleLists, RunsOutsideTheListChangeNothing) {
  MemHandle h = ints(5, 5);
  auto* hdr = static_cast<HandleListHeader*>(LockHandle(h));
  // From index 4 only one item is left, so the whole call is refused and item 4 is not disposed
  // of.
  HandleListDelete(hdr, 4, 2);
  // Even an empty run is refused when its index is past count.
  HandleListDelete(hdr, 6, 0);
  // 1 + 0xFFFFFFFF wraps to 0 in 32 bits, so a check on the sum would let this through.
  HandleListRemove(hdr, 1, 0xFFFFFFFFu);
  UnlockHandle(h);
  EXPECT_EQ(contents(h), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(gDisposed.empty());
}

TEST_F(HandleLists, RemoveItemByValue) {
  MemHandle h = ints(8, 5);
  auto* hdr = static_cast<HandleListHeader*>(LockHandle(h));
  int third = 2;
  EXPECT_EQ(HandleListRemoveItem(hdr, &third), 1);
  EXPECT_EQ(hdr->count, 4u);
  // The slot after the last item still holds the old last value, 4: it must
  // not be found once removed.
  int four = 4;
  // The list is 0, 1, 3, 4 here, so the match is the last item and only count changes. Its bytes
  // stay in the slot, and the next search must stop before them.
  EXPECT_EQ(HandleListRemoveItem(hdr, &four), 1);
  EXPECT_EQ(HandleListRemoveItem(hdr, &four), 0);
  int missing = 99;
  EXPECT_EQ(HandleListRemoveItem(hdr, &missing), 0);
  UnlockHandle(h);
  EXPECT_EQ(contents(h), (std::vector<int>{0, 1, 3}));
  EXPECT_TRUE(gDisposed.empty());
}

TEST_F(HandleLists, DisposeWithAndWithoutTheFunction) {
  MemHandle a = ints(4, 3);
  HandleListDispose(a, 0);
  EXPECT_FALSE(IsValidHandle(a));
  EXPECT_TRUE(gDisposed.empty());
  MemHandle b = ints(4, 3);
  HandleListDispose(b, 1);
  EXPECT_FALSE(IsValidHandle(b));
  EXPECT_EQ(gDisposed, (std::vector<int>{0, 1, 2}));
  // No function was given, so the stored number is 0 and asking for disposal calls nothing.
  MemHandle c = ints(4, 3, nullptr);
  HandleListDispose(c, 1);
  EXPECT_FALSE(IsValidHandle(c));
  HandleListDispose(0, 1);
}

TEST_F(HandleLists, DisposeFunctionsAreKeptByNumber) {
  MemHandle a = HandleListNew(1, 4, disposeint);
  MemHandle b = HandleListNew(1, 4, disposeother);
  MemHandle c = HandleListNew(1, 4, disposeint);
  HandleListHeader ha = header(a), hb = header(b), hc = header(c);
  // Exact numbers are not tested, since the table outlives each test and they depend on which
  // function was registered first.
  EXPECT_NE(ha.dispose, 0u);
  EXPECT_NE(ha.dispose, hb.dispose);
  EXPECT_EQ(ha.dispose, hc.dispose);
  EXPECT_EQ(HandleListDisposeOf(&ha), &disposeint);
  EXPECT_EQ(HandleListDisposeOf(&hb), &disposeother);
  // A header made by hand, with a number far past the end of the table.
  HandleListHeader bogus{1, 0, 4, 0xFFFF};
  EXPECT_EQ(HandleListDisposeOf(&bogus), nullptr);
}

TEST_F(HandleLists, ImpossibleSizesAreRefused) {
  // The size is 2^32 * 65536 + 20 bytes. Were capacity + 1 computed in 32 bits it would be 0, and
  // a 20-byte block would pass.
  EXPECT_EQ(HandleListNew(0xFFFFFFFFu, 0x10000, nullptr), 0);
  // Handle 1 is still the next free one, so the refusal came before any handle was taken.
  EXPECT_EQ(NextFreeHandle(), 1);
}

}  // namespace
