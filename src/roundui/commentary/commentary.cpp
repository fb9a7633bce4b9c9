/*
 * Turns moments of the round into spoken cues. Most entry points let a Decide function fill a
 * CueCall and pass it to SayCall, while the next-hole call builds its cue here and goes through
 * SayCues. The in-flight cue is queued without starting the queue. A golfer's comment bypasses the
 * queue and plays through a SoundObject of its own, held in gGolferCommentSound.
 */
#include "roundui/commentary/commentary.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/audio/sound_object.h"
#include "app/audio/speech.h"
#include "app/util/random.h"
#include "round/files/preferences.h"
#include "round/game/game_queries.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/commentary/decisions.h"
#include "roundui/commentary/predicates.h"

// Rows are addressed by number, and CommentFolder relies on the folders standing at 101 to 111.
// Repeated names must stay: AGBACK is in rows 64 and 72, and dropping one would shift every row
// after it.
const char* const CommentCueTable[kCommentCueRows] = {
    "PTEA",     "PTEB",     "PTEBPAR",  "PTEBBIRD", "PTEBBOGY", "PTEBEAGL", "PTEBHONE", "PTEBOB",
    "PTEBWATR", "PTEBTREE", "PTELEAD",  "PTEEAGL",  "PTEBIRD",  "PTEPAR",   "PTEBOGY",  "PTE3PUTT",
    "PTEPOFF",  "PRO",      "PROLIE",   "PROLEFT",  "PRORIGHT", "PBUHEAD",  "PBUSHOT",  "PHEDBRE",
    "PHEDWIN",  "PTALBRE",  "PTALWIN",  "PCRSBRE",  "PCRSWIN",  "PWTR",     "PFWSHOT",  "PFWPAR",
    "PFWMID",   "PFWRIGHT", "PFWLEFT",  "PFRINGE",  "PAP",      "PAPA",     "PAPU",     "PAPO",
    "PAPFRON",  "PAPMID",   "PAPBACK",  "PTSPTOP",  "PTSPTIE",  "PSSPWIN",  "PSSPONE",  "PSSPMANY",
    "PSOSIN",   "PGPEAGL",  "PGPBIRD",  "PGPPAR",   "PGPFOR",   "PGPHOL",   "PGPCUP",   "PGPBRK",
    "APGBOG",   "APGLONG",  "APGNOW",   "APGHOL",   "APBMAKE",  "APBBIRD",  "APBPAR",   "AGFRONT",
    "AGBACK",   "AGLEFT",   "AGRIGHT",  "AGCENTR",  "AGUNDER",  "AGHIGH",   "AGSAFE",   "AGIN",
    "AGBACK",   "AGROLL",   "MPVSHRT",  "MPSHRT",   "MPSIDE",   "MPHARD",   "SSPTIE",   "SSPWIN",
    "SSPSTAK",  "SOSPTIE",  "SOSPWIN",  "AT1AT",    "AT1SHOT",  "AT1LEAD",  "PWTWIN",   "AT2AT",
    "AT2SHOT",  "ATSTOP",   "ATSTIE",   "ATSBACK",  "ATSBOGY",  "LEAD",     "LPGREEN",  "LCGREEN",
    "LPFEET",   "EAGLE",    "BIRDIE",   "PAR",      "BOGIE",
    // The sound folders.
    "data|sounds|puttcomm", "data|sounds|putttorn", "data|sounds|postputt", "data|sounds|intros",
    "data|sounds|preshot", "data|sounds|course", "data|sounds|risk", "data|sounds|teehaz",
    "data|sounds|aiteesht", "data|sounds|inflight", "data|sounds|pros",
    // Further cue names.
    "RBUSH", "RSIDESP", "RBACKSP", "ROVER", "RWATER", "ROB", "RTREE", "RLIE", "RHILL", "CONCEDE", "PICKUP"};

const char* const ShotCommentCueTable[kShotCommentCues] = {
    "AT3ONE", "AT3MIS", "AT3GOT", "AT3LOW",   "AT4FAIR", "AT4_280", "AT4FAIR", "AT4PFAI4",
    "AT4PFAI5", "AT4P280", "SAND", "SAND2SAN", "SAND",   "WATER",   "OUT",     "FTEE",
    "FTEEBIG", "FWATROB", "FSAND", "FRIGHT",   "FLEFT",  "FINRGH",  "FOUTRGH"};
