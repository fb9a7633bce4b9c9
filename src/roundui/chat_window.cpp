#include "roundui/chat_window.h"

ChatWindow* gChatWindow = nullptr;
int32_t gChatInputOpen = 0;

ChatWindow::ChatWindow() : Control(CONTROL_ENABLED | CONTROL_VISIBLE, 0, 0, 0, nullptr) {}
ChatWindow::~ChatWindow() = default;
// No lines to show yet.
void ChatWindow::Draw(int32_t) {}
void ChatWindow::Erase(int32_t) {}
void ChatWindow::Refresh() {}
