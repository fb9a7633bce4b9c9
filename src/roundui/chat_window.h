// The chat window of a network round: up to four received lines across the
// top of the screen, one scrolling away every three seconds, and a one-line
// input box near the bottom that opens with the first printable key. A
// finished line goes to every machine, this one included, as a 100-byte
// ChatMessage; each machine shows "name: text" when it comes back.
#pragma once
#include <cstdint>
#include <vector>

#include "app/res/ffn_font.h"
#include "app/ui/control.h"
#include "app/ui/edit_field.h"
#include "app/util/rect.h"
#include "round/game/round_state.h"

// The network message (100 bytes, little-endian): u32 0x703, the text (80
// bytes, at most 78 characters), the sender's network name (16 bytes);
// every byte after a terminator is 0.
constexpr uint32_t kChatMessageBytes = 100;
constexpr uint32_t kChatTextBytes = 80;
constexpr uint32_t kChatNameBytes = 16;
constexpr uint32_t kChatMaxChars = 78;
struct ChatMessage {
  char text[kChatTextBytes] = {};
  char name[kChatNameBytes] = {};
};
void WriteChatMessage(const ChatMessage& m, uint8_t* out);
// 1 for exactly 100 bytes with the code; both strings come out terminated.
int ReadChatMessage(const uint8_t* in, uint32_t length, ChatMessage* m);

constexpr int kChatMaxLines = 20;
constexpr int kChatLineBytes = 96;
constexpr int kChatShownLines = 4;
constexpr uint32_t kChatScrollMs = 3000;

// The input box: an edit line that keeps the view under itself.
class ChatInputLine : public EditField {
 public:
  ChatInputLine(const Rect& box, FfnFont font);
  ~ChatInputLine() override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  // Sets bit 15 again under the box.
  void Unmark();
  int IsDrawn() const { return drawn; }

  std::vector<uint16_t> savedBack;
  Rect box;
  int32_t drawn = 0;
};

// The holder of the input line, with the focus, send, show and hide steps.
struct ChatInput {
  ChatInputLine* line = nullptr;
  void SetFocus(int on);
  void Send();
  int KeyDown(int16_t key);
  void ShowInput(int32_t update);
  void HideInput(int32_t update);
};

class ChatWindow : public Control {
 public:
  ChatWindow();
  ~ChatWindow() override;
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  bool KeyUp(int16_t key) override;
  bool Idle() override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  // Erases the input box and the text area, both straight to the display.
  virtual void Refresh();
  // Sets bit 15 again under both parts, drawing nothing.
  void RestoreBackground();
  // Whether the input line is the focus control of the window's screen
  // (or of the screen on top, which borrows the window).
  bool HoldsFocus() const;
  // A received message (its payload); refused unless it is a ChatMessage.
  void AddReceivedMessage(const uint8_t* payload, uint32_t length);
  void AddReceivedMessage(const ChatMessage& m);

  void DrawLines(int32_t update);
  void EraseLines(int32_t update);
  // The line i (0 the oldest) held, "" past the last.
  const char* Line(int i) const { return i >= 0 && i < lineCount ? lines[i] : ""; }

  uint32_t nextScroll = 0;
  char lines[kChatMaxLines + 1][kChatLineBytes] = {};
  int32_t lineCount = 0;
  int32_t hasInput = 0;
  ChatInput* input = nullptr;
  Rect textRect{};
  Rect inputRect{};
  std::vector<uint16_t> savedText;
  int32_t textDrawn = 0;
  FfnFont chatFont = nullptr;
};

// Present only in network rounds of more than one player.
inline ChatWindow*& gChatWindow = gMachine.chatWindow;
// Non-zero while its input line has the keyboard.
inline int32_t& gChatInputOpen = gMachine.chatInputOpen;
