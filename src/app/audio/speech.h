// The announcer's speech queue: each queued phrase becomes a throw-away
// sound object chained after the one before it, so the phrases are spoken
// one after another without overlap and each deletes itself when done.
#pragma once
#include <cstdint>

class SoundObject;

extern SoundObject* gSpeechQueue;
extern bool gSpeechPlaying;

// cue: patch name without extension; folder: '|'-separated below the
// installation root, e.g. "data|sounds|puttcomm".
void QueueSpeech(const char* cue, const char* folder, uint32_t flags);
void AppendSpeechCue(const char* cue, const char* folder, uint32_t flags);
void StartSpeech();
void DiscardSpeechIfIdle();
void SpeechStub();
