// The courses screen: the installed courses in a list; choosing one makes it
// the game's course at once, with its own background, description and theme
// tune, and the film button plays its tour. "Main menu" keeps the choice
// and saves the last game; "Cancel" brings back the course the game had.
#pragma once
#include <cstdint>

#include "app/ui/advmenu.h"
#include "app/util/error_box.h"

class ImageButton;
class ScrollList;
class ScrollListItem;
class SoundObject;

// The description panel, which the description is cut to.
extern const Rect kCourseDescriptionPanel;
// The course's "COURSE.DAT", read by LoadCourseDat: the holes' places on the
// course map and the description, terminated and cut to what the panel
// holds.
struct CourseDat {
  int16_t holeMap[18][2] = {};
  char description[1024] = {};
};
extern CourseDat gCourseDat;
// Reads the current course's "COURSE.DAT" into gCourseDat; 0 or the code for
// ErrorBox (gCourseDat then holds no description).
ErrorCode LoadCourseDat();
// The same over a text already read.
ErrorCode ParseCourseDat(const char* text, uint32_t length, CourseDat* out);

class CoursesScreen : public AdvMenu {
 public:
  CoursesScreen();
  ~CoursesScreen() override;
  void Enter() override;
  void Leave() override;

  SoundObject* theme = nullptr;  // owned
  ScrollList* list = nullptr;
  ImageButton* film = nullptr;
};
// The course index the game had when the screen opened.
extern int16_t gCoursesOpenedWith;

void OpenCoursesScreen();
void FillCourseList(ScrollList* list);
// The list row's course becomes the game's; back to the one before when its
// data is missing.
void SelectCourse(ScrollListItem* item);
// The title of a course-list entry as the screens show it: cut at its first
// '^'.
void CourseTitle(const char* name, char* out, uint32_t size);
