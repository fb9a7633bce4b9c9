#include "roundui/commentary/commentary.h"

#include "app/audio/speech.h"

int32_t gShotSpeechStarted = 0;

int ResumeCommentary() {
  StartSpeech();
  return 1;
}

int32_t gBallHoledFlag = 0;
int32_t gApproachResultFlag = 0;
int32_t gShotCommentState = 0;
uint8_t gRestLie = 0;
uint8_t gFirstLandingLie = 0;

void CommentBeforeShot() {}
void CommentBeforeShotIfEnabled() {}
void AnnounceNextHole() {}
void CommentBallInFlight(uint8_t startLie, int32_t distance, uint32_t club) {
  (void)startLie;
  (void)distance;
  (void)club;
}
void CommentTeeShotResult(int32_t holed) { (void)holed; }
void CommentHoleOut() {}
void CommentApproachResult() {}
