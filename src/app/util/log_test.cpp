/*
 * Checks the error log end to end: tests call the logging functions, then read back the log file
 * and the captured standard error. The fixture gives a test its own temporary folder, which holds
 * the settings store and also stands as the installation folder, so entries land there unless
 * LogPath says otherwise. One shared pattern splits an entry line into its text and stamp.
 * Settings path, environment, write fault and said notes are process-wide, so tests that change
 * them put them back or clear them first.
 */
#include "app/util/log.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/util/registry.h"
#include "os/files.h"
#include "os/settings.h"

namespace {

class Log : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/fm-log-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    os::setsettingspath(dir_ + "/settings.reg");
    setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("FAIRMOOR_HOME");
    os::setsettingspath("");
    std::filesystem::remove_all(dir_);
  }
  // A file that cannot be opened reads as an empty string. Binary mode keeps the line ends as they
  // were written.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_;
};

// Group 1 is greedy, so a text with colons of its own, such as "Remote shot outside a turn:
// dropped", is still captured whole.
const std::regex kEntry(
    "(.*):  Date: (0[1-9]|1[0-2])/([0-2][0-9]|3[01])/[0-9]{2}  Time: ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]");

}  // namespace

TEST(LogEntry, ExactFormat) {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so 97 prints as 97 and month 4 as 05.
  t.tm_year = 97;
  t.tm_mon = 4;
  t.tm_mday = 28;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(FormatLogEntry("Out of memory in modem receive", t),
            "Out of memory in modem receive:  Date: 05/28/97  Time: 14:05:09");
  t.tm_year = 126;  // 2026: two digits of the year
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 0;
  t.tm_min = 0;
  t.tm_sec = 0;
  EXPECT_EQ(FormatLogEntry("x", t), "x:  Date: 01/02/26  Time: 00:00:00");
  // A long text is cut, never overrun.
  std::string longText(5000, 'a');
  // The 1,024-byte line buffer keeps one byte for the terminator. The text comes first, so here
  // the date and time are cut off entirely.
  EXPECT_EQ(FormatLogEntry(longText.c_str(), t).size(), 1023u);
}

TEST_F(Log, WithoutLogPathTheLogIsInTheInstallationFolder) {
  LogError("Out of memory in modem receive");
  LogError("second");
  std::string text = Read(dir_ + "/QVLog.Log");
  std::istringstream lines(text);
  std::string a, b, c;
  ASSERT_TRUE(std::getline(lines, a));
  ASSERT_TRUE(std::getline(lines, b));
  EXPECT_FALSE(std::getline(lines, c));
  std::smatch m;
  ASSERT_TRUE(std::regex_match(a, m, kEntry)) << a;
  EXPECT_EQ(m[1], "Out of memory in modem receive");
  ASSERT_TRUE(std::regex_match(b, m, kEntry)) << b;
  EXPECT_EQ(m[1], "second");
  // getline also accepts a last line without its end, so the line end is checked separately.
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(Log, LogPathNamesTheFolder) {
  std::filesystem::create_directory(dir_ + "/logs");
  // LogFilePath adds a backslash after the value, so the three spellings must all fold to one
  // separator.
  for (const char* suffix : {"", "/", "\\"}) {
    {
      RegistryMgr reg("", 1);
      ASSERT_TRUE(reg.SetString("LogPath", (dir_ + "/logs" + suffix).c_str()));
    }
    EXPECT_EQ(LogFilePath(), dir_ + "/logs/QVLog.Log") << suffix;
  }
  // The backslash spelling from the last pass is still stored and is the one used here.
  LogError("modem line dropped");
  EXPECT_TRUE(std::regex_search(Read(dir_ + "/logs/QVLog.Log"), std::regex("^modem line dropped:  Date: ")));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/QVLog.Log"));
}

TEST_F(Log, UnopenableLogIsReportedAndPlayGoesOn) {
  {
    RegistryMgr reg("", 1);
    ASSERT_TRUE(reg.SetString("LogPath", (dir_ + "/no/such/folder").c_str()));
  }
  testing::internal::CaptureStderr();
  LogError("voice buffer lost");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unable to Open Log File: voice buffer lost:  Date: "), std::string::npos) << err;
  // A missing folder is reported, not created, not even its first level.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/no"));
}

// LogError takes no lock of its own, so whole lines depend on os::appendrecord adding each entry
// in one piece. 4 threads of 25 entries make 100 lines.
TEST_F(Log, EntriesFromSeveralThreadsStayWhole) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i) LogError(("thread " + std::to_string(t) + " entry " + std::to_string(i)).c_str());
    });
  for (auto& th : threads) th.join();
  std::istringstream lines(Read(dir_ + "/QVLog.Log"));
  std::string line;
  int count = 0;
  std::smatch m;
  while (std::getline(lines, line)) {
    ++count;
    ASSERT_TRUE(std::regex_match(line, m, kEntry)) << line;
    // Two entries run together on one line could still match kEntry, whose first group would
    // swallow the earlier one; this narrower pattern rejects that.
    EXPECT_TRUE(std::regex_match(std::string(m[1]), std::regex("thread [0-3] entry [0-9]+"))) << line;
  }
  EXPECT_EQ(count, 100);
}

