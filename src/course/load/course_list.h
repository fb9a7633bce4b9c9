// The course list: every sub-folder of DATA\COURSES, in the installation
// and then on the game disc, that holds a readable "COURSE.DAT". A course on
// both is listed once, with the installation's label.
//
// "COURSE.DAT" is a text of CR LF lines: two lines of two numbers, the map
// positions of holes 1 to 18 (one x y pair a line), a line of no use to the
// game, the course's label (line 22) and up to eight lines of description
// (from line 23). The list reads lines 22 and 23 as the 22nd and 23rd
// non-empty lines.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/memory.h"

constexpr int kCourseFieldSize = 260;

struct CourseListEntry {
  char folder[kCourseFieldSize];       // upper-cased folder name: the course's key
  char label[kCourseFieldSize];        // volume label of the drive that holds it
  char name[kCourseFieldSize];         // line 22 of "COURSE.DAT"
  char description[kCourseFieldSize];  // line 23
};

// The list's handle (a HandleList of CourseListEntry), 0 when none. A restart
// of the memory manager takes the list with it.
extern MemHandle gCourseList;

ErrorCode CreateCourseList();
void FreeCourseList();
// Rebuilds the list; the code of the last append that failed, else 0.
ErrorCode BuildCourseList();
// 0 when there is no list.
int32_t GetCourseCount();
// ERR_INVALID_HANDLE without a list or for an index outside it.
ErrorCode GetCourseEntry(int32_t index, CourseListEntry* entry);
// The index of the entry whose key is exactly name, else -1.
int32_t FindCourse(const char* name);
bool CourseExists(const char* name);
// 1 when the entry lies on the game disc.
int IsCourseOnDisc(int32_t index);

// Token n (from 1) of a text split at every CR and LF, copied into out
// (size bytes, terminated); false when the text has fewer tokens.
bool CourseDatLine(const char* text, uint32_t length, int n, char* out, uint32_t size);

// Copies source into destination (size bytes, terminated), then replaces
// the whole of it by the partner of the first path piece of the remap table
// that it contains (letter case counts). The table is empty: courses are
// found where they lie. false when source does not fit.
bool RemapPathByResources(char* destination, uint32_t size, const char* source);
// Rows of w + 1 values become rows of w values in place (the last value of
// each of the n rows is dropped).
void DropLastColumn16(int16_t* values, int32_t w, int32_t n);
