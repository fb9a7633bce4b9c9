// The course menu: the current course's picture and title, NEXT to step to
// the next course, COURSE CD to look at a newly inserted course disc, and
// INSTALL to copy the current course from the disc onto the hard drive.
//
// An install never leaves half a course: the files go to a folder beside
// the course folders and the whole folder is moved into DATA\COURSES only
// once every file is there; a failed copy removes the folder again, so the
// course list, which prefers an installed copy, never sees a partial one.
#pragma once
#include <cstdint>
#include <string>

#include "app/res/brush.h"
#include "front/menus/menu_base.h"

class CaptionButton;
class SlidingGraphic;

class CourseMenu : public MenuBase {
 public:
  int32_t mode;  // 0 the single machine's, 1 the network's
  SlidingGraphic* banner = nullptr;
  MenuTextArea* title = nullptr;
  CaptionButton* nextButton = nullptr;
  CaptionButton* discButton = nullptr;
  CaptionButton* installButton = nullptr;  // single machine only
  CaptionButton* videoButton = nullptr;    // single machine only
  Brush pictureBrush{};
  Brush* backdropImage = nullptr;  // the table's, shown without the picture
  Rect backdropRect{};
  Brush bannerBrush{};

  explicit CourseMenu(int32_t mode);
  ~CourseMenu() override;
  // The course picture into the Erase buffer, then the controls.
  void Redraw() override;
  // INSTALL while the course is read from the disc, NEXT with more than
  // one course; then the screen is drawn (to the display with the flag).
  void UpdateButtons(int32_t toScreen);
  // The current course's "picture.van" as the background, with its colours.
  void LoadPicture();
};

extern CourseMenu* gCourseMenu;
// The course that was current when the player asked to change the disc.
extern char gCourseBeforeDisc[260];

void OpenCourseMenu();
void OpenCourseMenuNet();
void NextCourseClicked();
void CourseDiscClicked();
void DiscChanged(int32_t);
void DiscNotChanged(int32_t);
// Asks about the space first; the copy runs only after yes.
void InstallCourse();
void CourseVideoClicked();
// The new course's picture, presented.
void ShowCourse();

// What an install needs and has: the bytes of every file of the course
// folder, and the free bytes of the installation's volume (0 when it
// cannot be asked).
uint64_t CourseFolderBytes(FileSpec* folder);
uint64_t InstallFreeBytes();
// The question an install asks before it copies: what it needs and what is
// free. A volume that tells no free space (os::FREESPACE_UNKNOWN) has no
// amount to show, and the question names only what is needed.
std::string InstallSpaceQuestion(uint64_t needed, uint64_t freeBytes);
// Copies the current course folder into the installation's
// DATA\COURSES\<course>; 1 when the course is there whole, else 0 with
// nothing of it left behind.
int CopyCourseToInstall();
// One file from folder to folder, the destination written whole or not at
// all; 1 on success.
int CopyCourseFile(FileSpec* source, FileSpec* destination, const char* name);