TEST_F(Log, AFullDiskLeavesNoHalfEntryAndIsReported) {
  LogError("first");
  const std::string before = Read(dir_ + "/QVLog.Log");
  os::setwritefault(10);
  testing::internal::CaptureStderr();
  LogError("an entry longer than the room that is left");
  std::string err = testing::internal::GetCapturedStderr();
  // The fault outlasts the call, so it is lifted before the next entry is written.
  os::setwritefault(-1);
  EXPECT_NE(err.find("Unable to Write Log File: an entry longer than the room that is left:  Date: "),
            std::string::npos)
      << err;
  EXPECT_EQ(Read(dir_ + "/QVLog.Log"), before);
  // The next entry starts a line of its own.
  LogError("after");
  std::istringstream lines(Read(dir_ + "/QVLog.Log"));
  std::string line;
  std::smatch m;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_TRUE(std::regex_match(line, m, kEntry)) << line;
  }
  // "first" and "after"; the failed entry adds no line.
  EXPECT_EQ(count, 2);
}

// Once a run: every setting read of the session would report it again, and
// the log grew through the session.
TEST_F(Log, AStoreThatCannotBeReadIsReportedInTheLogOnce) {
  ForgetNotes();
  // A folder where the file should be: it is there and cannot be read.
  std::filesystem::create_directory(dir_ + "/settings.reg");
  testing::internal::CaptureStderr();
  // NoteOnce records its key and releases its lock before calling LogError, which opens this same
  // store again through LogFilePath. A repeat of the key from there returns at once instead of
  // recursing or deadlocking.
  for (int i = 0; i < 3; ++i) {
    RegistryMgr reg("Network", 1);
    EXPECT_FALSE(reg.IsOpen());
    uint32_t value = 0;
    EXPECT_FALSE(reg.QueryDword("Protocol", &value));
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error Reading Registry: 5"), std::string::npos) << err;
  // Searches again from one character past the first hit; finding nothing proves there was a
  // single report.
  EXPECT_EQ(err.find("Error Reading Registry", err.find("Error Reading Registry") + 1), std::string::npos) << err;
  const std::string log = Read(dir_ + "/QVLog.Log");
  EXPECT_TRUE(std::regex_match(log, std::regex("Error Reading Registry: 5 \\(.*settings.reg\\):  Date: [^\n]*\n"))) << log;
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/settings.reg"));
}

// A refused network message is logged once a run for each reason, however
// often a peer sends it.
TEST_F(Log, ARefusedMessageIsLoggedOnceForEachReason) {
  ForgetNotes();
  for (int i = 0; i < 500; ++i) LogRefused("Remote shot outside a turn: dropped");
  LogRefused("Wind from another machine than the turn's: dropped");
  // A repeat after a different text shows that all earlier keys are remembered, not just the
  // latest.
  LogRefused("Remote shot outside a turn: dropped");
  std::istringstream lines(Read(dir_ + "/QVLog.Log"));
  std::vector<std::string> seen;
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, kEntry)) << l;
    seen.push_back(m[1]);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Refused from the network: Remote shot outside a turn: dropped",
                                            "Refused from the network: Wind from another machine than the turn's: dropped"}));
  ForgetNotes();
}
