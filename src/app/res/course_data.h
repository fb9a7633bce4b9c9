// Where the game's data is: the game disc, the current course's folder
// (installed first, on the disc second), the insert-disc prompt, and the
// uninstall log of files the game copies to the player's disk.
//
// The current course is the game's (gGame's header); without a game there
// is none.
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
void SetCourseDataPaths();
// 1 when the current course's "COURSE.DAT" is at hand. With prompt set the
// player is asked for the course's disc until it is there or the player
// cancels (then 0).
int EnsureCourseData(int prompt);
// 0 when the player confirmed, PROMPT_CANCELLED when cancelled or closed.
// A null key asks for the game disc.
int PromptInsertDisc(const char* courseKey, int cancellable);
// The prompt text for a key (the course's own or the game disc's).
const char* DiscPromptText(const char* courseKey);
void PromptForGameDisc();

// The uninstall log "ungolf.dat" in the installation folder, which stands
// in for the system folder. It is appended to only when it exists. Records
// are a length byte (path length + 1) and the path with its NUL; a path of
// 255 characters or more does not fit and is refused. 1 on success.
int AppendUninstallLog(const char* path);
void AppendCourseUninstallLog(FileSpec* spec, const char* fileName);
