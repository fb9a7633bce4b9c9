// The announcer. Only the least of it is here yet: the resume that the
// animation tick calls, which starts the queued speech.
#pragma once
#include <cstdint>

// 1 once speech has started during the current shot; the shot resets it.
extern int32_t gShotSpeechStarted;

// Starts the speech queue when it holds phrases and is silent. 1.
int ResumeCommentary();

// The shot's calls. Until the announcer's phrases are chosen they say
// nothing; the round calls them where the announcer speaks.
void CommentBeforeShot();
void CommentBeforeShotIfEnabled();
void AnnounceNextHole();
// startLie is a lie code (class x 16), distance in whole yards.
void CommentBallInFlight(uint8_t startLie, int32_t distance, uint32_t club);
void CommentTeeShotResult(int32_t holed);
void CommentHoleOut();
void CommentApproachResult();

// What the shot leaves for the calls: the ball dropped during the shot
// (the ball animation sets it), the approach call is due, the shot's
// commentary state, and the lie codes where the ball came to rest and where
// it first touched down.
extern int32_t gBallHoledFlag;
extern int32_t gApproachResultFlag;
extern int32_t gShotCommentState;
extern uint8_t gRestLie;
extern uint8_t gFirstLandingLie;
