// Fatal errors, traces and the text console of the library.
//
// Raise a fatal error with FATAL(fmt, ...): it stores the source file and
// line in fatalfile/fatalline and calls abortmessage, e.g.
//   FATAL("lockmutex - ATTEMPTING TO LOCK AN UNALLOCATED MUTEX (%08x).\n", addr);
// The message is the function's name, " - ", a text in capitals and "\n".
// A fatal error shows its box and ends the process with status FATAL_EXIT_STATUS.
#pragma once
#include <atomic>

// Source file and line of the pending fatal error (or of a memory request's
// owner). Each thread has its own pair, so that two threads that set them at
// once cannot swap each other's names.
extern constinit thread_local const char* fatalfile;
extern constinit thread_local int fatalline;

// Exit status of a process ended by a fatal error.
constexpr int FATAL_EXIT_STATUS = 3;
// After the box, the exit list of a fatal error on the primary thread has
// this long; a shutdown that hangs past it ends with FATAL_HUNG_STATUS.
constexpr int ABORT_EXIT_LIMIT_MS = 1000;
constexpr int FATAL_HUNG_STATUS = 4;

// Shows the message (with "FILE %s LINE %d" under it when fatalfile is set)
// in the "Abort message:" box and ends the process. A call made while an
// earlier one is still under way returns at once. fmt may be null.
void abortmessage(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Short source name for the FATAL macro: the path from "src/" on.
constexpr const char* fatalsourcename(const char* path) {
  const char* best = path;
  for (const char* p = path; *p; ++p)
    if (p[0] == 's' && p[1] == 'r' && p[2] == 'c' && p[3] == '/' && (p == path || p[-1] == '/'))
      best = p + 4;
  return best;
}

#define FATAL(...) \
  ((void)(fatalfile = fatalsourcename(__FILE__)), (void)(fatalline = __LINE__), abortmessage(__VA_ARGS__))

// Hooks for the window and graphics layers, run by abortmessage. Before the
// box: hide the display window, show the cursor and stop drawing (primary is
// 1 on the primary thread, which ends drawing; other threads take the display
// mutex). After the box, on threads other than the primary one: release it.
extern std::atomic<void (*)(int primary)> abortprepare;
extern std::atomic<void (*)()> abortrelease;

// Trace channels: the threshold of the graphics ("[INIT]", "[DDRAW]"),
// window ("[WIND]") and file ("[FILE]") traces. All 0: the traces are silent.
extern int debuggfxchannel;
extern int debugwindchannel;
extern int debugfilechannel;

// Prints one trace to standard output when channel is null or level is at
// most *channel. Cut to 1,023 characters.
void debugmsg(const int* channel, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// The graphics set-up's traces, at level 4 of their channel: a macro, so that
// each format is checked against its arguments as debugmsg's are.
#define GFXTRACE(...) debugmsg(&debuggfxchannel, 4, __VA_ARGS__)

// The text console prints only while debuglevel is 2 or more.
extern std::atomic<int> debuglevel;

// Writes to the 80 x 25 text console (cut to 255 characters). Control
// characters: 14 takes the next character as the attribute, 8 backspace,
// 9 tab, 10 line feed, 11 top of the scrolling region, 12 clear.
void debugprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Zeroes the console's cells (while debuglevel >= 2).
void consoleclear();

// The console's cells: 25 rows of 80 (character, attribute) pairs.
constexpr int CONSOLE_ROWS = 25;
constexpr int CONSOLE_COLUMNS = 80;
constexpr int CONSOLE_BYTES = CONSOLE_ROWS * CONSOLE_COLUMNS * 2;

// Console inspection and set-up (tests, debug views). consolecopy fills
// out[CONSOLE_BYTES] with the cells.
void consolecopy(unsigned char* out);
int consolecursor();
void consolesetcursor(int offset);
int consoleattribute();
void consolesetattribute(int attribute);
void consolesettop(int row);

// Registers fn to run when the program ends through exitprogram, a fatal
// error on the primary thread or a return from main; last registered runs
// first. At most 32 in the whole program; later ones are dropped.
void onexit(void (*fn)());

// Ends the program: runs the exit list and exits with the status (0, a
// normal end, unless the caller says otherwise).
[[noreturn]] void exitprogram(int status = 0);
