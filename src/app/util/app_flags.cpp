/*
 * Defines the shared flags; the disc counts as present at start.
 */
#include "app/util/app_flags.h"

int32_t gQuitRequested = 0;
int32_t gNoDemo = 0;
int32_t gInetReady = 0;
int32_t gDiscPresent = 1;
int32_t gHeadlessRun = 0;
