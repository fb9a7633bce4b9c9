// The courses screen: the installed courses in a list; choosing one makes it
// the game's course at once, with its own background, description and theme
// tune, and the film button plays its tour. "Main menu" keeps the choice
// and saves the last game; "Cancel" brings back the course the game had.
#pragma once
#include <cstdint>

#include "app/ui/advmenu.h"
#include "app/util/error_box.h"
#include "front/course_dat.h"

class ImageButton;
class ScrollList;
class ScrollListItem;
class SoundObject;

// The description panel, which the description is cut to.
extern const Rect kCourseDescriptionPanel;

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
