// What every screen of the menus module shares: the base class with the
// menu's own colours and the two colour remap tables that Present rebuilds,
// the background picture control, the menus' message and question boxes,
// the pictures in image containers, and the change from one menu to the
// next.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/list_box.h"
#include "app/ui/screen.h"
#include "app/ui/static_graphic.h"
#include "app/util/pixels.h"

// Index to the index of its shaded, or brightened, colour; never into the
// reserved colours 152 to 255.
extern uint8_t gShadeRemap[256];
extern uint8_t gHighlightRemap[256];
// The screen palette as the menus last installed it.
extern PaletteEntry gMenuScreenPalette[256];

// One remap table: each colour of the palette scaled by the 16.16 factor
// (each component capped at 255), then the nearest colour of 0 to 151.
void BuildMenuRemap(const PaletteEntry* palette, int32_t factor, uint8_t* table);

class MenuPicture : public StaticGraphic {
 public:
  Brush* ownBrush = nullptr;
  int32_t noOwnBrush = 1;

  // By an entry of the menu image table: the entry's file is also read into
  // a brush of the control's own; when it cannot be read the control shows
  // the table's image alone.
  MenuPicture(uint32_t flags, uint16_t id, const Point* topLeft, int16_t imageIndex, Screen* owner,
              uint32_t translucent);
  ~MenuPicture() override;
  void Draw(int32_t toScreen) override;
};

// A graphic without an image that writes text: drawing puts back the
// background under it, runs its writer (which draws into the Drawn buffer
// within the rectangle) and copies the rectangle to the display, or only
// marks it for the next flush.
class MenuTextArea : public ErasingGraphic {
 public:
  using Writer = void (*)(const Rect& area);
  Writer writer;
  MenuTextArea(uint16_t id, const Rect& area, Writer writer, Screen* owner);
  void Draw(int32_t toScreen) override;
};

class CaptionButton;
class SlidingGraphic;
class SparkleControl;

// Puts the control in the screen's list; when it cannot be made or the list
// refuses it, the failure is reported (not fatal) and the control deleted.
// The control, or null.
Control* AddReported(Screen* screen, Control* control);

class MenuBase : public Screen {
 public:
  MenuPicture* background = nullptr;  // the control list owns it
  PaletteEntry palette[256] = {};
  PaletteEntry savedPalette[256] = {};
  int32_t shadeFactor = 0xC000;
  int32_t highlightFactor = 0x14000;

  MenuBase();
  ~MenuBase() override;
  virtual void Redraw();
  void SetPalette(const PaletteEntry* colours);
  // Installs the menu's colours 48 to 151, rebuilds the remap tables,
  // draws the menu and flushes it, puts the same colours in 152 to 255 and
  // lets go of pending input.
  void Present();
  // Adds the control; when the list refuses it, the refusal is reported
  // and the control deleted. The control, or null.
  template <typename C>
  C* Add(C* control) {
    return static_cast<C*>(AddReported(this, control));
  }

  // What the menus are made of. The background picture (the first entry
  // of the menu image table) and the sparkle over it.
  SparkleControl* AddBackdrop();
  // A title of the menus folder sliding in from the right at the top; its
  // colours are the menu's palette. The brush is the caller's.
  SlidingGraphic* AddBanner(const char* file, Brush* brush);
  // The golfer card: "card.van" of the course folder over the table's card,
  // and the probe of the card's lettering. The brush is the caller's.
  StaticGraphic* AddCard(Brush* brush, int32_t* cardLoaded, int32_t* fontLoaded);
  // A push button captioned with a row of gModeText; the Back button.
  CaptionButton* AddButton(uint16_t id, int16_t textRow, int32_t x, int32_t y, int16_t key, GolfFireCallback fn);
  CaptionButton* AddBackButton(int16_t key, GolfFireCallback fn);
  // A list in the menus' frame over the rows' rectangle.
  ListBox* AddList(uint16_t id, const Rect& rows, int16_t rowHeight, ListBoxCallback select,
                   ListBoxCallback activate);
};

// The menus' notice (one OK button).
void MenuMessage(const char* text);
// A yes-or-no question over the current menu, made of up to four lines;
// yes runs the action, no only takes the question away.
void MenuMessageLines(const char* line1, const char* line2, const char* line3, const char* line4,
                  void (*yes)(int32_t));

// A picture of an image container as a control of its own brush (which it
// does not own). Its rectangle is the picture's size at the point.
void PlaceBrush(StaticGraphic* control, Brush* brush, int32_t x, int32_t y);

// The menu becomes the current screen in place of the one before, which is
// deleted.
void MakeMenuCurrent(MenuBase* menu);
// The menu becomes the current screen in place of the one before (which is
// deleted), its background is drawn into the Erase buffer, its palette is
// installed and it is presented.
void ShowMenu(MenuBase* menu);
