/*
 * Holds what the front-end menus share: loading their pictures, adding their usual controls,
 * asking questions and putting a finished menu on the screen. A menu's constructor calls the Add
 * functions, and AddBanner also takes the menu's palette from the banner picture. ShowMenu then
 * deletes the previous screen, draws the backdrop and calls Present, which installs the palette
 * and builds the two colour remaps before it draws. Brushes given to AddBanner, AddCard and
 * PlaceBrush stay the caller's; the controls only point at them.
 */
#include "front/menus/menu_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/res/brush_table.h"
#include "app/res/course_data.h"
#include "app/ui/graphic_button.h"
#include "app/ui/sliding_graphic.h"
#include "app/ui/sparkle.h"
#include "app/res/menu_text.h"
#include "app/res/van.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "front/confirm_dialog.h"
#include "front/menus/menu_images.h"
#include "front/message_box.h"
#include "lib/sys/byteorder.h"

uint8_t gShadeRemap[256];
uint8_t gHighlightRemap[256];
PaletteEntry gMenuScreenPalette[256];

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

// The menu's colours into the range record at first, applied to the screen
// palette and given to the display.
void InstallRange(const PaletteEntry* colours, int first) {
  gPaletteRange.first = first;
  gPaletteRange.count = kMenuPaletteCount;
  // The colours are read from kMenuPaletteFirst whatever first is; first only says where they are
  // put. Present uses this to install the same colours at two places.
  std::memcpy(&gPaletteRange.entries[first], &colours[kMenuPaletteFirst], kMenuPaletteCount * sizeof(PaletteEntry));
  // The record is the first index and the count, four little-endian bytes each, followed by the
  // colours at four bytes each.
  uint8_t record[8 + kMenuPaletteCount * 4];
  putle32(record, uint32_t(first));
  putle32(record + 4, kMenuPaletteCount);
  std::memcpy(record + 8, &gPaletteRange.entries[first], kMenuPaletteCount * sizeof(PaletteEntry));
  LoadPaletteRange(record, sizeof record, gMenuScreenPalette);
  SetBufferPalette(Drawn(), gMenuScreenPalette);
}

}  // namespace

// The factor is 16.16 fixed point: with 0x8000 a component of 200 becomes 100, and with 0x18000 it
// would be 300 and is held at 255. The product is taken in 64 bits so that a large factor can't
// overflow it.
void BuildMenuRemap(const PaletteEntry* colours, int32_t factor, uint8_t* table) {
  for (int i = 0; i < 256; ++i) {
    auto scaled = [factor](uint8_t c) { return int(std::min<int64_t>(255, (int64_t{c} * factor) >> 16)); };
    const int n = FindNearestColourOutside(colours, 256, kReservedColoursFirst, 255, scaled(colours[i].red),
                                           scaled(colours[i].green), scaled(colours[i].blue));
    // Whatever the search gives, a remap never names a reserved colour.
    table[i] = uint8_t(n >= 0 && n < kReservedColoursFirst ? n : 0);
  }
}

// Tries to load a brush of its own from the menus folder, under the name the brush table gives for
// imageIndex. Only when that succeeds is noOwnBrush cleared and the rectangle set to the picture's
// size; otherwise the image the base class chose stays, and the destructor has nothing to free.
MenuPicture::MenuPicture(uint32_t flags_, uint16_t id_, const Point* topLeft, int16_t imageIndex, Screen* owner_,
                         uint32_t translucent)
    : StaticGraphic(flags_, id_, topLeft, imageIndex, owner_, translucent) {
  ownBrush = new (std::nothrow) Brush{};
  const char* name = GetCurrentBrushTable()->GetName(imageIndex);
  if (ownBrush && name && *name &&
      LoadBrushFile(ownBrush, &gMenusDir, name, 0, 0, 0) == ERR_NONE && ownBrush->loaded) {
    noOwnBrush = 0;
    image = ownBrush;
    rect.right = rect.left + ownBrush->width;
    rect.bottom = rect.top + ownBrush->height;
  } else if (ownBrush) {
    Brush::Free(ownBrush);
    delete ownBrush;
    ownBrush = nullptr;
  }
}

