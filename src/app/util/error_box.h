// Error codes of the utility layer and the boxes that show them.
// Every utility function returns one of these codes (0 is success); a failure
// the player must see goes through ErrorBox, which ends the process when the
// failure is fatal.
#pragma once
#include <cstdint>

using ErrorCode = int16_t;

enum : int16_t {
  ERR_NONE = 0,
  ERR_UNKNOWN = 1,
  ERR_MEMORY_FULL = 2,
  ERR_FREE_BLOCK = 3,
  ERR_INVALID_HANDLE = 4,
  ERR_RESOURCE_FILE_NOT_FOUND = 5,
  ERR_RESOURCE_NOT_FOUND = 6,
  ERR_FILE_NOT_FOUND = 7,
  ERR_VOLUME_NOT_FOUND = 8,
  ERR_VOLUME_NOT_INITIALIZED = 9,
  ERR_DISK_FULL = 10,
  ERR_DUPLICATE_NAME = 11,
  ERR_DEPTH_NOT_SUPPORTED = 12,
  ERR_PIXMAP_PURGED = 13,
  ERR_MOVIE_NOT_INSTALLED = 14,
  ERR_MOVIE_OLD_VERSION = 15,
  ERR_MOVIE = 16,
  ERR_MOVIE_INVALID = 17,
  ERR_MOVIE_TRACK_INVALID = 18,
  ERR_MOVIE_TIME_INVALID = 19,
  ERR_MOVIE_DURATION_INVALID = 20,
  ERR_SOUND = 21,
  ERR_SOUND_MANAGER_OLD = 22,
  ERR_NO_SOUND_CHANNELS = 23,
  ERR_CHANNEL_BUSY = 24,
  ERR_NO_SOUND_HARDWARE = 25,
  ERR_SOUND_HARDWARE_INSUFFICIENT = 26,
  ERR_USER_ABORT = 27,
  ERR_READ = 28,
  ERR_WRITE = 29,
  ERR_SEEK = 30,
};

constexpr int kErrorCount = 31;
constexpr int kErrorRowSize = 64;

// One fixed 64-byte row per code, indexed by the code.
extern const char ErrorTable[kErrorCount][kErrorRowSize];

// The row for a code; a code outside the table gives the unknown-error text.
const char* ErrorMessage(int code);

// Shows the code's message under the product's name. Code 0 shows nothing.
// A fatal box ends the process with a non-zero status once it is closed.
void ErrorBox(int16_t code, int fatal);

// The same with the caller's own text; a null text shows nothing.
void ErrorBoxText(const char* text, int fatal);

// Maps a Windows-style error number (only its low 16 bits count) onto a code.
ErrorCode MapWin32Error(uint32_t err);

// Maps a POSIX errno value onto a code, the way MapWin32Error maps the
// equivalent Windows errors; the file layer reports errno.
ErrorCode MapSystemError(int errnum);
