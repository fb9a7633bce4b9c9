// The current course's descriptor "COURSE.DAT": the places of the holes'
// buttons on the course map and the course's description, found in the
// course's folder under the installation, else on the game disc.
//
// The text: a heading line without digits, two number pairs that are read
// and ignored, one "x y" pair for each of the 18 holes, the two display
// lines the course list keeps, then up to eight description lines. Lines
// end with CR LF. Before each pair everything that is no digit is skipped
// (so a minus sign too); the description lines are joined with one blank.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"

struct CourseMapPos {
  int32_t x, y;
};
constexpr int kCourseMapHoles = 18;
constexpr uint32_t kCourseDescriptionSize = 640;  // 639 characters and the NUL
// The largest descriptor read: far more than its 31 lines ever take.
constexpr uint32_t kCourseDatLimit = 64 * 1024;

// The last descriptor read: hole 1 first; NUL-terminated.
extern CourseMapPos gCourseMapPos[kCourseMapHoles];
extern char gCourseDescription[kCourseDescriptionSize];

// Parses a descriptor of length bytes. ERR_READ when the text ends before
// the 20 pairs and the two display lines; the outputs are then untouched.
ErrorCode ParseCourseDat(const char* text, uint32_t length, CourseMapPos* positions, char* description);

// Reads the current course's descriptor into gCourseMapPos and
// gCourseDescription: from the installation's course folder, else the
// disc's, else the disc is asked for until the file is there or the player
// gives up (ERR_FILE_NOT_FOUND). gCourseDir becomes the folder where the
// file was found. 0 or the code for ErrorBox; after an error the two keep
// what they held. Without memory for the file's bytes the program ends
// after its notice (CourseInfoOutOfMemory).
ErrorCode LoadCourseDat();
// The in-round message dialog's out-of-memory notice (row 2 of the menu
// labels, "... GAME WILL EXIT."), then the fatal memory error box.
constexpr int kCourseInfoMemoryRow = 2;
void CourseInfoOutOfMemory();
// GetCourseEntry of the current course, then LoadCourseDat, either code
// shown by ErrorBox (not fatal).
void LoadCurrentCourseInfo();
