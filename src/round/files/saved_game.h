// Saved games ("game%04d.dat" in "Games", and "LastGame.dat", the set-up of
// the last game). Only the least of the reader is here yet: the version word
// at the start of the file is checked; the game in it is not read.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"

struct FileSpec;

// The version word of the saved games this program reads and writes.
constexpr uint32_t kSavedGameVersion = 24;
// LoadSavedGame's answer for a file of another version.
constexpr int kSavedGameOtherVersion = 5;

// The version word of a saved game's first bytes (u32 little-endian):
// 0 when it is the current one, kSavedGameOtherVersion when not, ERR_READ
// when fewer than four bytes are given.
int CheckSavedGameVersion(const uint8_t* bytes, uint32_t size);

// Opens the saved game in the folder: 0, kSavedGameOtherVersion, or the
// file's error (ERR_FILE_NOT_FOUND when there is none, ERR_READ when it is
// too short). withPrefs: the preferences saved with it would be taken too.
int LoadSavedGame(FileSpec* folder, const char* name, int withPrefs);
