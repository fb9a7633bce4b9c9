// The in-round message dialog: a short message in capitals over the
// display with one to three picture buttons (OK, NO, CANCEL of the
// in-round image table), answered by a button, its hot key or the
// keyboard modal loop: 1 OK (Enter, 'o'), 2 NO ('n'), 3 CANCEL (Esc, '.',
// 'c').
#pragma once
#include <cstdint>

#include "app/ui/screen.h"
#include "app/util/memory.h"
#include "app/util/rect.h"

class BrushTable;
class GolfButton;

// Images and ids of the in-round image table.
constexpr int16_t kGolfDialogBackdrop = 37;
constexpr int16_t kGolfDialogOk = 13, kGolfDialogNo = 14, kGolfDialogCancel = 15;

class GolfDialog : public Screen, public GameAllocated {
 public:
  GolfDialog() = default;
  // Builds the backdrop and the buttons (none for a count outside 1..3)
  // and keeps the text in capitals. ready is 0 when a control could not be
  // made.
  GolfDialog(const char* text, int32_t buttons);
  ~GolfDialog() override;

  // Draws the controls, then the text wrapped into its rectangle.
  virtual void Present();

  // 1, 2 or 3: written by a button or by the keyboard modal loop.
  int32_t result = 0;
  char* text = nullptr;  // owned
  BrushTable* images = nullptr;  // owned: the in-round pictures the controls show
  int32_t ready = 1;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

// Where the text is wrapped.
constexpr Rect kGolfDialogTextRect{150, 175, 494, 455};

// The fire callback of the three buttons: ends the modal loop with the
// button's answer.
void GolfDialogButtonClick(GolfButton* button);

// Shows the dialog and waits for the answer (1, 2 or 3); 0 when it was not
// shown (a menu object of the front end is open, or it could not be made).
// With deleteIt the dialog is deleted before returning.
int32_t RunGolfDialog(const char* text, int32_t buttons, int32_t deleteIt);
