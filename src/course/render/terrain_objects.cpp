// The hole's objects and the scene figures in the terrain view's painter's
// order. Objects come from the octant's object cell list, whose lines are
// the walk's rows: after each terrain row the row's objects are staged, and
// a staged generation reaches the colour list three terrain rows later, so
// that the ground a few rows nearer covers what stands behind it. The pin
// goes into the list at once and tells the flag where it stands. Figures
// (the golfer, the ball) are marked by row before the walk and written
// straight into the colour list after their row.
#include <algorithm>
#include <cstring>

#include "app/res/brush.h"
#include "course/anim/ball_animation.h"
#include "course/anim/flag_sprites.h"
#include "course/anim/golfer_animation.h"
#include "course/anim/impact_effects.h"
#include "course/load/hole_objects.h"
#include "course/load/object_cell_lists.h"
#include "course/render/raster_context.h"
#include "course/render/render_scratch.h"
#include "course/render/terrain_frame.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "course/view/shot_camera.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fixed.h"
#include "round/player/player.h"
#include "roundui/golfer_overlay.h"

// Turns the object cell lists and figure marks into colour and depth list records as the terrain
// walk advances, with all progress kept in gTerrainFrame. BeginFrameObjects has to run first: it
// locks the octant's list, sets both row cursors, empties the staging marks and flags the figures'
// rows. WalkRowObjects and EmitSceneFigures then each consume one step of grid rows, while
// SkipObjectRows moves both cursors without output. EndFrameObjects drains what is still waiting,
// and UnlockFrameObjects releases the list. Sprite slots obey stageG3 <= stageG2 <= stageG1 <=
// stageW, and batch records name slots, so slots may move only once the records naming them have
// run.
TerrainFrame gTerrainFrame;

