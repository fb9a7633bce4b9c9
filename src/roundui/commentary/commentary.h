// The announcer. It never plays a clip itself: it decides, from the state of
// the round, which cue names to say and hands them to the speech queue,
// which speaks them one after another. Here: the cue tables, the sound
// folders, how a cue name is formed, the options that switch commentary on,
// the state kept between calls, and every entry point the round calls.
#pragma once
#include <cstdint>

class SoundObject;

// Every cue is built in a buffer of this size; appends are cut to fit.
constexpr int kCueBufferSize = 128;
using CueBuffer = char[kCueBufferSize];

// Cue prefixes (0..100), the sound folders (101..111), further cue names
// (112..122).
constexpr int kCommentCueRows = 123;
extern const char* const CommentCueTable[kCommentCueRows];

// Rows of CommentCueTable that name the sound folders.
enum CommentFolder : int {
  COMMENT_FOLDER_PUTTCOMM = 101,
  COMMENT_FOLDER_PUTTTORN = 102,
  COMMENT_FOLDER_POSTPUTT = 103,
  COMMENT_FOLDER_INTROS = 104,
  COMMENT_FOLDER_PRESHOT = 105,
  COMMENT_FOLDER_COURSE = 106,
  COMMENT_FOLDER_RISK = 107,
  COMMENT_FOLDER_TEEHAZ = 108,
  COMMENT_FOLDER_AITEESHT = 109,
  COMMENT_FOLDER_INFLIGHT = 110,
  COMMENT_FOLDER_PROS = 111,
};
constexpr int kCommentFolderFirst = COMMENT_FOLDER_PUTTCOMM;
constexpr int kCommentFolderCount = 11;

// The shot-result and in-flight prefixes with the number of recorded
// variants of each.
constexpr int kShotCommentCues = 23;
extern const char* const ShotCommentCueTable[kShotCommentCues];
extern const int8_t ShotCueVariantCounts[kShotCommentCues];

// The next-hole call's cues, in the course folder.
constexpr const char* kNextHoleCue = "cnext";
constexpr const char* kHoleCuePrefix = "CHOLE";
// A professional's comment: four letters of the name, this, a variant.
constexpr const char* kGolferCommentInfix = "FX";

// State kept between calls; never saved.
extern int32_t gPreShotDistance;  // whole yards to the pin when the turn began
extern uint8_t gPreShotLie;       // lie class << 4 when the turn began
extern int32_t gLastLeadMargin;
extern SoundObject* gGolferCommentSound;
extern char gInFlightCue[kCueBufferSize];
// 1 once speech has started during the current shot; the shot resets it.
extern int32_t gShotSpeechStarted;
// What the shot leaves for the calls: the ball dropped during the shot
// (the ball animation sets it), the approach call is due, the shot's
// commentary state, and the lie codes where the ball came to rest and where
// it first touched down.
extern int32_t gBallHoledFlag;
extern int32_t gApproachResultFlag;
extern int32_t gShotCommentState;
extern uint8_t gRestLie;
extern uint8_t gFirstLandingLie;

// Appends base to dest and, for n above 1, a variant drawn at random:
// "1".."9" for n up to 9, "01".."nn" from 10 on. The draw is made first,
// also for n = 1. dest is a cue buffer holding a terminated text.
void PickCueVariant(const char* base, int8_t n, char* dest);
// The variant number of draw r (0..n-1) that PickCueVariant appends.
void AppendCueVariantNumber(int8_t n, int r, char* dest);
// Appends at most maxCount ASCII letters of source, in order; other
// characters are skipped and do not count.
void AppendNameLetters(const char* source, char* dest, int maxCount);
// a..z become A..Z, nothing else changes.
void UpperCaseCue(char* cue);
// Appends text, cut so that the buffer stays terminated.
void AppendCueText(const char* text, char* dest);

// 1 when the preferences switch the announcer on.
int IsCommentaryOn();
// Queues the non-empty cues from the folder row, in order, and starts the
// queue; with both empty nothing is queued and the queue is not started.
void SayCues(int folderRow, const char* first, const char* second = nullptr);

// Entry points, called by the round at the moments their comments name.
// At the start of every turn, also one whose comment is left out: records
// where the shot starts from (gPreShotDistance, gPreShotLie), which the
// calls after the shot read.
void NoteShotStart();
// At the start of a turn: records where the shot starts from.
void CommentBeforeShot();
// The ordinary call at GM_TAKE_TURN; 0.
int CommentBeforeShotIfEnabled();
// startLie is a lie code (class x 16), the carry in whole yards.
void CommentBallInFlight(uint8_t startLie, int32_t carryYards, uint32_t club);
void CommentTeeShotResult(int32_t holed);
void CommentHoleOut();
void CommentApproachResult();
void CommentPickUp(uint8_t n);
// Between holes, before the next hole is stored: names the next hole or
// says a general next-hole line.
void AnnounceNextHole();
// Starts the speech queue when it holds phrases and is silent. 1.
int ResumeCommentary();
// The golfers screen: a professional's recorded comment by the golfer's
// record name; 1 when one was started.
int PlayGolferComment(const char* golferName);
void StopGolferComment();
