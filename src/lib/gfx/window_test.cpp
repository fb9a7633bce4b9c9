/*
 * Tests window creation, the shared offset-table pool, selection and clipping, mostly through the
 * GfxTest fixture. The pool tests count chunks and free words to show that tables are shared,
 * split and joined again, while the death tests match the text of fatal messages. The tests share
 * global state, namely rowspace, the pool, currentwindow and the display and hidden window
 * pointers, so those that change it put it back. The last group repeats creation with the memory
 * manager running, where block names and sizes can be looked up.
 */
#include "lib/gfx/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/testshapes.h"
#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"
#include "lib/sys/shape_types.h"

namespace {

using gfxtest::GfxTest;
using gfxtest::makeshape;
using gfxtest::pixelof;

using WindowTest = GfxTest;
using WindowDeath = GfxTest;

// The pitch is the row's bits rounded up to bytes: 9 pixels of 1 bit take 2 bytes, and 100 pixels
// of 15 bits take 200 because each is stored in 16.
TEST_F(WindowTest, MemoryWindowLayoutPerDepth) {
  struct Case {
    int w, h, bpp;
    uint8_t type;
    int pitch;
    int colstep;  // column offset of x = 2, in bytes
  } cases[] = {
      {100, 50, 15, SHAPE_15BIT, 200, 4}, {5, 1, 4, SHAPE_4BIT, 3, 1},   {9, 3, 1, SHAPE_1BIT, 2, 0},
      {7, 2, 8, SHAPE_8BIT, 7, 2},        {3, 4, 16, SHAPE_16BIT, 6, 4}, {5, 2, 24, SHAPE_24BIT, 15, 6},
      {2, 2, 32, SHAPE_32BIT, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    Window* w = make(c.w, c.h, c.bpp);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->id, WINDOW_ID);
    EXPECT_EQ(w->bpp, c.bpp);
    EXPECT_EQ(w->type, c.type);
    EXPECT_EQ(w->pitch, c.pitch);
    EXPECT_EQ(w->surface, nullptr);
    EXPECT_EQ(w->minx, 0);
    EXPECT_EQ(w->miny, 0);
    EXPECT_EQ(w->maxx, c.w);
    EXPECT_EQ(w->maxy, c.h);
    // The base is the window's own shape header, right after the record.
    EXPECT_EQ(w->base, reinterpret_cast<uint8_t*>(w) + sizeof(Window));
    EXPECT_EQ(w->base[0], c.type);
    // Width and height lie in the header as two bytes each, low byte first.
    EXPECT_EQ(w->base[4] | w->base[5] << 8, c.w);
    EXPECT_EQ(w->base[6] | w->base[7] << 8, c.h);
    for (int y = 0; y < c.h; ++y) EXPECT_EQ(w->rowtable[y], 16 + y * c.pitch);
    // The 32-bit case is only 2 pixels wide, so its table has no entry for x = 2 to rely on.
    if (c.w > 2) {
      EXPECT_EQ(w->coltable[2], c.colstep);
    }
  }
}

TEST_F(WindowTest, FourBitColumnsAreBytesOfTwoPixels) {
  Window* w = make(5, 1, 4);
  EXPECT_EQ(w->pitch, 3);
  // Bit positions 0, 4, 8, 12 and 16, each divided by 8.
  const int32_t want[] = {0, 0, 1, 1, 2};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(w->coltable[x], want[x]) << x;
}

TEST_F(WindowTest, EqualGeometrySharesTablesAndCountsReferences) {
  Window* a = make(40, 30, 16);
  Window* b = createwindow(40, 30, 16, 0);
  EXPECT_EQ(a->rowtable, b->rowtable);
  EXPECT_EQ(a->coltable, b->coltable);
  // One reference for each window; disposing of b must drop the count without freeing entries that
  // a still reads.
  EXPECT_EQ(rowtablerefs(a->rowtable), 2u);
  disposewindow(b);
  EXPECT_EQ(rowtablerefs(a->rowtable), 1u);
  EXPECT_EQ(rowtablerefs(a->coltable), 1u);
  for (int y = 0; y < 30; ++y) EXPECT_EQ(a->rowtable[y], 16 + y * 80);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(a->coltable[x], 2 * x);
}

TEST_F(WindowTest, LongerTableServesShorterRequestOfSameProgression) {
  Window* tall = make(10, 20, 16);
  Window* shorter = make(10, 12, 16);
  // Both have a pitch of 20 bytes, so the 12 rows asked for are the first 12 of the 20 already
  // there.
  EXPECT_EQ(shorter->rowtable, tall->rowtable);
  // Another depth of the same width steps differently: its own column table.
  Window* deeper = make(10, 12, 32);
  EXPECT_NE(deeper->coltable, tall->coltable);
  EXPECT_EQ(deeper->coltable[3], 12);
}

TEST_F(WindowTest, FreeingInAnyOrderLeavesOneFreeChunk) {
  // With everything joined only one chunk header of two words is left.
  const int all = rowspace - 2;
  Window* w[4] = {createwindow(10, 10, 8, 0), createwindow(20, 5, 16, 0), createwindow(7, 9, 32, 0),
                  createwindow(30, 2, 4, 0)};
  EXPECT_GT(rowpoolchunks(), 4);
  // This order frees chunks between used neighbours, then at the start and the end, and last those
  // that join all the free stretches.
  for (int i : {2, 0, 3, 1}) disposewindow(w[i]);
  EXPECT_EQ(rowpoolchunks(), 1);
  EXPECT_EQ(rowpoolfreewords(), all);
}

// A pool of the least allowed size, 204 words: one free chunk of 202.
class SmallPoolTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    // initrow would keep an existing pool at its old size, so the pool has to go before a smaller
    // one can be made.
    termrow();
    saved_ = rowspace;
    rowspace = 204;
    initrow();
  }
  void TearDown() override {
    GfxTest::TearDown();
    // Put back so that pools made by later tests have the usual size.
    rowspace = saved_;
  }
  int saved_ = 0;
};

