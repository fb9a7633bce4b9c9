#include "front/change_disc.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/res/course_data.h"
#include "app/res/ffn_font.h"
#include "app/ui/graphic_button.h"
#include "app/ui/sparkle.h"
#include "app/ui/static_graphic.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "app/util/refresh.h"
#include "app/util/timeout.h"
#include "course/load/course_list.h"
#include "lib/gfx/window.h"
#include "os/time.h"
#include "os/window.h"

const char* const gChangeDiscTexts[kChangeDiscMessages] = {
    "Please Insert %s CD",
    "Looking for CD. Please wait or press CANCEL.",
    "No courses found on CD. Please reinsert.",
    "No courses found on hard drive. Please insert CD.",
    "Looking for courses. Please wait.",
    "Cannot find CD, Please reinsert or press CANCEL.",
};
int32_t gChangeDiscRedraw = 0;
const Point gChangeDiscOrigin{163, 133};

namespace {

constexpr int32_t kLooking = 1, kNoCoursesOnDisc = 2, kNoCoursesInstalled = 3, kRescanning = 4, kCannotFind = 5;
constexpr uint16_t kPanelImage = 86;
constexpr int16_t kButtonFaces[3] = {87, 88, 89};
const Point kCancelAt{173, 305};
const Point kOkAt{329, 305};
// The message's block: four lines of its font from this top.
constexpr int32_t kMessageLeft = 322, kMessageTop = 183, kMessageRight = 450;
constexpr uint32_t kPollRestMs = 10;

ChangeDiscDialog* CurrentDialog() { return dynamic_cast<ChangeDiscDialog*>(gCurrentScreen); }

// The screen keeps a control once it is in its list; one it refused is the
// caller's to delete.
template <typename C>
C* Add(ChangeDiscDialog* dialog, C* control) {
  if (!control) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return nullptr;
  }
  if (const ErrorCode code = dialog->AddControl(control); code != ERR_NONE) {
    ErrorBox(code, 0);
    delete control;
    return nullptr;
  }
  return control;
}

void CopyWholeScreen(int16_t to, int16_t from) {
  CopyBufferRect(&gOffscreens[to], &gScreenRect, &gOffscreens[from], &gScreenRect);
}

// After the choice has succeeded. The dialog, and the button whose callback
// is running, are gone once this returns.
void CloseDialog(ChangeDiscDialog* dialog) {
  dialog->Screen::Erase(0);
  gCurrentScreen = dialog->previousScreen;
  // The screen below compares the pointer with where it last saw it, not
  // with where this dialog did (its press on OK saw the pointer there).
  if (gCurrentScreen) SetSeenMousePosition(dialog->previousSeenMouse);
  delete dialog;
  CopyWholeScreen(gEraseOffscreen, gAuxOffscreen);
  if (gChangeDiscRedraw && gCurrentScreen) {
    gCurrentScreen->Draw(0);
    RefreshScreen();
  }
  FlushInput();
}

// Message 0 with the name put in; a name too long for the buffer is cut,
// so that the end of the message still shows.
void FormatPrompt(char* out, size_t size, const char* name) {
  const char* format = gChangeDiscTexts[0];
  const char* hole = std::strstr(format, "%s");
  const size_t head = size_t(hole - format), tail = std::strlen(hole + 2);
  const size_t room = size - 1 - head - tail;
  std::snprintf(out, size, "%.*s%.*s%s", int(head), format, int(room), name, hole + 2);
}

// The end of both choices: with a course in the rebuilt list the dialog
// closes and the caller hears of it; without, it says so and stays.
void RescanThenClose(ChangeDiscDialog* dialog, int32_t noCourseState, ChangeDiscCallback callback) {
  if (!RescanCourses()) {
    dialog->SetState(noCourseState);
    return;
  }
  CloseDialog(dialog);
  if (callback) callback(0);
}

bool IsPress(uint32_t message) {
  return message == os::WM_LBUTTONDOWN || message == os::WM_LBUTTONDBLCLK || message == os::WM_RBUTTONDOWN ||
         message == os::WM_RBUTTONDBLCLK;
}

}  // namespace

ChangeDiscDialog::ChangeDiscDialog(Screen* previous, ChangeDiscCallback cancel, ChangeDiscCallback ok, const char* name)
    : previousScreen(previous), previousSeenMouse(SeenMousePosition()), okCallback(ok), cancelCallback(cancel) {
  const char* n = name ? name : "Course";
  const size_t len = strnlen(n, sizeof courseName - 1);
  std::memcpy(courseName, n, len);
  courseName[len] = 0;
  if (const ErrorCode code = Open(4); code != ERR_NONE) {
    ErrorBox(code, 0);
    return;
  }
  // The game's objects come from zero-filled blocks, and new gives 0 when
  // memory is short.
  if (StaticGraphic* panel =
          Add(this, new StaticGraphic(CONTROL_VISIBLE, kPanelImage, &gChangeDiscOrigin, nullptr, 1))) {
    panel->DrawToBackground();
    if (SparkleControl* sparkle = Add(this, new SparkleControl)) {
      const Rect r = panel->GetRect();
      sparkle->AddRegion(r.left, r.top, r.right, r.bottom);
    }
  }
  constexpr uint32_t kActive = CONTROL_ENABLED | CONTROL_VISIBLE;
  cancelButton =
      new CaptionButton(kActive, 0xFFFF, 'c', &kCancelAt, kButtonFaces, "CANCEL", int16_t(kFontWhiteSlot), this);
  if (cancelButton) cancelButton->SetClickHandler(OnChangeDiscCancel);
  cancelButton = Add(this, cancelButton);
  okButton = new CaptionButton(kActive, 0xFFFE, 'o', &kOkAt, kButtonFaces, "OK", int16_t(kFontWhiteSlot), this);
  if (okButton) okButton->SetClickHandler(OnChangeDiscOk);
  okButton = Add(this, okButton);
}