namespace {

TerrainFrame& f = gTerrainFrame;

constexpr int32_t kTallObject = 2 * 65536;         // yards: taller ones may be left out near the eye
constexpr int32_t kFilteredDepthLimit = 40 * 65536;  // beyond it sprites are drawn unfiltered
constexpr int32_t kFilteredScaleMin = 0x11999;       // 1.1: below it unfiltered
constexpr int32_t kGolferReach = 2;                  // the golfer is marked two rows nearer
constexpr int32_t kBallReach = 1;

// The row-flag bits.
constexpr uint8_t kRowGolfer = 0x07;
// Tested before kRowGolferFirst, so it wins when both are set; a row with only bit 0x01 takes the
// address overlay's image.
constexpr uint8_t kRowGolferSecond = 0x02;
constexpr uint8_t kRowGolferFirst = 0x04;
constexpr uint8_t kRowBall = 0x08;
// Slot 0 marks 0x20 and slot 1 marks 0x40.
constexpr uint8_t kRowEffects = 0x20;  // the figure flag; rows carry 0x20 << slot

uint32_t Le32(const uint8_t* p) { return getle32(p); }

bool DepthOn() { return f.depth != nullptr; }
uint16_t DepthBias() { return f.emit.depthBias; }

// The object's record when it can be drawn: it exists and has an image.
HoleObject* DrawableObject(uint32_t id, bool* insetImage) {
  // insetImage is left unwritten on this return, so callers initialise it themselves.
  if (!gHoleObjects || id >= uint32_t(kHoleObjectTypes)) return nullptr;
  HoleObject* o = &gHoleObjects[id];
  *insetImage = f.inset && o->insetImage.lockedShape && o->insetImage.colourTable;
  // An inset frame falls back to the ordinary image when the inset one lacks pixels or a colour
  // table. The width test also matters to StageObject, which divides by the image width.
  const Brush& b = *insetImage ? o->insetImage : o->image;
  if (!b.lockedShape || !b.colourTable || b.width <= 0 || b.height <= 0) return nullptr;
  return o;
}

const Brush& ImageOf(const HoleObject* o, bool inset) { return inset ? o->insetImage : o->image; }

// The screen anchor of the centre of cell (i, j) and its depth (16.16).
int32_t ProjectObjectAnchor(int32_t i, int32_t j, int32_t* x, int32_t* y) {
  // column and row hold camera-space parts that add up to a grid corner, so the cell's centre is
  // the mean of two columns plus the mean of two rows. With column x 10 and 12 and row x 3 and 5,
  // the sum 30 halves to 15, which is 11 + 4. The sums are 64-bit because four 16.16 values can
  // overflow 32 bits.
  const int32_t i1 = std::min(i + 1, f.W), j1 = std::min(j + 1, f.H);
  const int64_t cx = (int64_t(f.column[2 * i]) + f.column[2 * i1] + f.row[2 * j] + f.row[2 * j1]) / 2;
  const int64_t cz =
      (int64_t(f.column[2 * i + 1]) + f.column[2 * i1 + 1] + f.row[2 * j + 1] + f.row[2 * j1 + 1]) / 2;
  // The ground height is the mean of the cell's four corners: 4, 4, 8 and 8 sum to 24 and give 6.
  // In the last column or row the missing corners repeat the edge value, which keeps the reads
  // inside gHeights.
  const auto h = [](int32_t a, int32_t b) { return int64_t(gHeights[a + b * f.W]); };
  const int32_t ia = std::min(i + 1, f.W - 1);
  const int32_t jb = j >= f.H - 1 ? j : j + 1;
  int32_t height = int32_t((h(i, j) + h(ia, j) + h(i, jb) + h(ia, jb)) >> 2);
  const int32_t depth = int32_t(cz);
  // Near the eye, outside the far zone, ground above focusHeight is lowered to it, so the anchor
  // is projected from the capped height.
  if (!f.farZone && depth <= f.nearDepth && height > f.focusHeight) height = f.focusHeight;
  const ScreenVertex v = ProjectVertex(CameraPointFixed{int32_t(cx), height, depth}, f.centreX, f.centreY,
                                       f.eyeHeight, f.focal);
  *x = v.x;
  *y = v.y;
  // The depth may be zero or negative here; EmitObject rejects that before dividing by it.
  return depth;
}

// The sprites' focal / depth as 16.16, to nearest.
int32_t FocalOverDepth(int32_t depth) { return fixfromdouble(double(f.spriteFocal) / double(depth)); }

// Multiplies two 16.16 values and returns whole pixels. The added half only rounds the product to
// 16.16; the second shift drops the fraction, so 3 yards at 10.5 pixels a yard make 31.5 and
// return 31.
int32_t PixelHeight(int32_t objectHeight, int32_t fd) {
  return int32_t((int64_t(objectHeight) * fd + 0x8000) >> 16 >> 16);
}

// Zero stands for unfiltered drawing. Both limits are themselves still filtered: a scale of 1.2 at
// 30 yards is kept, while 1.09 at 30 yards or 1.2 at 40.5 yards gives 0.
int32_t SpriteScale(int32_t fd, int32_t scaleFactor, int32_t depth) {
  const int32_t s = fixmul(fd, scaleFactor);
  return s < kFilteredScaleMin || depth > kFilteredDepthLimit ? 0 : s;
}

// widthFactor is a 16.16 ratio of width to height, and the result is cut to whole pixels: height
// 31 with factor 0x8000 gives 15.
int32_t SpriteWidth(int32_t h, int32_t widthFactor) {
  return int32_t((int64_t(h) * 65536 * widthFactor + 0x8000) >> 16 >> 16);
}

// A flush frees just the slots below stageG3, those already handed to a batch. If there are none
// the pool stays full, so the caller must test again.
void FlushTerrainListsIfStagingFull() {
  if (f.stageW >= f.stageLimit) FlushTerrainLists();
}

// Stages one sprite; edge: 0 inside the row, -1 left of it, 1 right of it.
void StageObject(HoleObject* o, bool inset, uint32_t id, int32_t x, int32_t y, int32_t h, int32_t depth,
                 int32_t fd, int32_t minSize, int edge) {
  // The cup is staged with a minimum of 0, so distance does not remove it.
  if (h < minSize) return;
  // Keeps a tall object close to the eye from hiding the view. In a view 200 pixels high a tree of
  // 51 pixels is left out and one of 50 stays; an object of exactly 2 yards is exempt at any size.
  if (o->height > kTallObject && depth <= f.nearDepth && h > (f.view.bottom - f.view.top) / 4) return;
  const int32_t w = SpriteWidth(h, o->widthFactor);
  const Brush& image = ImageOf(o, inset);
  const uint32_t iw = uint32_t(image.width), hot = uint32_t(std::max(0, image.hotX));
  // Left of the row, what counts is the part of the image right of its hot spot. An image 4 wide
  // with hotX 2, drawn 20 wide, reaches 10 pixels, so an anchor 11 pixels left of the view is
  // dropped and one 10 left is kept. Capping hot at iw keeps the unsigned subtraction from
  // wrapping.
  if (edge < 0 && x + int32_t((iw - std::min(hot, iw)) * uint32_t(std::max(w, 0)) / iw) < f.view.left) return;
  // The mirror case: the part left of the hot spot has to begin before the view's right edge.
  if (edge > 0 && x - int32_t(uint32_t(std::max(w, 0)) * hot / iw) >= f.view.right) return;
  // This comes before the entry is addressed, because a flush moves the staged sprites and lowers
  // stageW.
  FlushTerrainListsIfStagingFull();
  if (f.stageW >= f.stageLimit) return;
  SpriteEntry& e = gSpriteEntries[f.stageW];
  // The entry fields are 16 bits wide; clamping keeps a far-off anchor on its own side instead of
  // wrapping it across the screen.
  e.x = int16_t(std::clamp(x, -32768, 32767));
  e.y = int16_t(std::clamp(y, -32768, 32767));
  e.width = int16_t(std::clamp(w, 0, 32767));
  e.height = int16_t(std::clamp(h, 0, 32767));
  e.scale = SpriteScale(fd, o->scaleFactor, depth);
  e.object = id | (inset ? kInsetImage : 0);
  if (DepthOn()) {
    // The depth entry takes the same slot as the colour entry, so one first slot and count
    // describe a batch in both lists.
    SpriteDepthEntry& d = gSpriteDepthEntries[f.stageW];
    d.x = e.x;
    d.y = e.y;
    d.width = e.width;
    d.height = e.height;
    d.object = e.object;
    d.depth = DepthCode(depth, DepthBias());
  }
  ++f.stageW;
}

// A camera that is neither the main view's nor the inset's owns no waving flag and gets null.
FlagAnimation* ViewFlag() {
  if (f.camera == gViewCamera) return &gMainFlag;
  if (f.camera == gInsetCamera) return &gInsetFlag;
  return nullptr;
}

// With the player on the green and keepFlag clear, the view's flag is hidden and the cup is staged
// like any sprite. Otherwise the pin is written to the colour list at once, without waiting in the
// staging pool, and its top is stored in the camera for the waving flag.
void EmitPin(int32_t x, int32_t y, int32_t depth, int32_t fd) {
  HoleObject* pin = gHoleObjects ? &gHoleObjects[PIN_FLAG1] : nullptr;
  const bool flagOut = gCurPlayer && gCurPlayer->IsOnGreen() && f.keepFlag == 0;
  if (flagOut) {
    if (FlagAnimation* flag = ViewFlag()) flag->Hide();
    // The cup without its flag; a hole without one shows nothing there.
    bool inset = false;
    if (HoleObject* cup = DrawableObject(PIN_HOLE, &inset))
      StageObject(cup, inset, PIN_HOLE, x, y, PixelHeight(cup->height, fd), depth, fd, 0, 0);
    return;
  }
  if (!pin) return;
  const int32_t h = PixelHeight(pin->height, fd);
  auto* r = reinterpret_cast<PinFlagRecord*>(f.colourCursor);
  r->routine = uint32_t(Routine::DrawPinFlag);
  r->x = int16_t(std::clamp(x, -32768, 32767));
  r->y = int16_t(std::clamp(y, -32768, 32767));
  // The pole is at least one pixel wide, so distance does not thin it away.
  r->width = int16_t(std::clamp(SpriteWidth(h, pin->widthFactor), 1, 32767));
  r->height = int16_t(std::clamp(h, 0, 32767));
  r->scale = SpriteScale(fd, pin->scaleFactor, depth);
  // The flag position is relative to the view and taken at the pole's top: a foot at y 120, a
  // height of 30 and a view top of 10 give 80.
  f.camera->flagScreenX = x - f.view.left;
  f.camera->flagScreenY = y - h - f.view.top;
  f.camera->flagDepth = DepthCode(depth, DepthBias());
  if (f.camera == gViewCamera) {
    // Meeting the pin in the main view also hides the inset's flag; an inset frame drawn later
    // sets its own again.
    gMainFlag.SetView(f.camera);
    gInsetFlag.Hide();
  } else if (f.camera == gInsetCamera) {
    gInsetFlag.SetView(f.camera);
  }
  if (DepthOn()) {
    auto* d = reinterpret_cast<PinFlagDepthRecord*>(f.depthCursor);
    d->routine = uint32_t(Routine::DrawPinFlagDepth);
    d->x = r->x;
    d->y = r->y;
    d->height = r->height;
    d->depth = f.camera->flagDepth;
    f.depthCursor += sizeof *d;
  }
  f.colourCursor += sizeof *r;
}

void EmitObject(const uint8_t* entry, int edge) {
  const int32_t i = getle16(entry), j = getle16(entry + 2);
  const uint32_t id = Le32(entry + 4);
  // Entries beyond the grid are skipped, since the projection indexes the column, row and height
  // tables with i and j.
  if (i >= f.W || j >= f.H) return;
  int32_t x = 0, y = 0;
  const int32_t depth = ProjectObjectAnchor(i, j, &x, &y);
  // At or behind the eye there is no valid size, and FocalOverDepth would divide by zero or turn
  // negative.
  if (depth <= 0) return;
  const int32_t fd = FocalOverDepth(depth);
  // Only a pin inside the visible span takes this path; one beyond either end is staged as an
  // ordinary sprite and leaves the flag alone.
  if (id == PIN_FLAG1 && edge == 0) {
    EmitPin(x, y, depth, fd);
    return;
  }
  bool inset = false;
  HoleObject* o = DrawableObject(id, &inset);
  if (!o) return;
  StageObject(o, inset, id, x, y, PixelHeight(o->height, fd), depth, fd, f.spriteMinSize, edge);
}

// The reaches of an entry's object in cells, 0 for an unknown one.
void Reaches(const uint8_t* entry, int32_t* left, int32_t* right) {
  const uint32_t id = Le32(entry + 4);
  *left = *right = 0;
  // The id comes from the list data, so it is checked before it indexes the object table.
  if (!gHoleObjects || id >= uint32_t(kHoleObjectTypes)) return;
  *left = gHoleObjects[id].leftReach;
  *right = gHoleObjects[id].rightReach;
}

// One line of the cell list against the row's visible span [F, L] along
// the walker's coordinate; up: the coordinate rises along the line.
void WalkLine(const uint8_t* line, uint32_t count, bool byJ, bool up, int32_t F, int32_t L) {
  // The line must be sorted along the walk coordinate, as three loops share k and each starts
  // where the last stopped: before F, from F up to but not including L, and from L on. Outside the
  // span an object is tried when its reach plus one step touches it. Rising with F 10, L 20, step
  // 1 and reach 1, cells 8 and 9 are tried on the left and 20 and 21 on the right, while 7 and 22
  // are not.
  const int32_t s = f.step;
  uint32_t k = 0;
  const auto coord = [&](uint32_t n) {
    // A line is a 4-byte count followed by its entries, each with i at offset 0, j at 2 and the
    // object id at 4.
    const uint8_t* e = line + 4 + n * kCellListEntryBytes;
    return int32_t(getle16(e + (byJ ? 2 : 0)));
  };
  const auto entry = [&](uint32_t n) { return line + 4 + n * kCellListEntryBytes; };
  int32_t rl = 0, rr = 0;
  if (up) {
    for (; k < count && coord(k) < F; ++k) {
      Reaches(entry(k), &rl, &rr);
      if (coord(k) + rr + s >= F) EmitObject(entry(k), -1);
    }
    for (; k < count && coord(k) < L; ++k) EmitObject(entry(k), 0);
    for (; k < count; ++k) {
      Reaches(entry(k), &rl, &rr);
      if (coord(k) - rl - s < L) EmitObject(entry(k), 1);
    }
  } else {
    // Falling lines mirror the comparisons: with F 20, L 10, step 1 and reach 1, cells 22 and 21
    // are tried before the span, 20 to 11 lie inside, and 10 and 9 are tried after it.
    for (; k < count && coord(k) > F; ++k) {
      Reaches(entry(k), &rl, &rr);
      if (coord(k) - rr - s <= F) EmitObject(entry(k), -1);
    }
    for (; k < count && coord(k) > L; ++k) EmitObject(entry(k), 0);
    for (; k < count; ++k) {
      Reaches(entry(k), &rl, &rr);
      if (L < coord(k) + rl + s) EmitObject(entry(k), 1);
    }
  }
}

// The cell of a world point and its row index, moved nearer by reach and
// held to the last row index.
uint32_t FigureRow(const Vec3& p, int32_t reach) {
  // World x runs against the column index, hence the subtraction; world y runs with the row index.
  const int32_t i = RoundToInt(gGridCentreX - p.x), j = RoundToInt(p.y + gGridCentreY);
  const uint32_t last = uint32_t(f.W + f.H - 1);
  // A cell off the grid can give a negative index that wraps to a huge unsigned value. Widening
  // before adding reach keeps it huge, so it ends at the last index: j = -1 in octant 0 with reach
  // 2 does not come back as row 1.
  const int64_t index = int64_t(WalkRowIndex(f.octant, i, j, f.W, f.H)) + reach;
  if (index < 0 || uint64_t(index) > last) return last;
  return uint32_t(index);
}

// kRecordImageSlots itself is the answer when every slot is taken; callers then write no record.
uint32_t TakeBrushSlot(Brush* b) {
  if (f.brushSlots >= kRecordImageSlots) return kRecordImageSlots;
  gRecordBrushes[f.brushSlots] = b;
  return f.brushSlots++;
}

// Alpha images are counted apart from brushes, so filling one table leaves room in the other.
uint32_t TakeShapeSlot(const uint8_t* s) {
  if (f.shapeSlots >= kRecordImageSlots) return kRecordImageSlots;
  gRecordShapes[f.shapeSlots] = s;
  return f.shapeSlots++;
}

// A figure's image standing at (bx, by) of the view, w x h on screen.
void EmitBrush(Brush* image, int32_t bx, int32_t by, int32_t w, int32_t h) {
  // The slot is taken before the cursor is touched, so a full table leaves no half-written record.
  const uint32_t slot = TakeBrushSlot(image);
  if (slot >= kRecordImageSlots) return;
  auto* r = reinterpret_cast<BrushRecord*>(f.colourCursor);
  r->routine = uint32_t(Routine::DrawBrushRecord);
  r->brush = slot;
  r->x = int16_t(bx + f.view.left);
  r->y = int16_t(by + f.view.top);
  r->width = int16_t(std::min(w, 32767));
  r->height = int16_t(std::min(h, 32767));
  f.colourCursor += sizeof *r;
}

// The image is scaled by what two yards at the golfer's foot measure on screen. frameScale gives
// the reference in 16.16 image pixels per yard: with reference 100, an image 150 high and two
// yards spanning 40 pixels, the figure is 150 * 40 / 200 = 30 pixels high before drawScale.
void EmitGolfer(uint8_t bits) {
  Player* p = gCurPlayer;
  if (!p) return;
  int32_t bx = 0, by = 0, tx = 0, ty = 0;
  const Vec3 foot = p->ballLiePoint;
  Camera::ProjectToScreen(f.camera, foot, &bx, &by);
  Camera::ProjectToScreen(f.camera, Vec3{foot.x, foot.y, foot.z + 2.0f}, &tx, &ty);
  const int32_t d = by - ty;
  if (OutsideGuardBand(bx, by, f.view)) return;
  Brush* image = nullptr;
  float scale = 1.0f;
  int index = 0;
  // index also selects the frameScale entry below, so image and reference come from the same
  // animation; the overlay uses entry 0.
  if (bits & kRowGolferSecond) {
    index = 1;
    if (GolferAnimation* a = p->animations[1]) image = a->CurrentImage(), scale = a->drawScale;
  } else if (bits & kRowGolferFirst) {
    if (GolferAnimation* a = p->animations[0]) image = a->CurrentImage(), scale = a->drawScale;
  } else {
    image = GolferAddressOverlay::GetCurrentBrush(gAddressOverlay);
  }
  const int32_t reference = p->frameScale[index];
  // A golfer without a reference height has no size: no figure.
  if (!image || reference <= 0 || image->height <= 0 || d <= 0) return;
  const double height = double(image->height) * d / (2.0 * reference / 65536.0) * scale;
  const int32_t h = int32_t(height + 0.5);
  if (h <= 0) return;
  // The width follows the image's own proportions: 30 high from an image 60 x 150 gives 12.
  const int32_t w = int32_t(uint32_t(h) * uint32_t(image->width) / uint32_t(image->height));
  EmitBrush(image, bx, by, w, h);
}

// A shot camera's divot, sand or splash at its point, sized as the effect
// sizes itself: its tallest frame spans the projected height above the
// point.
void EmitImpactEffect(int slot) {
  auto* effect = static_cast<ShapeAnimation*>(ShotCamera::GetTarget(slot));
  const int32_t kind = ShotCamera::GetTargetKind(slot);
  // kind indexes both gImpactEffectFrames and kRaise, so it is checked before either is read.
  if (!effect || kind < 0 || kind >= kImpactBanks) return;
  Brush* image = &effect->sprite.brush;
  const int32_t tallest = gImpactEffectFrames[kind];
  if (image->loaded != 1 || image->height <= 0 || tallest <= 0) return;
  static constexpr float kRaise[kImpactBanks] = {0.5f, 1.0f, 0.5f};
  const Vec3 p = ShotCamera::GetTargetPoint(slot);
  int32_t bx = 0, by = 0, tx = 0, ty = 0;
  Camera::ProjectToScreen(f.camera, p, &bx, &by);
  if (OutsideGuardBand(bx, by, f.view)) return;
  Camera::ProjectToScreen(f.camera, Vec3{p.x, p.y, p.z + kRaise[kind]}, &tx, &ty);
  const int32_t d = by - ty;
  if (d <= 0) return;
  // Frames of one effect keep their relative sizes because all are measured against the tallest:
  // with 20 pixels for a tallest frame of 40, a frame of 10 is drawn 5 high.
  const int32_t h = int32_t(int64_t(d) * image->height / tallest);
  if (h <= 0) return;
  const int32_t w = int32_t(uint32_t(h) * uint32_t(image->width) / uint32_t(image->height));
  EmitBrush(image, bx, by, w, h);
}

void EmitAlpha(const uint8_t* image, const Rect& rect) {
  if (!image) return;
  const uint32_t slot = TakeShapeSlot(image);
  if (slot >= kRecordImageSlots) return;
  const int32_t h = getle16(image + 6);
  auto* r = reinterpret_cast<AlphaShapeRecord*>(f.colourCursor);
  r->routine = uint32_t(Routine::DrawAlphaShapeRecord);
  r->shape = slot;
  r->x = int16_t(rect.left + f.view.left);
  // The image stands on the rectangle's bottom edge: bottom 100 and image height 8 put its top at
  // 92, plus the view's top.
  r->y = int16_t(rect.bottom - h + f.view.top);
  f.colourCursor += sizeof *r;
}

void EmitBall() {
  Player* p = gCurPlayer;
  if (!p || !p->ballAnimation) return;
  const BallState& b = p->ball;
  // A ball in the hole or in water shows neither itself nor its shadow.
  if ((b.flags & BALL_HOLED) || (b.motion & MOTION_IN_WATER)) return;
  BallAnimation* anim = p->ballAnimation;
  // The shadow lies on the terrain below the ball, so the two separate while the ball is in the
  // air.
  const Vec3 shadow{b.position.x, b.position.y, GetTerrainHeight(b.position.x, b.position.y)};
  const int rough = anim->UsesRoughImage();
  Rect r{};
  // The shadow is written first so that the ball covers it; the rough image goes without one.
  if (!rough) {
    BallAnimation::GetBallScreenRect(f.camera, shadow, &r, 1);
    if (!OutsideGuardBand(r.left, r.bottom, f.view))
      EmitAlpha(anim->GetShadowImage(std::min(r.right - r.left, kBallImageSizes)), r);
  }
  BallAnimation::GetBallScreenRect(f.camera, b.position, &r, 0);
  if (!OutsideGuardBand(r.left, r.bottom, f.view))
    EmitAlpha(anim->GetBallImage(std::min(r.right - r.left, kBallImageSizes), rough), r);
}

}  // namespace

