// The emergency prompts that the library puts straight on the display and
// answers from the key queue or the mouse buttons: the pause box (Ctrl+P)
// and "Exit (Y/N)" (Ctrl+X), bound as hot keys by initdebugkeys.
#pragma once
#include <atomic>

// Drawing of the box, supplied by the graphics layer. save keeps what is
// under (x, y, width, height) and returns it; draw puts the box with its text
// there; restore puts the kept pixels back and frees them.
struct DebugBoxPainter {
  void* (*save)(int x, int y, int width, int height);
  void (*draw)(const char* text, int x, int y, int width, int height);
  void (*restore)(void* saved, int x, int y, int width, int height);
};
// Null while no display can draw it: the text then goes to standard error.
extern std::atomic<const DebugBoxPainter*> debugboxpainter;

// Shows text in the box and waits for an answer: 1 when the key, folded to
// lower case, is 'y' or the left button was pressed, else 0. buttonmask: the
// mouse buttons that answer (bit 0 left, 1 right, 2 middle).
int debugbox(const char* text, int x, int y, int width, int height, int buttonmask);

// The hot-key actions.
void debugpausebox();
void debugexitprompt();
