// The lobby: where the players of an Internet or LAN connection meet before
// a game. A list of the players present, a tree of the games (and, from the
// game server, tournaments and their groups), a chat, the course choice and
// one action button that creates, adds to or joins the selected row. The
// screen reads the lobby events gLobbyLink raises, one per idle tick, and
// hands the player to a club-house screen (net/club_house.h).
#pragma once
#include <cstdint>

#include "app/ui/advmenu.h"
#include "app/ui/scroll_list.h"
#include "app/ui/text_control.h"
#include "course/load/course_list.h"
#include "net/club_house.h"
#include "net/lobby_actions.h"
#include "net/lobby_games.h"
#include "net/lobby_link.h"

class ShellAnimation;
class GenericControl;

constexpr const char* kLobbyBackground = "bgnetgam.uv";

// The course pop-up: one row per installed course (its display name, data
// its index in the course list), opened upward from above the course
// button. Hidden, it gives back the lists and the chat entry it covered.
class CoursePopupList : public ScrollList {
 public:
  CoursePopupList(int32_t x, int32_t bottom, FfnFont font, Screen* owner);
  void Show(int on, int redraw) override;
  void Erase(int32_t update) override;
};

// The course button: the course's name, with "Course: " in front of it,
// left of its own area.
class CourseButton : public TextControl {
 public:
  using TextControl::TextControl;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;

 private:
  Rect PrefixRect();
};

// The players list, the games tree and the chat: out of play (no idle, not
// hit) while the course pop-up is open.
class LobbyList : public ScrollList {
 public:
  using ScrollList::ScrollList;
  bool IsActive() override;
  bool HitTest(int32_t x, int32_t y, uint8_t buttons) override;
  bool Idle() override;
  // Up and Down in the games tree choose a row as a click does, and the
  // action button follows the row; Right and Left open and close the
  // selected tournament.
  bool KeyDown(int16_t key) override;
};

// The chat entry: a key closes the course pop-up first; out of play while
// it is open.
class LobbyChatEntry : public ChatEntryField {
 public:
  using ChatEntryField::ChatEntryField;
  bool IsActive() override;
  bool KeyDown(int16_t key) override;
};

class NetLobbyScreen : public AdvMenu {
 public:
  NetLobbyScreen();
  ~NetLobbyScreen() override;
  bool KeyDown(int16_t key) override;
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool Idle() override;
  void Draw(int32_t update) override;
  void Enter() override;
  void Leave() override;

  // Handles one event of the transport's queue (the idle tick's step).
  void HandleEvent(uint32_t code, intptr_t param);

  char gameName[32] = {};
  uint32_t gameMode = LOBBY_MODE_STROKE_ALL18;
  uint32_t level = 0;
  ShellAnimation* netAnimation = nullptr;  // owned
  // The installed courses, in course-list order (owned).
  CourseListEntry* courseEntries = nullptr;
  int32_t courseCount = 0;
  // The course button's text: the course's name up to its first "^".
  char courseName[64] = {};
};

extern NetLobbyScreen* gLobbyScreen;
extern CoursePopupList* gLobbyCourseList;
extern CourseButton* gLobbyCourseButton;
extern TextControl* gLobbyActionButton;
extern ScrollList* gLobbyPlayerList;
extern ScrollList* gLobbyGamesTree;
extern ChatEntryField* gLobbyChatEntry;
extern int32_t gLobbyCourseRow;
extern int gLobbyEventsPaused;
extern int gShowLobbyHelp;
extern const char* gNewSessionLabel;

// Entry and exit.
void EnterLobby();
void OpenLobbyScreen();
void LeaveLobby(GenericControl* control = nullptr);
void ShowLobbyHelp(GenericControl* control = nullptr);
// The lobby's F1: the help, reported as handled.
bool LobbyHelpKey(Screen* screen, Control* focus, int16_t key);

// The screen's operations.
void PublishPlayerStatus();
void UpdateActionButton();
void SendLobbyChat(GenericControl* control = nullptr);
// The course choice: the course button opens the pop-up, a row of it makes
// that course current.
void ShowCourseList(GenericControl* control = nullptr);
void HideCourseList(GenericControl* control = nullptr);
void OnCourseSelected(GenericControl* control = nullptr);
// The entry of the pop-up's selected row, null without one.
const CourseListEntry* GetSelectedCourseEntry();
// The key of the course the lobby shows: the pop-up's selected row.
void LobbyCourseKey(char* out, size_t size);
// The course's name as the screens show it: its first line up to the first
// "^".
void CourseDisplayName(const CourseListEntry& entry, char* out, size_t size);
