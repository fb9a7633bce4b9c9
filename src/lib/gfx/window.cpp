/*
 * Keeps the bitmap window records and the pool of offset tables they draw through. Creating a
 * window reserves one block for its record, a 16-byte header and its pixels, then takes a row
 * table and a column table from the pool; disposing gives all of these back. Selecting a window
 * checks its record, locks its surface and copies the record into currentwindow, so later changes
 * to the record are not seen until it is selected again. A pool must exist, through initrow,
 * before a window can be created.
 */
#include "lib/gfx/window.h"

#include <cstdio>
#include <cstring>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/shape.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"

// Read by initrow only when it reserves a pool; the size of a pool that exists is in rowpoolwords.
int rowspace = 14336;
Window currentwindow;

namespace {

// Pool of chunks laid end to end: {u32 count; u32 refs (0 = free); count entries}.
uint32_t* rowpool = nullptr;
int rowpoolwords = 0;
// A pool reserved from the memory manager goes when it stops or starts
// again (the C library's stays): the start it came from.
bool rowpoolmanaged = false;
uint32_t rowpoolgeneration = 0;

// Forgets a pool that went with the memory manager's start it came from;
// nothing of it may be read, written or given back then.
void dropstalerowpool() {
  // No arena means the manager has stopped; another generation means it has started again since
  // the pool was reserved. Each entry point calls this before it reads the pool.
  if (rowpool && rowpoolmanaged && (!arenabase() || rowpoolgeneration != memmangeneration())) {
    rowpool = nullptr;
    rowpoolwords = 0;
  }
}

constexpr int32_t MAX_WINDOW_WIDTH = 16384;
constexpr int32_t MAX_WINDOW_HEIGHT = 8192;

// The sum is formed in 64 bits and shifted afterwards, so fractions of a byte add up: with step 4
// and shift 3, entry 3 is 12 >> 3 = 1.
int32_t rowentry(int32_t start, int32_t step, int32_t shift, int32_t i) {
  return static_cast<int32_t>((static_cast<int64_t>(start) + static_cast<int64_t>(i) * step) >> shift);
}

// Compares just the first count entries, so a longer table can serve a shorter request. The caller
// has already made sure that the chunk holds that many.
bool chunkmatches(const uint32_t* chunk, int32_t start, int32_t step, int32_t shift, int32_t count) {
  const int32_t* e = reinterpret_cast<const int32_t*>(chunk + 2);
  for (int32_t i = 0; i < count; ++i)
    if (e[i] != rowentry(start, step, shift, i)) return false;
  return true;
}

int rowdepth(int bpp) { return bpp == 15 ? 16 : bpp; }

}  // namespace

// A pool that still exists is kept at its old size but becomes one free chunk again, so no table
// may be in use when this is called.
void initrow() {
  if (rowspace < 204) {
    FATAL("initrow - INSUFFICIENT ROW TABLE SPACE (%d)\nMUST BE AT LEAST 204.\n", rowspace);
    return;
  }
  dropstalerowpool();
  if (!rowpool) {
    rowpoolmanaged = arenabase() != nullptr;
    rowpoolgeneration = memmangeneration();
    rowpool = static_cast<uint32_t*>(gfxreserve("rowtbl", rowspace * 4, 0, 1));
    rowpoolwords = rowspace;
  }
  // The count leaves out the chunk's own two header words: a pool of 204 words starts as one free
  // chunk of 202.
  rowpool[0] = static_cast<uint32_t>(rowpoolwords - 2);
  rowpool[1] = 0;
}

void termrow() {
  // A stale pool is forgotten first, so that gfxpurge is not handed a block of an earlier start.
  dropstalerowpool();
  gfxpurge(rowpool);
  rowpool = nullptr;
  rowpoolwords = 0;
}

bool rowpoolexists() {
  dropstalerowpool();
  return rowpool != nullptr;
}

