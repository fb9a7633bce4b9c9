#include "roundui/notice_dialog.h"

#include "app/res/ffn_font.h"
#include "app/ui/advmenu.h"
#include "app/ui/graphic_button.h"
#include "app/ui/static_graphic.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/offscreen.h"
#include "app/util/timeout.h"
#include "front/menu_object.h"
#include "os/window.h"
#include "round/game/game_queries.h"

int32_t gNoticeDone = 0;

namespace {

struct Layout {
  int16_t plate;
  Point platePoint;
  Point okPoint;
  int32_t titleY;
  int32_t firstLineY;  // -1: two line spacings under the title
};

// [front end][tall]
constexpr Layout kLayouts[2][2] = {
    {{kRoundNoticePlate, {65, 31}, {270, 405}, 65, 142}, {kRoundNoticeTallPlate, {125, 159}, {270, 289}, 183, 210}},
    {{kNoticePlate, {103, 136}, {260, 305}, 161, -1}, {kNoticeTallPlate, {188, 125}, {260, 312}, 155, -1}},
};
constexpr int32_t kTextX = 320;

void OkFired(GolfButton* ok) {
  if (auto* notice = dynamic_cast<NoticeDialog*>(ok->owner)) FinishNotice(notice);
}

}  // namespace

NoticeDialog::NoticeDialog(uint32_t fatal_, const char* title_, const char* line1, const char* line2,
                           const char* line3, const char* line4, uint32_t tall_, NoticeFinishCallback finish,
                           uint32_t modal_)
    : returnScreen(gCurrentScreen),
      frontEnd(!gGame || CurrentRoundRunning() == 0 ? 1 : 0),
      fatal(fatal_),
      tall(tall_ ? 1 : 0),
      modal(modal_),
      title(title_ ? title_ : fatal_ ? "FATAL ERROR" : "SORRY"),
      lines{line1, line2, line3, line4},
      finishCallback(finish) {
  gNoticeDone = 0;
  for (int i = 0; i < 256; ++i) remapTable[i] = uint8_t(i);
  remapTable[frontEnd ? 0x11 : 0xC1] = 0xDC;

  const Layout& l = kLayouts[frontEnd][tall];
  backdrop = new StaticGraphic(CONTROL_VISIBLE, uint16_t(l.plate), &l.platePoint, nullptr, 0);
  if (!backdrop) return;
  if (AddControl(backdrop) != ERR_NONE) {
    delete backdrop;
    backdrop = nullptr;
    return;
  }
  GraphicButton* ok = nullptr;
  if (frontEnd)
    ok = okText = new CaptionButton(CONTROL_ENABLED | CONTROL_VISIBLE, 0xFFFF, 'o', &l.okPoint, kNoticeOkFaces, "OK",
                                    kFontWhiteSlot, this);
  else
    ok = okImage = new GraphicButton(CONTROL_ENABLED | CONTROL_VISIBLE, uint16_t(kRoundNoticeOk), 'o', &l.okPoint,
                                     kRoundNoticeOk, 0, this);
  if (!ok) return;
  ok->SetClickHandler(OkFired);
  if (AddControl(ok) != ERR_NONE) {
    delete ok;
    okText = nullptr;
    okImage = nullptr;
    return;
  }
  ready = 1;
}

NoticeDialog::~NoticeDialog() = default;

void NoticeDialog::DrawNotice() {
  Screen::Draw(0);
  SlotFontMetrics m{};
  const int16_t slot = frontEnd ? kNoticeFontSlot : kRoundNoticeFontSlot;
  if (!SelectSlotFont(slot, &gOffscreens[gDrawnOffscreen], kAlignCentre, nullptr, &m)) return;
  const Layout& l = kLayouts[frontEnd][tall];
  const int32_t s = m.spacing;
  const int32_t first = l.firstLineY >= 0 ? l.firstLineY : l.titleY + 2 * s;
  // The places are baselines; the slot fonts' pen stands at the top.
  DrawText(kTextX, l.titleY - m.ascent, title);
  for (int k = 0; k < 4; ++k)
    if (lines[k]) DrawText(kTextX, first + k * s - m.ascent, lines[k]);
}

// Nothing of the notice is read after it is deleted: the caller's loop and
// the OK's input handlers go by gNoticeDone.
void FinishNotice(NoticeDialog* notice) {
  gNoticeDone = 1;
  Screen* back = notice->returnScreen;
  const NoticeFinishCallback finish = notice->finishCallback;
  const uint32_t fatal = notice->fatal, modal = notice->modal, frontEnd = notice->frontEnd;
  if (notice->backdrop) notice->backdrop->Erase(0);
  if (gCurrentScreen == notice) gCurrentScreen = nullptr;
  delete notice;
  if (frontEnd && fatal) {
    DeleteMenuObject();
    gQuitRequested = 1;
  } else if (frontEnd) {
    if (auto* menu = dynamic_cast<AdvMenu*>(back); menu && menu->backdrop) menu->backdrop->DrawToBackground();
    gCurrentScreen = back;
    if (back) back->Draw(0);
  } else if (fatal) {
    SetTimeout(nullptr, 0);
    os::postmessage(gMainWindow, WM_GOLF_MESSAGE, GM_QUIT, 0);
  } else {
    gCurrentScreen = back;
    if (back) back->Draw(0);
  }
  if (!fatal && !modal && finish) finish();
}

void RunNoticeDialog(uint32_t fatal, const char* title, const char* line1, const char* line2, const char* line3,
                     const char* line4, uint32_t tall, NoticeFinishCallback finish, uint32_t modal) {
  auto* notice = new NoticeDialog(fatal, title, line1, line2, line3, line4, tall, finish, modal);
  if (!notice) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  gCurrentScreen = notice;
  notice->DrawNotice();
  if (!modal) return;
  // The notice lives until gNoticeDone says it is finished; it is read only
  // before that. The loop also ends when the queue window has gone, since
  // then no input can come to confirm it.
  while (!gNoticeDone && !gMainWindowDestroyed) {
    os::Msg m;
    if (!os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) {
      PacedIdleStep(1);
      continue;
    }
    if (m.message == os::WM_CHAR) {
      if ((m.wp & 0xFFFF) == KEY_ENTER) {
        notice->done = 1;
        FinishNotice(notice);
      } else {
        notice->KeyDown(int16_t(m.wp & 0xFFFF));
      }
      continue;
    }
    if (m.message == os::WM_SYSKEYDOWN || m.message == os::WM_SYSCOMMAND) continue;
    if (m.window == 0) m.window = gMainWindow;
    // Translated as the main loop does: the window thread has typed the
    // characters of the other keys already, and a second translation would
    // type them twice.
    if (m.message == os::WM_KEYDOWN && m.wp >= os::VK_NUMPAD0 && m.wp <= os::VK_NUMPAD0 + 9)
      os::translatemessage(&m);
    os::dispatchmessage(&m);
  }
}