// Even octants walk whole rows or columns, odd ones diagonals. In octant 1 with W 256, cell (250,
// 3) lies on row 5 + 3 = 8. Inside the grid the largest index is W + H - 2, reached on the
// diagonals; cells outside may wrap, which FigureRow handles.
uint32_t WalkRowIndex(int octant, int32_t i, int32_t j, int32_t W, int32_t H) {
  switch (octant & 7) {
    case 0: return uint32_t(j);
    case 1: return uint32_t((W - 1 - i) + j);
    case 2: return uint32_t(W - 1 - i);
    case 3: return uint32_t((W - 1 - i) + (H - 1 - j));
    case 4: return uint32_t(H - 1 - j);
    case 5: return uint32_t(i + (H - 1 - j));
    case 6: return uint32_t(i);
    default: return uint32_t(i + j);
  }
}

void BeginFrameObjects() {
  f.octant = HeadingOctant(f.camera->heading);
  f.cellList = nullptr;
  f.cellListBytes = f.cellLines = 0;
  // The list stays locked for the whole frame because cellList points into it.
  const MemHandle list = gObjectCellLists[f.octant];
  if (list) {
    f.cellList = static_cast<const uint8_t*>(LockHandle(list));
    f.cellListBytes = f.cellList ? GetHandleSize(list) : 0;
    const int32_t lines = CellListLineCount(f.octant, f.W, f.H);
    // A list too short for its table of 4-byte line offsets counts as having no lines, so no
    // objects are read from it.
    f.cellLines = f.cellListBytes >= uint32_t(lines) * 4 ? uint32_t(lines) : 0;
  }
  // The cursors start at the row of the walk's first cell; a coarse row
  // begins that many grid rows earlier in walk order.
  const int32_t s = f.step;
  // A coarse cell covers s cells upward from (ci, cj). Where an axis is walked backwards, its far
  // side comes first, s - 1 rows earlier; octant 3 reverses both axes. At step 4 in octant 2 with
  // W 256 and ci 252, row 3 becomes 0.
  int64_t first = WalkRowIndex(f.octant, f.walk.ci, f.walk.cj, f.W, f.H);
  if (f.octant == 1 || f.octant == 2 || f.octant == 4 || f.octant == 5) first -= s - 1;
  if (f.octant == 3) first -= 2 * (s - 1);
  f.objectRow = f.flagRow = uint32_t(std::max<int64_t>(0, first));
  f.spriteMinSize = f.camera->spriteMinSize;
  f.stageW = f.stageG1 = f.stageG2 = f.stageG3 = 0;
  const uint32_t scratchSlots = gRenderScratch.spriteLimit / sizeof(SpriteEntry);
  // The smaller of the pool and the scratch limit applies; a scratch limit of no whole entries
  // means the full pool.
  f.stageLimit = std::min<uint32_t>(kSpriteEntrySlots, scratchSlots ? scratchSlots : kSpriteEntrySlots);
  f.brushSlots = f.shapeSlots = 0;

  uint8_t* flags = gRenderScratch.rowFlags;
  if (!flags || f.figureFlags == 0 || !gCurPlayer) return;
  const uint8_t golfer = f.figureFlags & kRowGolfer;
  // Marks are OR-ed in because golfer, ball and effects may share a row.
  if (golfer) flags[FigureRow(gCurPlayer->ballLiePoint, kGolferReach)] |= golfer;
  if (f.figureFlags & kRowBall) flags[FigureRow(gCurPlayer->ball.position, kBallReach)] |= kRowBall;
  // The shot camera's impact effects stand one row nearer, like the ball.
  if ((f.figureFlags & kRowEffects) && gShotCamera)
    for (int slot = 0; slot < kShotTargets; ++slot)
      if (ShotCamera::GetTarget(slot))
        flags[FigureRow(ShotCamera::GetTargetPoint(slot), kBallReach)] |= uint8_t(kRowEffects << slot);
}

