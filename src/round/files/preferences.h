// The player's lasting sound choices: one 24-byte record, gPrefs, that every
// part of the game tests before it makes a sound, clicks a control or speaks
// a comment, kept in "qrfpro.dat" in the installation folder (a 16-bit
// version word, then the record) and copied at the end of every saved game.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"

struct FileSpec;
class RecordBuffer;

constexpr uint32_t PREF_SOUND_EFFECTS = 0x1;
// Control sounds in menus; only while PREF_SOUND_EFFECTS is set too.
constexpr uint32_t PREF_MENU_SOUNDS = 0x2;
constexpr uint32_t PREF_COMMENTARY = 0x4;
constexpr uint32_t PREF_DEFAULT_OPTIONS = 0x1F;

constexpr uint16_t PREFS_FILE_VERSION = 0x1235;
constexpr uint32_t kPrefsRecordBytes = 24;
constexpr uint32_t kPrefsFileBytes = 2 + kPrefsRecordBytes;
constexpr const char* kPrefsFile = "qrfpro.dat";

struct PrefsRecord {
  uint32_t options;    // PREF_* bits
  uint16_t levels[4];  // stored and restored only
  uint8_t setting;     // stored and restored only
  uint8_t zero[3];
  uint32_t reserved[2];
};

// Holds the defaults until the preferences are loaded; the program's, for
// its whole run.
extern PrefsRecord gPrefs;

void SetDefaultPreferences();

// The record's 24 bytes, field by field, at the buffer's cursor.
void WritePrefsRecord(const PrefsRecord& prefs, RecordBuffer* out);
// Replaces the start of the record with the first `count` bytes given (at
// most 24); the rest of it stays as it was.
void ReadPrefsRecord(PrefsRecord* prefs, const uint8_t* bytes, uint32_t count);

// Makes "qrfpro.dat" in the installation folder, empty, when it is missing;
// the code of that (0 when the file is there).
ErrorCode OpenPreferencesFile();
// Fills gPrefs from the file: the defaults, and over them the record of a
// file of this version (as much of it as the file holds). Any failure
// leaves the defaults, without a message.
void LoadPreferences();
// Writes the version word and gPrefs over the start of the file, keeping
// anything it holds beyond them; the write goes to a temporary file renamed
// over the old one, so that a failure leaves the old file whole. A failure
// is shown in the non-fatal error box. 0 or the code.
ErrorCode SavePreferences();
