// The current game's course data: the folders of the course its header
// names, whether that data is at hand, and the insert-disc prompts, after
// which the folders are looked for again. Built on the foundation's data
// location (app/res/course_data.h), whose names it brings along.
#pragma once
#include "app/res/course_data.h"

// The folders of the game's course; without a game, of no course.
void SetCourseDataPaths();
// 1 when the current course's "COURSE.DAT" is at hand. With prompt set the
// player is asked for the course's disc until it is there or the player
// cancels (then 0).
int EnsureCourseData(int prompt);
// 0 when the player confirmed, PROMPT_CANCELLED when cancelled or closed.
// A null key asks for the game disc.
int PromptInsertDisc(const char* courseKey, int cancellable);
void PromptForGameDisc();
