#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "snd/core/core_test_support.h"
#include "lib/sys/fatal.h"
#include "snd/core/patch_format.h"

namespace {

using BankTest = SoundCoreTest;

TEST(BankSize, SlotsOutsideTheRangeAreRefused) {
  struct Case {
    int32_t slots, size;
  } cases[] = {{0, SNDERR_ARG}, {-1, SNDERR_ARG}, {65536, SNDERR_ARG}, {1, 16}, {1000, 4012}, {65535, 262152}};
  for (const Case& c : cases) EXPECT_EQ(SNDbanksize(c.slots), c.size) << c.slots;
}

TEST(BankNotInit, EveryBankCallAnswersNotInit) {
  sndstate.initialised = 0;
  uint8_t memory[64];
  int32_t slot = 0;
  uint8_t patch[16] = {'P', 'A', 'T', 'l'};
  EXPECT_EQ(SNDbankcreate(4, memory), SNDERR_NOTINIT);
  EXPECT_EQ(SNDbankaddpatch(0, &slot, patch, sizeof patch), SNDERR_NOTINIT);
  EXPECT_EQ(SNDbankremovepatch(0, 0), SNDERR_NOTINIT);
  EXPECT_EQ(iSNDbankremove(0), SNDERR_NOTINIT);
  PlayDef def;
  EXPECT_EQ(SNDplaysetdef(&def), 0);
  EXPECT_EQ(SNDplay(&def), SNDERR_NOTINIT);
}

TEST_F(BankTest, HeaderIsWrittenIntoTheCallersMemory) {
  std::vector<uint8_t> memory(size_t(SNDbanksize(3)), 0xEE);
  ASSERT_EQ(SNDbankcreate(3, memory.data()), 0);
  const uint8_t expect[] = {'B', 'N', 'K', 'l', 2, 0xEE, 3, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(memory.size(), sizeof expect);
  EXPECT_EQ(0, std::memcmp(memory.data(), expect, sizeof expect));
  EXPECT_EQ(SNDbankcreate(0, memory.data()), SNDERR_ARG);
  EXPECT_EQ(SNDbankcreate(3, nullptr), SNDERR_ARG);
  EXPECT_EQ(iSNDbankremove(0), 0);  // before its memory goes
}

TEST_F(BankTest, TenBanksAtMostAndTheLowestFreeEntryIsReused) {
  for (int i = 0; i < SND_BANKS; ++i) EXPECT_EQ(makebank(2), i);
  EXPECT_EQ(makebank(2), SNDERR_FULL);
  EXPECT_EQ(iSNDbankremove(3), 0);
  EXPECT_EQ(iSNDbankremove(3), SNDERR_ARG);
  EXPECT_EQ(makebank(2), 3);
  // The shutdown hook removes every bank: the table is empty again.
  ASSERT_NE(sndstate.bankshutdown, nullptr);
  EXPECT_EQ(sndstate.bankshutdown(-1), 0);
  EXPECT_EQ(makebank(2), 0);
}

TEST_F(BankTest, SlotsFillInOrderAndTheLowestFreedSlotIsReused) {
  const int32_t bank = makebank(4);
  std::vector<std::vector<uint8_t>>& patches = ownall(6, plainpatch());
  EXPECT_EQ(add(bank, patches[0]), 0);
  EXPECT_EQ(add(bank, patches[1]), 1);
  EXPECT_EQ(add(bank, patches[2]), 2);
  EXPECT_EQ(SNDbankremovepatch(bank, 1), 0);
  EXPECT_EQ(SNDbankremovepatch(bank, 0), 0);
  EXPECT_EQ(add(bank, patches[3]), 0);
  EXPECT_EQ(add(bank, patches[4]), 1);
  EXPECT_EQ(add(bank, patches[4 + 1]), 3);
  std::vector<uint8_t>& more = own(plainpatch());
  EXPECT_EQ(add(bank, more), SNDERR_FULL);
  // The slot words in the bank's memory say which slots are used.
  const uint8_t* m = bankmemory_.back().data();
  for (int i = 0; i < 4; ++i) EXPECT_NE(getle32(m + 12 + 4 * i), 0u) << i;
}

TEST_F(BankTest, RemovingAnEmptyOrMissingSlotIsRefused) {
  const int32_t bank = makebank(2);
  std::vector<uint8_t>& p = own(plainpatch());
  ASSERT_EQ(add(bank, p), 0);
  EXPECT_EQ(SNDbankremovepatch(bank, 1), SNDERR_ARG);   // empty
  EXPECT_EQ(SNDbankremovepatch(bank, 2), SNDERR_ARG);   // = number of slots
  EXPECT_EQ(SNDbankremovepatch(bank, -1), SNDERR_ARG);
  EXPECT_EQ(SNDbankremovepatch(bank + 1, 0), SNDERR_ARG);  // no such bank
  EXPECT_EQ(SNDbankremovepatch(-1, 0), SNDERR_ARG);
  EXPECT_EQ(SNDbankremovepatch(bank, 0), 0);
}

TEST_F(BankTest, OneSlotBankIsFullAfterOnePatch) {
  const int32_t bank = makebank(1);
  std::vector<uint8_t>& a = own(plainpatch());
  std::vector<uint8_t>& b = own(plainpatch());
  EXPECT_EQ(add(bank, a), 0);
  EXPECT_EQ(add(bank, b), SNDERR_FULL);
}

// The game adds its sounds on the primary thread while the voice chat's
// playback thread adds its message: two adds at once each take a slot of
// their own, and the bank holds both patches.
TEST_F(BankTest, PatchesAddedFromTwoThreadsAtOnceTakeSlotsOfTheirOwn) {
  constexpr int kEach = 64;
  const int32_t bank = makebank(2 * kEach);
  std::vector<std::vector<uint8_t>>& patches = ownall(2 * kEach, plainpatch());
  int32_t slots[2 * kEach];
  std::atomic<int> ready{0};
  auto adder = [&](int first) {
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    for (int i = first; i < 2 * kEach; i += 2) slots[i] = add(bank, patches[size_t(i)]);
  };
  std::thread other(adder, 1);
  adder(0);
  other.join();
  std::set<int32_t> taken;
  for (int i = 0; i < 2 * kEach; ++i) {
    ASSERT_GE(slots[i], 0) << i;
    EXPECT_TRUE(taken.insert(slots[i]).second) << "slot " << slots[i] << " given twice";
    uint32_t size = 0;
    EXPECT_EQ(iSNDbankpatch(bank, slots[i], &size), patches[size_t(i)].data()) << i;
  }
}

TEST_F(BankTest, UnknownKindsAndRepeatedPlainPatchesCannotBeAdded) {
  const int32_t bank = makebank(4);
  std::vector<uint8_t> junk(64, 0);
  std::memcpy(junk.data(), "RIFF", 4);
  int32_t slot = 7;
  EXPECT_EQ(SNDbankaddpatch(bank, &slot, junk.data(), uint32_t(junk.size())), -1);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(SNDbankaddpatch(bank, &slot, nullptr, 64), SNDERR_ARG);
  std::vector<uint8_t>& p = own(plainpatch());
  EXPECT_EQ(add(bank, p), 0);
  EXPECT_EQ(p[5], 1);  // resolved
  // The same memory again: already resolved, refused, and the slot stays free.
  EXPECT_EQ(SNDbankaddpatch(bank, &slot, p.data(), uint32_t(p.size())), -1);
  EXPECT_EQ(slot, -1);
  std::vector<uint8_t>& q = own(plainpatch());
  EXPECT_EQ(add(bank, q), 1);
}

// The plain patch from its layout, byte by byte: one timbre, one envelope
// segment, four frames of data.
TEST_F(BankTest, HandMadePlainPatchResolvesWithoutItsOffsetsBecomingPointers) {
  std::vector<uint8_t>& p = own({
      'P', 'A', 'T', 'l', 1, 0, 1, 1, 0, 0, 64, 127, 4, 0, 0, 0,  // header, table at 16
      // timbre: ranges, mask, priority, root, segments, -, bend, range, fx, voices
      0, 127, 0, 127, 0xFF, 0xFF, 0, 0, 3, 60, 1, 0, 64, 2, 0, 1,
      64, 0, 127, 0, 0, 0, 0, 0,  // pan, pan random, volume, random, pitch, pitch random
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // no curves
      32, 0, 0, 0,                         // envelope at 52 + 32 = 84
      'T', 'M', 'p', 'l', 0, 16, 1, 0, 0, 0, 0x22, 0x56, 4, 0, 0, 0,  // 22050 Hz, 4 frames
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 92, 0, 0, 0,    // no loop, data at 92
      0xFF, 0xFF, 0xFF, 0xFF, 127, 0, 0, 0,                           // hold at 127
      1, 0, 2, 0, 3, 0, 4, 0});
  const std::vector<uint8_t> before = p;
  const int32_t bank = makebank(2);
  EXPECT_EQ(add(bank, p), 0);
  // Only the resolved flag changed: the offsets are kept as offsets.
  for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i], i == 5 ? 1 : before[i]) << i;
  const SoundHandle h = play(bank, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(sndplatformvoices[h & 31].frames, 4u);
  EXPECT_EQ(sndvoices[h & 31].priority, 3);
}

// Damaged patches are refused whole, and nothing in them is written.
TEST_F(BankTest, DamagedPlainPatchesAreRefusedUnchanged) {
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
  } cases[] = {
      {"truncated data", [](std::vector<uint8_t>& p) { p.pop_back(); }},
      {"truncated header", [](std::vector<uint8_t>& p) { p.resize(12); }},
      {"table outside", [](std::vector<uint8_t>& p) { putle32(p.data() + 12, 0x7FFFFFF0); }},
      {"table before the patch", [](std::vector<uint8_t>& p) { putle32(p.data() + 12, uint32_t(-100)); }},
      {"too many timbres", [](std::vector<uint8_t>& p) { p[7] = 200; }},
      {"envelope outside", [](std::vector<uint8_t>& p) { putle32(p.data() + 16 + 36, 1u << 20); }},
      {"no envelope segments", [](std::vector<uint8_t>& p) { p[16 + 10] = 0; }},
      {"zero duration", [](std::vector<uint8_t>& p) { putle32(p.data() + 84, 0); }},
      {"curve outside", [](std::vector<uint8_t>& p) { putle32(p.data() + 16 + 24, uint32_t(p.size())); }},
      {"data outside", [](std::vector<uint8_t>& p) { putle32(p.data() + 16 + 64, uint32_t(p.size())); }},
      {"frames beyond data", [](std::vector<uint8_t>& p) { putle32(p.data() + 16 + 52, 65); }},
      {"loop end past the sample", [](std::vector<uint8_t>& p) {
         putle32(p.data() + 16 + 56, 0);
         putle32(p.data() + 16 + 60, 64);
       }},
      {"no timbre signature", [](std::vector<uint8_t>& p) { p[16 + 40] = 'X'; }},
      {"12-bit samples", [](std::vector<uint8_t>& p) { p[16 + 45] = 12; }},
      {"unknown compression", [](std::vector<uint8_t>& p) { p[16 + 47] = 5; }},
      {"rate 0", [](std::vector<uint8_t>& p) { putle16(p.data() + 16 + 50, 0); }},
      {"play type 3", [](std::vector<uint8_t>& p) { p[6] = 3; }},
  };
  const int32_t bank = makebank(4);
  for (const Case& c : cases) {
    std::vector<uint8_t>& p = own(plainpatch());
    c.damage(p);
    const std::vector<uint8_t> before = p;
    int32_t slot = 9;
    EXPECT_EQ(SNDbankaddpatch(bank, &slot, p.data(), uint32_t(p.size())), -1) << c.what;
    EXPECT_EQ(slot, -1) << c.what;
    EXPECT_EQ(p, before) << c.what;
  }
  std::vector<uint8_t>& good = own(plainpatch());
  EXPECT_EQ(add(bank, good), 0);
}

