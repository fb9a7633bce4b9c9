// The replay screen: between the end of a shot and the player's decision
// about it the round shows only the toolbar and the hole panels (and, in a
// network game, the chat window and the microphone button). The toolbar's
// Replay tear-off shows the shot again from the normal angle, the reverse
// angle or one of the four shot cameras, and "Save shot" keeps it as a
// highlight. Primary thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/ui/screen.h"
#include "app/util/error_box.h"
#include "app/util/memory.h"
#include "round/physics/vector.h"

struct Camera;
class Player;
class Toolbar;
class TearOffMenu;
class ScrollListItem;

class ReplayScreen : public Screen, public GameAllocated {
 public:
  // Key navigation off; the toolbar's, the hole header's and the shot
  // information's proxies. code is the first failure of the two panels'
  // proxies (shown by the caller), ERR_MEMORY_FULL when the screen's list
  // could not be made.
  ReplayScreen();
  ~ReplayScreen() override;
  ErrorCode code = ERR_NONE;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

// Makes gReplayRoot; ERR_INVALID_HANDLE (gReplayRoot null) when it cannot
// be made.
ErrorCode CreateReplayScreen();
// Deletes it (with the in-round screen).
void DestroyReplayScreen();

// Row 9's tear-off with its six rows, hidden and disabled; 1.
int CreateReplayMenu(Toolbar* toolbar);
void OnReplayMenuOpen(TearOffMenu* menu);
void OnReplayMenuClose(TearOffMenu* menu);
void OnReplayMenuPick(ScrollListItem* item);
// The replay list's rows, by their data.
enum ReplayRow : int32_t {
  REPLAY_FORWARD = 0,
  REPLAY_REVERSE = 1,
  REPLAY_TOWER = 2,
  REPLAY_GALLERY = 3,
  REPLAY_BALL = 4,
  REPLAY_BLIMP = 5,
};
// Whether a row can be picked for the shot just played.
bool ReplayRowEnabled(int32_t row);

// One replay from the normal or the reverse angle, then the options again.
void RunReplayForward();
void RunReplayReverse();

// The views of a replay from the forward or the reverse angle, drawn
// afresh with the bar's status and the shot information over them; restPoint
// is where the ball lies. camera: the one the golfer swings in; swapped:
// whether the full view and the inset were exchanged.
ErrorCode SetUpReplayViews(int forward, const Vec3& restPoint, Camera** camera, bool* swapped);

// The other players' balls on the hole, listed for the shot and for each
// replay, but for one that lies within 0.33 yd of the shooter's (at).
void ListOtherBalls(Player* shooter, const Vec3& at);

// Toolbar row 11: asks for a comment and writes the shot as a highlight.
void SaveHighlightShot();
// The save after the prompt: the message to show (of size bytes), 1 when
// the shot was written. Up to 700 bytes free count as a full disk.
int SaveHighlightWithComment(const char* comment, char* message, size_t size);
// The highlight's comment, kept for the next save's prompt.
extern char gHighlightComment[16];

// 1 when the last angle chosen was Forward, 0 after Reverse.
extern int32_t gReplayForwardAngle;
// Whether the main view showed the main camera when a replay started.
extern int32_t gMainViewNormal;
