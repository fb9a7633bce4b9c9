// The main menu. Only the least of it is here yet: its background, the logo
// and a line that says the menus come later; a key, a click or ten seconds
// without input take the quit path.
#pragma once
#include <cstdint>

#include "app/ui/advmenu.h"

constexpr const char* kMainMenuBackground = "bgmain.uv";
constexpr const char* kMainMenuNotice[] = {"The menus come later.", "Press a key or click", "to quit."};
// Quiet time after which the menu quits on its own.
constexpr uint32_t kMainMenuIdleQuitMs = 10000;

class MainMenu : public AdvMenu {
 public:
  MainMenu();
  bool KeyDown(int16_t key) override;
  bool KeyUp(int16_t key) override;
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool Idle() override;
  void Enter() override;

 private:
  uint32_t openedAt_;
  // A key held when the menu opened (the one that cut the legal notice
  // short): its release is not the player's answer to the menu.
  bool keyHeldAtOpen_;
  bool buttonPressed_ = false;
};

// Clears the demonstration, resets the game to its first hole and opens the
// main menu in the off-screen buffers.
void EnterMainMenuAtStartup();
// The main menu's quit: the exit is requested, the current screen deleted,
// the preferences saved, then the credits run.
void QuitFromMainMenu();
