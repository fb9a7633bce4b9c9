#include "app/res/uv_movie.h"

#include <cstring>

#include "app/audio/game_audio.h"
#include "app/audio/sound_effects.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/ddraw.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/grfinit.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/uv.h"
#include "lib/gfx/window.h"
#include "lib/sys/blockio.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/cpu.h"
#include "lib/sys/fatal.h"
#include "lib/sys/timer.h"
#include "lib/sys/winthread.h"
#include "os/input.h"
#include "snd/core/snd.h"
#include "snd/core/stream.h"

int gMovieInDialog = 0;
UvMovieState gUvMovie;

namespace {


constexpr int kMainRing = 0x80000;
constexpr int kReadSize = 0x2000;
constexpr int kSoundRing = 0x40000;
constexpr uint32_t kMemType = 0x300;
constexpr uint32_t kSoundTag = 0x53430000u;  // "SC" in the first two bytes
constexpr uint32_t kSoundMask = 0xFFFF0000u;
constexpr int kSoundChunks = 15;
constexpr int kPreloadTicks = 200;
constexpr int kLowSoundChunks = 8;
constexpr int kMinPreloaded = 3;
constexpr int kMaxDropped = 10;

constexpr uint32_t kTagMovie = chunktag("MUVf");
constexpr uint32_t kTagPicture = chunktag("pQGT");
constexpr uint32_t kTagPictureSwapped = chunktag("TGQp");

bool isframetag(uint32_t tag) { return tag == kTagMovie || tag == kTagPicture || tag == kTagPictureSwapped; }

// The clock's rate; a stopped timer must not divide by zero.
int clockhz() {
  const int hz = timerhz.load();
  return hz > 0 ? hz : 120;
}

int s8(uint8_t b) { return static_cast<int>(static_cast<int8_t>(b)); }
// A signed 4-bit number.
int s4(int v) { return v >= 8 ? v - 16 : v; }

// Mode 1: the macroblock at picture pixel (x, y) takes the previous frame's
// pixels from (x - dx, y - dy). The part of the source outside the frame is
// not copied, so those pixels keep what the window held.
void copymotion(Window* dst, const Window* src, int x, int y, int dx, int dy) {
  const int m = gUvMovie.multiple;
  const int w = gUvMovie.framewidth, h = gUvMovie.frameheight;
  int x0 = x, x1 = x + UV_MACROBLOCK;
  if (x0 - dx < 0) x0 = dx;
  if (x1 - dx > w) x1 = w + dx;
  if (x1 <= x0) return;
  const int bytes = (x1 - x0) * 4;
  for (int row = y; row < y + UV_MACROBLOCK; ++row) {
    const int sy = row - dy;
    if (sy < 0 || sy >= h) continue;
    uint8_t* d = dst->base + dst->rowtable[row] + dst->coltable[x0 * m];
    const uint8_t* s = src->base + src->rowtable[sy] + src->coltable[(x0 - dx) * m];
    std::memcpy(d, s, static_cast<size_t>(bytes));
  }
}

bool makeframes(int w, int h) {
  const int ww = w * gUvMovie.multiple;
  Window* a = createwindowq(ww, h, gUvMovie.depth, kMemType);
  Window* b = a ? createwindowq(ww, h, gUvMovie.depth, kMemType) : nullptr;
  if (!b) {
    if (a) disposewindow(a);
    return false;
  }
  // Motion blocks of the first frames and skipped blocks read what the
  // windows hold: start them black rather than with whatever memory held.
  for (Window* win : {a, b}) std::memset(win->base + WINDOW_HEADER_BYTES, 0, static_cast<size_t>(win->pitch) * h);
  gUvMovie.current = a;
  gUvMovie.previous = b;
  gUvMovie.framewidth = w;
  gUvMovie.frameheight = h;
  return true;
}

// The page the player draws on: the hidden window when flipping.
bool selecttarget() {
  if (gUvMovie.flip) return ghiddenwindow && hiddenwindow();
  return gdisplaywindow && displaywindow();
}

void drainsound() {
  // With the sound off its chunks are taken and dropped unplayed.
  const intptr_t r = getstreamchunk(gUvMovie.soundstream);
  if (r > 0) {
    freestreamchunk(gUvMovie.soundstream, reinterpret_cast<void*>(r));
    return;
  }
  if (streamended(gUvMovie.soundstream, r) || (r == STREAM_NOCHUNK && gUvMovie.ended == 1) || r == STREAM_FAILED)
    gUvMovie.soundended = true;
}

// A waiting loop's turn ends here: when the clock has not moved on since
// `since`, it waits for the next tick, a wait the test clock sees, where a
// loop on the system tasks alone would hold game time still (and spin a
// core on the wall clock) while it waits for a time only the ticks bring.
void awaittick(uint32_t since) {
  if (getticks() == since) waitticks(1);
}

}  // namespace


