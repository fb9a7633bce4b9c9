// The main menu: the hub of the front end. Its buttons open the modes,
// courses, golfers, network, highlights, saved-games and sound screens, its
// panel sums up the game being prepared ("TODAY'S GAME"), the tee button
// starts that game, and after two quiet minutes it plays a demonstration.
#pragma once
#include <cstdint>

#include "app/res/ffn_font.h"
#include "app/ui/advmenu.h"
#include "app/util/rect.h"

class ImageButton;

constexpr const char* kMainMenuBackground = "bgmain.uv";
// The panel of the game being prepared, and where its lines start.
extern const Rect kTodaysGamePanel;
constexpr int32_t kTodaysGameTextX = 480, kTodaysGameTextY = 282;
// Quiet time after which the demonstration starts.
constexpr uint32_t kDemoDelayMs = 120000;

// The buttons' places, by the order they are made in (also the keyboard
// focus order).
constexpr int32_t kModesButtonX = 68, kModesButtonY = 156;
constexpr int32_t kCourseButtonX = 261, kCourseButtonY = 241;
constexpr int32_t kGolfersButtonX = 68, kGolfersButtonY = 318;
constexpr int32_t kNetworkButtonX = 261, kNetworkButtonY = 404;
constexpr int32_t kTeeButtonX = 655, kTeeButtonY = 210;
constexpr int32_t kTextButtonsY = 565;
constexpr int32_t kQuitTextX = 24, kHighlightsTextX = 202, kSavedGamesTextX = 419, kSoundsTextX = 669;

class MainMenuScreen : public AdvMenu {
 public:
  MainMenuScreen();
  ~MainMenuScreen() override;
  bool Idle() override;
  void Enter() override;

  // gTickNow after which the demonstration may start.
  uint32_t demoDeadline;
};

// The main menu's tee button, 0 while no main menu is open.
extern ImageButton* gTeeButton;

// Makes a new main menu the current screen (the one before is deleted).
void OpenMainMenu();
// The range ambience again, then the main menu.
void BackToMainMenu();
// Clears the demonstration, resets the game to its first hole, saves it as
// the last game, makes the menu image table current and opens the main
// menu.
void EnterMainMenuAtStartup();
// Saves the game as "LastGame.dat" in the installation folder; a failed
// save keeps the file that was there.
void SaveLastGame();
// Saves the preferences, clears the demonstration, brings back the game
// prepared before it (or keeps the one there is) and opens the main menu.
void ReturnToMainMenu();

// The Quit button's question, over the menu: OK quits (QuitProgram), Cancel
// leaves the menu as it was.
void ConfirmQuit();
// The exit is requested, the current screen deleted, the preferences saved,
// then the credits run.
void QuitProgram(int32_t = 0);

// The panel's title line for the current game ("Stroke Play -- All 18"); a
// buffer of 256 bytes is enough. Left as it was for an unknown game type.
void FormatGameTitle(char* buffer);
// Draws the panel again with the font.
void DrawTodaysGamePanel(FfnFont font);

// When set, the end of a round leaves the program instead of opening the
// main menu.
extern int32_t gExitAfterRound;
// The way out of a round: the program's exit when asked for; the main menu
// with the game prepared before a demonstration when one was playing; else
// the main menu over the range ambience.
void LeaveRoundOrExit();

// The game in hand is copied aside before the demonstration replaces it, and
// comes back when the demonstration ends. false when there was none to keep
// or it cannot be brought back (the game there is then kept).
bool KeepGameAside();
bool RestoreGameKeptAside();
