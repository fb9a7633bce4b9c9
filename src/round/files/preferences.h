// The file of the player's sound choices (gPrefs, app/util/prefs_record.h):
// "qrfpro.dat" in the installation folder, a 16-bit version word, then the
// record; the record is copied at the end of every saved game too.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/prefs_record.h"

struct FileSpec;
class RecordBuffer;

constexpr uint16_t PREFS_FILE_VERSION = 0x1235;
constexpr uint32_t kPrefsFileBytes = 2 + kPrefsRecordBytes;
constexpr const char* kPrefsFile = "qrfpro.dat";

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
// leaves the defaults, without a message; a file that is there but cannot
// be read (no permission, a read error) is logged, and until the next load
// is never written over.
void LoadPreferences();
// Writes the version word and gPrefs over the start of the file, keeping
// anything it holds beyond them; the write goes to a temporary file renamed
// over the old one, so that a failure leaves the old file whole. A failure
// is shown in the non-fatal error box. 0 or the code; 0 without a write
// after a load that could not read the file.
ErrorCode SavePreferences();
