// The rasterizer: the back end of the terrain view. The front end writes
// compact records into two display lists, the colour list and the depth
// list, and hands each to the rasterizer when a frame ends or a list fills;
// the rasterizer runs the records in list order (the painter's order) into
// the target's colour or depth window.
//
// Every record begins with a 32-bit routine number (an index into the
// routine table, never an address) and the routine returns the record's
// length; the lengths below are fixed because the front end's flush limits
// count on them. References are 32-bit too: a colour class number, a byte
// offset into the hole's masks (".QMD"), a hole object id, or a slot of the
// tables below, so the records keep their sizes on a 64-bit machine.
//
// A frame runs ClearDepthTarget (when the view has a depth target),
// SetupRasterContext, any number of RunColourList / RunDepthList pairs, then
// EndRasterContext, all on the primary thread.
#pragma once
#include <cstdint>

#include "app/util/rect.h"

struct Brush;
struct Camera;
struct OffscreenBuffer;
struct Window;

// Routine numbers. 0 is none: a run stops at it, so a zeroed list is empty.
enum class Routine : uint32_t {
  None = 0,
  DrawNoiseQuad,
  DrawTexturedQuad,
  DrawShadedNoiseQuad,
  DrawShadedNoiseQuadDithered,
  DrawShadedTexturedQuad,
  DrawShadedTexturedQuadDithered,
  DrawPatternQuad,
  DrawShadedPatternQuad,
  DrawShadedPatternQuadDithered,
  DrawSpriteBatch,
  DrawPinFlag,
  DrawBrushRecord,
  DrawAlphaShapeRecord,
  DrawDepthQuad,
  DrawDepthMaskQuad,
  DrawSpriteBatchDepth,
  DrawPinFlagDepth,
  Count
};

// Overlay types of the quad records.
constexpr uint32_t kOverlayNone = 0;
constexpr uint32_t kOverlayShadow = 1;
constexpr uint32_t kOverlayDecal = 2;

// A texture reference that names no class.
constexpr uint32_t kNoClass = 0xffffffffu;
// Bit of a sprite entry's object reference: draw the object's inset image.
constexpr uint32_t kInsetImage = 0x100;

struct ScreenVertex {
  int16_t x, y;
};

// Quads: corners P0 (top left in texture space), P1 (top right), P2 (bottom
// left), P3 (bottom right), drawn as (P0, P1, P2) and (P1, P2, P3).
struct TerrainQuadRecord {
  uint32_t routine;
  ScreenVertex p[4];
  uint32_t overlay;
  uint32_t textureClass;  // colour class 0-18
  uint8_t shade[4];       // levels 0-15 of P0..P3; flat kinds read the first
};
static_assert(sizeof(TerrainQuadRecord) == 32);

struct PatternQuadRecord {
  uint32_t routine;
  ScreenVertex p[4];
  uint32_t overlay;
  uint8_t shade[4];
  uint32_t mask1;          // .QMD offset
  uint32_t mask2;          // .QMD offset, 0 for none
  uint32_t textures[3];    // classes whose texels make T1, T2, T3 (T3 kNoClass without a second mask)
  uint8_t classes[3];      // the classes whose detail words choose the sampling
  uint8_t orientation;     // 0 as projected, 1 mirrored
  uint8_t kind;            // pattern kind 0-7
  uint8_t spare[3];
};
static_assert(sizeof(PatternQuadRecord) == 56);

// Follows a quad record whose overlay is kOverlayDecal.
struct DecalOverlayRecord {
  ScreenVertex p[4];
  uint32_t mask;  // .QMD offset
  uint8_t orientation;
  uint8_t kind;  // 0 hard 16 x 16, 1 soft 16 x 16, 2 soft 32 x 32
  uint8_t spare[2];
};
static_assert(sizeof(DecalOverlayRecord) == 24);