TEST_F(SmallPoolTest, AllocrowSplitsOnlyWhenEightEntriesAreLeftOver) {
  int32_t* a = allocrow(0, 1, 0, 190);  // 202 free: split, a chunk of 10 left
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(rowpoolchunks(), 2);
  EXPECT_EQ(rowpoolfreewords(), 10);
  // The chunk of 190 is long enough but starts at 0, not 5, and only 10 entries are free.
  EXPECT_EQ(allocrow(5, 1, 0, 11), nullptr);  // no room
  // 10 entries are fewer than 3 + 8: the chunk is taken whole and every
  // entry continues the progression.
  int32_t* b = allocrow(7, 3, 0, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(rowpoolfreewords(), 0);
  // Entry 9 lies beyond the 3 asked for, yet holds 34 as the progression demands.
  EXPECT_EQ(b[9], 7 + 9 * 3);
  // A chunk in use whose first entries are the ones asked for is shared.
  EXPECT_EQ(allocrow(0, 1, 0, 100), a);
  EXPECT_EQ(rowtablerefs(a), 2u);
  // Ten entries can be shared although the chunk was first taken for three, because all ten were
  // filled.
  EXPECT_EQ(allocrow(7, 3, 0, 10), b);
  removewindow(a);
  removewindow(a);
  removewindow(b);
  // Both references to a are gone but b still has one, so a free chunk of 190 and a used one of 10
  // remain.
  EXPECT_EQ(rowpoolchunks(), 2);
  removewindow(b);
  EXPECT_EQ(rowpoolchunks(), 1);
  // The last removal joins them: 190 + 10 and the two words of the second header.
  EXPECT_EQ(rowpoolfreewords(), 202);
}

TEST_F(SmallPoolTest, OutOfRowSpaceIsRefusedAndGivesEverythingBack) {
  // The row table takes 100 of the 202 entries and leaves a chunk of 100, too small for 150
  // columns, so the row table has to be given back.
  EXPECT_EQ(createwindowq(150, 100, 8, 0), nullptr);
  EXPECT_EQ(rowpoolchunks(), 1);
  EXPECT_EQ(rowpoolfreewords(), 202);
}

// A pool reserved from the memory manager goes with it: after a restart the
// pool is not there, and a new one is made where the old one lay.
TEST(RowPool, APoolFromTheMemoryManagerGoesWithItsStart) {
  // Starts from a known state, with neither a pool nor a memory manager running.
  if (rowpoolexists()) termrow();
  if (arenabase()) restorememman();
  ASSERT_NE(initmemmansize(64, 0x100000), 0);
  initrow();
  // Takes entries so that a fresh pool can be told from this one by its larger free count.
  ASSERT_NE(allocrow(0, 64, 0, 100), nullptr);
  const int free = rowpoolfreewords();
  restorememman();
  EXPECT_FALSE(rowpoolexists()) << "stopped with the memory manager";
  EXPECT_EQ(rowpoolchunks(), 0);
  ASSERT_NE(initmemmansize(64, 0x100000), 0);
  EXPECT_FALSE(rowpoolexists()) << "nor back with its next start";
  initrow();
  EXPECT_GT(rowpoolfreewords(), free) << "a fresh pool";
  EXPECT_NE(allocrow(0, 64, 0, 100), nullptr);
  termrow();
  restorememman();
  // Without the memory manager the pool is the C library's and stays.
  initrow();
  ASSERT_NE(allocrow(0, 32, 0, 10), nullptr);
  // Starting and stopping the manager must not make a pool that never came from it look stale.
  ASSERT_NE(initmemmansize(64, 0x100000), 0);
  restorememman();
  EXPECT_TRUE(rowpoolexists());
  termrow();
}

TEST_F(WindowTest, RefusesBadSizesAndDepthsQuietly) {
  EXPECT_EQ(createwindowq(16385, 1, 8, 0), nullptr);
  EXPECT_EQ(createwindowq(1, 8193, 8, 0), nullptr);
  EXPECT_EQ(createwindowq(-1, 1, 8, 0), nullptr);
  EXPECT_EQ(createwindowq(10, 10, 12, 0), nullptr);
  // 0 is the display depth, 8 without a display.
  Window* w = createwindowq(4, 4, 0, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->bpp, 8);
  disposewindow(w);
  // The largest size is accepted as far as memory allows (16384 x 8192 bytes).
  Window* big = createwindowq(16384, 8192, 8, 0);
  // Either outcome passes, since the 128 MB of pixels may not be available.
  if (big) {
    EXPECT_EQ(big->pitch, 16384);
    disposewindow(big);
  }
}

TEST_F(WindowTest, ClipIsClampedToTheWindow) {
  Window* w = make(640, 480, 16);
  setwindow(w);
  setclip(-5, -5, 10000, 10000);
  EXPECT_EQ(currentwindow.minx, 0);
  EXPECT_EQ(currentwindow.miny, 0);
  EXPECT_EQ(currentwindow.maxx, 640);
  EXPECT_EQ(currentwindow.maxy, 480);
  // The left edge is cut from 700 to 640 and the bottom from 500 to 480, while the right edge
  // stays 3: the clip is empty, not swapped.
  setclip(700, 10, 3, 500);
  EXPECT_EQ(currentwindow.minx, 640);
  EXPECT_EQ(currentwindow.maxx, 3);
  EXPECT_EQ(currentwindow.maxy, 480);
  // Only the current copy changes.
  EXPECT_EQ(w->minx, 0);
  setwindowclip(w, 10, 20, 30, 40);
  EXPECT_EQ(w->maxy, 40);
  resetwindowclip(w);
  EXPECT_EQ(w->maxx, 640);
}

TEST_F(WindowTest, SetwindowqRefusesBadRecordsAndKeepsTheCurrentWindow) {
  Window* good = make(8, 8, 8);
  ASSERT_EQ(setwindow(good), 1);
  Window bad = *good;
  struct Case {
    const char* what;
    void (*spoil)(Window&);
  } cases[] = {
      {"disposed", [](Window& w) { w.id = WINDOW_DEAD_ID; }},
      {"width 0", [](Window& w) { w.width = 0; }},
      {"height", [](Window& w) { w.height = 16385; }},
      {"bpp", [](Window& w) { w.bpp = 33; }},
      {"type", [](Window& w) { w.type = 0x80; }},
      {"minx", [](Window& w) { w.minx = -1; }},
      {"maxy", [](Window& w) { w.maxy = 16385; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w = bad;
    c.spoil(w);
    // Marks the bad copy, so that if it were selected by mistake the pitch of currentwindow would
    // show it.
    w.pitch = 12345;
    EXPECT_EQ(checkwindow(&w, 0), 0);
    EXPECT_EQ(setwindowq(&w), 0);
    EXPECT_EQ(currentwindow.pitch, good->pitch);
  }
  EXPECT_EQ(setwindowq(nullptr), 0);
  EXPECT_EQ(checkwindow(good, 0), 1);
}

TEST_F(WindowDeath, SetwindowOfDisposedWindowAbortsWithTheIdField) {
  Window* w = make(8, 8, 8);
  // Spoils a copy, so the real window keeps its valid id.
  Window dead = *w;
  dead.id = WINDOW_DEAD_ID;
  EXPECT_EXIT(setwindow(&dead), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "checkwindow - BAD WINDOW FIELD 'id'.\nVALUE IS 57494e6b.  SHOULD BE 57494e44.  8x8x8 @ ");
  dead = *w;
  dead.miny = 20000;
  EXPECT_EXIT(setwindow(&dead), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "BAD WINDOW FIELD 'miny'.\nVALUE IS 20000.  SHOULD BE 0..16384.  8x8x8");
}

// Each statement runs in a child process, so the pool dropped and the rowspace changed there do
// not affect the cases after it.
TEST_F(WindowDeath, CreateFailuresAreFatalWithTheirMessages) {
  EXPECT_EXIT(createwindow(16385, 10, 8, 0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "createwindow - INVALID WINDOW DIMENSIONS\nrequested: 16385x10x8 maximum: 16384x8192");
  EXPECT_EXIT(createwindow(10, 10, 7, 0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "createwindow - INVALID DEPTH\nrequested: 10x10x7 BPP MUST BE 1,4,8,15,16,24,OR 32");
  EXPECT_EXIT(
      {
        termrow();
        createwindow(10, 10, 8, 0);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "createwindow - ROW TABLE MANAGER NOT INITIALIZED");
  EXPECT_EXIT(
      {
        int32_t* t = allocrow(0, 1, 0, 10);
        removewindow(t + 1);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "removewindow - ROW SPACE CORRUPTED");
  EXPECT_EXIT(
      {
        termrow();
        rowspace = 203;
        initrow();
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "initrow - INSUFFICIENT ROW TABLE SPACE \\(203\\)");
}

TEST_F(WindowTest, ReleasedWindowDrawsNothingAndKeepsTheDisplayDepth) {
  Window* w = make(4, 4, 8);
  setwindow(w);
  releasewindow();
  // No display window is set yet, so there is no depth to keep.
  EXPECT_EQ(currentwindow.bpp, 0);
  fillrect(0, 0, 4, 4, 9);
  uint8_t shape[16 + 16] = {SHAPE_8BIT, 0, 0, 0, 4, 0, 4, 0};
  putshape(shape, 0, 0);
  writepixel(1, 1, 9);
  drawline(0, 0, 3, 3, 9);
  // None of the four drawing calls above may reach the window that was selected before the
  // release.
  EXPECT_EQ(pixelof(w, 1, 1), 0u);

  Window* display = make(16, 8, 16);
  gdisplaywindow = display;
  setwindow(w);
  releasewindow();
  EXPECT_EQ(currentwindow.bpp, 16);
  EXPECT_EQ(currentwindow.type, SHAPE_16BIT);
  EXPECT_EQ(currentwindow.coltable, display->coltable);
  // With the display's 16-bit depth kept, white still converts to all bits set.
  EXPECT_EQ(argbtopixel(0xFFFFFF), 0xFFFFu);
  // The pointer is global, so it is cleared before the window it names can go away.
  gdisplaywindow = nullptr;
}

TEST_F(WindowTest, DisplayAndHiddenWindowsAreSelectedThroughTheirRecords) {
  EXPECT_EQ(getdisplaywindow(), nullptr);
  EXPECT_EQ(gethiddenwindow(), nullptr);
  Window* display = make(16, 8, 16);
  Window* hidden = make(16, 8, 16);
  gdisplaywindow = display;
  ghiddenwindow = hidden;
  EXPECT_EQ(displaywindow(), 1);
  EXPECT_EQ(currentwindow.base, display->base);
  EXPECT_EQ(hiddenwindow(), 1);
  EXPECT_EQ(currentwindow.base, hidden->base);
  gdisplaywindow = nullptr;
  ghiddenwindow = nullptr;
}

TEST_F(WindowDeath, HiddenwindowWithoutOneIsRefused) {
  EXPECT_EXIT(hiddenwindow(), ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "hiddenwindow - NO HIDDENWINDOW ALLOCATED.");
}

TEST_F(WindowTest, ContextSaveAndRestoreGiveBackTargetAndDisplayRecord) {
  Window* a = make(8, 8, 16);
  Window* b = make(4, 4, 8);
  Window* display = make(16, 8, 16);
  gdisplaywindow = display;
  setwindow(a);
  setclip(1, 2, 3, 4);
  alignas(8) uint8_t buffer[WINDOW_CONTEXT_BYTES];
  savewindowcontext(buffer);
  setwindow(b);
  // Changed after the save, to show that the display record comes back as well as the current
  // window.
  display->minx = 5;
  restorewindowcontext(buffer);
  EXPECT_EQ(currentwindow.base, a->base);
  EXPECT_EQ(currentwindow.maxx, 3);
  EXPECT_EQ(currentwindow.miny, 2);
  EXPECT_EQ(display->minx, 0);
  // A zero-filled buffer leaves the current window as it is.
  std::memset(buffer, 0, sizeof buffer);
  restorewindowcontext(buffer);
  EXPECT_EQ(currentwindow.base, a->base);
  gdisplaywindow = nullptr;
}

TEST_F(WindowTest, ShapeWindowDrawsIntoTheShapesOwnPixels) {
  // A SHAPE_8BIT_WORD shape keeps its rows padded to whole 16-bit words: 3 pixels take
  // 4 bytes. The window must follow that row length.
  auto shape = makeshape(SHAPE_8BIT_WORD, 3, 2, {1, 2, 3, 0xEE, 4, 5, 6, 0xEE});
  Window* w = makeshapewindow(shape.data(), 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->base, shape.data());
  EXPECT_EQ(w->bpp, 8);
  setwindow(w);
  EXPECT_EQ(readpixel(0, 1), 4u);
  // Byte 4 + 2 = 6 of the pixels with rows of 4; with the unpadded pitch of 3 it would be byte 5.
  writepixel(2, 1, 9);
  fillrect(0, 0, 2, 1, 7);
  EXPECT_EQ((std::vector<uint8_t>(shape.bytes.begin() + 16, shape.bytes.end())),
            (std::vector<uint8_t>{7, 7, 3, 0xEE, 4, 5, 9, 0xEE}));
  // Released first, since currentwindow still points at the window's tables.
  releasewindow();
  disposewindow(w);
  // The shape's own bytes survive the window.
  EXPECT_EQ(shape.bytes[16 + 6], 9);
}

TEST_F(WindowTest, ClearwindowFillsTheClipRectangleOnly) {
  Window* w = select(4, 3, 16, 0);
  setclip(1, 1, 3, 3);
  clearwindow(0x1234);
  // The clip covers columns 1 and 2 of rows 1 and 2, so four of the twelve pixels change.
  const std::vector<uint32_t> want = {0, 0, 0, 0, 0, 0x1234, 0x1234, 0, 0, 0x1234, 0x1234, 0};
  EXPECT_EQ(gfxtest::pixelsof(w), want);
}

// The same windows with the library's memory manager running: each window is
// one named block, and the row pool another.
class ManagedWindowTest : public GfxTest {
 protected:
  void SetUp() override {
    // The manager starts before the base fixture's setup and stops after its teardown, so that
    // what the fixture reserves and gives back lies within one start.
    initmemmansize(256, 4 << 20);
    GfxTest::SetUp();
  }
  void TearDown() override {
    GfxTest::TearDown();
    restorememman();
  }
  static std::string nameof(const void* address) {
    const MemBlock* b = findmemblockq(address, 0);
    // Reads at most 12 characters, so a name that fills the field needs no terminator.
    return b ? std::string(b->name, strnlen(b->name, 12)) : std::string("(none)");
  }
};

TEST_F(ManagedWindowTest, WindowIsOneNamedBlockGivenBackOnDispose) {
  Window* w = createwindow(100, 50, 15, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(nameof(w), "100x50x15");
  // The record, the 16-byte header and 50 rows of 200 bytes.
  EXPECT_EQ(findmemblock(w)->requested, static_cast<int>(sizeof(Window)) + 16 + 200 * 50);
  EXPECT_EQ(std::string(findmemblock(w)->file), "lib/gfx/window.cpp");
  disposewindow(w);
  EXPECT_EQ(findmemblockq(w, 0), nullptr);
}

TEST_F(ManagedWindowTest, ShapeWindowBlockShrinksToTheRecord) {
  auto shape = makeshape(SHAPE_16BIT, 4, 4, std::vector<uint8_t>(32, 0));
  Window* w = makeshapewindow(shape.data(), 0);
  EXPECT_EQ(nameof(w), "4x4x16");
  // The block first held the header and 32 bytes of pixels too; they are given back once the
  // window uses the shape's own.
  EXPECT_EQ(findmemblock(w)->requested, static_cast<int>(sizeof(Window)));
  disposewindow(w);
}

TEST_F(ManagedWindowTest, WindowTooLargeForMemoryIsRefused) {
  EXPECT_EQ(createwindowq(4000, 4000, 32, 0), nullptr);
  // The block is reserved before the tables are taken, so a refusal at that step leaves the pool
  // untouched.
  EXPECT_EQ(rowpoolfreewords(), rowspace - 2);
}

using ManagedWindowDeath = ManagedWindowTest;

TEST_F(ManagedWindowDeath, OutOfMemoryNamesTheRequest) {
  EXPECT_EXIT(createwindow(4000, 4000, 32, 0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "createwindow - OUT OF MEMORY\nrequested: 4000x4000x32 bytes: 64000088 available: ");
}

}  // namespace