// Runs parallel to ShotCommentCueTable, where a repeated name can have different counts: SAND has
// 1 in row 10, which gives the bare name, and 18 in row 12, which gives SAND01 to SAND18.
const int8_t ShotCueVariantCounts[kShotCommentCues] = {3, 3, 3, 2, 5, 3, 1, 1, 1, 3, 1, 1,
                                                       18, 3, 2, 3, 3, 4, 5, 4, 4, 4, 3};

int32_t gPreShotDistance = 0;
uint8_t gPreShotLie = 0;
int32_t gLastLeadMargin = 0;
SoundObject* gGolferCommentSound = nullptr;
// Holds the text beyond the return of CommentBallInFlight, whose own CueCall is gone by then while
// the phrase still waits.
char gInFlightCue[kCueBufferSize] = {};
int32_t gShotSpeechStarted = 0;
int32_t gBallHoledFlag = 0;
int32_t gApproachResultFlag = 0;
int32_t gShotCommentState = 0;
uint8_t gRestLie = 0;
uint8_t gFirstLandingLie = 0;

// dest must already be terminated and be kCueBufferSize long. At most 127 characters fit, the last
// byte being kept for the terminator.
void AppendCueText(const char* text, char* dest) {
  size_t at = std::strlen(dest);
  for (; *text && at + 1 < size_t(kCueBufferSize); ++text) dest[at++] = *text;
  dest[at] = 0;
}

// Draws count from 0 and recordings from 1: with 18 variants draw 0 gives "01", with 3 variants
// draw 2 gives "3". A single recording gets no number.
void AppendCueVariantNumber(int8_t n, int r, char* dest) {
  char variant[4] = {};
  if (n >= 10)
    std::snprintf(variant, sizeof variant, "%02d", (r + 1) % 100);
  else if (n >= 2)
    variant[0] = char('1' + r % 9);
  AppendCueText(variant, dest);
}

// For example, a raw draw of 12 with 5 variants leaves 2, so "AT4FAIR" becomes "AT4FAIR3".
void PickCueVariant(const char* base, int8_t n, char* dest) {
  // A count of 0 or below (a damaged table) is taken as a single recording.
  const int8_t count = n < 1 ? int8_t(1) : n;
  const int r = Random15() % count;
  AppendCueText(base, dest);
  AppendCueVariantNumber(count, r, dest);
}

// With a limit of 4, "D'Ab Cde" gives "DAbC". The plain range tests do not depend on the locale.
void AppendNameLetters(const char* source, char* dest, int maxCount) {
  size_t at = std::strlen(dest);
  // Only letters: a name from a peer can hold anything else.
  for (int taken = 0; *source && taken < maxCount && at + 1 < size_t(kCueBufferSize); ++source) {
    const char c = *source;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      dest[at++] = c;
      ++taken;
    }
  }
  dest[at] = 0;
}

void UpperCaseCue(char* cue) {
  for (; *cue; ++cue)
    if (*cue >= 'a' && *cue <= 'z') *cue = char(*cue - 'a' + 'A');
}

int IsCommentaryOn() { return (gPrefs.options & PREF_COMMENTARY) ? 1 : 0; }

// The range check guards the table index and keeps an ordinary cue from being taken as a folder.
// The queue is started once, after both cues are in it.
void SayCues(int folderRow, const char* first, const char* second) {
  if (folderRow < kCommentFolderFirst || folderRow >= kCommentFolderFirst + kCommentFolderCount) return;
  const char* folder = CommentCueTable[folderRow];
  bool said = false;
  for (const char* cue : {first, second})
    if (cue && *cue) {
      QueueSpeech(cue, folder, 0);
      said = true;
    }
  if (said) StartSpeech();
}

void CommentBeforeShot() {
  CueCall call;
  DecideBeforeShot(&call);
  SayCall(call);
}

// The preference is tested here; CommentBeforeShot itself does not look at it.
int CommentBeforeShotIfEnabled() {
  if (IsCommentaryOn()) CommentBeforeShot();
  return 0;
}

