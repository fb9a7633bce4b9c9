// The announcer. Only the least of it is here yet: the resume that the
// animation tick calls, which starts the queued speech.
#pragma once
#include <cstdint>

// 1 once speech has started during the current shot; the shot resets it.
extern int32_t gShotSpeechStarted;

// Starts the speech queue when it holds phrases and is silent. 1.
int ResumeCommentary();
