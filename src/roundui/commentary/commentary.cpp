#include "roundui/commentary/commentary.h"

#include "app/audio/speech.h"

int32_t gShotSpeechStarted = 0;

int ResumeCommentary() {
  StartSpeech();
  return 1;
}
