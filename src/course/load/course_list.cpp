/*
 * Finds the courses under the install folder and the game disc and serves them as a list of
 * fixed-size entries. BuildCourseList frees the old list, makes a new one and scans the install
 * folder before the disc; the first entry for a folder name wins, so an installed course hides its
 * copy on the disc. The lookups get the list through CurrentList and lock it only while they read.
 * A path copy with replacements and a grid compaction, both independent of the list, stand at the
 * end.
 */
#include "course/load/course_list.h"

#include <cstring>

#include "app/res/course_data.h"
#include "app/util/file_spec.h"
#include "app/util/handle_list.h"
#include "app/util/str_util.h"
#include "lib/sys/memman.h"

MemHandle gCourseList = 0;

namespace {

// The start of the memory manager the list was made in. A restart takes the
// list's blocks with it, and its handle would then name another block: the
// list is gone, and nothing of it may be read or freed.
uint32_t gCourseListGeneration = 0;

// Clears gCourseList itself when it is stale, so the callers' later UnlockHandle(gCourseList)
// names the same list they locked.
MemHandle CurrentList() {
  if (gCourseList && gCourseListGeneration != memmangeneration()) gCourseList = 0;
  return gCourseList;
}

// "COURSE.DAT" is a few kilobytes; anything far larger is not one.
constexpr uint32_t kMaxCourseDat = 1u << 20;

// Lines 22 and 23 of the folder's "COURSE.DAT", read from the disk itself.
bool ReadCourseDat(FileSpec* folder, CourseListEntry* entry) {
  FileHandle fh = kNoFile;
  if (FileSpec::OpenFile(folder, "COURSE.DAT", 1, &fh) != ERR_NONE) return false;
  uint32_t size = 0;
  bool ok = GetFileLength(fh, &size) == ERR_NONE && size > 0 && size <= kMaxCourseDat;
  char* text = ok ? static_cast<char*>(AllocPtr(size, 0)) : nullptr;
  // A short read counts as failure; the file is closed and the text freed on either path.
  ok = text && ReadFileBytes(fh, text, size) == size;
  CloseFile(fh);
  ok = ok && CourseDatLine(text, size, 22, entry->name, sizeof entry->name) &&
       CourseDatLine(text, size, 23, entry->description, sizeof entry->description);
  if (text) FreePtr(text);
  return ok;
}

// Cuts the text to kCourseFieldSize - 1 bytes, so the field always ends in a zero.
void CopyField(char (&field)[kCourseFieldSize], const char* text) {
  size_t n = strnlen(text, kCourseFieldSize - 1);
  std::memcpy(field, text, n);
  field[n] = 0;
}

ErrorCode AddCourses(const FileSpec& root) {
  ErrorCode last = ERR_NONE;
  if (!root.label[0]) return last;
  FileSpec courses = root;
  FileSpec::AppendPath(&courses, "DATA");
  FileSpec::AppendPath(&courses, "COURSES");
  if (!FileSpec::FolderExists(&courses)) return last;
  char label[kLabelSize];
  FileSpec::GetVolumeLabel(&courses, label);
  // Folders are numbered from 1. Stepping past 32767 turns the 16-bit counter negative, which ends
  // the loop.
  for (int16_t i = 1; i > 0; ++i) {
    char name[kPathSize];
    if (FileSpec::GetNthFolder(&courses, name, i) != ERR_NONE) break;
    CourseListEntry entry{};
    CopyField(entry.folder, name);
    // FindCourse compares case exactly, so upper case here is what makes the duplicate check work
    // between the two roots.
    StrToUpper(entry.folder);
    CopyField(entry.label, label);
    FileSpec folder = courses;
    FileSpec::AppendPath(&folder, name);
    if (!FileSpec::FileExists(&folder, "COURSE.DAT") || !ReadCourseDat(&folder, &entry)) continue;
    if (FindCourse(entry.folder) != -1) continue;
    // A failed append does not stop the scan; the last error is reported at the end.
    ErrorCode code = HandleListAppend(gCourseList, &entry, 1);
    if (code != ERR_NONE) last = code;
  }
  return last;
}

}  // namespace

bool CourseDatLine(const char* text, uint32_t length, int n, char* out, uint32_t size) {
  if (size) out[0] = 0;
  uint32_t i = 0;
  for (int token = 1; i < length; ++token) {
    while (i < length && (text[i] == '\r' || text[i] == '\n')) ++i;
    if (i >= length) break;
    uint32_t start = i;
    while (i < length && text[i] != '\r' && text[i] != '\n') ++i;
    if (token == n) {
      uint32_t len = i - start;
      if (size == 0) return true;
      // A long line is cut, not refused: "Pines" into 4 bytes gives "Pin".
      if (len > size - 1) len = size - 1;
      std::memcpy(out, text + start, len);
      out[len] = 0;
      // A NUL inside the line ends it: the entry is a C string.
      return true;
    }
  }
  return false;
}

