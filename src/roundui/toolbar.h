// The in-round toolbar: the blue bar along the bottom of the screen with the
// player's commands as text buttons, the two status texts at its left end,
// the Clubs tear-off with the club display, and the spin indicator.
//
// One Toolbar exists at a time, shared by the screen roots that show it:
// each root holds a ToolbarProxy that forwards input, ticks and drawing to
// it. The first proxy makes the toolbar, the last one deletes it. Showing,
// hiding or enabling a root's controls reaches only the proxy's own flags;
// the buttons follow UpdateTurnButtons, UpdateActionButtons and ShowButton.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/control.h"
#include "app/ui/generic_control.h"
#include "app/ui/text_control.h"
#include "app/util/memory.h"

class Screen;
class InRoundScreen;

struct SpinIndicatorState {
  float sideSpin = 0.0f;
  float backSpin = 0.0f;
  int flag = 0;
};
extern SpinIndicatorState gSpinIndicator;

// Shows the side and back spin settings on the toolbar's spin indicator.
void SetSpinIndicator(float sideSpin, float backSpin, int flag);

// Control kinds of the in-round interface.
constexpr uint16_t CONTROL_KIND_TOOLBAR = 13;
constexpr uint16_t CONTROL_KIND_TOOLBAR_BUTTON = 14;
constexpr uint16_t CONTROL_KIND_STATUS_TEXT = 15;
constexpr uint16_t CONTROL_KIND_TEAR_OFF = 16;

// Top of every label on the bar.
constexpr int32_t kToolbarLabelY = 573;

enum ToolbarRow : int {
  TOOLBAR_STATUS = 0,
  TOOLBAR_STROKES = 1,
  TOOLBAR_UNUSED = 2,
  TOOLBAR_SHOT = 3,
  TOOLBAR_SETTINGS = 4,
  TOOLBAR_CLUBS = 5,
  TOOLBAR_OK = 6,
  TOOLBAR_MULLIGAN = 7,
  TOOLBAR_TAP_IN = 8,
  TOOLBAR_REPLAY = 9,
  TOOLBAR_EMPTY = 10,
  TOOLBAR_SAVE_SHOT = 11,
  TOOLBAR_CONCEDE = 12,
  TOOLBAR_DROP = 13,
  TOOLBAR_REHIT = 14,
  TOOLBAR_QUIT = 15,
  TOOLBAR_DEMO = 16,
  kToolbarRows = 17,
};

struct ToolbarButtonDef {
  const char* label;      // rows 0-2 none, row 10 an empty text
  const char* shapeFile;  // the tear-off mark in the UI folder, or null
  uint16_t x;
  uint16_t y;
  Control* button;     // null until made, and again once the toolbar is gone
  FireCallback action;  // null: the button never fires
  uint32_t hotKey;
  uint32_t kind;
  uint32_t reserved;
};
extern ToolbarButtonDef ToolbarButtonTable[kToolbarRows];
// Points the labels at their rows of the in-round text table; once, before
// the first toolbar is built (CreateToolbar calls it).
void FillToolbarLabels();

class Toolbar : public Control, public GameAllocated {
 public:
  // The rectangle from the bar's picture (GetUiShapeBank 0): along the
  // bottom of the screen. buttons is null when its list cannot be made.
  Toolbar();
  ~Toolbar() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  bool KeyUp(int16_t key) override;
  bool HitTest(int32_t x, int32_t y, uint8_t buttons) override;
  bool MatchKey(int16_t key) override;
  bool Idle() override;
  // The bar itself is painted by the view; this shows its rectangle and
  // draws the buttons over it.
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  void Enable(int on, int redraw) override;
  void Show(int on, int redraw) override;
  // Puts back the view under r (from the Erase buffer).
  virtual void RestoreRect(const Rect& r, int32_t update);
  void RestoreRect2(const Rect& r, int32_t update) { RestoreRect(r, update); }

  ErrorCode AddButton(Control* control);
  // Show-and-enable, or hide-and-disable, without redraw; row 2 and rows
  // without a button are ignored.
  void ShowButton(int row, int on);
  // Rows 6 to 15.
  void UpdateActionButtons(int on);
  // Shot, Settings and Clubs for the turn: only Settings follows on when it
  // is not this machine's turn or the player at the ball is no human.
  void UpdateTurnButtons(int on);
  static void Redraw(int32_t update);
  ErrorCode UpdateStatus();
  Control* SetCurrentButton(Control* button);
  // Records the tear-off as the active one, closing the list of the one
  // that was (a tear-off other than this).
  void SetActiveTearOff(Control* tearOff);

  int32_t x = 0, y = 0;
  Screen* buttons = nullptr;
  Control* currentButton = nullptr;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

class ToolbarProxy : public Control, public GameAllocated {
 public:
  ToolbarProxy();
  // The last proxy deletes the shared toolbar.
  ~ToolbarProxy() override;
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  bool KeyUp(int16_t key) override;
  bool HitTest(int32_t x, int32_t y, uint8_t buttons) override;
  bool MatchKey(int16_t key) override;
  bool Idle() override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

// A text button of the bar with its tear-off mark; a matched hot key (Alt
// with the letter) fires on release.
class ToolbarButton : public TextControl {
 public:
  ToolbarButton(const char* label, FfnFont font, Screen* owner, int16_t hotKey, uint8_t alignment, uint16_t id,
                uint16_t kind, uint32_t flags);
  ~ToolbarButton() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  bool KeyUp(int16_t key) override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  // Moves the label to (x, y) and loads the mark when shapeFile is given.
  void SetShape(const char* shapeFile, int32_t x, int32_t y);

  Brush mark{};
  bool hasMark = false;
  // The letter (upper case) of the Alt combination whose press this button
  // took last, 0 for none: its release fires the button with or without Alt.
  int16_t pressedLetter = 0;

 protected:
  // After a press or key it took: the toolbar's current button, closing
  // another tear-off's list.
  void BecomeCurrent();
};

// The shared toolbar, null while there is none, and the live proxies.
extern Toolbar* gToolbarStrip;
extern int32_t gToolbarProxyCount;

// Adds a proxy to the root, building the shared toolbar when there is none,
// and points the root's settingsButton at row 4's button. ERR_MEMORY_FULL
// (nothing added, no toolbar left behind) when either cannot be made, or
// the code of the bar's picture when it cannot be had.
ErrorCode CreateToolbar(Screen* root, InRoundScreen* inRound);

class TearOffMenu;
// The tear-off of a row, made with the values every tear-off of the bar
// shares and added to the bar's screen as the row's button; shown and
// enabled unless hidden. Null when it cannot be added.
TearOffMenu* MakeToolbarTearOff(Toolbar* toolbar, int row, FireCallback fire, bool hidden);

// The commands of the rows: in a single game posted to gMainWindow as
// golf messages.
void ToolbarOk(GenericControl*);
void ToolbarMulligan(GenericControl*);
void ToolbarTapIn(GenericControl*);
void ToolbarDrop(GenericControl*);
void ToolbarRehit(GenericControl*);
void ToolbarConcede(GenericControl*);
void ToolbarQuit(GenericControl*);
void ToolbarSaveShot(GenericControl*);
// The fire callback of buttons that act through their own Fire.
void ToolbarNoAction(GenericControl*);
