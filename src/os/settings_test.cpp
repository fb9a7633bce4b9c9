/*
 * Runs the settings store through its public calls against real files, each test in a temporary
 * folder of its own. The fixture points the process-wide store path into that folder before a test
 * and sets it back afterwards, so tests do not see each other's values. Some tests write the file
 * by hand or compare its raw text, which ties the parser and the writer to the documented format.
 * Others make reading or writing fail, or let processes and threads write together, and then check
 * that no stored value was lost.
 */
#include "os/settings.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "os/files.h"
#include "tests/support/processes.h"

namespace {

class SettingsStore : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/fm-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    os::setsettingspath(dir_ + "/settings.reg");
  }
  void TearDown() override {
    // The override is global to the process. Left alone, it would point later code at a folder
    // that no longer exists.
    os::setsettingspath("");
    std::filesystem::remove_all(dir_);
  }
  // Reads in binary so that comparisons see the exact bytes; a file that cannot be opened gives an
  // empty text.
  std::string FileText() {
    std::ifstream in(dir_ + "/settings.reg", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void WriteFile(const std::string& text) {
    // Replaces the whole file. The unnamed stream is closed at the end of the statement, so the
    // text is written out before the store reads it.
    std::ofstream(dir_ + "/settings.reg", std::ios::binary) << text;
  }
  std::string dir_;
};

// Takes ints so that a list can mix characters and numbers without casts; each is cut to its low
// byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> b) {
  std::vector<uint8_t> v;
  for (int x : b) v.push_back(uint8_t(x));
  return v;
}

}  // namespace

// Covers each form the writer can choose: quoted text, dword, hex and hex with a type number.
TEST_F(SettingsStore, TypedValuesRoundTripThroughTheFile) {
  os::SettingsKey key = 0;
  ASSERT_EQ(os::settingsopen("SOFTWARE\\Tarrowind\\Fairmoor Links\\Network", true, &key), 0u);
  // Holds the quote, backslash and line break that need escapes. sizeof counts the terminating
  // zero too, so 15 bytes are stored.
  const char name[] = "Player \"One\"\\\n";
  const uint32_t n = 0xFFFFFFD6;  // -42
  const uint8_t blob[] = {0, 1, 0xFF};
  // The inner zero rules out quoted text, so this is written as hex(1):41,00,42 and must still
  // come back as a string type.
  const uint8_t odd[] = {'A', 0, 'B'};  // a string with an inner zero
  // This type has no text form of its own and goes out as hex(2):25,58,25,00.
  const uint8_t expand[] = {'%', 'X', '%', 0};
  ASSERT_EQ(os::settingsset(key, "netName", os::SETTING_STRING, name, sizeof name), 0u);
  ASSERT_EQ(os::settingsset(key, "Protocol", os::SETTING_NUMBER, &n, 4), 0u);
  ASSERT_EQ(os::settingsset(key, "Blob", os::SETTING_BYTES, blob, sizeof blob), 0u);
  ASSERT_EQ(os::settingsset(key, "Odd", os::SETTING_STRING, odd, sizeof odd), 0u);
  ASSERT_EQ(os::settingsset(key, "Path", os::SETTING_EXPAND_STRING, expand, sizeof expand), 0u);
  os::settingsclose(key);

  // A fresh open reads everything back from the file, names without case.
  ASSERT_EQ(os::settingsopen("software/TARROWIND/fairmoor links/network/", false, &key), 0u);
  struct Want { const char* name; uint32_t type; std::vector<uint8_t> data; };
  const Want wants[] = {
      {"NETNAME", os::SETTING_STRING, std::vector<uint8_t>(name, name + sizeof name)},
      {"protocol", os::SETTING_NUMBER, Bytes({0xD6, 0xFF, 0xFF, 0xFF})},
      {"Blob", os::SETTING_BYTES, Bytes({0, 1, 0xFF})},
      {"Odd", os::SETTING_STRING, Bytes({'A', 0, 'B'})},
      {"Path", os::SETTING_EXPAND_STRING, Bytes({'%', 'X', '%', 0})},
  };
  for (const Want& w : wants) {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(os::settingsquery(key, w.name, &type, &data), 0u) << w.name;
    EXPECT_EQ(type, w.type) << w.name;
    EXPECT_EQ(data, w.data) << w.name;
  }
  // Both outputs may be null when just the presence of a value matters.
  EXPECT_EQ(os::settingsquery(key, "Missing", nullptr, nullptr), os::FILEERR_FILE_NOT_FOUND);
  os::settingsclose(key);
  // The store is one whole file; no temporary is left beside it, only the
  // lock file.
  std::vector<std::string> files;
  for (auto& e : std::filesystem::directory_iterator(dir_)) files.push_back(e.path().filename());
  // A directory iterator gives no fixed order, so the names are sorted before the comparison.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"settings.reg", "settings.reg.lock"}));
}