namespace {
// The keys and buttons already held when the movie began (the Enter that
// chose it from a list, say): they do not skip it; once let go, a new
// press of them does.
bool gHeldAtStart[256] = {};
}  // namespace

void UvNoteHeldKeys() {
  for (uint32_t vk = 0; vk < 256; ++vk) gHeldAtStart[vk] = (os::getasynckeystate(vk) & 0xFF00) != 0;
}

int UvAnyKeyDown() {
  int pressed = 0;
  for (uint32_t vk = 0; vk < 256; ++vk) {
    const bool down = (os::getasynckeystate(vk) & 0xFF00) != 0;
    if (!down)
      gHeldAtStart[vk] = false;
    else if (!gHeldAtStart[vk])
      pressed = 1;
  }
  return pressed;
}

int UvClockFrame() {
  return static_cast<int>(static_cast<uint64_t>(getticks()) * UV_FRAME_RATE / static_cast<uint64_t>(clockhz())) -
         gUvMovie.clockbase;
}

void UvPrepareDecoder(int scale) {
  gUvMovie.scale = scale;
  if (scale == 1) {
    gUvMovie.depth = 32;
    gUvMovie.multiple = 1;
  } else {
    gUvMovie.depth = 16;
    gUvMovie.multiple = 2;
  }
  uvinitvideodecoder(gUvMovie.depth, 0xFF);
}

void UvFreeFrames() {
  if (gUvMovie.current) disposewindow(gUvMovie.current);
  if (gUvMovie.previous) disposewindow(gUvMovie.previous);
  gUvMovie.current = gUvMovie.previous = nullptr;
  gUvMovie.framewidth = gUvMovie.frameheight = 0;
}

const uint8_t* DecodeUvFrame(const uint8_t* chunk) {
  if (!chunk) return nullptr;
  const uint32_t size = getle32(chunk + 4);
  if (size < UV_HEADER_BYTES) {
    ++gUvMovie.framesrefused;
    return nullptr;
  }
  const int w = getle16(chunk + 8), h = getle16(chunk + 10);
  if (!gUvMovie.current) {
    if (w <= 0 || h <= 0 || w > UV_MAX_FRAME_WIDTH || h > UV_MAX_FRAME_HEIGHT || !makeframes(w, h)) {
      ++gUvMovie.framesrefused;
      return nullptr;
    }
  } else if (w != gUvMovie.framewidth || h != gUvMovie.frameheight) {
    // The windows were made for the first frame; a frame of another size
    // would be written past them or leave them half old.
    ++gUvMovie.framesrefused;
    return nullptr;
  }
  uvsetquality(chunk[12]);
  Window* cur = gUvMovie.current;
  const Window* prev = gUvMovie.previous;
  const int m = gUvMovie.multiple;
  const int pitch = 4 * w;
  uint32_t at = UV_HEADER_BYTES;
  // Partial macroblocks at the right and bottom are not in the walk.
  for (int by = 0; by + UV_MACROBLOCK <= h; by += UV_MACROBLOCK) {
    for (int bx = 0; bx + UV_MACROBLOCK <= w; bx += UV_MACROBLOCK) {
      // A chunk cut short ends the walk; the rest keeps older pixels.
      if (at >= size) goto done;
      const uint32_t mode = chunk[at];
      if (size - at - 1 < mode) goto done;
      const uint8_t* p = chunk + at + 1;
      at += 1 + mode;
      uint8_t* dst = cur->base + cur->rowtable[by] + cur->coltable[bx * m];
      if (mode == 1)
        copymotion(cur, prev, bx, by, s4(p[0] >> 4), s4(p[0] & 15));
      else if (mode == 3)
        uvdecodedcblock(s8(p[0]), s8(p[0]), s8(p[0]), s8(p[0]), s8(p[1]), s8(p[2]), dst, pitch);
      else if (mode == 6)
        uvdecodedcblock(s8(p[0]), s8(p[1]), s8(p[2]), s8(p[3]), s8(p[4]), s8(p[5]), dst, pitch);
      else if (mode == 12)
        uvdecodedcblock(s8(p[0]), s8(p[2]), s8(p[4]), s8(p[6]), s8(p[8]), s8(p[10]), dst, pitch);
      else if (mode >= 13)
        uvdecodeblock(p, static_cast<int>(mode), dst, pitch);
    }
  }
done:
  gUvMovie.current = gUvMovie.previous;
  gUvMovie.previous = cur;
  return cur->base;
}

