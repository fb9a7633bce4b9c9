// The chat window of a network round. Only the least of it is here yet:
// what the input dispatch asks of it; its lines, its input line and its
// drawing come with the network round.
#pragma once
#include <cstdint>

#include "app/ui/control.h"

class ChatWindow : public Control {
 public:
  ChatWindow();
  ~ChatWindow() override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  // Lays out and redraws its lines.
  virtual void Refresh();
};

// Present only in network rounds of more than one player.
extern ChatWindow* gChatWindow;
// Non-zero while its input line is open.
extern int32_t gChatInputOpen;
