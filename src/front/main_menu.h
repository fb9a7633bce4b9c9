// The main menu. Only the least of it is here yet: its background, the logo,
// a line that says the menus come later, a QUIT button and the sparkle over
// the glass panel; the button (or its hot key Q), any other key, a click or
// ten seconds without input take the quit path.
#pragma once
#include <cstdint>

#include "app/ui/advmenu.h"
#include "app/util/rect.h"

class GraphicButton;
class StaticText;

constexpr const char* kMainMenuBackground = "bgmain.uv";
constexpr const char* kMainMenuNotice[] = {"The menus come later.", "Press a key or click", "to quit."};
// The glass panel of the background, where the sparkle glints.
extern const Rect kMainMenuGlass;
// Quiet time after which the menu quits on its own.
constexpr uint32_t kMainMenuIdleQuitMs = 10000;
// The QUIT button: the menu image table's button face, on the panel under
// the notice, with its label in the dialogs' white font.
constexpr int16_t kQuitButtonFace = 87;
constexpr int32_t kQuitButtonLeft = 125, kQuitButtonTop = 420;
constexpr int16_t kQuitHotKey = 'q';
constexpr const char* kQuitLabel = "QUIT";

class MainMenu : public AdvMenu {
 public:
  MainMenu();
  ~MainMenu() override;
  bool KeyDown(int16_t key) override;
  bool KeyUp(int16_t key) override;
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool Idle() override;
  void Enter() override;

  GraphicButton* quitButton = nullptr;
  StaticText* quitLabel = nullptr;

 private:
  uint32_t openedAt_;
  // A key held when the menu opened (the one that cut the legal notice
  // short): its release is not the player's answer to the menu.
  bool keyHeldAtOpen_;
  bool keyPressed_ = false;
  bool buttonPressed_ = false;
};

// Clears the demonstration, resets the game to its first hole, makes the
// menu image table current (kept as gMenuScreen) and opens the main menu in
// the off-screen buffers.
void EnterMainMenuAtStartup();
// The main menu's quit: the exit is requested, the current screen deleted,
// the preferences saved, then the credits run.
void QuitFromMainMenu();
// The QUIT button's question, over the menu: OK quits (QuitProgram), Cancel
// leaves the menu as it was.
constexpr const char* kQuitQuestion = "Exit Fairmoor Links?";
void ConfirmQuit();
void QuitProgram(int32_t);
// When set, the end of a round leaves the program instead of starting the
// default round.
extern int32_t gExitAfterRound;
// The way out of a round: the program's exit when asked for, else the
// default round again.
void LeaveRoundOrExit();
