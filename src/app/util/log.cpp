#include "app/util/log.h"

#include "os/time.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "app/util/registry.h"
#include "os/files.h"

namespace {
constexpr const char* kLogName = "QVLog.Log";
}

void DebugOutput(const char* text, int) {
  if (text == nullptr) return;
  std::fprintf(stderr, "%s\n", text);
}

void CommTrace(const char*, const char*, int) {}

std::string FormatLogEntry(const char* text, const std::tm& when) {
  char date[40], time[40], line[1024];
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", when.tm_mon + 1, when.tm_mday, when.tm_year % 100);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", when.tm_hour, when.tm_min, when.tm_sec);
  std::snprintf(line, sizeof line, "%s:  Date: %s  Time: %s", text ? text : "", date, time);
  return line;
}

std::string LogFilePath() {
  char folder[256];
  RegistryMgr reg("", 1);
  if (reg.QueryString("LogPath", folder, sizeof folder)) {
    // The setting is a game path ("C:\LOGS" or a host folder); the file layer
    // maps its drive and separators. A separator is added even when the
    // value ends in one; the doubled one folds away.
    return os::hostpath(std::string(folder) + "\\" + kLogName);
  }
  return os::installdir() + "/" + kLogName;
}

void LogError(const char* text) {
  std::time_t now = std::time_t(os::calendarseconds());
  std::tm local{};
  localtime_r(&now, &local);
  std::string line = FormatLogEntry(text, local);
  std::string path = LogFilePath();
  const std::string entry = line + "\n";
  // One whole line or nothing, so that a full disk never leaves half an
  // entry for the next one to run on from. Losing an entry must not end the
  // game, but it is said.
  const os::AppendResult r =
      path.empty() ? os::AppendResult::notopened : os::appendrecord(path, entry.data(), entry.size(), true);
  if (r == os::AppendResult::notopened)
    std::fprintf(stderr, "Unable to Open Log File: %s\n", line.c_str());
  else if (r == os::AppendResult::notwritten)
    std::fprintf(stderr, "Unable to Write Log File: %s\n", line.c_str());
}

namespace {
std::mutex gNotesLock;
std::set<std::string> gNotesSaid;
}  // namespace

void ForgetNotes() {
  std::lock_guard<std::mutex> g(gNotesLock);
  gNotesSaid.clear();
}

void NoteOnce(const std::string& key, const std::string& text) {
  {
    std::lock_guard<std::mutex> g(gNotesLock);
    if (!gNotesSaid.insert(key).second) return;
  }
  std::fprintf(stderr, "Fairmoor Links: %s\n", text.c_str());
  LogError(text.c_str());
}

void LogRefused(const char* text) {
  const std::string what = text ? text : "";
  NoteOnce("refused: " + what, "Refused from the network: " + what);
}
