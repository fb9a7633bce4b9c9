// Bitmap windows: the record every drawer writes through, the current
// window, clip rectangles and the shared row/column offset tables.
#pragma once
#include <cstdint>

struct DisplaySurface;

// 'WIND' and 'WINk' read as big-endian numbers.
constexpr uint32_t WINDOW_ID = 0x57494E44u;
constexpr uint32_t WINDOW_DEAD_ID = 0x57494E6Bu;

struct Window {
  uint32_t id;
  int32_t width, height;
  int32_t minx, miny, maxx, maxy;  // clip: min inclusive, max exclusive
  uint8_t bpp;                     // 1, 4, 8, 15, 16, 24 or 32 (15 takes 16 bits)
  uint8_t type;                    // shape type code of the pixels
  uint8_t* base;                   // row and column offsets are added to this
  int32_t pitch;
  int32_t* rowtable;               // height byte offsets
  int32_t* coltable;               // width byte offsets
  DisplaySurface* surface;         // 0 for memory and shape windows
};

// Words of the row-table pool; at least 204.
extern int rowspace;

// The selected window; drawers read everything from this copy.
extern Window currentwindow;

// Record of a new memory window followed by its shape header; pixels follow
// the header.
constexpr int WINDOW_HEADER_BYTES = 16;

// The row pool comes from the memory manager while it runs, else from the C
// library; one from the memory manager goes when it stops or starts again.
void initrow();
void termrow();
bool rowpoolexists();
int32_t* allocrow(int32_t start, int32_t step, int32_t shift, int32_t count);
void removewindow(int32_t* table);
// Chunks of the pool, for inspection: count of chunks, and the free words.
int rowpoolchunks();
int rowpoolfreewords();
// Reference count of the chunk a table belongs to.
uint32_t rowtablerefs(const int32_t* table);

// Returns the memory window's record address (its block), or 0.
Window* createwindowblock(int32_t width, int32_t height, int32_t bpp, uint32_t memtype, int fatal);
Window* createwindow(int32_t width, int32_t height, int32_t bpp, uint32_t memtype);
Window* createwindowq(int32_t width, int32_t height, int32_t bpp, uint32_t memtype);
void disposewindow(Window* window);
Window* makeshapewindow(uint8_t* shape, uint32_t memtype);

int checkwindow(const Window* window, int fatal);
int setwindow(Window* window);
int setwindowq(Window* window);
int displaywindow();
int hiddenwindow();
void releasewindow();
Window* getdisplaywindow();
Window* gethiddenwindow();

void setwindowclip(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void resetwindowclip(Window* window);
void setclip(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void resetclip();
void clearwindow(uint32_t colour);

inline uint8_t* pixeladr(int32_t x, int32_t y) {
  return currentwindow.base + currentwindow.rowtable[y] + currentwindow.coltable[x];
}

// The buffer holds two Window records: the current window, then the
// display window.
constexpr int WINDOW_CONTEXT_BYTES = 2 * sizeof(Window);
void savewindowcontext(void* buffer);
void restorewindowcontext(const void* buffer);