// Without this, objects and figures would fall behind the terrain and appear after the wrong rows.
// The staging marks stay, so waiting sprites are still counted by drawn rows.
void SkipObjectRows() {
  f.objectRow += uint32_t(f.step);
  f.flagRow += uint32_t(f.step);
}

// Emits slots stageG3 up to stageG2, then ages every mark. Five sprites staged in slots 0 to 4
// give stageW 5; the next call sets stageG1 to 5, the second stageG2, and the third writes the
// batch of five.
void FlushSpriteRows() {
  const uint32_t n = f.stageG2 - f.stageG3;
  if (n != 0) {
    auto* r = reinterpret_cast<SpriteBatchRecord*>(f.colourCursor);
    *r = SpriteBatchRecord{uint32_t(Routine::DrawSpriteBatch), n, f.stageG3};
    f.colourCursor += sizeof *r;
    if (DepthOn()) {
      auto* d = reinterpret_cast<SpriteBatchRecord*>(f.depthCursor);
      *d = SpriteBatchRecord{uint32_t(Routine::DrawSpriteBatchDepth), n, f.stageG3};
      f.depthCursor += sizeof *d;
    }
  }
  // The oldest mark moves first; the reverse order would copy stageW into all of them and lose the
  // generations.
  f.stageG3 = f.stageG2;
  f.stageG2 = f.stageG1;
  f.stageG1 = f.stageW;
}

