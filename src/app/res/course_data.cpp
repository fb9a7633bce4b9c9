/*
 * Finds the folders of the game disc and of a course, chooses the insert-disc text and records
 * copied files in the uninstall log. SetCourseDataPathsFor refreshes gDiscDir first, since the
 * disc candidates are built from it, and leaves its results in gCourseDir and gCourseVideoDir. For
 * the log, AppendCourseUninstallLog builds a full path and AppendUninstallLog turns it into one
 * record.
 */
#include "app/res/course_data.h"

#include <cstring>
#include <string>

#include "os/files.h"

FileSpec gCourseDir{};
FileSpec gCourseVideoDir{};

const char kGameDiscPrompt[] = "Please insert the Fairmoor Links Game Disc";

namespace {

struct DiscPrompt {
  const char* key;
  const char* text;
};
const DiscPrompt kDiscPrompts[] = {
    {"MARVEN", "Please insert the Fairmoor Links Marven Bay Course Disc"},
};

// Folds ASCII letters only, whatever the locale. Strings of different length differ at the shorter
// one's NUL, so neither is read past its end.
bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

// root\DATA\COURSES\key
FileSpec CourseFolder(const FileSpec& root, const char* key) {
  FileSpec spec = root;
  FileSpec::AppendPath(&spec, "DATA");
  FileSpec::AppendPath(&spec, "COURSES");
  FileSpec::AppendPath(&spec, key);
  return spec;
}

// The label is tested first because an empty one means there is no place to look, as when no disc
// was found.
bool HoldsCourseDat(FileSpec* spec) {
  return spec->label[0] && FileSpec::FolderExists(spec) && FileSpec::FileExists(spec, "COURSE.DAT");
}

}  // namespace

void LocateGameDisc() {
  // Cleared before the search, so a failed one leaves an empty label and not the previous disc.
  gDiscDir = FileSpec{};
  char label[kLabelSize] = "";
  if (FindGameDisc(label) != ERR_NONE) return;
  FileSpec::SetVolumeLabel(&gDiscDir, label);
  FileSpec::ResolveVolume(&gDiscDir);
  FileSpec::AppendPath(&gDiscDir, "QRFPRO");
}

void SetCourseDataPathsFor(const char* key) {
  LocateGameDisc();
  if (!key) key = "";
  if (!gInstallDir.label[0]) FileSpec::SetProgramFolder(&gInstallDir);
  gCourseDir = CourseFolder(gInstallDir, key);
  if (!HoldsCourseDat(&gCourseDir)) {
    // Kept as the fallback: if the disc has no COURSE.DAT either, gCourseDir names the installed
    // folder.
    FileSpec installed = gCourseDir;
    gCourseDir = CourseFolder(gDiscDir, key);
    if (!HoldsCourseDat(&gCourseDir)) gCourseDir = installed;
  }
  gCourseVideoDir = gCourseDir;
  FileSpec::AppendPath(&gCourseVideoDir, "VIDEO");
  if (!FileSpec::FolderExists(&gCourseVideoDir)) {
    // Taken without a test: the disc may be put in later.
    gCourseVideoDir = CourseFolder(gDiscDir, key);
    FileSpec::AppendPath(&gCourseVideoDir, "VIDEO");
  }
}

const char* DiscPromptText(const char* courseKey) {
  if (!courseKey) return kGameDiscPrompt;
  char key[256];
  std::strncpy(key, courseKey, sizeof key - 1);
  key[sizeof key - 1] = 0;
  // Cuts an extension in the local copy, so "marven.dat" is looked up as "marven" and matches
  // MARVEN.
  if (char* dot = std::strrchr(key, '.')) *dot = 0;
  for (const DiscPrompt& row : kDiscPrompts)
    if (EqualNoCase(key, row.key)) return row.text;
  return kGameDiscPrompt;
}

int AppendUninstallLog(const char* path) {
  if (!path) return 0;
  size_t len = std::strlen(path);
  // A path of 254 characters just fits: its length byte is 255, and with the path and NUL the
  // record fills all 256 bytes.
  if (len >= 255) return 0;
  std::string log = os::installdir() + "/ungolf.dat";
  uint8_t record[256];
  record[0] = uint8_t(len + 1);
  std::memcpy(record + 1, path, len + 1);
  // A torn record would make every later one misread: whole or nothing.
  return os::appendrecord(log, record, len + 2, false) == os::AppendResult::written ? 1 : 0;
}

void AppendCourseUninstallLog(FileSpec* spec, const char* fileName) {
  if (!spec || !fileName || !FileSpec::ResolveVolume(spec)) return;
  // Ends up after the last separator or colon, so only the file's own name is joined to the folder
  // of spec.
  const char* base = fileName;
  for (const char* p = fileName; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  std::string full;
  full += spec->root[0];
  full += ':';
  full += spec->path;
  if (full.empty() || full.back() != '\\') full += '\\';
  full += base;
  AppendUninstallLog(full.c_str());
}
