// The settings store: the stand-in for the system registry. Typed values
// (string, 32-bit number, bytes, or any other type number kept as raw bytes)
// under keys named like "SOFTWARE\Maker\Product\Sub", kept in one text file
// in the installation folder. Every write rewrites the file under a
// temporary name and renames it over the old one, so the file is always
// whole. Key and value names match without regard to case.
//
// Several processes may share the store (two games, or a game and a tool):
// each read, change and write of the file holds a lock on "settings.reg.lock"
// beside it, so that no process writes over another's change. A file that
// exists but cannot be read is an error for every call and is never
// written over: taking it for an empty store would lose every value in it.
//
// The file, one line per key or value:
//   [SOFTWARE\Tarrowind\Fairmoor Links\Network]
//   "netName"="Player One"
//   "Protocol"=dword:00000002
//   "Blob"=hex:01,02,ff
//   "Other"=hex(2):41,00
// Lines that cannot be read are skipped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

// Value types keep the numbers the game was written against.
constexpr uint32_t SETTING_STRING = 1;
constexpr uint32_t SETTING_EXPAND_STRING = 2;
constexpr uint32_t SETTING_BYTES = 3;
constexpr uint32_t SETTING_NUMBER = 4;  // 4 bytes, least significant first

// The name of the store's file in the installation folder, and what is
// added to the store's path for its lock file.
inline constexpr const char* SETTINGS_FILE_NAME = "settings.reg";
inline constexpr const char* SETTINGS_LOCK_SUFFIX = ".lock";
// The longest store file that is read: the game keeps a dozen short values,
// so a longer file is not a store of ours. It is an error for every call
// (FILEERR_READ_FAULT) and, like any file that cannot be read, is never
// written over.
inline constexpr uint64_t SETTINGS_FILE_LIMIT = uint64_t(16) << 20;

// An open key; 0 is no key.
using SettingsKey = uint32_t;

// Results are the file layer's error numbers (files.h): 0 on success,
// FILEERR_FILE_NOT_FOUND for a missing key or value, FILEERR_INVALID_HANDLE
// for a key that is not open, FILEERR_INVALID_PARAMETER for a bad name,
// FILEERR_DISK_FULL or FILEERR_WRITE_FAULT when the file could not be
// written, and FILEERR_ACCESS_DENIED or FILEERR_READ_FAULT when the file is
// there but could not be read.
uint32_t settingsopen(const char* path, bool create, SettingsKey* key);
void settingsclose(SettingsKey key);
uint32_t settingsquery(SettingsKey key, const char* name, uint32_t* type, std::vector<uint8_t>* data);
uint32_t settingsset(SettingsKey key, const char* name, uint32_t type, const void* data, size_t bytes);
// Writes are on disk when settingsset returns; this only checks the key.
uint32_t settingsflush(SettingsKey key);

// The host path of the store's file. Tests may point the store elsewhere;
// an empty path goes back to the installation folder.
std::string settingspath();
void setsettingspath(const std::string& path);

}  // namespace os
