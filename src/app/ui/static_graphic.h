// Still images of the current brush table at a fixed place: StaticGraphic
// draws its image over what is there; ErasingGraphic first puts back the
// background under its rectangle, so an image with transparent parts does
// not pile up on itself when it is drawn again.
#pragma once
#include <cstdint>

#include "app/ui/golf_button.h"

struct Brush;

// The id form's "no image".
constexpr uint16_t kNoImageId = 0xFFFF;

class StaticGraphic : public GolfButton {
 public:
  Brush* image = nullptr;  // the brush table's; not owned

  // Image -1: no image, and the rectangle runs from the point to the
  // screen's bottom-right corner. Otherwise the rectangle is the image's
  // size at the point, and the image's translucent flag (the brush's, so
  // shared with every user of the entry) is set from the argument.
  StaticGraphic(uint32_t flags, uint16_t id, const Point* topLeft, int16_t imageIndex, Screen* owner,
                uint32_t translucent);
  // The id is also the image index; kNoImageId for none.
  StaticGraphic(uint32_t flags, uint16_t id, const Point* topLeft, Screen* owner, uint32_t translucent);
  // The rectangle is the one given, whatever the image's size.
  StaticGraphic(uint32_t flags, uint16_t id, const Rect* rect, int16_t imageIndex, Screen* owner,
                uint32_t translucent);
  ~StaticGraphic() override;

  // Draws the image into the Drawn buffer by its hot spot at the top-left
  // corner (nothing through a pattern); toScreen copies the rectangle to the
  // display at once unless the control draws through the dirty zones only.
  // A completed draw runs Query (toScreen).
  void Draw(int32_t toScreen) override;
  // Draws into the Erase buffer, so that the image becomes background.
  virtual void DrawToBackground();
  // Another image in the same rectangle; -1 for none. Nothing is redrawn.
  virtual void SetImage(int16_t index);

 private:
  void Place(const Point* topLeft, int16_t imageIndex, uint32_t translucent);
};

class ErasingGraphic : public StaticGraphic {
 public:
  ErasingGraphic(uint32_t flags, uint16_t id, const Point* topLeft, Screen* owner, uint32_t translucent);
  ErasingGraphic(uint32_t flags, uint16_t id, const Point* topLeft, int16_t imageIndex, Screen* owner,
                 uint32_t translucent);
  ErasingGraphic(uint32_t flags, uint16_t id, const Rect* rect, int16_t imageIndex, Screen* owner,
                 uint32_t translucent);
  ~ErasingGraphic() override;

  // The background at once when toScreen is set; the image only at the next
  // flush, whatever toScreen is.
  void Draw(int32_t toScreen) override;
};

// The brush of an image index of the current table; null after an error box
// when the table has no image there.
Brush* ResolveImage(int16_t index);