MenuPicture::~MenuPicture() {
  if (!noOwnBrush && ownBrush) {
    Brush::Free(ownBrush);
    delete ownBrush;
  }
}

void MenuPicture::Draw(int32_t toScreen) { StaticGraphic::Draw(toScreen); }

MenuTextArea::MenuTextArea(uint16_t id_, const Rect& area, Writer writer_, Screen* owner_)
    : ErasingGraphic(CONTROL_ENABLED | CONTROL_VISIBLE, id_, &area, -1, owner_, 0), writer(writer_) {}

void MenuTextArea::Draw(int32_t toScreen) {
  if (!Visible()) return;
  const Rect r = rect;
  // Puts the clean background back first, or new text would be written over the old.
  CopyBufferRect(Drawn(), &r, &gOffscreens[gEraseOffscreen], &r);
  if (writer) writer(r);
  if (toScreen)
    CopyRectToDisplay(r);
  else
    InvalidateScreenRect(&r);
}

MenuBase::MenuBase() { Open(64); }

MenuBase::~MenuBase() = default;

void MenuBase::Redraw() { Draw(0); }

void MenuBase::SetPalette(const PaletteEntry* colours) {
  if (colours) std::memcpy(palette, colours, sizeof palette);
}

// The order matters: the remaps are worked out from gMenuScreenPalette, which the first
// InstallRange has just filled, and are ready before Redraw. The second InstallRange comes only
// after the drawn menu has been flushed.
void MenuBase::Present() {
  InstallRange(palette, kMenuPaletteFirst);
  BuildMenuRemap(gMenuScreenPalette, shadeFactor, gShadeRemap);
  BuildMenuRemap(gMenuScreenPalette, highlightFactor, gHighlightRemap);
  Redraw();
  FlushScreen();
  InstallRange(palette, kReservedColoursFirst);
  FlushInput();
}

// Takes over the control: one that can't be added is reported and deleted here, so the caller only
// has to check for null and must not delete it again.
Control* AddReported(Screen* screen, Control* control) {
  if (!control) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return nullptr;
  }
  if (const ErrorCode err = screen->AddControl(control); err != ERR_NONE) {
    ErrorBox(err, 0);
    delete control;
    return nullptr;
  }
  return control;
}

namespace {
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr int16_t kFaces[3] = {87, 88, 89};
constexpr Point kCardAt{44, 107};
}  // namespace

SparkleControl* MenuBase::AddBackdrop() {
  const Point top{0, 0};
  background = Add(new MenuPicture(kShown, 0, &top, kMenuBackgroundImage, this, 0));
  return Add(new SparkleControl);
}

SlidingGraphic* MenuBase::AddBanner(const char* file, Brush* brush) {
  PaletteEntry colours[256] = {};
  if (LoadVanImage(brush, &gMenusDir, file, colours) != ERR_NONE) ErrorBox(ERR_MEMORY_FULL, 0);
  SetPalette(colours);
  const Rect r{640, 32, 640 + brush->width, 32 + brush->height};
  SlidingGraphic* banner = Add(new SlidingGraphic(kShown, 1, &r, -1, this, 1));
  // A picture that failed to load leaves the banner without an image, but the control is still
  // returned. The brush must outlive the banner or be taken from it before it is freed.
  if (banner) banner->image = brush->loaded ? brush : nullptr;
  return banner;
}

// The two flags are written only when the card's picture has loaded, so the caller has to set them
// to 0 beforehand. The font is not tried without the picture.
StaticGraphic* MenuBase::AddCard(Brush* brush, int32_t* cardLoaded, int32_t* fontLoaded) {
  StaticGraphic* card = Add(new StaticGraphic(kShown, 2, &kCardAt, kMenuCardImage, this, 1));
  if (card && LoadVanImage(brush, &gCourseDir, "card.van", nullptr) == ERR_NONE) {
    *cardLoaded = 1;
    PlaceBrush(card, brush, kCardAt.x, kCardAt.y);
    *fontLoaded = LoadVanFont(nullptr, &gCourseDir, "cardfnt.van") == 0;
  }
  return card;
}