// Walks the whole pool for a chunk in use that already holds the progression and adds a reference
// to it; only without one does it take the first free chunk that is large enough. Returns null
// without a pool, for a negative count, or when nothing fits. The result must go back through
// removewindow once for each call.
int32_t* allocrow(int32_t start, int32_t step, int32_t shift, int32_t count) {
  dropstalerowpool();
  if (!rowpool || count < 0) return nullptr;
  uint32_t* freechunk = nullptr;
  for (int at = 0; at < rowpoolwords;) {
    uint32_t* c = rowpool + at;
    if (c[0] >= static_cast<uint32_t>(count)) {
      if (c[1] == 0) {
        if (!freechunk) freechunk = c;
      } else if (chunkmatches(c, start, step, shift, count)) {
        ++c[1];
        return reinterpret_cast<int32_t*>(c + 2);
      }
    }
    at += static_cast<int>(c[0]) + 2;
  }
  if (!freechunk) return nullptr;
  uint32_t n = freechunk[0];
  // Splits only if at least eight entries are left over, two of which become the new header. From
  // 202 free, a request for 190 leaves a chunk of 10; from 10 free, a request for 3 takes all 10.
  if (n >= static_cast<uint32_t>(count) + 8) {
    uint32_t* rest = freechunk + 2 + count;
    rest[0] = n - count - 2;
    rest[1] = 0;
    freechunk[0] = count;
    n = count;
  }
  freechunk[1] = 1;
  int32_t* e = reinterpret_cast<int32_t*>(freechunk + 2);
  // Fills surplus entries as well, so that a later, longer request for the same progression can
  // share the chunk.
  for (uint32_t i = 0; i < n; ++i) e[i] = rowentry(start, step, shift, static_cast<int32_t>(i));
  return e;
}

namespace {

// Finds the chunk whose entries begin at table, and the chunk before it.
uint32_t* findchunk(const int32_t* table, uint32_t** prev) {
  *prev = nullptr;
  dropstalerowpool();
  if (!rowpool) return nullptr;
  for (int at = 0; at < rowpoolwords;) {
    uint32_t* c = rowpool + at;
    // Only the start of a table matches; the pointer is compared and not read through.
    if (reinterpret_cast<const int32_t*>(c + 2) == table) return c;
    *prev = c;
    at += static_cast<int>(c[0]) + 2;
  }
  return nullptr;
}

}  // namespace

// Gives back one reference to a row or column table. The last one frees the chunk and joins it
// with free neighbours, so two free chunks never lie side by side.
void removewindow(int32_t* table) {
  // The chunk is found before its count is touched, so that a stray
  // pointer cannot decrement some word of the pool.
  uint32_t* prev;
  uint32_t* c = findchunk(table, &prev);
  if (!c || c[1] == 0) {
    FATAL("removewindow - ROW SPACE CORRUPTED\n");
    return;
  }
  if (--c[1] > 0) return;
  uint32_t* next = c + 2 + c[0];
  // The following chunk is taken in first, so that the count added to the previous chunk below
  // covers both. Each join also gains the two header words: 190 and 10 become 202.
  if (next < rowpool + rowpoolwords && next[1] == 0) c[0] += next[0] + 2;
  if (prev && prev[1] == 0) prev[0] += c[0] + 2;
}

int rowpoolchunks() {
  dropstalerowpool();
  int n = 0;
  for (int at = 0; rowpool && at < rowpoolwords; at += static_cast<int>(rowpool[at]) + 2) ++n;
  return n;
}

// Header words are not counted, so an unused pool reports its size less two.
int rowpoolfreewords() {
  dropstalerowpool();
  int n = 0;
  for (int at = 0; rowpool && at < rowpoolwords; at += static_cast<int>(rowpool[at]) + 2)
    if (rowpool[at + 1] == 0) n += static_cast<int>(rowpool[at]);
  return n;
}

uint32_t rowtablerefs(const int32_t* table) {
  uint32_t* prev;
  uint32_t* c = findchunk(table, &prev);
  return c ? c[1] : 0;
}