void WalkRowObjects() {
  // Ageing comes before staging, so this row's sprites form a new generation of their own.
  FlushSpriteRows();
  // In octants 2 and 6 a row has constant i, so j is what varies along it; elsewhere i does.
  const bool byJ = f.octant == 2 || f.octant == 6;
  const bool up = !(f.octant == 3 || f.octant == 4 || f.octant == 5 || f.octant == 6);
  // lastVisible is a cell index: with W 256, 10368 is i 128, j 40. A negative value means none,
  // and the span then shrinks to nothing at the first visible cell, leaving just the reach tests.
  const int32_t lastI = f.walk.lastVisible >= 0 ? f.walk.lastVisible % f.W : f.firstVisibleI;
  const int32_t lastJ = f.walk.lastVisible >= 0 ? f.walk.lastVisible / f.W : f.firstVisibleJ;
  const int32_t F = byJ ? f.firstVisibleJ : f.firstVisibleI;
  const int32_t L = byJ ? lastJ : lastI;
  for (int32_t k = 0; k < f.step; ++k, ++f.objectRow) {
    if (!f.cellList || f.objectRow >= f.cellLines) continue;
    const uint32_t offset = getle32(f.cellList + f.objectRow * 4);
    // Written as a subtraction after the range check, since offset + 4 could wrap for a damaged
    // offset.
    if (offset > f.cellListBytes || f.cellListBytes - offset < 4) continue;
    const uint8_t* line = f.cellList + offset;
    uint32_t count = getle32(line);
    // The stored count is held to the entries that fit in the remaining bytes.
    count = std::min(count, (f.cellListBytes - offset - 4) / kCellListEntryBytes);
    WalkLine(line, count, byJ, up, F, L);
  }
}