TEST(ReadBe, SignExtendsShortValues) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t value;
  } cases[] = {
      {{0xFF}, -1},
      {{0x7F}, 127},
      {{0x80, 0x00}, -32768},
      {{0x12, 0x34}, 0x1234},
      {{0x80, 0x00, 0x00}, -8388608},
      {{0x01, 0x02, 0x03}, 0x010203},
      {{0xFF, 0xFF, 0xFF, 0xFE}, -2},
      {{0x00, 0x01, 0x56, 0x22}, 0x15622},
      {{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(iSNDreadbe(c.bytes.data(), int32_t(c.bytes.size())), c.value);
}

// A skipped tag whose 4-byte length covers bytes that look like markers;
// read with a one-byte length, the walk would stop inside it.
TEST_F(BankTest, TagWithALongLengthIsSkippedWhole) {
  PtBuilder b;
  b.raw({0x13, 1, 9});            // effect send
  b.raw({0x40, 0xFF, 0, 0, 1, 0x2C});  // tag 0x40, 300 bytes
  b.b.insert(b.b.end(), 300, 0xFF);
  b.sample(8, 11025);
  b.raw({0x83, 1, 0});
  b.marker(0xFF);
  std::vector<uint8_t>& p = own(b.done(8));
  uint8_t info[8];
  ASSERT_EQ(iSNDpatchinfo(p.data(), info, uint32_t(p.size())), 0);
  EXPECT_EQ(info[0], 9);
  EXPECT_EQ(info[1], 0);  // no 0x81 tag: zero
  EXPECT_EQ(getle32(info + 4), 11025u);
  const int32_t bank = makebank(2);
  EXPECT_EQ(add(bank, p), 0);
  EXPECT_EQ(p[3] & 1, 1);
  const SoundHandle h = play(bank, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(sndplatformvoices[h & 31].rate, 11025);
}

TEST_F(BankTest, PlainPatchInfoComesFromTheFirstTimbre) {
  std::vector<uint8_t>& p = own(plainpatch({.frames = 10, .rate = 32000}));
  uint8_t info[8];
  ASSERT_EQ(iSNDpatchinfo(p.data(), info, uint32_t(p.size())), 0);
  const uint8_t expect[8] = {0, 16, 0, 1, 0x00, 0x7D, 0, 0};
  EXPECT_EQ(0, std::memcmp(info, expect, 8));
}

TEST_F(BankTest, TaggedPatchResolveKeepsTheDataOffsetAndRemoveUnresolves) {
  PtBuilder b;
  b.tag(0x0E, 100, 1).sample(16).marker(0xFF);
  std::vector<uint8_t>& p = own(b.done(16));
  const int32_t bank = makebank(2);
  int32_t slot = -1;
  // Method 0 answers 8.
  EXPECT_EQ(SNDbankaddpatch(bank, &slot, p.data(), uint32_t(p.size())), 8);
  EXPECT_EQ(p[3], 1);
  // The 0x8A field holds the sample's offset from the patch start.
  const size_t field = p.size() - 16 * 2 - 1 - 4;
  EXPECT_EQ(getle32(p.data() + field), uint32_t(p.size() - 32));
  EXPECT_EQ(SNDbankremovepatch(bank, slot), 0);
  EXPECT_EQ(p[3], 0);
  EXPECT_EQ(add(bank, p), 0);
}

TEST_F(BankTest, DamagedTaggedPatchesAreRefusedUnchanged) {
  struct Case {
    const char* what;
    std::vector<uint8_t> (*make)();
  } cases[] = {
      {"no sample description", [] { return PtBuilder().tag(0x0E, 100, 1).marker(0xFF).done(4); }},
      {"no data field", [] {
         PtBuilder b;
         b.marker(0xFD).tag(0x85, 4).marker(0xFF);
         return b.done(4);
       }},
      {"no end mark", [] {
         PtBuilder b;
         b.sample(4);
         std::vector<uint8_t> p = b.b;
         return p;
       }},
      {"length past the end", [] { return PtBuilder().sample(4).raw({0x40, 0xFF, 0, 0, 0x10, 0}).done(0); }},
      {"frames beyond the data", [] { return PtBuilder().sample(9).marker(0xFF).done(8); }},
      {"envelope outside", [] {
         return PtBuilder().tag(0x09, 2).tag(0x19, 1000).sample(4).marker(0xFF).done(4);
       }},
      {"envelope with a zero duration", [] {
         PtBuilder b;
         b.tag(0x09, 1).tag(0x19, 6);  // the data of the tag that follows
         b.raw({0x40, 8, 0, 0, 0, 0, 0, 0, 0, 127});
         b.sample(4).marker(0xFF);
         return b.done(4);
       }},
      {"curve outside", [] { return PtBuilder().tag(0x12, 4).sample(4).marker(0xFF).done(4); }},
      {"another platform", [] {
         std::vector<uint8_t> p = PtBuilder().sample(4).marker(0xFF).done(4);
         p[2] = 1;
         return p;
       }},
      {"unknown method", [] { return PtBuilder().sample(4, 22050, 5).marker(0xFF).done(4); }},
      {"3D without a 3D device", [] { return PtBuilder().sample(4, 22050, 2).marker(0xFF).done(4); }},
      {"an unplayed 3D sample", [] {
         PtBuilder b;
         b.sample(4, 22050, 2).sample(4).marker(0xFF);
         return b.done(4);
       }},
      {"a layer before any sample", [] {
         PtBuilder b;
         b.marker(0xFE).sample(4).marker(0xFF);
         return b.done(4);
       }},
  };
  const int32_t bank = makebank(4);
  for (const Case& c : cases) {
    std::vector<uint8_t> p = c.make();
    const std::vector<uint8_t> before = p;
    int32_t slot = 9;
    EXPECT_LT(SNDbankaddpatch(bank, &slot, p.data(), uint32_t(p.size())), 0) << c.what;
    EXPECT_EQ(slot, -1) << c.what;
    EXPECT_EQ(p, before) << c.what;
  }
  std::vector<uint8_t>& good = own(PtBuilder().sample(4).marker(0xFF).done(4));
  EXPECT_EQ(add(bank, good), 0);
}

// The envelope table is the 0x8A field itself: a duration of 5 as read, 0
// once resolving has written the sample's offset (0) there.
TEST_F(BankTest, TableOverlappingAResolvedFieldIsRefusedAndPutBack) {
  PtBuilder b;
  b.tag(0x09, 1, 1).tag(0x19, 19);
  b.marker(0xFD).tag(0x85, 2).tag(0x88, 0).raw({0x8A, 4, 5, 0, 0, 0}).marker(0xFF);
  b.raw({0, 0, 0, 0, 0, 0, 0, 0});  // room for the envelope's level
  std::vector<uint8_t>& p = own(b.b);
  const std::vector<uint8_t> before = p;
  const int32_t bank = makebank(2);
  int32_t slot = 3;
  EXPECT_EQ(SNDbankaddpatch(bank, &slot, p.data(), uint32_t(p.size())), -1);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(p, before);
  // A plain patch resolved without a base (the streamer's header): its
  // envelope is the sample offset field, -80 (a hold) as read, 0 once the
  // offset is made relative to the patch start.
  std::vector<uint8_t>& q = own(plainpatch({.frames = 8}));
  putle32(q.data() + 16 + 36, 28);             // envelope at the data offset field (80)
  putle32(q.data() + 16 + 64, uint32_t(-80));  // data at the patch start
  const std::vector<uint8_t> qbefore = q;
  EXPECT_EQ(iSNDpatchresolve(q.data(), nullptr, uint32_t(q.size())), -1);
  EXPECT_EQ(q, qbefore);
}

TEST_F(BankTest, TaggedPatchAlreadyInABankIsFatalToAddAgain) {
  std::vector<uint8_t>& p = own(PtBuilder().sample(4).marker(0xFF).done(4));
  const int32_t bank = makebank(2);
  ASSERT_EQ(add(bank, p), 0);
  EXPECT_EXIT(add(bank, p), testing::ExitedWithCode(FATAL_EXIT_STATUS), "DO NOT ADD TWICE");
  // A file that merely says it is resolved is damaged: refused, not fatal.
  std::vector<uint8_t>& q = own(PtBuilder().sample(4).marker(0xFF).done(4));
  q[3] = 1;
  EXPECT_EQ(add(bank, q), -1);
}

}  // namespace
