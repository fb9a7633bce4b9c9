// The change-disc dialog: asks for the disc that holds a course, waits for
// it and builds the course list again (OK), or goes on with the courses on
// the hard drive (CANCEL). It is a plain screen, not a modal dialog: shown,
// it returns at once and the main loop hands it input; the work is done in
// its buttons' fire callbacks, and a choice that succeeds closes it, puts
// the previous screen back and calls the caller's callback for the button.
// A widget of the framework's kind, kept with the menus that show it because
// it builds the course list again.
#pragma once
#include <cstdint>

#include "app/ui/screen.h"
#include "app/util/rect.h"

class CaptionButton;
class GolfButton;

using ChangeDiscCallback = void (*)(int32_t value);

// The messages, by the dialog's state.
constexpr int kChangeDiscMessages = 6;
extern const char* const gChangeDiscTexts[kChangeDiscMessages];
// Whether the screen below is drawn again when a dialog closes.
extern int32_t gChangeDiscRedraw;
// Where the dialog's panel goes.
extern const Point gChangeDiscOrigin;

// OK waits this long for the disc before it says it cannot find it.
constexpr uint32_t kChangeDiscWaitMs = 5000;

class ChangeDiscDialog : public Screen {
 public:
  int32_t state = 0;
  Screen* previousScreen = nullptr;
  Point previousSeenMouse{-1, -1};  // where the screen below last saw the pointer
  CaptionButton* cancelButton = nullptr;  // the control list's
  CaptionButton* okButton = nullptr;      // the control list's
  ChangeDiscCallback okCallback = nullptr;
  ChangeDiscCallback cancelCallback = nullptr;
  char courseName[256] = {};

  // A null name is "Course"; a longer name than the field holds is cut.
  // Draws the panel into the Erase buffer.
  ChangeDiscDialog(Screen* previous, ChangeDiscCallback cancelCallback, ChangeDiscCallback okCallback,
                   const char* name);
  ~ChangeDiscDialog() override;

  // The controls, then the message of the state, into the Drawn buffer.
  void DrawMessage();
  void SetState(int32_t newState);
  // Shows "looking" (or, timed out, "cannot find") and asks the disc drive
  // whether the disc is in; 1 when it is (it has then been located).
  int32_t PollForDisc(bool timedOut);
  // 1 when a press on CANCEL has been taken and CANCEL has run.
  int32_t CancelClicked();
};

// Shows the dialog over the current screen and returns.
void ShowChangeDiscDialog(ChangeDiscCallback cancelCallback, ChangeDiscCallback okCallback, const char* name,
                          int32_t redrawOnClose);
int32_t IsDiscPresent();
// 1 when the course list, built again, holds a course.
int32_t RescanCourses();
// The buttons' fire callbacks; they act on the dialog that is the current
// screen.
void OnChangeDiscCancel(GolfButton* button);
void OnChangeDiscOk(GolfButton* button);
