/*
 * Runs the loading and saving of gPrefs against a real "qrfpro.dat" in a temporary installation
 * folder and compares the results byte for byte. A test puts a file on disk, loads it, changes
 * gPrefs, saves, and then looks at the file, the record in memory, the log or the error boxes.
 * gPrefs and the mark for an unreadable file are global and outlive a test, so a load has to come
 * before a save: it resets both. Expected bytes are written by hand or come from the mkdata
 * builders, which the first test holds to the same handwritten bytes.
 */
#include "round/files/preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/util/file_spec.h"
#include "app/util/log.h"
#include "os/files.h"
#include "round/files/files_fixture.h"
#include "round/files/record_buffer.h"
#include "tests/support/box_capture.h"
#include "tests/support/held_to_permissions.h"
#include "tests/support/temp_dir.h"
#include "tools/mkdata/writers/round_files.h"

namespace {

using filestest::Bytes;

// The defaults as the file holds them, by hand.
const Bytes kDefaultRecord = {0x1F, 0, 0, 0, 127, 0, 127, 0, 63, 0, 63, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Encodes the record through WritePrefsRecord, so one comparison covers the zero bytes and the
// reserved words as well as the settings.
Bytes RecordOf(const PrefsRecord& p) {
  RecordBuffer b;
  WritePrefsRecord(p, &b);
  return b.Bytes();
}

// File() adds no separator of its own and relies on Home() ending in one. Put and Get bypass
// LoadPreferences and SavePreferences, so a mistake shared by those two can't hide itself.
class Preferences : public filestest::InstallFolder {
 protected:
  std::string File() const { return Home() + "qrfpro.dat"; }
  void Put(const Bytes& b) { filestest::PutFile(File(), b); }
  Bytes Get() const { return filestest::GetFile(File()); }
};

TEST_F(Preferences, AFirstStartMakesAnEmptyFileAndKeepsTheDefaults) {
  // A value other than the default, so that the check below fails if the load leaves gPrefs alone.
  gPrefs.options = 0;
  LoadPreferences();
  ASSERT_TRUE(std::filesystem::exists(File()));
  EXPECT_EQ(std::filesystem::file_size(File()), 0u);
  EXPECT_EQ(RecordOf(gPrefs), kDefaultRecord);
  EXPECT_EQ(mkdata::prefsrecordbytes({}), kDefaultRecord);
  // Saving then writes the version word and the record.
  EXPECT_EQ(SavePreferences(), ERR_NONE);
  // The version word 0x1235, low byte first.
  Bytes file = {0x35, 0x12};
  file.insert(file.end(), kDefaultRecord.begin(), kDefaultRecord.end());
  EXPECT_EQ(Get(), file);
  EXPECT_EQ(mkdata::prefsfilebytes({}), file);
}

TEST_F(Preferences, WhatTheFileGivesAndWhatStaysDefault) {
  mkdata::PrefsFacts built;
  // Each field differs from its default, so one that was skipped shows up; the unequal bytes of
  // the reserved words also reveal a wrong byte order.
  built.options = 0x3;
  built.levels = {10, 20, 30, 40};
  built.setting = 7;
  built.reserved = {0x11223344, 0x55667788};
  const struct {
    const char* what;
    Bytes file;
    Bytes record;
  } cases[] = {
      {"a file of the builder", mkdata::prefsfilebytes(built), mkdata::prefsrecordbytes(built)},
      {"the word before this version", {0x34, 0x12, 0x03, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 9}, kDefaultRecord},
      {"a 10-byte file: options and two levels",
       {0x35, 0x12, 0x05, 0, 0, 0, 0x10, 0, 0x20, 0},
       {0x05, 0, 0, 0, 0x10, 0, 0x20, 0, 63, 0, 63, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"the version alone", {0x35, 0x12}, kDefaultRecord},
      {"one byte", {0x35}, kDefaultRecord},
      {"an empty file", {}, kDefaultRecord},
      {"a longer file: only the record is taken",
       [] {
         // 26 bytes, the version word and a full record; the three added next must not reach
         // gPrefs.
         Bytes b = {0x35, 0x12, 0x04, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
         b.insert(b.end(), {0xAA, 0xBB, 0xCC});
         return b;
       }(),
       {0x04, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(c.file);
    gPrefs.options = 0xDEAD;
    LoadPreferences();
    EXPECT_EQ(RecordOf(gPrefs), c.record);
  }
}

TEST_F(Preferences, AnOldVersionIsRewrittenWithTheRecordInMemory) {
  // The word reads as 0x1234, so the options value 3 after it is ignored and the load leaves the
  // defaults, whose levels the save then writes out.
  Put({0x34, 0x12, 0x03, 0, 0, 0});
  LoadPreferences();
  gPrefs.options = PREF_SOUND_EFFECTS;
  ASSERT_EQ(SavePreferences(), ERR_NONE);
  Bytes want = {0x35, 0x12, 0x01, 0, 0, 0, 127, 0, 127, 0, 63, 0, 63, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Get(), want);
  // Bytes past the 26th are the file's own and stay.
  want.insert(want.end(), {1, 2, 3});
  // No load is needed after this: SavePreferences reads the old file itself to find the bytes to
  // keep.
  Put(want);
  gPrefs.options = PREF_COMMENTARY;
  ASSERT_EQ(SavePreferences(), ERR_NONE);
  // The options start after the two version bytes, so index 2 is their low byte.
  want[2] = 0x04;
  EXPECT_EQ(Get(), want);
}

TEST_F(Preferences, CommentaryOffSurvivesARestart) {
  LoadPreferences();
  gPrefs.options &= ~PREF_COMMENTARY;
  ASSERT_EQ(SavePreferences(), ERR_NONE);
  // Turns the bit on again in memory, so only the file can clear it in the next load. The other
  // options must survive: 0x1F without 0x04 is 0x1B.
  SetDefaultPreferences();
  ASSERT_NE(gPrefs.options & PREF_COMMENTARY, 0u);
  LoadPreferences();
  EXPECT_EQ(gPrefs.options & PREF_COMMENTARY, 0u);
  EXPECT_EQ(gPrefs.options, PREF_DEFAULT_OPTIONS & ~PREF_COMMENTARY);
}

// A file that is there but cannot be read (here: no read permission, root's
// right to read anything given up) gives the defaults, is logged once and
// is never written over in that run, whatever is saved; once it can be
// read again it gives its own record.
TEST_F(Preferences, AFileThatCannotBeReadIsNeverWrittenOver) {
  mkdata::PrefsFacts own;
  own.options = PREF_SOUND_EFFECTS;
  own.levels = {10, 20, 30, 40};
  const Bytes before = mkdata::prefsfilebytes(own);
  Put(before);
  ASSERT_EQ(::chmod(File().c_str(), 0), 0);
  {
    const fmtest::HeldToPermissions held;
    fmtest::BoxCapture boxes;
    gPrefs.options = 0xDEAD;
    LoadPreferences();
    EXPECT_EQ(RecordOf(gPrefs), kDefaultRecord);
    gPrefs.options = PREF_COMMENTARY;
    // ERR_NONE here means the save was skipped, not that anything was written.
    EXPECT_EQ(SavePreferences(), ERR_NONE);
    EXPECT_EQ(SavePreferences(), ERR_NONE);
    EXPECT_TRUE(boxes.boxes().empty()) << "nothing for the player to answer";
  }
  // Permission has to return before Get can read the file for the comparison.
  ASSERT_EQ(::chmod(File().c_str(), 0644), 0);
  EXPECT_EQ(Get(), before) << "the file was written over";
  const Bytes logged = filestest::GetFile(LogFilePath());
  const std::string log(logged.begin(), logged.end());
  const std::string told = "qrfpro.dat could not be read";
  ASSERT_NE(log.find(told), std::string::npos) << log;
  EXPECT_EQ(log.find(told, log.find(told) + 1), std::string::npos) << "once\n" << log;
  // This load lifts the ban on writing; without it the save below would return ERR_NONE and leave
  // the file unchanged.
  LoadPreferences();
  EXPECT_EQ(RecordOf(gPrefs), mkdata::prefsrecordbytes(own));
  gPrefs.options = PREF_COMMENTARY;
  ASSERT_EQ(SavePreferences(), ERR_NONE);
  EXPECT_NE(Get(), before) << "a file read is saved again";
}

TEST_F(Preferences, AFailedSaveLeavesTheFileAndTheRecordAsTheyWere) {
  const Bytes old = mkdata::prefsfilebytes({});
  const struct {
    const char* what;
    bool rename;
    ErrorCode code;
    const char* message;
  } cases[] = {
      {"a full disk", false, ERR_DISK_FULL, "disk was full"},
      {"a refused rename", true, ERR_WRITE, "Error Writing file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(old);
    LoadPreferences();
    // Differs from the options in the file, so a save that got through would change the bytes
    // compared below.
    gPrefs.options = 0;
    fmtest::BoxCapture boxes;
    if (c.rename)
      os::setrenamefault(true);
    else
      os::setwritefault(10);
    const ErrorCode code = SavePreferences();
    // Both faults are switched off before any check, since a failed ASSERT leaves the test at once
    // and would carry them into later ones.
    os::setwritefault(-1);
    os::setrenamefault(false);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(Get(), old);
    EXPECT_EQ(gPrefs.options, 0u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find(c.message), std::string::npos) << boxes.boxes()[0].text;
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_.path()), {}), 1);
  }
}

}  // namespace