struct SpriteBatchRecord {
  uint32_t routine;
  uint32_t count;
  uint32_t first;  // slot of the first entry in gSpriteEntries or gSpriteDepthEntries
};
static_assert(sizeof(SpriteBatchRecord) == 12);

struct SpriteEntry {
  int16_t x, y, width, height;  // hot spot and drawn size
  int32_t scale;                // 16.16; 0 draws unfiltered
  uint32_t object;              // hole object id, with kInsetImage for the inset image
};
static_assert(sizeof(SpriteEntry) == 16);

struct SpriteDepthEntry {
  int16_t x, y, width, height;
  uint32_t object;
  uint32_t depth;  // low 16 bits used
};
static_assert(sizeof(SpriteDepthEntry) == 16);

struct PinFlagRecord {
  uint32_t routine;
  int16_t x, y, width, height;
  int32_t scale;  // 16.16; 0 unscaled
};
static_assert(sizeof(PinFlagRecord) == 16);

struct BrushRecord {
  uint32_t routine;
  uint32_t brush;  // slot in gRecordBrushes
  int16_t x, y, width, height;
};
static_assert(sizeof(BrushRecord) == 16);

struct AlphaShapeRecord {
  uint32_t routine;
  uint32_t shape;  // slot in gRecordShapes: a 32-bit image with alpha
  int16_t x, y;
};
static_assert(sizeof(AlphaShapeRecord) == 12);

struct DepthQuadRecord {
  uint32_t routine;
  ScreenVertex p[4];
  uint16_t depth;
  uint16_t spare;
};
static_assert(sizeof(DepthQuadRecord) == 24);

struct DepthMaskQuadRecord {
  uint32_t routine;
  ScreenVertex p[4];
  uint16_t depthA;  // where the pattern is texel 0
  uint16_t depthB;  // where it is texel 1
  uint32_t mask1, mask2;
  uint8_t orientation;
  uint8_t kind;  // 0-7; 5, 6 and 7 are drawn as 0, 3 and 4
  uint8_t spare[2];
};
static_assert(sizeof(DepthMaskQuadRecord) == 36);

struct PinFlagDepthRecord {
  uint32_t routine;
  int16_t x, y, height, spare;
  uint32_t depth;  // low 16 bits used
};
static_assert(sizeof(PinFlagDepthRecord) == 16);

// A list: records end to end from base to end, 4-byte aligned, written by the
// front end into memory it owns.
struct DisplayList {
  uint8_t* base;
  uint8_t* end;
};
extern DisplayList gColourList;
extern DisplayList gDepthList;

// What the records refer to besides the hole's masks and objects: the
// colour classes' 64 x 64 texture shapes and detail words, the 16 shade
// palettes (and a 17th pointer equal to the 16th) and the pin-flag brush.
// A copy of the loaded hole's lie textures and pin-flag brush (the hole
// loader's gLieTextures and gPinFlagBrush, the one source), made when the
// hole's grids are locked for play and cleared when they are unlocked.
constexpr int kRasterClasses = 19;
constexpr int kRasterShadeLevels = 16;
struct RasterInputs {
  const uint8_t* classTextures[kRasterClasses];
  uint32_t classDetail[kRasterClasses];
  const uint16_t* shadePalettes[kRasterShadeLevels + 1];
  Brush* pinFlagBrush;
};
extern RasterInputs gRasterInputs;
void PublishRasterInputs();
void WithdrawRasterInputs();
// The shade palettes side by side (triangle_fill.h), copied from
// gRasterInputs when a colour list starts to run and valid until it ends;
// null at other times, and when a palette is missing.
extern const struct ShadeBlock* gShadeBlock;

// Slots that sprite batches, brush records and alpha records name.
constexpr uint32_t kSpriteEntrySlots = 4096;
extern SpriteEntry gSpriteEntries[kSpriteEntrySlots];
extern SpriteDepthEntry gSpriteDepthEntries[kSpriteEntrySlots];
constexpr uint32_t kRecordImageSlots = 64;
extern Brush* gRecordBrushes[kRecordImageSlots];
extern const uint8_t* gRecordShapes[kRecordImageSlots];

