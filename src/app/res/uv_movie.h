// The picture and movie player: plays a ".uv" movie, a chunk stream that
// interleaves compressed frames with a streamed sound track, at 15 frames a
// second, paced by the library clock, dropping frames when it falls behind
// and stopping on any key or mouse button. With gMovieInDialog set it shows
// the first frame of the file as a still picture instead.
//
// The player keeps its state at module level (gUvMovie); one movie plays at
// a time, on the primary thread.
#pragma once
#include <cstdint>

struct CdStream;
struct Window;

// Frames a second of every movie.
constexpr int UV_FRAME_RATE = 15;

// Display mode bits of the player.
constexpr int UV_SHOW_SCALED = 0;
constexpr int UV_SHOW_ALTERNATE_ROWS = 1;
constexpr int UV_SHOW_PLAIN = 0x40;

// Below this clock rate only every other screen row is drawn.
constexpr int64_t UV_SLOW_CPU_HZ = 133000000;

// Largest frame the player takes, in picture pixels. Frames are never
// larger than the largest display mode; a file that says otherwise is bad.
constexpr int UV_MAX_FRAME_WIDTH = 1024;
constexpr int UV_MAX_FRAME_HEIGHT = 1024;

// Non-zero: show only the first frame of the file, without sound (the hole
// overview's picture). The caller sets it around the call.
extern int gMovieInDialog;

struct UvMovieState {
  // Frame windows: the one the next frame is decoded into and the one
  // holding the frame before it. Made on the first frame.
  Window* current = nullptr;
  Window* previous = nullptr;
  int framewidth = 0, frameheight = 0;  // picture pixels of the first frame
  int depth = 16;     // decode depth, 16 or 32
  int multiple = 2;   // window pixels per picture pixel
  CdStream* stream = nullptr;       // the main disc stream
  CdStream* soundstream = nullptr;  // the sound track's secondary stream
  bool soundon = false;
  bool soundactive = false;
  int32_t soundhandle = -1;
  int clockbase = 0;
  int framesdecoded = 0;
  int ended = 0;  // 0 playing, 1 the file is finished, -1 cut short
  bool soundended = false;
  int soundwaitchunks = -1;    // sound chunks buffered when last seen to change
  uint32_t soundwaitsince = 0;  // and the tick it changed
  int x = -1, y = -1;  // requested position, -1 centres
  int scale = 1;
  int showmode = -1;  // UV_SHOW_*, -1 until chosen
  bool flip = false;
  // Counters for whoever watches the player (tests, traces).
  int framesshown = 0;
  int framesdropped = 0;
  int framesrefused = 0;  // frame chunks that were not decoded (bad size)
  int shownx = 0, showny = 0;          // where the last frame went
  int shownwidth = 0, shownheight = 0;  // and its size on the screen
};
extern UvMovieState gUvMovie;

// Plays the file. x, y place the picture (-1 centres it); scale is 1 or 2;
// width x height is the display mode to play in, switched to (16 bits, the
// screen cleared) when switchmode is set; restoremode returns to the game's
// mode afterwards. -1 when stopped by a key or mouse button (and always in
// picture mode), 0 when the movie ran out of frames.
int PlayUvMovie(int x, int y, int scale, int width, int height, int switchmode, int restoremode, const char* name);

// Sets the decode depth and pixel multiple for the scale and builds the
// decoder's tables (depth 32 and one window pixel per picture pixel at
// scale 1, else depth 16 and a dithered pair).
void UvPrepareDecoder(int scale);
// Decodes a frame chunk (its 8-byte chunk header first, the whole chunk as
// its size field says) into the current frame window and exchanges the
// windows. The frame's shape (the window's header), or null when the chunk
// is not a frame the player can take: too short, an empty or oversized
// picture, or a size other than the first frame's.
const uint8_t* DecodeUvFrame(const uint8_t* chunk);
// The next frame to show, after pacing and dropping, or null at the end.
const uint8_t* NextUvFrame();
// Draws a frame at the player's position, scaled as the display allows.
void ShowUvFrame(const uint8_t* shape);
// Ends the sound track and the streams and frees the frame windows.
void StopUvMovie();
// Frees the frame windows (and forgets the frame size).
void UvFreeFrames();
// Non-zero while any virtual key or mouse button is held that was not
// already held when the movie began (UvNoteHeldKeys) and kept held since.
int UvAnyKeyDown();
// Takes note of the keys and buttons held now; PlayUvMovie calls it.
void UvNoteHeldKeys();
// The movie clock's frame number now.
int UvClockFrame();