ChangeDiscDialog::~ChangeDiscDialog() = default;

void ChangeDiscDialog::DrawMessage() {
  Screen::Draw(0);
  SlotFontMetrics m{};
  Window* w = gOffscreens[gDrawnOffscreen].window;
  if (!w || !SelectSlotFont(kFontWhiteSlot, &gOffscreens[gDrawnOffscreen], kAlignCentre, nullptr, &m)) return;
  const int32_t h = m.spacing;
  const Rect r{kMessageLeft, kMessageTop, kMessageRight, kMessageTop + 4 * h};
  char text[256];
  if (state == 0)
    FormatPrompt(text, sizeof text, courseName);
  else
    std::snprintf(text, sizeof text, "%s", gChangeDiscTexts[state >= 0 && state < kChangeDiscMessages ? state : 0]);
  // The font's pen stands at the top of a line: the first line's baseline
  // comes one line below the block's top. A name too long for the four
  // lines is cut off at the block's edge rather than spill over the panel.
  const int32_t clip[4] = {w->minx, w->miny, w->maxx, w->maxy};
  setwindowclip(w, r.left, r.top, r.right, r.bottom);
  DrawTextWrapped(h - m.ascent, text, &r, h);
  setwindowclip(w, clip[0], clip[1], clip[2], clip[3]);
  InvalidateScreenRect(&r);
}

void ChangeDiscDialog::SetState(int32_t newState) {
  state = newState;
  DrawMessage();
  FlushScreen();
}

// No device notice reaches this platform: the drive itself is asked.
int32_t ChangeDiscDialog::PollForDisc(bool timedOut) {
  SetState(timedOut ? kCannotFind : kLooking);
  LocateGameDisc();
  gDiscPresent = gDiscDir.label[0] && FileSpec::FolderExists(&gDiscDir) ? 1 : 0;
  return IsDiscPresent() ? 1 : 0;
}

// A click may have come and gone between two passes: the presses waiting in
// the queue count as well as a button held now.
int32_t ChangeDiscDialog::CancelClicked() {
  int16_t x = 0, y = 0;
  GetMousePosition(&x, &y);
  bool pressed = false;
  os::Msg m;
  while (os::peekmessage(&m, gMainWindow, os::WM_LBUTTONDOWN, os::WM_RBUTTONDBLCLK, os::PM_REMOVE))
    if (IsPress(m.message) && !pressed) {
      pressed = true;
      x = int16_t(os::lparamx(m.lp));
      y = int16_t(os::lparamy(m.lp));
    }
  if (!cancelButton || !cancelButton->HitTest(x, y, 0)) {
    BeginWaitCursor();
    return 0;
  }
  if (!pressed && !PollMouseButtons()) return 0;
  return cancelButton->MouseDown(x, y, 0) ? 1 : 0;
}

void ShowChangeDiscDialog(ChangeDiscCallback cancelCallback, ChangeDiscCallback okCallback, const char* name,
                          int32_t redrawOnClose) {
  gChangeDiscRedraw = redrawOnClose;
  CopyWholeScreen(gAuxOffscreen, gEraseOffscreen);
  auto* dialog = new (std::nothrow) ChangeDiscDialog(gCurrentScreen, cancelCallback, okCallback, name);
  if (!dialog) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  CopyWholeScreen(gDrawnOffscreen, gEraseOffscreen);
  InvalidateScreenRect(&gScreenRect);
  gCurrentScreen = dialog;
  dialog->DrawMessage();
  FlushScreen();
}

int32_t IsDiscPresent() { return gDiscPresent; }

int32_t RescanCourses() {
  BuildCourseList();
  return GetCourseCount() != 0 ? 1 : 0;
}

void OnChangeDiscCancel(GolfButton*) {
  ChangeDiscDialog* dialog = CurrentDialog();
  if (!dialog) return;
  dialog->SetState(kRescanning);
  const ChangeDiscCallback callback = dialog->cancelCallback;
  BeginWaitCursor();
  RescanThenClose(dialog, kNoCoursesInstalled, callback);
}

// The wait runs inside the press's dispatch and does not return to the main
// loop until the disc is found, CANCEL is clicked or the program is asked to
// end; it rests a little each pass.
void OnChangeDiscOk(GolfButton*) {
  ChangeDiscDialog* dialog = CurrentDialog();
  if (!dialog) return;
  dialog->SetState(kLooking);
  const ChangeDiscCallback callback = dialog->okCallback;
  BeginWaitCursor();
  const uint32_t deadline = os::ticks() + kChangeDiscWaitMs;
  for (;;) {
    const bool timedOut = int32_t(os::ticks() - deadline) > 0;
    if (dialog->PollForDisc(timedOut)) break;
    if (dialog->CancelClicked()) return;
    if (QuitPending()) return;
    SleepMs(kPollRestMs);
  }
  RescanThenClose(dialog, kNoCoursesOnDisc, callback);
}