void CommentBallInFlight(uint8_t startLie, int32_t carryYards, uint32_t club) {
  CueCall call;
  DecideBallInFlight(startLie, carryYards, club, &call);
  // An empty first cue means there is nothing to say, and gInFlightCue keeps its earlier text.
  if (!call.first[0]) return;
  // Queued, not started: the animation ticks start it, and the clip waits
  // for the shown ball to release it.
  std::memcpy(gInFlightCue, call.first, sizeof gInFlightCue);
  QueueSpeech(gInFlightCue, CommentCueTable[COMMENT_FOLDER_INFLIGHT], kInFlightSpeechOption);
}

void CommentTeeShotResult(int32_t holed) {
  CueCall call;
  DecideTeeShotResult(holed, &call);
  SayCall(call);
}

void CommentHoleOut() {
  CueCall call;
  DecideHoleOut(&call);
  SayCall(call);
}

// The approach result has no decision of its own.
void CommentApproachResult() {}

void CommentPickUp(uint8_t n) {
  CueCall call;
  DecidePickUp(n, &call);
  SayCall(call);
}

// Says nothing in a shootout, without human players left, or after the last hole.
void AnnounceNextHole() {
  if (!IsCommentaryOn() || !gGame) return;
  if (CurrentGameType() == GAME_TYPE_SHOOTOUT) return;
  if (!CurrentRoster() || CurrentRoster()->NoHumansLeft()) return;
  const uint32_t hole = CurrentGameHeader()->currentHole;  // the hole just finished
  if (hole >= 17) return;
  CueBuffer cue = {};
  // The draw picks between the general line and the numbered one, about evenly; after the ninth
  // hole of a skins game it is always the general line. currentHole counts from 0, so 5 is the
  // sixth hole and hole + 2 names the seventh, "CHOLE07".
  if (Random15() % 2 != 0 || (hole == 8 && CurrentGameType() == GAME_TYPE_SKINS)) {
    AppendCueText(kNextHoleCue, cue);
  } else {
    std::snprintf(cue, sizeof cue, "%s%02u", kHoleCuePrefix, hole + 2);
  }
  SayCues(COMMENT_FOLDER_COURSE, cue);
}

int ResumeCommentary() {
  StartSpeech();
  return 1;
}

// Depends on the sound effects and menu sounds preferences, not on the commentary one. The search
// starts behind the generic golfers and wants an exact name; no match or no recordings gives 0.
int PlayGolferComment(const char* golferName) {
  const uint32_t both = PREF_SOUND_EFFECTS | PREF_MENU_SOUNDS;
  if ((gPrefs.options & both) != both || !golferName) return 0;
  const int32_t limit = GetProfileGolferCount();
  int32_t id = kGenericGolfers;
  for (; id < limit; ++id) {
    const char* name = GetProRecordName(id);
    if (name && std::strcmp(name, golferName) == 0) break;
  }
  if (id >= limit) return 0;
  const int32_t count = GetProCommentCount(id);
  if (count <= 0) return 0;
  CueBuffer cue = {};
  // The cue is four letters in capitals, the infix and a variant: "Abcdef" with 3 recordings and
  // draw 1 becomes "ABCDFX2".
  AppendNameLetters(golferName, cue, 4);
  UpperCaseCue(cue);
  PickCueVariant(kGolferCommentInfix, int8_t(count), cue);
  // The one before stops before this one starts.
  StopGolferComment();
  // The object stays in the global after the clip has ended, until StopGolferComment deletes it.
  // The nothrow form makes the null test below meaningful.
  gGolferCommentSound = new (std::nothrow) SoundObject(cue, SOUND_UNLOAD_AFTER_PLAY, CommentCueTable[COMMENT_FOLDER_PROS]);
  if (!gGolferCommentSound) return 0;
  gGolferCommentSound->Play();
  return 1;
}

// The global is cleared before the object is stopped and deleted, so it never points to a dead
// object and a second call does nothing.
void StopGolferComment() {
  SoundObject* sound = gGolferCommentSound;
  if (!sound) return;
  gGolferCommentSound = nullptr;
  sound->Stop();
  delete sound;
}
