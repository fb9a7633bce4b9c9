// Where the game's data is: the game disc, a course's folders (installed
// first, on the disc second), the insert-disc prompts' texts, and the
// uninstall log of files the game copies to the player's disk. Which course
// is the current one is the game's: round/game/course_folders.h.
#pragma once
#include <cstdint>

#include "app/util/file_spec.h"

// The current course's folder and its video folder.
extern FileSpec gCourseDir;
extern FileSpec gCourseVideoDir;

// The answer of a prompt that was cancelled or closed (the Esc code).
constexpr int PROMPT_CANCELLED = 27;

// The prompts' texts.
extern const char kGameDiscPrompt[];


void LocateGameDisc();
// Finds the disc again, then fills gCourseDir and gCourseVideoDir for the
// course of that key (its folder's name under DATA\COURSES).
void SetCourseDataPathsFor(const char* courseKey);
// The prompt text for a key (the course's own or the game disc's).
const char* DiscPromptText(const char* courseKey);

// The uninstall log "ungolf.dat" in the installation folder, which stands
// in for the system folder. It is appended to only when it exists. Records
// are a length byte (path length + 1) and the path with its NUL; a path of
// 255 characters or more does not fit and is refused. 1 on success.
int AppendUninstallLog(const char* path);
void AppendCourseUninstallLog(FileSpec* spec, const char* fileName);