// Overwrites the handle without freeing it, so FreeCourseList has to come first, as in
// BuildCourseList.
ErrorCode CreateCourseList() {
  gCourseList = HandleListNew(8, sizeof(CourseListEntry), nullptr);
  gCourseListGeneration = memmangeneration();
  return gCourseList ? ERR_NONE : ERR_MEMORY_FULL;
}

void FreeCourseList() {
  if (CurrentList()) HandleListDispose(gCourseList, 0);
  gCourseList = 0;
}

ErrorCode BuildCourseList() {
  FreeCourseList();
  ErrorCode code = CreateCourseList();
  if (code != ERR_NONE) return code;
  if (!gInstallDir.label[0]) FileSpec::SetProgramFolder(&gInstallDir);
  code = AddCourses(gInstallDir);
  LocateGameDisc();
  ErrorCode disc = AddCourses(gDiscDir);
  // When both scans fail, the disc's error is the one returned.
  return disc != ERR_NONE ? disc : code;
}

int32_t GetCourseCount() {
  auto* list = static_cast<HandleListHeader*>(LockHandle(CurrentList()));
  if (!list) return 0;
  int32_t n = int32_t(list->count);
  UnlockHandle(gCourseList);
  return n;
}

// On a missing list or an index out of range, entry is left untouched.
ErrorCode GetCourseEntry(int32_t index, CourseListEntry* entry) {
  auto* list = static_cast<HandleListHeader*>(LockHandle(CurrentList()));
  if (!list) return ERR_INVALID_HANDLE;
  ErrorCode code = ERR_INVALID_HANDLE;
  if (index >= 0 && uint32_t(index) < list->count) {
    std::memcpy(entry, HandleListItem(list, uint32_t(index)), sizeof *entry);
    code = ERR_NONE;
  }
  UnlockHandle(gCourseList);
  return code;
}

// The name must be in upper case, as AddCourses stores it; -1 stands for no match, no list or a
// null name.
int32_t FindCourse(const char* name) {
  auto* list = static_cast<HandleListHeader*>(LockHandle(CurrentList()));
  if (!list || !name) {
    if (list) UnlockHandle(gCourseList);
    return -1;
  }
  int32_t found = -1;
  for (uint32_t i = 0; i < list->count && found < 0; ++i) {
    auto* e = reinterpret_cast<const CourseListEntry*>(HandleListItem(list, i));
    if (std::strcmp(e->folder, name) == 0) found = int32_t(i);
  }
  UnlockHandle(gCourseList);
  return found;
}

bool CourseExists(const char* name) { return FindCourse(name) != -1; }

int IsCourseOnDisc(int32_t index) {
  CourseListEntry entry;
  if (GetCourseEntry(index, &entry) != ERR_NONE) return 0;
  // An entry keeps the label of the volume it was found on, and a match with the disc's label
  // decides.
  return gDiscDir.label[0] && std::strcmp(entry.label, gDiscDir.label) == 0 ? 1 : 0;
}

namespace {

struct PathPair {
  const char* find;
  const char* replace;
};
// Pieces of a path to look for and what stands for the whole path then.
const PathPair kPathPairs[] = {{nullptr, nullptr}};

}  // namespace

bool RemapPathByResources(char* destination, uint32_t size, const char* source) {
  if (!destination || size == 0) return false;
  destination[0] = 0;
  if (!source) return false;
  size_t n = std::strlen(source);
  if (n >= size) return false;
  std::memcpy(destination, source, n + 1);
  for (const PathPair& pair : kPathPairs) {
    // A null pair ends the table. It is the only one here, so the source is copied unchanged.
    if (!pair.find || !pair.replace) break;
    if (std::strstr(destination, pair.find)) {
      size_t r = std::strlen(pair.replace);
      if (r >= size) return false;
      std::memcpy(destination, pair.replace, r + 1);
      break;
    }
  }
  return true;
}

// Packs n rows of w + 1 values into rows of w, in place. With w = 3, row 1 moves from index 4 to
// 3, over the dropped value; source and target overlap, hence memmove.
void DropLastColumn16(int16_t* values, int32_t w, int32_t n) {
  if (!values || w <= 0) return;
  // Row 0 is in place already; rows 1..n-1 move down, each onto an area
  // that the rows before it have left.
  for (int32_t r = 1; r < n; ++r)
    std::memmove(values + size_t(r) * size_t(w), values + size_t(r) * size_t(w + 1), size_t(w) * sizeof(int16_t));
}