void EmitSceneFigures() {
  const uint8_t* flags = gRenderScratch.rowFlags;
  for (int32_t k = 0; k < f.step; ++k) {
    // The cursor may pass the end of the flags on the last coarse rows; reading stops there.
    if (!flags || f.flagRow >= gRenderScratch.rowFlagCount) return;
    const uint8_t bits = flags[f.flagRow++];
    if (bits == 0) continue;
    // The golfer goes into the list before the ball, so in a shared row the ball is drawn over
    // him.
    if (bits & kRowGolfer) EmitGolfer(bits);
    if (bits & kRowBall) EmitBall();
    if (bits & kRowEffects) EmitImpactEffect(0);
    else if (bits & (kRowEffects << 1)) EmitImpactEffect(1);
  }
}

// Reading two further steps reaches figures marked up to two rows nearer than their feet. Three
// flushes empty the pool, as three spans lie between stageG3 and stageW: marks 2, 4, 7 and 9 yield
// slots 2-3, 4-6 and 7-8.
void EndFrameObjects() {
  EmitSceneFigures();
  EmitSceneFigures();
  FlushSpriteRows();
  FlushSpriteRows();
  FlushSpriteRows();
}

// Run this only after the lists have run, since their batches name slots below stageG3. With
// stageG3 3 and stageW 10, seven entries move to slot 0 and every mark drops by 3, so the
// generations keep their sizes.
void CompactSpriteStaging() {
  if (f.stageG3 == 0) return;
  const uint32_t moved = f.stageG3;
  const uint32_t n = f.stageW - moved;
  // The two ranges can overlap, hence memmove.
  std::memmove(gSpriteEntries, gSpriteEntries + moved, n * sizeof(SpriteEntry));
  std::memmove(gSpriteDepthEntries, gSpriteDepthEntries + moved, n * sizeof(SpriteDepthEntry));
  f.stageW -= moved;
  f.stageG1 -= moved;
  f.stageG2 -= moved;
  f.stageG3 = 0;
}

// The handle is found again through f.octant, which must not change after BeginFrameObjects.
// Clearing cellList makes a second call do nothing.
void UnlockFrameObjects() {
  if (f.cellList) UnlockHandle(gObjectCellLists[f.octant]);
  f.cellList = nullptr;
}