CaptionButton* MenuBase::AddButton(uint16_t id, int16_t textRow, int32_t x, int32_t y, int16_t key,
                                   GolfFireCallback fn) {
  const Point at{x, y};
  CaptionButton* b = Add(new CaptionButton(kShown, id, key, &at, kFaces, gModeText[textRow], 0, this));
  if (b) b->fireCallback = fn;
  return b;
}

CaptionButton* MenuBase::AddBackButton(int16_t key, GolfFireCallback fn) {
  const Point at{552, 409};
  CaptionButton* b = Add(new CaptionButton(kShown, 30, key, &at, kMenuBackImages, nullptr, 0, this));
  if (b) b->fireCallback = fn;
  return b;
}

ListBox* MenuBase::AddList(uint16_t id, const Rect& rows, int16_t rowHeight, ListBoxCallback select,
                           ListBoxCallback activate) {
  ListBoxTemplate t{};
  t.listRect = rows;
  t.frameImage = kMenuListImage;
  // The frame begins 10 pixels outside the rows on the left and top: rows at 450, 110 put it at
  // 440, 100.
  t.framePoint = Point{rows.left - 10, rows.top - 10};
  // No row is selected at first; the menu selects one itself once the list is filled.
  t.initialRow = -1;
  t.rowHeight = rowHeight;
  t.indent = 6;
  t.unavailableFont = 3;
  t.currentFont = 2;
  t.normalFont = 0;
  t.selectCallback = select;
  t.activateCallback = activate;
  t.hasSelectionBar = 1;
  return Add(new ListBox(kShown, id, 0, &t, this));
}

void MenuMessage(const char* text) { ShowMessageBox(text ? text : "", 1, kBoxOk, nullptr, 0); }

// Joins the lines with line breaks and leaves out null or empty ones, so no blank line appears.
// The call returns while the question is still open; what depends on the answer belongs in yes.
void MenuMessageLines(const char* line1, const char* line2, const char* line3, const char* line4,
                  void (*yes)(int32_t)) {
  std::string text;
  for (const char* line : {line1, line2, line3, line4}) {
    if (!line || !*line) continue;
    if (!text.empty()) text += '\n';
    text += line;
  }
  // The box copies nothing: it keeps the text only while it is drawn, which
  // its constructor does.
  new (std::nothrow) ConfirmDialog(text.c_str(), yes, nullptr, -1, -1);
}

// Without a loaded brush the control loses its image and shrinks to an empty rectangle at x, y.
void PlaceBrush(StaticGraphic* control, Brush* brush, int32_t x, int32_t y) {
  if (!control) return;
  control->image = brush && brush->loaded ? brush : nullptr;
  const int32_t w = control->image ? brush->width : 0, h = control->image ? brush->height : 0;
  control->SetRect(Rect{x, y, x + w, y + h});
}

void MakeMenuCurrent(MenuBase* menu) {
  if (gCurrentScreen && gCurrentScreen != menu) {
    Screen* old = gCurrentScreen;
    // Cleared before the delete, so that the old screen's destructor doesn't find itself as the
    // current screen. Pointers to the old screen are invalid from here on.
    gCurrentScreen = nullptr;
    delete old;
  }
  gCurrentScreen = menu;
}

void ShowMenu(MenuBase* menu) {
  if (!menu) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  MakeMenuCurrent(menu);
  if (menu->background) menu->background->DrawToBackground();
  menu->Present();
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
}

// The buffer must hold 16 bytes. The number is the id plus one, kept to two digits: id 0 gives
// Probak01.van and id 99 gives Probak00.van.
void ProPortraitName(int32_t golferId, char* buffer) {
  std::snprintf(buffer, 16, "Probak%02i.van", int(golferId + 1) % 100);
}