const uint8_t* NextUvFrame() {
  UvMovieState& s = gUvMovie;
  const int hz = clockhz();
  int decodedhere = 0;
  for (;;) {
    // Video: the next frame chunk, within a second of trying.
    const uint8_t* shape = nullptr;
    const uint32_t t0 = getticks();
    for (;;) {
      const uint32_t tried = getticks();
      systemtask(0);
      const intptr_t r = getstreamchunk(s.stream);
      if (streamended(s.stream, r)) s.ended = 1;
      if (r == STREAM_FAILED) s.ended = -1;  // a bad or unreadable file: what came is shown
      if (r > 0) {
        const uint8_t* chunk = reinterpret_cast<const uint8_t*>(r);
        if (isframetag(getbe32(chunk))) shape = DecodeUvFrame(chunk);
        freestreamchunk(s.stream, reinterpret_cast<void*>(r));
      }
      if (shape || s.ended != 0 || UvAnyKeyDown()) break;
      const bool late = ticksince(t0) >= hz;
      const bool starving = s.soundon && !s.soundended && SNDstreambufchunks() < kLowSoundChunks;
      if (late || starving) {
        s.ended = -1;
        break;
      }
      awaittick(tried);
    }
    // Pacing: wait for the frame's time; after the file, for the sound too.
    const int n = s.framesdecoded;
    int clock = 0;
    for (;;) {
      const uint32_t waited = getticks();
      systemtask(0);
      if (!s.soundon) {
        drainsound();
      } else if (streamended(s.soundstream, 0) ||
                 (s.soundactive && SNDdone(s.soundhandle) != 0)) {
        // A voice that has gone plays nothing more, whatever is left.
        s.soundended = true;
      } else if (s.ended == 1) {
        // After the last frame the picture waits for the sound, but not for
        // a sound track that has stopped moving.
        const int buffered = SNDstreambufchunks();
        if (buffered != s.soundwaitchunks) {
          s.soundwaitchunks = buffered;
          s.soundwaitsince = getticks();
        } else if (ticksince(s.soundwaitsince) >= 4 * hz) {
          s.soundended = true;
        }
      }
      clock = UvClockFrame();
      if (s.ended != 1 && clock >= n) break;
      if (s.ended == 1 && clock > n && s.soundended) break;
      if (UvAnyKeyDown()) break;
      awaittick(waited);
    }
    if (shape) {
      ++s.framesdecoded;
      ++decodedhere;
    }
    // Two frames late: drop this one and take the next.
    if (shape && clock >= n + 2 && decodedhere < kMaxDropped && !(s.ended == 1 && s.soundended) &&
        !UvAnyKeyDown()) {
      ++s.framesdropped;
      continue;
    }
    return shape;
  }
}

void ShowUvFrame(const uint8_t* shape) {
  UvMovieState& s = gUvMovie;
  if (!shape || !selecttarget()) return;
  const int W = getle16(shape + 4), H = getle16(shape + 6);
  const int dw = currentwindow.width, dh = currentwindow.height;
  const int hf = (W * 2 <= dw && (s.depth == 32 || shapebpp(shape) == 8)) ? s.scale : 1;
  const int vf = H * 2 <= dh ? s.scale : 1;
  if (hf == 1 && vf == 1) s.showmode = UV_SHOW_PLAIN;
  const int x = s.x == -1 ? (dw - W * hf) / 2 : s.x;
  const int y = s.y == -1 ? (dh - H * vf) / 2 : s.y;
  s.shownx = x;
  s.showny = y;
  if (s.showmode == UV_SHOW_PLAIN) {
    putshapefast(shape, x, y);
    s.shownwidth = W;
    s.shownheight = H;
  } else if (s.showmode == UV_SHOW_ALTERNATE_ROWS) {
    // Doubling the selected window's pitch puts picture row j on screen
    // row y + 2j; the clip keeps the rows on the page.
    currentwindow.pitch *= 2;
    currentwindow.maxy = (dh - y) / 2;
    if (currentwindow.maxy < currentwindow.miny) currentwindow.maxy = currentwindow.miny;
    if (hf == 1)
      putshapefast(shape, x, y);
    else
      scaleshapeat(shape, x, y, W * hf, H);
    s.shownwidth = W * hf;
    s.shownheight = H * 2;
  } else {
    scaleshapeat(shape, x, y, W * hf, H * vf);
    s.shownwidth = W * hf;
    s.shownheight = H * vf;
  }
  ++s.framesshown;
  if (s.flip)
    pageflip();
  releasewindow();
}

