// The box that covers the Internet lobby until the game server has answered
// the login: one line of text in a frame over the middle of the screen. It
// is shown without a modal loop: it becomes the current screen, so its idle
// tick reads the transport's events in place of the lobby's, and it closes
// on the first connection event. So that it can never hang, the player can
// give up (its Cancel button or Esc), and it gives up by itself after
// kConnectTimeoutMs; either way the player is told and goes back to the Net
// Connection screen with communications stopped.
#pragma once
#include <cstdint>

#include "app/ui/adv_dialog.h"

class DialogImageButton;
class SavedPixels;

constexpr uint32_t kConnectTimeoutMs = 30000;
constexpr const char* kConnectingText = "Connecting to the Fairmoor Links server...";
constexpr const char* kCouldNotConnectText = "Could not connect to the Fairmoor Links server.";

// The box's clock in milliseconds (compared by difference, so it may wrap).
// Null is the system's tick count; tests put their own in.
using ConnectingClock = uint32_t (*)();
extern ConnectingClock gConnectingClock;

class ConnectingBox : public AdvDialog {
 public:
  explicit ConnectingBox(const char* text);
  ~ConnectingBox() override;

  bool Idle() override;
  bool KeyDown(int16_t key) override;
  // The frame and the text.
  void Present(int32_t update) override;
  // The clean background back over its area.
  void Hide(int32_t update) override;

  // Gives up: the box goes, the player is told, communications stop and the
  // Net Connection screen opens.
  void GiveUp();

  const char* text;  // the caller's
  uint32_t startMs = 0;
  DialogImageButton* cancelButton = nullptr;
  SavedPixels* savedPixels = nullptr;  // what lay under the frame
};

extern ConnectingBox* gConnectingBox;

// Makes the box with the connecting text and presents it (the Internet
// lobby's entry).
void ShowConnectingBox();
// The box's reaction to one event of the transport's queue; it deletes the
// box where the connection's state is known.
void HandleConnectingEvent(uint32_t code, intptr_t param);
