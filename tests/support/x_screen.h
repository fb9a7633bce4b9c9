// Looking at what the program shows, as a person would: a button's face
// and label, white lettering, in the frames it presents; and, for the tests
// that look at the X server's own screen, screenshots of it (read from the
// server; ImageMagick's import writes the pictures kept for people) and
// xdotool's pointer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "front/main_menu.h"
#include "tests/support/e2e_game.h"

namespace fmtest {

// The whole X screen of width x height as RGB565, read from the server by
// this process (screen_grab.cpp); empty when it cannot be read or has
// another size.
std::vector<uint16_t> Screenshot(const std::string& display, int width, int height);

// The whole screen of the game's size (800 x 600).
inline std::vector<uint16_t> Screenshot(const std::string& display) { return Screenshot(display, kFrameW, kFrameH); }

// Takes the top-level window of that title from its program as xdotool's
// windowclose (destroyed) or windowkill (its connection cut) does; false
// when there is no such window.
bool TakeWindowAway(const std::string& display, const char* title, bool cutConnection);

// Covers the whole screen with a window of another program for a moment, as
// a window passing over the game does; false when the server cannot be
// reached.
bool CoverScreenAMoment(const std::string& display);

// Another program's window that takes the keyboard focus (to go back to its
// parent, the root, as a plain program's window does): mapped and given
// the focus by TakeTheFocus, destroyed by LetTheFocusGo. One at a time;
// false when the server cannot be reached.
bool TakeTheFocus(const std::string& display);
void LetTheFocusGo();

inline bool Xdotool(const std::string& xdotool, const std::string& display, const std::string& args) {
  return std::system(("DISPLAY=" + display + " " + xdotool + " " + args).c_str()) == 0;
}

// Copies a screenshot of the X screen where a person can look at it, when
// FM_SHOT_DIR names a folder.
inline void KeepShot(const std::string& import, const std::string& display, const char* name) {
  const char* dir = std::getenv("FM_SHOT_DIR");
  if (!dir) return;
  (void)std::system((import + " -display " + display + " -window root png:" + dir + "/" + name + " 2>/dev/null").c_str());
}

// A button's face (blue) and its light label pixels in a rectangle of a frame.
struct FaceAndLabel {
  int face = 0, label = 0;
};
inline FaceAndLabel ButtonPixels(const std::vector<uint16_t>& s, int left, int top, int right, int bottom) {
  FaceAndLabel got;
  for (int y = top; !s.empty() && y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint16_t p = s[size_t(y) * kFrameW + x];
      const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
      if (b > r + 4 && b * 2 > g) ++got.face;
      if (r > 24 && g > 48 && b > 24) ++got.label;
    }
  return got;
}
// The same, taken until both show or five seconds of game time have passed.
inline FaceAndLabel AwaitButton(E2eGame& game, int left, int top, int right, int bottom, int wantFace, int wantLabel) {
  FaceAndLabel got;
  game.Until(
      [&] {
        got = ButtonPixels(game.Frame(), left, top, right, bottom);
        return got.face >= wantFace && got.label >= wantLabel;
      },
      5000, 100);
  return got;
}

// White letters (the panel's lines) in a rectangle of a frame.
inline int WhitePixels(const std::vector<uint16_t>& s, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; !s.empty() && y < bottom; ++y)
    for (int x = left; x < right; ++x) n += s[size_t(y) * kFrameW + x] == 0xFFFF;
  return n;
}

// The pixels of a rectangle in which two frames differ (all of it when
// either frame is missing).
inline int DifferingPixels(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int left, int top,
                           int right, int bottom) {
  int n = 0;
  const bool both = a.size() == b.size() && !a.empty();
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += !both || a[size_t(y) * kFrameW + x] != b[size_t(y) * kFrameW + x];
  return n;
}

// The OK of a confirm dialog of the front end: the data set's panel, 280 x
// 150, at (300, 225), has its OK 135 pixels left of its right edge and 30
// over its foot.
constexpr int kConfirmOkX = 300 + 280 - 135, kConfirmOkY = 225 + 150 - 30;

// The middle of a row of the round's Settings list, counted from its top:
// rows of 16 pixels whose last ends at y 558. A practice round's list has
// ten rows ("Next hole" last), the other rounds' nine.
constexpr int kPracticeSettingsRows = 10, kSettingsRows = 9;
constexpr int SettingsRowY(int row, int rows) { return 558 - 8 - 16 * (rows - 1 - row); }

// The round's Settings list opened from the toolbar, and one of its rows
// clicked once the list's lettering shows.
inline void ClickSettingsRow(E2eGame& game, int row, int rows) {
  game.Click(455, 580);
  game.Until([&] { return WhitePixels(game.Frame(), 430, 542, 510, 558) >= 20; }, 5000, 100);
  game.Advance(300);  // the list's last rows draw
  game.Click(465, SettingsRowY(row, rows));
}

// The after-shot Replay list opened with Alt+R and one of its six rows
// (Forward, Reverse, Tower-cam, Gallery-cam, Ball-cam, Blimp-cam) pressed
// as a hand does; the replay then takes the screen.
inline bool PickReplayRow(E2eGame& game, int row) {
  const int y = 470 + 16 * row;
  if (!game.KeyDown("Left_Alt") || !game.Key("R") || !game.KeyUp("Left_Alt")) return false;
  game.Advance(800);
  if (!game.Move(450, y)) return false;
  game.Advance(300);
  if (!game.Down(450, y)) return false;
  game.Advance(200);
  return game.Up(450, y);
}

// The swing on the meter's dial as a person's hand gives its three clicks:
// the power mark after powerMs, the accuracy mark accuracyMs later.
inline bool SwingOnTheDial(E2eGame& game, uint32_t powerMs = 900, uint32_t accuracyMs = 700) {
  if (!game.Click(630, 470)) return false;
  game.Advance(powerMs);
  if (!game.Click(630, 470)) return false;
  game.Advance(accuracyMs);
  return game.Click(630, 470);
}

// The start-up round, once up, left for the main menu by its Settings'
// End game; false when the menu does not come.
inline bool LeaveStartUpRound(E2eGame& game) {
  if (!game.AwaitState("screen=InRoundScreen credits=0 loop=1")) return false;
  AwaitButton(game, 0, 568, 400, 592, 3000, 40);
  game.Advance(500);
  ClickSettingsRow(game, 0, kPracticeSettingsRows);
  if (!game.AwaitState("screen=MainMenuScreen", 20000)) return false;
  game.Advance(800);
  return true;
}

// From the start-up round through the main menu's Golfers to New: the
// editor of a new golfer, settled.
inline bool OpenNewGolferEditor(E2eGame& game) {
  if (!LeaveStartUpRound(game)) return false;
  game.Click(kGolfersButtonX + 90, kGolfersButtonY + 32);
  if (!game.AwaitState("screen=GolfersScreen", 10000)) return false;
  game.Advance(800);
  game.Click(25 + 46, 485 + 20);  // New
  if (!game.AwaitState("screen=GolferEditorScreen", 10000)) return false;
  game.Advance(800);
  return true;
}

// From the start-up round to the main menu, Esc there and Enter on "Exit
// Fairmoor Links?": true once the credits run.
inline bool AnswerTheExitQuestionWithEnter(E2eGame& game) {
  if (!LeaveStartUpRound(game) || !game.Key("Escape")) return false;
  if (!game.AwaitState("screen=ConfirmDialog", 10000)) return false;
  game.Advance(500);
  return game.Key("Return") && game.AwaitState("credits=1", 10000);
}

}  // namespace fmtest
