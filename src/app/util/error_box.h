// Error codes of the utility layer and the boxes that show them.
// Every utility function returns one of these codes (0 is success); a failure
// the player must see goes through ErrorBox, which ends the process when the
// failure is fatal.
#pragma once
#include <cstdint>

using ErrorCode = int16_t;

constexpr ErrorCode ERR_NONE = 0;
constexpr ErrorCode ERR_UNKNOWN = 1;
constexpr ErrorCode ERR_MEMORY_FULL = 2;
constexpr ErrorCode ERR_FREE_BLOCK = 3;
constexpr ErrorCode ERR_INVALID_HANDLE = 4;
constexpr ErrorCode ERR_RESOURCE_FILE_NOT_FOUND = 5;
constexpr ErrorCode ERR_RESOURCE_NOT_FOUND = 6;
constexpr ErrorCode ERR_FILE_NOT_FOUND = 7;
constexpr ErrorCode ERR_VOLUME_NOT_FOUND = 8;
constexpr ErrorCode ERR_VOLUME_NOT_INITIALIZED = 9;
constexpr ErrorCode ERR_DISK_FULL = 10;
constexpr ErrorCode ERR_DUPLICATE_NAME = 11;
constexpr ErrorCode ERR_DEPTH_NOT_SUPPORTED = 12;
constexpr ErrorCode ERR_PIXMAP_PURGED = 13;
constexpr ErrorCode ERR_MOVIE_NOT_INSTALLED = 14;
constexpr ErrorCode ERR_MOVIE_OLD_VERSION = 15;
constexpr ErrorCode ERR_MOVIE = 16;
constexpr ErrorCode ERR_MOVIE_INVALID = 17;
constexpr ErrorCode ERR_MOVIE_TRACK_INVALID = 18;
constexpr ErrorCode ERR_MOVIE_TIME_INVALID = 19;
constexpr ErrorCode ERR_MOVIE_DURATION_INVALID = 20;
constexpr ErrorCode ERR_SOUND = 21;
constexpr ErrorCode ERR_SOUND_MANAGER_OLD = 22;
constexpr ErrorCode ERR_NO_SOUND_CHANNELS = 23;
constexpr ErrorCode ERR_CHANNEL_BUSY = 24;
constexpr ErrorCode ERR_NO_SOUND_HARDWARE = 25;
constexpr ErrorCode ERR_SOUND_HARDWARE_INSUFFICIENT = 26;
constexpr ErrorCode ERR_USER_ABORT = 27;
constexpr ErrorCode ERR_READ = 28;
constexpr ErrorCode ERR_WRITE = 29;
constexpr ErrorCode ERR_SEEK = 30;

constexpr int kErrorCount = 31;
constexpr int kErrorRowSize = 64;

// One fixed 64-byte row per code, indexed by the code.
extern const char ErrorTable[kErrorCount][kErrorRowSize];

// The id of the load step in progress, kept for error reports; each step
// sets its own and puts the previous one back.
extern int16_t gErrorContext;

// The row for a code; a code outside the table gives the unknown-error text.
const char* ErrorMessage(int code);

// Shows the code's message under the product's name. Code 0 shows nothing.
// A fatal box ends the process with a non-zero status once it is closed.
void ErrorBox(int16_t code, int fatal);

// The same with the caller's own text; a null text shows nothing.
void ErrorBoxText(const char* text, int fatal);

// Maps a Windows-style error number (only its low 16 bits count) onto a
// code; the os file layer reports its errors as such numbers.
ErrorCode MapWin32Error(uint32_t err);

class Screen;
// The keyboard-driven modal loop of the in-round message dialog. Pumps
// messages 0 to 0x3FF until the modal-done flag is set, and asks for the
// main loop's idle step (RequestIdleStep) while none waits: Enter gives the
// answer 1, Esc and "." give 3 (into the dialog's result field, when one is
// given), other characters go to the dialog's Screen::KeyDown. Any message
// above 0x3FF stays queued until the loop has ended. 0.
int RunKeyModalLoop(Screen* dialog, int32_t* result);
// The owner clears the flag before the loop; a button sets it to end it.
void SetModalDone(int flag);
