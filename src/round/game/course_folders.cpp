/*
 * Sets the course folders from the game's header and runs the disc prompts. Both prompts go
 * through ShowPrompt and then look the folders up again, so a disc just inserted counts at once.
 */
#include "round/game/course_folders.h"

#include <utility>

#include "app/audio/game_audio.h"
#include "app/util/input_poll.h"
#include "front/message_box.h"
#include "os/time.h"
#include "round/game/game.h"

namespace {

// The game's course: the key is its folder's name.
const char* CourseKey() { return gGame ? gGame->header.courseEntry.folder : ""; }

// The box with the game's input unblocked and sound loads deferred.
int ShowPrompt(const char* text, int buttons) {
  os::sleepms(500);
  const int32_t blocked = std::exchange(gInputBlocked, 0);
  SetSoundLoading(0);
  const int answer = ShowMessageBox(text, buttons);
  gInputBlocked = blocked;
  SetSoundLoading(1);
  return answer;
}

}  // namespace

void SetCourseDataPaths() { SetCourseDataPathsFor(CourseKey()); }

int EnsureCourseData(int prompt) {
  for (;;) {
    // Selecting the course again on each pass refills the header's folder name, which CourseKey
    // hands to the prompt below.
    const int chosen = gGame && SetCurrentCourseIndex(&gGame->header, gGame->header.courseIndex);
    int available = chosen && FileSpec::FileExists(&gCourseDir, "COURSE.DAT");
    if (available || !prompt) return available;
    if (PromptInsertDisc(CourseKey(), 1) == PROMPT_CANCELLED) return 0;
  }
}

int PromptInsertDisc(const char* courseKey, int cancellable) {
  int answer = ShowPrompt(DiscPromptText(courseKey), cancellable ? 2 : 1);
  SetCourseDataPaths();
  // Any answer but 1 counts as cancelled, even from a box with one button.
  return answer == 1 ? 0 : PROMPT_CANCELLED;
}

void PromptForGameDisc() {
  ShowPrompt(kGameDiscPrompt, 1);
  SetCourseDataPaths();
}
