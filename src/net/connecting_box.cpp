/*
 * Covers the lobby with one box while the login is pending and decides how the wait ends.
 * ShowConnectingBox builds it and the constructor puts it in gConnectingBox. Each Idle then takes
 * at most one transport event and passes it to HandleConnectingEvent, which deletes the box once
 * the answer is known. The time-out, Esc and the Cancel button all end in GiveUp instead. Both
 * ways can delete the box from inside its own methods, so no member may be used after either call.
 */
#include "net/connecting_box.h"

#include <algorithm>
#include <new>

#include "app/res/ffn_font.h"
#include "app/ui/shell_animation.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "front/dialog_image_button.h"
#include "front/message_box.h"
#include "net/comm.h"
#include "net/lobby_screen.h"
#include "net/net_connection.h"
#include "net/net_transport.h"
#include "os/time.h"

ConnectingClock gConnectingClock = nullptr;
ConnectingBox* gConnectingBox = nullptr;

namespace {

constexpr int32_t kMarginX = 25, kMarginY = 30;
// The Cancel picture (80 x 28, placed by its middle) sits centred near the
// frame's bottom; the text keeps above it.
constexpr int32_t kButtonRise = 28, kTextAboveButton = 18;

uint32_t Now() { return gConnectingClock ? gConnectingClock() : os::ticks(); }

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

// Clears the global before the delete, so that code reached from the destructor finds no box.
// Without a box it does nothing.
void DeleteBox() {
  ConnectingBox* box = gConnectingBox;
  if (!box) return;
  gConnectingBox = nullptr;
  delete box;
}

}  // namespace

// The frame is centred: on a 640 x 480 screen it starts at 160, 192 and is 320 wide and 96 high.
ConnectingBox::ConnectingBox(const char* text_)
    : AdvDialog(nullptr, nullptr, gScreenWidth / 4, 2 * gScreenHeight / 5, &gFontsDir, "qrfadv.ffn", gScreenWidth / 2,
                gScreenHeight / 5),
      text(text_) {
  gConnectingBox = this;
  hideOnEnd = 0;
  redrawOwnerOnClose = 0;
  // Taken before the first Present, while the background is still clean. If the allocation fails,
  // the places that restore it skip that step.
  savedPixels = new (std::nothrow) SavedPixels(frame);
  cancelButton = AddDialogImageButton(this, 0, KEY_ESCAPE, "btncance.fsh", x + width / 2, y + height - kButtonRise,
                                      [](GenericControl*) {
                                        if (gConnectingBox) gConnectingBox->GiveUp();
                                      });
  startMs = Now();
}

ConnectingBox::~ConnectingBox() {
  if (gConnectingBox == this) gConnectingBox = nullptr;
  if (savedPixels) {
    savedPixels->Restore();
    delete savedPixels;
    savedPixels = nullptr;
  }
}

void ConnectingBox::Present(int32_t update) {
  AdvDialog::Draw(update);
  if (!font || !text || !Drawn()->window) return;
  SetFfnFont(font, Drawn(), kAlignCentre, 0xFFFF, 0x0000, 0, 1);
  const int32_t line = GetFontHeight();
  // The text ends 4 pixels above the button once the button has a place inside the frame; until
  // then 28 + 18 = 46 pixels are kept free at the bottom.
  int32_t bottom = y + height - kMarginY;
  if (cancelButton && cancelButton->rect.top > y) bottom = std::min(bottom, cancelButton->rect.top - 4);
  else if (cancelButton) bottom = std::min(bottom, y + height - kButtonRise - kTextAboveButton);
  const Rect r{x + kMarginX, y + kMarginY, x + width - kMarginX, bottom};
  DrawTextWrapped(line, text, &r, line);
  SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  InvalidateScreenRect(&frame);
}

void ConnectingBox::Hide(int32_t update) {
  if (savedPixels) savedPixels->Restore();
  if (update) FlushScreen();
}

bool ConnectingBox::KeyDown(int16_t key) {
  if (key == KEY_ESCAPE) {
    GiveUp();
    return true;
  }
  return AdvDialog::KeyDown(key);
}

bool ConnectingBox::Idle() {
  Screen::Idle();
  // The lobby's own idle tick does not run under the box, so its animation is moved on from here.
  if (gLobbyScreen && gLobbyScreen->netAnimation) gLobbyScreen->netAnimation->Update();
  // A server that never answers is given up after the time-out.
  if (Now() - startMs >= kConnectTimeoutMs) {
    GiveUp();
    return true;
  }
  os::Msg e;
  if (gNetTransport && gNetTransport->GetEvent(&e)) HandleConnectingEvent(uint32_t(e.wp), intptr_t(e.lp));
  return true;
}

void ConnectingBox::GiveUp() {
  // The box goes first, so that the lobby is current under the message.
  if (gConnectingBox == this) gConnectingBox = nullptr;
  delete this;
  StopComm();
  SetCommPhase(COMM_PHASE_IDLE);
  ShowMessageBox(kCouldNotConnectText, 1);
  OpenNetConnectionScreen();
}

void ShowConnectingBox() {
  // An older box goes first: its destructor puts the background back before the new box saves what
  // lies under it.
  DeleteBox();
  auto* box = new (std::nothrow) ConnectingBox(kConnectingText);
  if (box) box->Present(1);
}

void HandleConnectingEvent(uint32_t code, intptr_t param) {
  if (code != LOBBY_DISCONNECTED) {
    // Whatever else comes while the box is up is lost.
    FreeEventParam(code, param);
    return;
  }
  // The parameter of this event is a plain number, not a block, so there is nothing to free.
  switch (uint32_t(param)) {
    case 0:  // accepted: the status and the login go again on the live connection
      DeleteBox();
      PublishPlayerStatus();
      return;
    case 1:
      DeleteBox();
      ShowMessageBox("Could not connect to Server.", 1);
      LeaveLobby();
      return;
    case 3:
      DeleteBox();
      ShowMessageBox("Server closed connection.", 1);
      LeaveLobby();
      return;
    case 5:  // refused: the lobby shows the server's text and leaves on the second 5
      DeleteBox();
      return;
    default:
      return;
  }
}