void StopUvMovie() {
  UvMovieState& s = gUvMovie;
  if (s.soundon && s.soundactive) {
    if (!s.soundended || UvAnyKeyDown()) {
      SNDstop(s.soundhandle);
      waitticks(2);
    }
    // Let the sound track play out, unless it stops moving for 4 seconds.
    const int hz = clockhz();
    int last = SNDstreambufchunks();
    uint32_t since = getticks();
    while (SNDdone(s.soundhandle) == 0 && SNDstreambufchunks() != 0) {
      const uint32_t waited = getticks();
      systemtask(0);
      awaittick(waited);
      const int now = SNDstreambufchunks();
      if (now != last) {
        last = now;
        since = getticks();
      }
      if (ticksince(since) >= 4 * hz || UvAnyKeyDown()) break;
    }
    SNDstop(s.soundhandle);
    waitticks(2);
    s.soundactive = false;
  }
  if (s.soundon) SNDstreamrestore();
  if (s.stream) delstream(s.stream);  // the sound stream goes with it
  s.stream = nullptr;
  s.soundstream = nullptr;
  UvFreeFrames();
}

int PlayUvMovie(int x, int y, int scale, int width, int height, int switchmode, int restoremode, const char* name) {
  UvMovieState& s = gUvMovie;
  s = UvMovieState{};
  s.x = x;
  s.y = y;
  s.scale = scale == 2 ? 2 : 1;

  if (switchmode && !(graphicsstate == 7 && gScreenWidth == width && gScreenHeight == height)) {
    displayflags.store(1);
    uint8_t palette[256 * 3];
    getpalette(0, 256, palette);
    setgraphicsmode(width, height, 16);
    setpalette(0, 256, palette);
    if (ghiddenwindow && hiddenwindow()) clearwindow(0);
    if (gdisplaywindow && displaywindow()) clearwindow(0);
    releasewindow();
    graphicsstate = 7;
  }

  // An unknown clock rate (never measured) is not taken for a slow one.
  const int64_t hz = cpuspeed.load();
  s.showmode = hz > 0 && hz < UV_SLOW_CPU_HZ ? UV_SHOW_ALTERNATE_ROWS : UV_SHOW_SCALED;
  s.flip = isdisplaymodex() != 0;

  const int breakkey = breakkeyenabled.load();
  breakkeyenabled.store(0);
  debuglevel.store(0);

  EnsureGameAudio();
  s.soundon = gAudioStarted != 0;
  MarkAllSoundsUnloaded();
  CreateSoundEffects();
  if (gMovieInDialog) s.soundon = false;

  if (switchmode && selecttarget()) {
    clearwindow(argbtopixel(0xFF060606u));
    releasewindow();
  }

  UvPrepareDecoder(s.scale);
  UvNoteHeldKeys();

  // A movie that cannot be opened plays as one without frames; the stream
  // would take the failed open for the end of the game.
  int probe = 0;
  int result = 0;
  if (!name || !openblockhandleq(name, &probe, nullptr, nullptr, nullptr)) {
    s.soundon = false;
  } else {
    closeblockhandle(probe);
    // The reader's failures end the movie, not the program: the file is
    // outside input.
    s.stream = initstream(kMainRing, kReadSize, kMemType, 0);
    s.soundstream = s.stream ? initsecstream(kSoundTag, kSoundMask, kSoundRing, kMemType) : nullptr;
    if (!s.stream || !s.soundstream) {
      s.soundon = false;
    } else {
      playstream(s.stream, name);
      if (s.soundon) {
        const int32_t loaded = SNDstreaminit(s.soundstream, kSoundChunks, kPreloadTicks, kSoundRing, 0);
        if (loaded < kMinPreloaded) {
          SNDstreamrestore();
          s.soundon = false;
        } else {
          s.soundhandle = SNDstreamstart(UV_FRAME_RATE, -1);
          s.soundactive = s.soundhandle >= 0;
        }
      }

      systemtask(0);
      s.framesdecoded = 0;
      s.ended = 0;
      s.soundended = false;
      resetticks();
      s.clockbase = 0;
      s.clockbase = UvClockFrame();
      resetframerate();

      const uint8_t* last = nullptr;
      for (;;) {
        const uint8_t* shape = NextUvFrame();
        if (!shape) {
          result = 0;
          break;
        }
        ShowUvFrame(shape);
        last = shape;
        result = UvAnyKeyDown() || gMovieInDialog ? -1 : 1;
        systemtask(0);
        if (result != 1) break;
      }

      if (!switchmode && last) {
        // The game's next refresh keeps the picture where it was shown.
        OffscreenBuffer& drawn = gOffscreens[gDrawnOffscreen];
        if (drawn.window && setwindowq(drawn.window)) {
          scaleshape(getle16(last + 4), getle16(last + 6), last, s.shownx, s.showny);
          releasewindow();
        }
      }
    }
  }

  StopUvMovie();
  if (restoremode) setgraphicsmode(gScreenWidth, gScreenHeight, gScreenDepth);
  breakkeyenabled.store(breakkey);
  return result;
}