// With fatal set a failure is reported through FATAL; otherwise it just returns null. Width or
// height 0 is accepted here, though checkwindow will refuse to select such a window.
Window* createwindowblock(int32_t width, int32_t height, int32_t bpp, uint32_t memtype, int fatal) {
  if (bpp == 0) bpp = displaydepth();
  if (bpp == 0) bpp = 8;
  const int32_t b = rowdepth(bpp);
#define FAIL(...)                      \
  do {                                 \
    if (fatal) FATAL(__VA_ARGS__);     \
    return nullptr;                    \
  } while (0)
  if (!rowpoolexists())
    FAIL("createwindow - ROW TABLE MANAGER NOT INITIALIZED\ncall initrow or initgraphics first.  requested: %dx%dx%d.\n",
         width, height, bpp);
  if (width < 0 || width > MAX_WINDOW_WIDTH || height < 0 || height > MAX_WINDOW_HEIGHT)
    FAIL("createwindow - INVALID WINDOW DIMENSIONS\nrequested: %dx%dx%d maximum: %dx%d\n", width, height, bpp,
         MAX_WINDOW_WIDTH, MAX_WINDOW_HEIGHT);
  const uint8_t type = bpptotype(bpp);
  if (type == 0)
    FAIL("createwindow - INVALID DEPTH\nrequested: %dx%dx%d BPP MUST BE 1,4,8,15,16,24,OR 32\n", width, height, bpp);
  // Rounds up to whole bytes: 5 pixels of 4 bits give (20 + 7) / 8 = 3. The width limit keeps the
  // product far inside 32 bits.
  const int32_t pitch = (width * b + 7) / 8;
  // 16384 x 8192 x 32 bits is 512 MB, so the size is counted in 64 bits and
  // refused when it does not fit the block size.
  const int64_t bytes = static_cast<int64_t>(sizeof(Window)) + WINDOW_HEADER_BYTES + static_cast<int64_t>(pitch) * height;
  char name[40];
  std::snprintf(name, sizeof name, "%dx%dx%d", width, height, bpp);
  void* block = bytes <= 0x7FFFFFFF ? gfxreserve(name, static_cast<int32_t>(bytes), memtype, 0) : nullptr;
  if (!block)
    FAIL("createwindow - OUT OF MEMORY\nrequested: %dx%dx%d bytes: %d available: %d\n", width, height, bpp,
         static_cast<int>(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes), gfxlargestfree());
  // Clears the record and header only; the pixels are not set here.
  std::memset(block, 0, sizeof(Window) + WINDOW_HEADER_BYTES);
  Window* w = static_cast<Window*>(block);
  uint8_t* header = static_cast<uint8_t*>(block) + sizeof(Window);
  header[0] = type;
  putleint(header + 4, static_cast<uint32_t>(width), 2);
  putleint(header + 6, static_cast<uint32_t>(height), 2);
  w->id = WINDOW_ID;
  w->width = width;
  w->height = height;
  w->minx = 0;
  w->miny = 0;
  w->maxx = width;
  w->maxy = height;
  w->bpp = static_cast<uint8_t>(bpp);
  w->type = type;
  w->base = header;
  w->pitch = pitch;
  // Offsets count from base, which is the header, so row 0 starts at 16; a pitch of 80 puts row 1
  // at 96.
  w->rowtable = allocrow(WINDOW_HEADER_BYTES, pitch, 0, height);
  // The step is in bits and the shift by 3 turns it into bytes, so pixels narrower than a byte
  // share an offset.
  w->coltable = allocrow(0, b, 3, width);
  w->surface = nullptr;
  // Both tables were asked for before this test, so whichever one was granted must be given back.
  if (!w->rowtable || !w->coltable) {
    if (w->rowtable) removewindow(w->rowtable);
    if (w->coltable) removewindow(w->coltable);
    gfxpurge(block);
    FAIL("createwindowblock - OUT OF ROW SPACE\nrequested: %dx%d\n", width, height);
  }
#undef FAIL
  return w;
}

