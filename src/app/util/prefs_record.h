// The player's lasting sound choices: one 24-byte record, gPrefs, that every
// part of the game tests before it makes a sound, clicks a control or speaks
// a comment. Its file, "qrfpro.dat", and its copy in saved games are the
// round's (round/files/preferences.h).
#pragma once
#include <cstdint>

constexpr uint32_t PREF_SOUND_EFFECTS = 0x1;
// Control sounds in menus; only while PREF_SOUND_EFFECTS is set too.
constexpr uint32_t PREF_MENU_SOUNDS = 0x2;
constexpr uint32_t PREF_COMMENTARY = 0x4;
constexpr uint32_t PREF_DEFAULT_OPTIONS = 0x1F;

constexpr uint32_t kPrefsRecordBytes = 24;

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