TEST_F(SettingsStore, ReadsHandWrittenFileAndSkipsDamagedLines) {
  // Each bad line fails for its own reason: Orphan has no key above it, Short has three digits
  // instead of eight, BadHex has a g, Unterminated lacks its closing quote, and Lost stands under
  // a damaged key line. The mixed line ends check that a carriage return is dropped.
  WriteFile(
      "; comment\r\n"
      "\"Orphan\"=dword:00000001\n"
      "[SOFTWARE\\Tarrowind\\Fairmoor Links]\r\n"
      "\"LogPath\"=\"/var/log/fm\"\r\n"
      "\"Short\"=dword:123\n"
      "\"BadHex\"=hex:0g\n"
      "\"Unterminated\"=\"abc\n"
      "\"Count\"=dword:0000002a\n"
      "\"Count\"=dword:0000002b\n"
      "\"Raw\"=hex(7):61,00,00\n"
      "[broken\n"
      "\"Lost\"=dword:00000001\n");
  os::SettingsKey key = 0;
  ASSERT_EQ(os::settingsopen("SOFTWARE\\Tarrowind\\Fairmoor Links", false, &key), 0u);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  ASSERT_EQ(os::settingsquery(key, "LogPath", &type, &data), 0u);
  EXPECT_EQ(type, os::SETTING_STRING);
  // The length 12 is given because the text is 11 characters and the stored zero counts as well; a
  // plain literal would stop before it.
  EXPECT_EQ(std::string(data.begin(), data.end()), std::string("/var/log/fm\0", 12));
  ASSERT_EQ(os::settingsquery(key, "Count", &type, &data), 0u);
  EXPECT_EQ(data, Bytes({0x2B, 0, 0, 0}));  // the later line wins
  ASSERT_EQ(os::settingsquery(key, "Raw", &type, &data), 0u);
  EXPECT_EQ(type, 7u);
  EXPECT_EQ(data, Bytes({'a', 0, 0}));
  for (const char* bad : {"Short", "BadHex", "Unterminated", "Orphan", "Lost"})
    EXPECT_EQ(os::settingsquery(key, bad, &type, &data), os::FILEERR_FILE_NOT_FOUND) << bad;
  // A write rewrites the file but keeps every line it could not read.
  const uint32_t n = 7;
  // Setting one value rewrites the whole file, which puts the unreadable lines through the writer.
  ASSERT_EQ(os::settingsset(key, "New", os::SETTING_NUMBER, &n, 4), 0u);
  const std::string text = FileText();
  for (const char* line : {"\"Orphan\"=dword:00000001\n", "\"Short\"=dword:123\n", "\"BadHex\"=hex:0g\n",
                           "\"Unterminated\"=\"abc\n", "[broken\n", "\"Lost\"=dword:00000001\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  ASSERT_EQ(os::settingsquery(key, "LogPath", &type, &data), 0u);
  ASSERT_EQ(os::settingsquery(key, "New", &type, &data), 0u);
  // "[broken" is written back ahead of Lost and after the good values, so Lost still does not slip
  // into the key above.
  EXPECT_EQ(os::settingsquery(key, "Lost", &type, &data), os::FILEERR_FILE_NOT_FOUND);
  // And a second rewrite changes nothing more.
  ASSERT_EQ(os::settingsset(key, "New", os::SETTING_NUMBER, &n, 4), 0u);
  // Equal text shows that kept lines are neither doubled nor moved by further writes.
  EXPECT_EQ(FileText(), text);
  os::settingsclose(key);
}

TEST_F(SettingsStore, WrittenFileHasTheDocumentedForm) {
  os::SettingsKey key = 0;
  ASSERT_EQ(os::settingsopen("SOFTWARE\\Tarrowind\\Fairmoor Links\\Modem", true, &key), 0u);
  const uint32_t line = 3;
  ASSERT_EQ(os::settingsset(key, "LineDevice", os::SETTING_NUMBER, &line, 4), 0u);
  // Four bytes are a, the quote, b and the terminating zero; the zero does not appear in the file.
  ASSERT_EQ(os::settingsset(key, "Name", os::SETTING_STRING, "a\"b", 4), 0u);
  os::settingsclose(key);
  // Values stand in the order they were first set, and a blank line ends each key.
  EXPECT_EQ(FileText(),
            "; Fairmoor Links settings\n"
            "[SOFTWARE\\Tarrowind\\Fairmoor Links\\Modem]\n"
            "\"LineDevice\"=dword:00000003\n"
            "\"Name\"=\"a\\\"b\"\n\n");
}

TEST_F(SettingsStore, ClosedMissingAndBadKeysFail) {
  // Starts at a number other than 0 so that the check below can tell that a failed open resets it.
  os::SettingsKey key = 99;
  EXPECT_EQ(os::settingsopen("SOFTWARE\\Nobody", false, &key), os::FILEERR_FILE_NOT_FOUND);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(os::settingsopen("", true, &key), os::FILEERR_INVALID_PARAMETER);
  EXPECT_EQ(os::settingsopen("A[B]", true, &key), os::FILEERR_INVALID_PARAMETER);
  const uint32_t n = 1;
  EXPECT_EQ(os::settingsset(0, "X", os::SETTING_NUMBER, &n, 4), os::FILEERR_INVALID_HANDLE);
  EXPECT_EQ(os::settingsquery(12345, "X", nullptr, nullptr), os::FILEERR_INVALID_HANDLE);
  EXPECT_EQ(os::settingsflush(0), os::FILEERR_INVALID_HANDLE);
  ASSERT_EQ(os::settingsopen("SOFTWARE\\Somebody", true, &key), 0u);
  // A number must be 4 bytes, and the size is checked before the store is touched.
  EXPECT_EQ(os::settingsset(key, "X", os::SETTING_NUMBER, &n, 2), os::FILEERR_INVALID_PARAMETER);
  os::settingsclose(key);
  EXPECT_EQ(os::settingsset(key, "X", os::SETTING_NUMBER, &n, 4), os::FILEERR_INVALID_HANDLE);
}

// The missing folder counts as an empty store when read, so the open gets as far as saving the new
// key, and it is the save that fails.
TEST_F(SettingsStore, UnwritableFolderIsAWriteFault) {
  os::setsettingspath(dir_ + "/no/such/folder/settings.reg");
  os::SettingsKey key = 0;
  EXPECT_EQ(os::settingsopen("SOFTWARE\\X", true, &key), os::FILEERR_WRITE_FAULT);
  EXPECT_EQ(key, 0u);
}

// Runs body in a child process that cannot read what it may not (root is
// made the unprivileged user "nobody" there), and answers its exit status:
// 0 when the body returned 0, else the body's number of the check that failed.
template <class F>
int InChildWithoutPrivilege(const std::string& dir, F body) {
  // mkdtemp makes the folder for its owner alone, so the unprivileged user needs it opened up to
  // create files there. Results from 100 up are kept for failures of this helper, apart from the
  // numbers of the body.
  if (geteuid() == 0 && ::chmod(dir.c_str(), 0777) != 0) return 100;
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first: once the user is changed, the process may no longer change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(101);
    // _exit leaves without exit handlers or a return into the test, so the child does not run the
    // fixture's TearDown on the shared folder.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and is reported as 102.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 102;
}

TEST_F(SettingsStore, AFileThatCannotBeReadIsAnErrorAndIsNeverWrittenOver) {
  const std::string path = dir_ + "/settings.reg";
  // The body returns numbers because a failed expectation inside the child would not be counted in
  // the parent. The store is made in there too, so the child owns the file and may change its
  // mode.
  const int failed = InChildWithoutPrivilege(dir_, [&] {
    os::SettingsKey key = 0;
    const uint32_t n = 7;
    if (os::settingsopen("SOFTWARE\\Kept", true, &key) != 0) return 1;
    if (os::settingsset(key, "LogPath", os::SETTING_STRING, "C:\\LOGS", 8) != 0) return 2;
    std::ifstream in(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    // With mode 0 even the owner cannot open the file, while root still could; hence the child
    // without privilege.
    if (::chmod(path.c_str(), 0) != 0) return 3;
    // Every call fails with the read error, and nothing is written.
    if (os::settingsset(key, "Other", os::SETTING_NUMBER, &n, 4) != os::FILEERR_ACCESS_DENIED) return 4;
    std::vector<uint8_t> data;
    if (os::settingsquery(key, "LogPath", nullptr, &data) != os::FILEERR_ACCESS_DENIED) return 5;
    os::SettingsKey other = 0;
    // create is set, so a store wrongly taken for empty would be written over here.
    if (os::settingsopen("SOFTWARE\\New", true, &other) != os::FILEERR_ACCESS_DENIED || other != 0) return 6;
    if (::chmod(path.c_str(), 0644) != 0) return 7;
    // Opened anew by its path, so that a file renamed into place would be noticed as well.
    std::ifstream again(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(again)), {});
    if (after != before) return 8;
    if (os::settingsquery(key, "LogPath", nullptr, &data) != 0) return 9;
    return 0;
  });
  EXPECT_EQ(failed, 0) << "check " << failed << " failed";
}

TEST_F(SettingsStore, AFolderInPlaceOfTheFileIsAnError) {
  ASSERT_EQ(::mkdir((dir_ + "/settings.reg").c_str(), 0755), 0);
  os::SettingsKey key = 0;
  // A folder is not a missing file, so the open stops at the read and does not go on to create the
  // key.
  EXPECT_EQ(os::settingsopen("SOFTWARE\\X", true, &key), os::FILEERR_ACCESS_DENIED);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/settings.reg"));
}

// A store file far longer than any store (a sparse file here, so that the
// test itself needs no room) must be refused as it stands, not read into
// memory: every call fails, and the file is left as it was.
TEST_F(SettingsStore, AHugeFileIsAnErrorAndIsNeverWrittenOver) {
  const std::string path = dir_ + "/settings.reg";
  struct Case {
    const char* what;
    uint64_t bytes;
  } cases[] = {
      {"one byte past the limit", os::SETTINGS_FILE_LIMIT + 1},
      {"64 GiB", uint64_t(64) << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts back a small valid store for each case, so that the size alone is the reason for the
    // refusal.
    WriteFile("[SOFTWARE\\Huge]\n\"A\"=dword:00000001\n");
    // truncate lengthens the file with a hole that reads as zeros and takes up next to no disk
    // space.
    ASSERT_EQ(::truncate(path.c_str(), off_t(c.bytes)), 0);
    os::SettingsKey key = 0;
    EXPECT_EQ(os::settingsopen("SOFTWARE\\Huge", true, &key), os::FILEERR_READ_FAULT);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(os::settingsopen("SOFTWARE\\New", true, &key), os::FILEERR_READ_FAULT);
    EXPECT_EQ(std::filesystem::file_size(path), c.bytes);
  }
  // At the limit the file is still a store (its values first, zeros after).
  WriteFile("[SOFTWARE\\Huge]\n\"A\"=dword:00000001\n");
  // The limit itself, 16,777,216 bytes, is allowed. The zeros after the last newline form one long
  // unreadable line, which does not disturb the value before it.
  ASSERT_EQ(::truncate(path.c_str(), off_t(os::SETTINGS_FILE_LIMIT)), 0);
  os::SettingsKey key = 0;
  ASSERT_EQ(os::settingsopen("SOFTWARE\\Huge", false, &key), 0u);
  std::vector<uint8_t> data;
  EXPECT_EQ(os::settingsquery(key, "A", nullptr, &data), 0u);
  EXPECT_EQ(data, Bytes({1, 0, 0, 0}));
  os::settingsclose(key);
}

TEST_F(SettingsStore, AWriteOnAFullDiskLeavesTheOldFileAndSaysSo) {
  os::SettingsKey key = 0;
  ASSERT_EQ(os::settingsopen("SOFTWARE\\Full", true, &key), 0u);
  const uint32_t n = 1;
  ASSERT_EQ(os::settingsset(key, "A", os::SETTING_NUMBER, &n, 4), 0u);
  const std::string before = FileText();
  os::setwritefault(8);
  // The result is held back until the fault is switched off, so the reads and checks below do not
  // run under it.
  const uint32_t err = os::settingsset(key, "B", os::SETTING_STRING, "a long enough text", 19);
  os::setwritefault(-1);
  EXPECT_EQ(err, os::FILEERR_DISK_FULL);
  EXPECT_EQ(FileText(), before);
  std::vector<uint8_t> data;
  // Queries load the file each time, so a value whose save failed must not show up from memory.
  EXPECT_EQ(os::settingsquery(key, "B", nullptr, &data), os::FILEERR_FILE_NOT_FOUND);
  os::settingsclose(key);
}

TEST_F(SettingsStore, WritesFromTwoProcessesAreAllKept) {
  constexpr int kEach = 40;
  const int fine = fmtest::RunTogether(2, [](int p) {
    os::SettingsKey key = 0;
    if (os::settingsopen("SOFTWARE\\Shared", true, &key) != 0) return 3;
    for (uint32_t i = 0; i < kEach; ++i) {
      // Names differ by process, so a write lost to the other process shows as a missing value:
      // p0_0 to p0_39 and p1_0 to p1_39, 80 in all.
      const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
      if (os::settingsset(key, name.c_str(), os::SETTING_NUMBER, &i, 4) != 0) return 4;
    }
    return 0;
  });
  EXPECT_EQ(fine, 2);
  os::SettingsKey key = 0;
  ASSERT_EQ(os::settingsopen("SOFTWARE\\Shared", false, &key), 0u);
  int kept = 0;
  for (int p = 0; p < 2; ++p)
    for (uint32_t i = 0; i < kEach; ++i) {
      const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
      std::vector<uint8_t> data;
      // i stays below 40 and fits in the lowest byte, so the other three are 0.
      if (os::settingsquery(key, name.c_str(), nullptr, &data) == 0 && data == Bytes({int(i), 0, 0, 0})) ++kept;
    }
  EXPECT_EQ(kept, 2 * kEach);
  os::settingsclose(key);
}

TEST_F(SettingsStore, WritesFromSeveralThreadsAreAllKept) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // Each thread opens its own handle, so the handle table is shared and changed at the same
      // time as the file.
      os::SettingsKey key = 0;
      ASSERT_EQ(os::settingsopen("SOFTWARE\\Threads", true, &key), 0u);
      for (uint32_t i = 0; i < 10; ++i) {
        std::string name = "v" + std::to_string(t) + "_" + std::to_string(i);
        ASSERT_EQ(os::settingsset(key, name.c_str(), os::SETTING_NUMBER, &i, 4), 0u);
      }
      os::settingsclose(key);
    });
  // All threads must be done before the reads, or a value still to be written would look lost.
  for (auto& th : threads) th.join();
  os::SettingsKey key = 0;
  ASSERT_EQ(os::settingsopen("SOFTWARE\\Threads", false, &key), 0u);
  for (int t = 0; t < 4; ++t)
    for (uint32_t i = 0; i < 10; ++i) {
      std::string name = "v" + std::to_string(t) + "_" + std::to_string(i);
      std::vector<uint8_t> data;
      ASSERT_EQ(os::settingsquery(key, name.c_str(), nullptr, &data), 0u) << name;
      EXPECT_EQ(data, Bytes({int(i), 0, 0, 0}));
    }
  os::settingsclose(key);
}

TEST_F(SettingsStore, DefaultFileIsInTheInstallationFolder) {
  // Drops the override made by SetUp, which would otherwise be the answer.
  os::setsettingspath("");
  setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
  // Compares with installdir() itself, so the check is on how the path is put together and not on
  // how the folder is found.
  EXPECT_EQ(os::settingspath(), os::installdir() + "/settings.reg");
  unsetenv("FAIRMOOR_HOME");
}