Window* createwindow(int32_t width, int32_t height, int32_t bpp, uint32_t memtype) {
  return createwindowblock(width, height, bpp, memtype, 1);
}

Window* createwindowq(int32_t width, int32_t height, int32_t bpp, uint32_t memtype) {
  return createwindowblock(width, height, bpp, memtype, 0);
}

// Does not touch currentwindow, which may still hold this window's base and tables; release a
// selected window before disposing of it. Null is ignored.
void disposewindow(Window* window) {
  if (!window) return;
  if (window->surface) releasesurface(window->surface);
  window->surface = nullptr;
  if (window->rowtable) removewindow(window->rowtable);
  if (window->coltable) removewindow(window->coltable);
  window->rowtable = nullptr;
  window->coltable = nullptr;
  window->bpp = 0;
  window->type = 0;
  window->id = WINDOW_DEAD_ID;
  gfxpurge(window);
}

// Builds an ordinary memory window of the shape's size, then points its base at the shape and cuts
// the block down to the record. The shape's memory is not copied, so it must outlive the window.
Window* makeshapewindow(uint8_t* shape, uint32_t memtype) {
  const int32_t width = static_cast<int32_t>(getleint(shape + 4, 2));
  const int32_t height = static_cast<int32_t>(getleint(shape + 6, 2));
  Window* w = createwindow(width, height, shapebpp(shape), memtype);
  if (!w) return nullptr;
  // Shapes with rows padded to 16-bit words keep their own row length; the
  // window's rows must follow it or every row after the first is skewed.
  const int32_t rowbytes = shaperowbytes(shape);
  if (rowbytes != w->pitch) {
    // The new table is taken before the old one is dropped, so on failure the window is still
    // whole for disposewindow.
    int32_t* rows = allocrow(WINDOW_HEADER_BYTES, rowbytes, 0, height);
    if (!rows) {
      disposewindow(w);
      FATAL("createwindowblock - OUT OF ROW SPACE\nrequested: %dx%d\n", width, height);
      return nullptr;
    }
    removewindow(w->rowtable);
    w->rowtable = rows;
    w->pitch = rowbytes;
  }
  w->base = shape;
  gfxresize(w, sizeof(Window));
  return w;
}

// Returns 1 only if every field is in range; ok also limits FATAL to the first bad field. The clip
// edges are checked against 0..16384 only, not against the window's size or each other.
int checkwindow(const Window* w, int fatal) {
  if (!w) {
    if (fatal)
      FATAL("checkwindow - BAD WINDOW FIELD '%s'.\nVALUE IS %x.  SHOULD BE %x.  %dx%dx%d @ %lx\n", "id", 0u, WINDOW_ID, 0, 0,
            0, 0ul);
    return 0;
  }
  const unsigned long at = reinterpret_cast<unsigned long>(w);
  int ok = 1;
  auto range = [&](const char* field, int32_t v, int32_t lo, int32_t hi) {
    if (v >= lo && v <= hi) return;
    if (ok && fatal)
      FATAL("checkwindow - BAD WINDOW FIELD '%s'.\nVALUE IS %d.  SHOULD BE %d..%d.  %dx%dx%d @ %lx\n", field, v, lo, hi,
            w->width, w->height, w->bpp, at);
    ok = 0;
  };
  if (w->id != WINDOW_ID) {
    if (fatal)
      FATAL("checkwindow - BAD WINDOW FIELD '%s'.\nVALUE IS %x.  SHOULD BE %x.  %dx%dx%d @ %lx\n", "id", w->id, WINDOW_ID,
            w->width, w->height, w->bpp, at);
    ok = 0;
  }
  range("width", w->width, 1, 16384);
  range("height", w->height, 1, 16384);
  range("bpp", w->bpp, 1, 32);
  if (w->type > 127) {
    if (ok && fatal)
      FATAL("checkwindow - BAD WINDOW FIELD '%s'.\nVALUE IS %x.  SHOULD BE %x..%x.  %dx%dx%d @ %lx\n", "type", w->type, 0,
            127, w->width, w->height, w->bpp, at);
    ok = 0;
  }
  range("minx", w->minx, 0, 16384);
  range("maxx", w->maxx, 0, 16384);
  range("miny", w->miny, 0, 16384);
  range("maxy", w->maxy, 0, 16384);
  return ok;
}

