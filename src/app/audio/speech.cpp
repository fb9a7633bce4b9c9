/*
 * Links cues through chainNext behind the head gSpeechQueue; StartSpeech plays only that head.
 * While gSpeechPlaying is set, another StartSpeech does nothing, and cues appended meanwhile are
 * reached through the chain. DiscardSpeechIfIdle empties a queue whose head is not sounding, so
 * that one which could not start does not block the next.
 */
#include "app/audio/speech.h"

#include <new>

#include "app/audio/game_audio.h"
#include "app/audio/sound_object.h"
#include "app/util/prefs_record.h"

SoundObject* gSpeechQueue = nullptr;
bool gSpeechPlaying = false;

void QueueSpeech(const char* cue, const char* folder, uint32_t flags) { AppendSpeechCue(cue, folder, flags); }

void AppendSpeechCue(const char* cue, const char* folder, uint32_t flags) {
  const uint32_t options = gPrefs.options;
  if (!(options & PREF_SOUND_EFFECTS) || !(options & PREF_COMMENTARY)) return;
  SoundObject* tail = gSpeechQueue;
  while (tail && tail->chainNext) tail = tail->chainNext;
  SoundObject* cueSound =
      new (std::nothrow) SoundObject(cue, flags | SOUND_DELETE_AFTER_PLAY | SOUND_LOAD_ON_PLAY, folder);
  // A failed allocation drops this cue and leaves the queue as it was.
  if (!cueSound) return;
  cueSound->SetVolume(90);
  if (!tail)
    gSpeechQueue = cueSound;
  else
    tail->SetNext(cueSound);
}

void StartSpeech() {
  if (!gSpeechQueue || gSpeechPlaying) return;
  // Set first: a head whose file is missing ends inside Play and moves the
  // queue on, and the last one to end clears the flag again.
  gSpeechPlaying = true;
  gSpeechQueue->Play();
  if (!gSpeechQueue) gSpeechPlaying = false;
}

void DiscardSpeechIfIdle() {
  if (!gSpeechQueue || gSpeechQueue->IsPlaying()) return;
  SoundObject* o = gSpeechQueue;
  gSpeechQueue = nullptr;
  gSpeechPlaying = false;
  while (o) {
    // Read before the delete, which takes the link away with the object.
    SoundObject* next = o->chainNext;
    o->chainNext = nullptr;
    delete o;
    o = next;
  }
}

void SpeechStub() {}
