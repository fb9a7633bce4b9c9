// The golfer at address: while a player sets up a shot, the view shows his
// golfer standing at the ball. Loading swing pictures is slow, so the
// overlay loads, once per roster slot and round, the address picture of
// each of the four swing families (others, woods, short shots, putts),
// keeps them as ready pictures, and on every draw shows the one of the
// current swing, placed and scaled from the main camera and drawn against
// the view's depth so that it stands in front of or behind the terrain.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/control.h"
#include "app/util/memory.h"

class Player;
struct Camera;
struct Vec3;

constexpr int kAddressPages = 4;
constexpr int kAddressSlots = 4;
constexpr uint16_t kAddressOverlayId = 666;
constexpr uint16_t kAddressOverlayKind = 4;
// What a figure's depth is lowered by, so that it wins over its own ball.
constexpr uint16_t kAddressDepthBias = 92;
// Figures closer together on screen than this are drawn this tall.
constexpr float kAddressMinHeight = 8.0f;

// One page's picture for one slot, where and how large it stands.
struct AddressEntry {
  Brush brush{};
  int32_t scale = 0x10000;  // 16.16 screen pixels per picture pixel
  int32_t shown = 0;
  int32_t frame = 0;
  int32_t x = 0, y = 0;     // the feet on the screen
  uint16_t depth = 0;
};

class GolferAddressOverlay : public Control, public GameAllocated {
 public:
  explicit GolferAddressOverlay(uint32_t flags = CONTROL_VISIBLE);
  ~GolferAddressOverlay() override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  virtual void SetSuppressed(int32_t on);

  static void Prepare(GolferAddressOverlay* overlay, Player* player);
  static void DrawCurrent(GolferAddressOverlay* overlay, int32_t update, int32_t force);
  static Brush* GetCurrentBrush(GolferAddressOverlay* overlay);
  // 0, 2, 4 or 6 for the page drawn last, -1 before the first draw.
  static int32_t GetPageFamily(GolferAddressOverlay* overlay);

  AddressEntry pages[kAddressPages][kAddressSlots];
  int32_t page = -1;
  int32_t loaded[kAddressSlots] = {};
  int32_t suppressed = 0;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

extern GolferAddressOverlay* gAddressOverlay;

// The page of a swing type (Player::GetSwingType).
int32_t AddressPageOfSwing(int32_t swingType);
// The 16-bit depth of a figure standing at the point, seen from the camera,
// with the bias taken off.
uint16_t AddressDepth(const Camera* camera, const Vec3& point);