// The context of the frame being drawn.
struct RasterContext {
  OffscreenBuffer* targetBuffer;
  Window* targetWindow;  // valid only while a list runs
  Rect view;             // the clip of brush records
  uint8_t keepFlag;      // 1 or 2: the pin flag is drawn with the pin-flag brush
};
extern RasterContext gRaster;

// Depth codes of a cleared depth target: the farthest code, water bit clear,
// with the main view's bit 15.
constexpr uint16_t kClearDepthMain = 0xfffe;
constexpr uint16_t kClearDepthInset = 0x7ffe;

// Bytes of a sprite colour table: a 16-byte header and 256 pixels.
constexpr int kColourTableBytes = 16 + 256 * 2;

void ClearDepthTarget(const Camera* camera, OffscreenBuffer* target, const Rect* view, int inset,
                      uint8_t depthMode);
void SetupRasterContext(const Camera* camera, OffscreenBuffer* colourTarget, OffscreenBuffer* depthTarget,
                        const Rect* view, uint8_t keepFlag, uint8_t depthMode);
void RunColourList(const Camera* camera, OffscreenBuffer* colourTarget, const Rect* view);
void RunDepthList(const Camera* camera, OffscreenBuffer* depthTarget, const Rect* view, int inset);
void EndRasterContext(uint8_t depthMode);

// Runs records from base to end into the context's target window, which must
// be selected; stops early at routine 0, an unknown routine or a record that
// would run past the end. Returns the bytes run.
uint32_t RunDisplayList(const uint8_t* base, const uint8_t* end);

// The record routines: each takes the record's address and returns its
// length, overlay data included.
uint32_t DrawNoiseQuad(const uint8_t* record);
uint32_t DrawTexturedQuad(const uint8_t* record);
uint32_t DrawShadedNoiseQuad(const uint8_t* record);
uint32_t DrawShadedNoiseQuadDithered(const uint8_t* record);
uint32_t DrawShadedTexturedQuad(const uint8_t* record);
uint32_t DrawShadedTexturedQuadDithered(const uint8_t* record);
uint32_t DrawPatternQuad(const uint8_t* record);
uint32_t DrawShadedPatternQuad(const uint8_t* record);
uint32_t DrawShadedPatternQuadDithered(const uint8_t* record);
uint32_t DrawSpriteBatch(const uint8_t* record);
uint32_t DrawPinFlag(const uint8_t* record);
uint32_t DrawBrushRecord(const uint8_t* record);
uint32_t DrawAlphaShapeRecord(const uint8_t* record);
uint32_t DrawDepthQuad(const uint8_t* record);
uint32_t DrawDepthMaskQuad(const uint8_t* record);
uint32_t DrawSpriteBatchDepth(const uint8_t* record);
uint32_t DrawPinFlagDepth(const uint8_t* record);

// The two overlay types, each as its part after the quad's first triangle
// and its part after the second; the second parts return the overlay's
// bytes.
void ShadowOverlayFirst(const ScreenVertex* quad);
uint32_t ShadowOverlaySecond(const ScreenVertex* quad);
void DecalOverlayFirst(const uint8_t* overlay);
uint32_t DecalOverlaySecond(const uint8_t* overlay);

// The depth mask quad's two pattern sources (4096 texels of 0 and of 1,
// filled by ClearDepthTarget in depth mode 2).
extern uint8_t gPatternSource0[4096];
extern uint8_t gPatternSource1[4096];

// The sprite colour table a depth silhouette replaced (the dummy block when
// none is), and puts its own colours back.
uint8_t* ReplacedColourTable();
void RestoreColourTable();
// Saves a table's 256 entries and makes it the replaced one.
void TakeColourTable(uint8_t* table);
