#include "front/course_dat.h"

#include <cstring>

#include "round/game/course_folders.h"
#include "app/res/menu_text.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "course/load/course_list.h"
#include "round/game/game_queries.h"
#include "roundui/golf_dialog.h"

CourseMapPos gCourseMapPos[kCourseMapHoles];
char gCourseDescription[kCourseDescriptionSize];

namespace {

constexpr int kIgnoredPairs = 2, kDisplayLines = 2, kDescriptionLines = 8;
constexpr int16_t kCourseLoadContext = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A reader over the text that never looks past its end.
class Cursor {
 public:
  Cursor(const char* text, uint32_t length) : p_(text), end_(text + length) {}
  bool AtEnd() const { return p_ >= end_; }
  // To the next digit; false when there is none.
  bool SkipToDigit() {
    while (p_ < end_ && !IsDigit(*p_)) ++p_;
    return p_ < end_;
  }
  // Digits as a number, held at the largest int32.
  int32_t Number() {
    int64_t v = 0;
    while (p_ < end_ && IsDigit(*p_)) {
      v = v * 10 + (*p_++ - '0');
      if (v > INT32_MAX) v = INT32_MAX;
    }
    return int32_t(v);
  }
  // "%d %d" after the first digit: the second number may stand after
  // blanks and line ends, and its sign is dropped as the first one's is.
  bool Pair(CourseMapPos* out) {
    if (!SkipToDigit()) return false;
    out->x = Number();
    while (p_ < end_ && IsBlank(*p_)) ++p_;
    if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
    out->y = p_ < end_ && IsDigit(*p_) ? Number() : 0;
    return true;
  }
  // Past the next line feed; false when the text ends first.
  bool NextLine() {
    while (p_ < end_ && *p_ != '\n') ++p_;
    if (p_ >= end_) return false;
    ++p_;
    return true;
  }
  // The line from here up to its carriage return, and past its line end;
  // false when no line begins here or it is not ended by a carriage return.
  bool Line(const char** start, uint32_t* length) {
    if (p_ >= end_) return false;
    const char* q = p_;
    while (q < end_ && *q != '\r' && *q != '\n') ++q;
    if (q >= end_ || *q != '\r') return false;
    *start = p_;
    *length = uint32_t(q - p_);
    p_ = q + 1;
    if (p_ < end_ && *p_ == '\n') ++p_;
    return true;
  }

 private:
  const char* p_;
  const char* end_;
};

}  // namespace

ErrorCode ParseCourseDat(const char* text, uint32_t length, CourseMapPos* positions, char* description) {
  if (!text) length = 0;
  Cursor in(text ? text : "", length);
  CourseMapPos ignored{}, read[kCourseMapHoles]{};
  for (int i = 0; i < kIgnoredPairs; ++i) {
    if (!in.Pair(&ignored)) return ERR_READ;
    in.NextLine();
  }
  for (int hole = 0; hole < kCourseMapHoles; ++hole) {
    if (!in.Pair(&read[hole])) return ERR_READ;
    if (!in.NextLine()) return ERR_READ;
  }
  for (int i = 0; i < kDisplayLines; ++i)
    if (!in.NextLine()) return ERR_READ;
  char joined[kCourseDescriptionSize] = {};
  uint32_t used = 0;
  const char* line = nullptr;
  uint32_t n = 0;
  for (int i = 0; i < kDescriptionLines && in.Line(&line, &n); ++i) {
    // Each line and one blank, within the 639 characters.
    const uint32_t room = kCourseDescriptionSize - 1 - used;
    if (n > room) n = room;
    std::memcpy(joined + used, line, n);
    used += n;
    if (used < kCourseDescriptionSize - 1) joined[used++] = ' ';
    if (used >= kCourseDescriptionSize - 1) break;
  }
  if (used > 0 && joined[used - 1] == ' ') --used;
  joined[used] = 0;
  std::memcpy(positions, read, sizeof read);
  std::memcpy(description, joined, kCourseDescriptionSize);
  return ERR_NONE;
}

namespace {

// The descriptor's bytes (at most kCourseDatLimit of them) in a buffer of
// the game's memory: ERR_MEMORY_FULL when none can be had, ERR_READ for a
// short read.
ErrorCode ReadCourseDat(FileSpec* folder, char** text, uint32_t* length) {
  *text = nullptr;
  *length = 0;
  FileHandle file = kNoFile;
  if (const ErrorCode opened = FileSpec::OpenFile(folder, "COURSE.DAT", 1, &file); opened != ERR_NONE) return opened;
  uint32_t size = 0;
  ErrorCode err = GetFileLength(file, &size);
  if (err == ERR_NONE && size > kCourseDatLimit) size = kCourseDatLimit;
  if (err == ERR_NONE && size == 0) err = ERR_READ;
  if (err == ERR_NONE && !(*text = static_cast<char*>(AllocPtr(size, 0)))) err = ERR_MEMORY_FULL;
  if (err == ERR_NONE && ReadFileBytes(file, *text, size) != size) err = ERR_READ;
  CloseFile(file);
  if (err == ERR_NONE) {
    *length = size;
  } else {
    FreePtr(*text);
    *text = nullptr;
  }
  return err;
}

}  // namespace

void CourseInfoOutOfMemory() {
  RunGolfDialog(gMenuLabels[kCourseInfoMemoryRow], 1, 1);
  ErrorBox(ERR_MEMORY_FULL, 1);
}

ErrorCode LoadCourseDat() {
  gErrorContext = kCourseLoadContext;
  CourseListEntry entry{};
  if (const ErrorCode err = GetCourseEntry(gGame ? CurrentGameHeader()->courseIndex : 0, &entry); err != ERR_NONE)
    return err;
  entry.folder[sizeof entry.folder - 1] = 0;
  ErrorCode err = ERR_NONE;
  FileSpec folder{};
  bool found = false;
  for (int attempt = 0; !found; ++attempt) {
    if (attempt == 1) LocateGameDisc();
    // A removed disc is asked for until it is back or the player gives up.
    if (attempt >= 2 && PromptInsertDisc(entry.folder, 1) == PROMPT_CANCELLED) {
      err = ERR_FILE_NOT_FOUND;
      break;
    }
    folder = attempt == 0 ? gInstallDir : gDiscDir;
    if (FileSpec::AppendPath(&folder, "DATA") != ERR_NONE || FileSpec::AppendPath(&folder, "COURSES") != ERR_NONE ||
        FileSpec::AppendPath(&folder, entry.folder) != ERR_NONE || !FileSpec::FileExists(&folder, "COURSE.DAT"))
      continue;
    found = true;
    char* text = nullptr;
    uint32_t length = 0;
    err = ReadCourseDat(&folder, &text, &length);
    if (err == ERR_MEMORY_FULL) CourseInfoOutOfMemory();
    if (err == ERR_NONE) err = ParseCourseDat(text, length, gCourseMapPos, gCourseDescription);
    FreePtr(text);
  }
  if (found && (FileSpec::FileExists(&folder, "COURSE.DAT") || !FileSpec::FileExists(&gCourseDir, "COURSE.DAT")))
    gCourseDir = folder;
  return err;
}

void LoadCurrentCourseInfo() {
  CourseListEntry entry{};
  if (const ErrorCode err = GetCourseEntry(gGame ? CurrentGameHeader()->courseIndex : 0, &entry); err != ERR_NONE)
    ErrorBox(err, 0);
  if (const ErrorCode err = LoadCourseDat(); err != ERR_NONE) ErrorBox(err, 0);
}