namespace {

int selectwindow(Window* w) {
  // The record is copied after the lock, since the lock fills in a video window's address and
  // pitch.
  if (locksurface(w->surface, w)) {
    currentwindow = *w;
    return 1;
  }
  // Drawing while the surface is lost lands nowhere visible.
  if (gscratchwindow)
    currentwindow = *gscratchwindow;
  else
    currentwindow = Window{};
  return 0;
}

}  // namespace

int setwindow(Window* window) {
  if (!checkwindow(window, 1)) return 0;
  return selectwindow(window);
}

// A bad record leaves the current window as it was, without a message.
int setwindowq(Window* window) {
  if (!checkwindow(window, 0)) return 0;
  return selectwindow(window);
}

int displaywindow() {
  if (isdisplaymodex())
    FATAL("displaywindow - DOES NOT WORK IN THIS DISPLAY MODE (isdisplaymodex()=%d)\n", isdisplaymodex());
  return setwindow(gdisplaywindow);
}

int hiddenwindow() {
  if (!ghiddenwindow) {
    FATAL("hiddenwindow - NO HIDDENWINDOW ALLOCATED.\n");
    return 0;
  }
  return setwindow(ghiddenwindow);
}

void releasewindow() {
  unlocksurface();
  // The empty record has a clip of zero size and no base, so clipped drawing has no pixels to
  // reach.
  currentwindow = Window{};
  // Colour conversions still need the display depth while nothing is selected.
  if (gdisplaywindow) {
    currentwindow.bpp = gdisplaywindow->bpp;
    currentwindow.type = gdisplaywindow->type;
    // Borrowed from the display window without a new reference, so it must not be given back
    // through this copy.
    currentwindow.coltable = gdisplaywindow->coltable;
  }
}

Window* getdisplaywindow() { return gdisplaywindow; }
Window* gethiddenwindow() { return ghiddenwindow; }

namespace {

int32_t clampto(int32_t v, int32_t hi) {
  if (v < 0) v = 0;
  return v > hi ? hi : v;
}

}  // namespace

// Clamps each edge by itself and does not swap reversed ones: 700 and 3 as left and right of a
// 640-wide window become 640 and 3, an empty clip.
void setwindowclip(Window* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  w->minx = clampto(x0, w->width);
  w->miny = clampto(y0, w->height);
  w->maxx = clampto(x1, w->width);
  w->maxy = clampto(y1, w->height);
}

void resetwindowclip(Window* w) { setwindowclip(w, 0, 0, w->width, w->height); }

// Changes only the selected copy; the window's own record keeps its clip.
void setclip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { setwindowclip(&currentwindow, x0, y0, x1, y1); }

void resetclip() { setclip(0, 0, currentwindow.width, currentwindow.height); }

void clearwindow(uint32_t colour) {
  fillrect(currentwindow.minx, currentwindow.miny, currentwindow.maxx - currentwindow.minx,
           currentwindow.maxy - currentwindow.miny, colour);
}

// Copies records, not pixels, and takes no table references, so the saved window must still exist
// when it is restored. The buffer needs WINDOW_CONTEXT_BYTES but no special alignment.
void savewindowcontext(void* buffer) {
  Window saved[2] = {currentwindow, gdisplaywindow ? *gdisplaywindow : Window{}};
  std::memcpy(buffer, saved, sizeof saved);
}

void restorewindowcontext(const void* buffer) {
  Window saved[2];
  std::memcpy(saved, buffer, sizeof saved);
  // Selecting goes through the check and the surface lock again. A context saved while nothing was
  // selected has id 0, so it is refused and the current window stays.
  setwindowq(&saved[0]);
  if (gdisplaywindow) *gdisplaywindow = saved[1];
}
