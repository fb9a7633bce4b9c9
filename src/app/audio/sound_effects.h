// The game's fixed sound effects (landings, collisions, club impacts, the
// wind, the warning shout and the crowd), made once by CreateSoundEffects,
// and the crowd's reaction to a finished shot.
#pragma once
#include <cstdint>

class SoundObject;

extern SoundObject* gSfxForenear;
extern SoundObject* gSfxWind22s;
extern SoundObject* gSfxWindgust;
extern SoundObject* gSfxInwater;
extern SoundObject* gSfxLandtrap;
extern SoundObject* gSfxLandfway;
extern SoundObject* gSfxLandruff;
extern SoundObject* gSfxLandgren;
extern SoundObject* gSfxHitpath;
extern SoundObject* gSfxSkipcup;
extern SoundObject* gSfxIntocup;
extern SoundObject* gSfxHitbush;
extern SoundObject* gSfxHitsign;
extern SoundObject* gSfxHitlevs;
extern SoundObject* gSfxHitpin;
extern SoundObject* gSfxSandwedg;
extern SoundObject* gSfxPutter;
extern SoundObject* gSfxFullwedg;
extern SoundObject* gSfxMtldrvr;
extern SoundObject* gSfxIronfway;
extern SoundObject* gSfxIronruff;
extern SoundObject* gSfxWoodfway;
extern SoundObject* gSfxWoodruff;
extern SoundObject* gSfxGroans4;
extern SoundObject* gSfxGroans5;
extern SoundObject* gSfxCrwddspt;
extern SoundObject* gSfxClapbogi;
extern SoundObject* gSfxPargood;
extern SoundObject* gSfxBirdie0;
extern SoundObject* gSfxCrwdmed2;
extern SoundObject* gSfxCrwdmed1;
extern SoundObject* gSfxCrwdbld0;
extern SoundObject* gSfxBirdie1;
extern SoundObject* gSfxCrwdbldm;
extern SoundObject* gSfxCrwdlg1;
extern SoundObject* gSfxEagleace;

// The effects in creation order: the global that holds each and its patch
// name (the data-set builder writes a file for every one).
enum class EffectSetting { None, Shout, Gust, Wide, Medium, Narrow };
struct SoundEffectDef {
  SoundObject** global;
  const char* name;
  uint32_t flags;
  EffectSetting setting;
};
constexpr int kSoundEffectCount = 36;
extern const SoundEffectDef kSoundEffects[kSoundEffectCount];

void CreateSoundEffects();

// What the crowd reacts to, gathered by the round for the current player
// (Player::GetCrowdShot). Positions are yards.
struct CrowdShot {
  float pin[3];    // the pin of the game's pin placement
  float last[3];   // where the recorded ball ended
  float start[3];  // the ball's lie point, where the shot was played from
  float ball[3];   // the ball state's position
  int club;        // 16 = putter
  int lie;         // LIE_* class of the ball state
  uint32_t par;
  uint32_t strokes;          // recorded for this hole, plus 1
  uint32_t replayStateBits;  // second flags word of the playback frame
  uint32_t ballFlags2;       // second flags word of the ball state
};

constexpr int kPutterClub = 16;
constexpr int kLieGreen = 7;
constexpr int kLieFringe = 11;


// The crowd sound for a shot (one of the crowd globals), or null for none.
SoundObject* ChooseCrowdReaction(const CrowdShot& shot, int holed);
// Plays the reaction to the current player's shot, which the round gathers
// (Player::GetCrowdShot); null when the player has no finished shot.
void PlayCrowdReaction(const CrowdShot* shot, int holed);
