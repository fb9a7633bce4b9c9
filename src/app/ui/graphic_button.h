// An image push button: a press (or its hot key) is tracked in a polling
// loop of its own until the release, and the button fires only when the
// pointer is still over it (or the key still matches) then. The release is
// consumed by the loop and never reaches the screen.
#pragma once
#include <cstdint>

#include "app/ui/static_graphic.h"

class GraphicButton : public StaticGraphic {
 public:
  // The image is the one of the id, drawn without its key colour.
  GraphicButton(uint32_t flags, uint16_t id, int16_t hotKey, const Point* topLeft);
  GraphicButton(uint32_t flags, uint16_t id, const Point* topLeft, int16_t imageIndex, uint32_t translucent,
                Screen* owner);
  GraphicButton(uint32_t flags, uint16_t id, int16_t hotKey, const Point* topLeft, int16_t imageIndex,
                uint32_t translucent, Screen* owner);
  GraphicButton(uint32_t flags, uint16_t id, int16_t hotKey, const Rect* rect, int16_t imageIndex,
                uint32_t translucent, Screen* owner);
  ~GraphicButton() override;

  // A visible but disabled button swallows a press on it.
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  // Fires once, at the release, however often the key repeats.
  bool KeyDown(int16_t key) override;
  // A disabled button is drawn twice, the second time in its pressed look.
  void Draw(int32_t toScreen) override;

  // The image through gButtonPattern: its pixels stay as they are, but the
  // rectangle is copied (or marked) and the query runs as after any draw.
  void DrawPressed(int32_t toScreen);

 private:
  // The tracking loops' redraw: only when the look changes.
  void ShowLook(bool pressed, bool* shown);
};

// A graphic button with a text over its face, lit while it has the focus:
// the faces are pictures of the current table (normal, lit, pressed).
class CaptionButton : public GraphicButton {
 public:
  const char* caption;  // not copied
  Brush* normalFace = nullptr;
  Brush* litFace = nullptr;
  int16_t captionSlot;

  CaptionButton(uint32_t flags, uint16_t id, int16_t hotKey, const Point* topLeft, const int16_t faces[3],
                const char* caption, int16_t captionSlot, Screen* owner);
  ~CaptionButton() override;

  // The face, then the caption centred on it.
  void Draw(int32_t toScreen) override;
  void HighlightChanged() override;
};
