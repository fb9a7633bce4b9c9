// Message boxes of the os layer. Every box is written to standard error;
// it is also shown on screen when SDL video runs on a real display (or,
// before the video starts, when a display is named and no headless driver
// is asked for), and a test can take the boxes over and answer them instead
// of anyone clicking.
#pragma once
#include <functional>

namespace os {

// Style bits and answers keep the values the game was written against.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONASTERISK = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;
constexpr unsigned MB_SYSTEMMODAL = 0x1000;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr unsigned MB_SETFOREGROUND = 0x10000;
constexpr unsigned MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Answers a box: (text, title, style) -> the button's ID.
using MessageBoxHandler = std::function<int(const char* text, const char* title, unsigned style)>;

// Shows a box and returns the button pressed. Without a display or a
// capture the answer is the box's first button (IDOK, IDYES, IDABORT or
// IDRETRY), so that nothing ever blocks waiting for a person.
// Any thread may call it. Null text or title are taken as empty.
int messagebox(const char* text, const char* title, unsigned style);

// Test hook: while set, boxes go to the handler (after the line on standard
// error) and are not shown. An empty handler removes the capture.
void setmessageboxcapture(MessageBoxHandler handler);

// Display hook for the window layer: when set it shows the box in place of
// the built-in SDL box. It returns the answer, or 0 when it could not show.
void setmessageboxdisplay(MessageBoxHandler handler);

// The answer a box gets when nobody can be asked.
int messageboxdefault(unsigned style);

// Ends the boxes on screen (the program's close); each is answered as its
// escape button answers. Any thread.
void endmessageboxes();
// How many boxes are on the screen now.
int messageboxesonscreen();

}  // namespace os
