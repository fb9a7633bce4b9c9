#include "roundui/golf_dialog.h"

#include <cstring>

#include "app/res/brush_table.h"
#include "app/res/ffn_font.h"
#include "app/ui/graphic_button.h"
#include "roundui/notice_dialog.h"
#include "app/ui/static_graphic.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/offscreen.h"
#include "app/util/refresh.h"
#include "app/util/str_util.h"
#include "course/anim/anim_list.h"
#include "front/menu_object.h"
#include "net/comm.h"
#include "round/game/game.h"

namespace {

constexpr Point kBackdropAt{130, 155};
constexpr Point kOkAlone{270, 275}, kOkBeside{390, 275}, kNoAt{150, 275}, kCancelAt{270, 275};

}  // namespace

GolfDialog::GolfDialog(const char* message, int32_t buttons) {
  SetModalDone(0);
  const size_t n = message ? std::strlen(message) : 0;
  text = new char[n + 1];
  if (n) std::memcpy(text, message, n);
  text[n] = 0;
  StrToUpperLatin1(text);

  // A control that cannot be made is reported and left out.
  const auto add = [this](Control* c) {
    if (!c) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      ready = 0;
      return;
    }
    if (const ErrorCode e = AddControl(c); e != ERR_NONE) {
      delete c;
      ErrorBox(e, 0);
      ready = 0;
    }
  };
  // The plate and the buttons are pictures of the in-round interface's own
  // table. No screen makes that table current, and the dialog is shown from
  // the front end as well as in a round (where no table is current once the
  // front end's has gone), so the dialog reads the table itself and keeps
  // it while its controls point into it.
  images = new BrushTable(kRoundImageTable, &gUiDir);
  BrushTable* const outer = GetCurrentBrushTable();
  SetCurrentBrushTable(images);
  add(new ErasingGraphic(CONTROL_VISIBLE, uint16_t(kGolfDialogBackdrop), &kBackdropAt, kGolfDialogBackdrop, this, 0));
  const auto button = [this, &add](int16_t image, int16_t key, const Point& at) {
    auto* b = new GraphicButton(CONTROL_ENABLED | CONTROL_VISIBLE, uint16_t(image), key, &at, image, 0, this);
    if (b) b->SetClickHandler(GolfDialogButtonClick);
    add(b);
  };
  if (buttons == 3) button(kGolfDialogCancel, 'c', kCancelAt);
  if (buttons == 2 || buttons == 3) button(kGolfDialogNo, 'n', kNoAt);
  if (buttons >= 1 && buttons <= 3) button(kGolfDialogOk, 'o', buttons == 1 ? kOkAlone : kOkBeside);
  SetCurrentBrushTable(outer);
}

GolfDialog::~GolfDialog() {
  delete[] text;
  // The controls go with the screen after this; none draws as it goes.
  delete images;
}

void GolfDialog::Present() {
  Screen::Draw(0);
  if (!text) return;
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  SlotFontMetrics m{};
  if (!SelectSlotFont(kRoundNoticeFontSlot, drawn, kAlignCentre, nullptr, &m)) return;
  DrawTextWrapped(0, text, &kGolfDialogTextRect, 0);
  InvalidateScreenRect(&kGolfDialogTextRect);
}

void GolfDialogButtonClick(GolfButton* button) {
  SetModalDone(1);
  auto* dialog = dynamic_cast<GolfDialog*>(gCurrentScreen);
  if (!dialog || !button) return;
  switch (button->id) {
    case kGolfDialogOk: dialog->result = 1; break;
    case kGolfDialogNo: dialog->result = 2; break;
    case kGolfDialogCancel: dialog->result = 3; break;
    default: break;
  }
}

int32_t RunGolfDialog(const char* text, int32_t buttons, int32_t deleteIt) {
  if (gMenuObject) return 0;
  SetAnimationsSuspended(1);
  // A dialog over another keeps the outer one's flag when it goes.
  const uint32_t outerUp = gGame ? gGame->modalDialogUp : 0;
  if (gGame) gGame->modalDialogUp = 1;
  SetCommModalDialog(gGame ? gGame->modalDialogUp : 0);
  // Before the dialog's list is opened, which forgets the place.
  const Point previousSeen = SeenMousePosition();
  auto* dialog = new GolfDialog(text, buttons);
  if (!dialog) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    if (gGame) gGame->modalDialogUp = outerUp;
    SetCommModalDialog(gGame ? gGame->modalDialogUp : 0);
    SetAnimationsSuspended(0);
    return 0;
  }
  const Rect screen{0, 0, gScreenWidth, gScreenHeight};
  CopyBufferRect(&gOffscreens[gDrawnOffscreen], &screen, &gOffscreens[gEraseOffscreen], &screen);
  Screen* previous = gCurrentScreen;
  gCurrentScreen = dialog;
  dialog->Present();
  RefreshScreen();
  RunKeyModalLoop(dialog, &dialog->result);
  const int32_t answer = dialog->result;
  if (deleteIt) delete dialog;
  gCurrentScreen = previous;
  // The screen below compares the pointer with where it last saw it, not
  // with where the dialog did (its press on a button saw the pointer there):
  // the control under the pointer lights at its next pass.
  if (previous) SetSeenMousePosition(previousSeen);
  if (gGame) gGame->modalDialogUp = outerUp;
  SetCommModalDialog(gGame ? gGame->modalDialogUp : 0);
  SetAnimationsSuspended(0);
  return answer;
}
