/*
 * Fills a fixed table of sound objects and picks the crowd sound, if any, that answers a golf
 * shot. CreateSoundEffects walks kSoundEffects and sets the gSfx globals through the pointers held
 * in the table. ChooseCrowdReaction returns one of those globals and PlayCrowdReaction plays it.
 * The globals are null until CreateSoundEffects has run, so a reaction chosen before that comes
 * out null and nothing plays.
 */
#include "app/audio/sound_effects.h"

#include <cmath>

#include "app/audio/game_audio.h"
#include "app/audio/sound_object.h"
#include "app/util/random.h"
#include "app/util/prefs_record.h"

SoundObject* gSfxForenear = nullptr;
SoundObject* gSfxWind22s = nullptr;
SoundObject* gSfxWindgust = nullptr;
SoundObject* gSfxInwater = nullptr;
SoundObject* gSfxLandtrap = nullptr;
SoundObject* gSfxLandfway = nullptr;
SoundObject* gSfxLandruff = nullptr;
SoundObject* gSfxLandgren = nullptr;
SoundObject* gSfxHitpath = nullptr;
SoundObject* gSfxSkipcup = nullptr;
SoundObject* gSfxIntocup = nullptr;
SoundObject* gSfxHitbush = nullptr;
SoundObject* gSfxHitsign = nullptr;
SoundObject* gSfxHitlevs = nullptr;
SoundObject* gSfxHitpin = nullptr;
SoundObject* gSfxSandwedg = nullptr;
SoundObject* gSfxPutter = nullptr;
SoundObject* gSfxFullwedg = nullptr;
SoundObject* gSfxMtldrvr = nullptr;
SoundObject* gSfxIronfway = nullptr;
SoundObject* gSfxIronruff = nullptr;
SoundObject* gSfxWoodfway = nullptr;
SoundObject* gSfxWoodruff = nullptr;
SoundObject* gSfxGroans4 = nullptr;
SoundObject* gSfxGroans5 = nullptr;
SoundObject* gSfxCrwddspt = nullptr;
SoundObject* gSfxClapbogi = nullptr;
SoundObject* gSfxPargood = nullptr;
SoundObject* gSfxBirdie0 = nullptr;
SoundObject* gSfxCrwdmed2 = nullptr;
SoundObject* gSfxCrwdmed1 = nullptr;
SoundObject* gSfxCrwdbld0 = nullptr;
SoundObject* gSfxBirdie1 = nullptr;
SoundObject* gSfxCrwdbldm = nullptr;
SoundObject* gSfxCrwdlg1 = nullptr;
SoundObject* gSfxEagleace = nullptr;

namespace {
// A sound with these flags is first loaded by Play and unloaded again when it ends. Rows with
// flags 0 load at creation instead.
constexpr uint32_t kCrowd = SOUND_UNLOAD_AFTER_PLAY | SOUND_LOAD_ON_PLAY;
using S = EffectSetting;
}  // namespace

// The array size is fixed, so a row too many fails to compile, but a row too few leaves a null
// global pointer that CreateSoundEffects would dereference. Change kSoundEffectCount together with
// the rows.
const SoundEffectDef kSoundEffects[kSoundEffectCount] = {
    {&gSfxForenear, "forenear", kCrowd, S::Shout},   {&gSfxWind22s, "wind-22s", 0, S::None},
    {&gSfxWindgust, "windgust", 0, S::Gust},         {&gSfxInwater, "inwater", 0, S::Medium},
    {&gSfxLandtrap, "landtrap", 0, S::Medium},       {&gSfxLandfway, "landfway", 0, S::Narrow},
    {&gSfxLandruff, "landruff", 0, S::Narrow},       {&gSfxLandgren, "landgren", 0, S::Narrow},
    {&gSfxHitpath, "hitpath", 0, S::Medium},         {&gSfxSkipcup, "skipcup", 0, S::Narrow},
    {&gSfxIntocup, "intocup", 0, S::Narrow},         {&gSfxHitbush, "hitbush", 0, S::Wide},
    {&gSfxHitsign, "hitsign", 0, S::Medium},         {&gSfxHitlevs, "hitlevs", 0, S::Wide},
    {&gSfxHitpin, "hitpin", 0, S::Narrow},           {&gSfxSandwedg, "sandwedg", 0, S::Narrow},
    {&gSfxPutter, "putter", 0, S::Narrow},           {&gSfxFullwedg, "fullwedg", 0, S::Narrow},
    {&gSfxMtldrvr, "mtldrvr", 0, S::Narrow},         {&gSfxIronfway, "ironfway", 0, S::Narrow},
    {&gSfxIronruff, "ironruff", 0, S::Narrow},       {&gSfxWoodfway, "woodfway", 0, S::Narrow},
    {&gSfxWoodruff, "woodruff", 0, S::Narrow},       {&gSfxGroans4, "groans4", kCrowd, S::Narrow},
    {&gSfxGroans5, "groans5", kCrowd, S::Narrow},    {&gSfxCrwddspt, "crwddspt", kCrowd, S::Narrow},
    {&gSfxClapbogi, "clapbogi", kCrowd, S::Narrow},  {&gSfxPargood, "pargood", kCrowd, S::Narrow},
    {&gSfxBirdie0, "birdie0", kCrowd, S::Narrow},    {&gSfxCrwdmed2, "crwdmed2", kCrowd, S::Narrow},
    {&gSfxCrwdmed1, "crwdmed1", kCrowd, S::Narrow},  {&gSfxCrwdbld0, "crwdbld0", kCrowd, S::Narrow},
    {&gSfxBirdie1, "birdie1", kCrowd, S::Narrow},    {&gSfxCrwdbldm, "crwdbldm", kCrowd, S::Narrow},
    {&gSfxCrwdlg1, "crwdlg1", kCrowd, S::Narrow},    {&gSfxEagleace, "eagleace", kCrowd, S::Narrow},
};

// May run again: a filled global keeps its object and ranges and at most gets another chance to
// load.
void CreateSoundEffects() {
  for (const SoundEffectDef& d : kSoundEffects) {
    SoundObject*& o = *d.global;
    if (!o) {
      o = new SoundObject(d.name, d.flags, nullptr);
      // Draws leave out the high end, so a Shout plays at volume 90 to 126 and pitch 59 to 68.
      switch (d.setting) {
        case S::Shout:
          o->SetVolumeRange(90, 127);
          o->SetPitchRange(59, 69);
          break;
        case S::Gust:
          o->SetPanRange(10, 117);
          break;
        case S::Wide:
          o->SetWideVariation();
          break;
        case S::Medium:
          o->SetMediumVariation();
          break;
        case S::Narrow:
          o->SetNarrowVariation();
          break;
        case S::None:
          break;
      }
      continue;
    }
    // This sound loads on play, so clearing the mark is enough for the next Play to try the file
    // again.
    if (d.global == &gSfxForenear) {
      o->flags &= ~SOUND_LOAD_FAILED;
    } else if (d.flags == 0 && o->patchId == -1) {
      // Load returns at once while the mark is set. The test above reads the table's flags because
      // the object's own have gained random-variation bits.
      o->flags &= ~SOUND_LOAD_FAILED;
      o->Load();
    }
  }
}


namespace {

float distance(const float a[3], const float b[3]) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool evendraw() { return (Random15() & 1) == 0; }

SoundObject* bigcheer() { return evendraw() ? gSfxCrwdlg1 : gSfxEagleace; }
SoundObject* warmclap() { return evendraw() ? gSfxBirdie0 : gSfxCrwdmed2; }

}  // namespace

// A holed shot is graded by score, then by distance. For a ball still out the rules run in order
// and a later match replaces an earlier one, so their order is their priority.
SoundObject* ChooseCrowdReaction(const CrowdShot& s, int holed) {
  // Positions are in yards, so times 3 gives feet. shot stays in yards: limits on dLast and dBall
  // are feet, limits on shot are yards.
  const float dLast = distance(s.pin, s.last) * 3.0f;
  const float dBall = distance(s.pin, s.ball) * 3.0f;
  const float shot = distance(s.last, s.start);
  const bool putter = s.club == kPutterClub;

  if (holed) {
    // Tested before the score, because one stroke on a par 5 gives -4, which the switch would
    // answer with null.
    if (s.strokes == 1) return bigcheer();
    // Both counts are unsigned. Widened first, 3 strokes on a par 4 give -1 instead of wrapping.
    const int64_t d = int64_t(s.strokes) - int64_t(s.par);
    switch (d) {
      case -3:
      case -2:
        return bigcheer();
      case -1:
        return dLast > 8.0f ? gSfxCrwdbld0 : gSfxCrwdmed1;
      case 0:
        if (dLast <= 8.0f) return gSfxPargood;
        if (dLast > 13.0f) return gSfxCrwdmed1;
        return warmclap();
      case 1:
        return dLast > 7.0f ? gSfxPargood : gSfxClapbogi;
      default:
        return nullptr;
    }
  }

  // The current shot is already counted, so a ball still out after 4 strokes on a par 4 can make 5
  // at best.
  if (s.strokes >= s.par) return nullptr;
  SoundObject* choice = nullptr;
  if (shot > 3.0f && (dLast <= 0.5f || ((s.replayStateBits & (1u << 16)) && dLast < 8.0f && dBall < 0.3f)))
    choice = gSfxGroans4;
  if (dLast <= 2.0f && shot > 15.0f && putter)
    choice = (dLast > 0.75f && dBall >= 0.5f) ? gSfxPargood : gSfxCrwddspt;
  // Replaces the rule above for putts over 20 yards. With dLast 0.9, dBall 0.6 and shot 22, that
  // rule picks gSfxPargood and this one gSfxCrwddspt.
  if (dLast <= 3.0f && shot > 20.0f && putter) {
    if (dLast <= 1.0f)
      choice = gSfxCrwddspt;
    else
      choice = dBall >= 0.5f ? gSfxPargood : gSfxCrwddspt;
  }
  // Either bit overrides the putting rules, but the distance rules below can still replace the
  // groan.
  if (s.ballFlags2 & ((1u << 17) | (1u << 21))) choice = gSfxGroans4;
  if (!putter && dLast <= 1.5f && shot < 25.0f) choice = warmclap();
  // Beyond 5 feet the lie must be green or fringe and the shot at least 220 yards, or the earlier
  // choice stands. Within 5 feet the lie does not matter.
  if (shot >= 150.0f) {
    if (dLast > 5.0f) {
      if (s.lie == kLieGreen || s.lie == kLieFringe) {
        if (shot >= 300.0f)
          choice = gSfxCrwdlg1;
        else if (shot >= 260.0f)
          choice = gSfxBirdie1;
        else if (shot >= 220.0f)
          choice = gSfxPargood;
      }
    } else {
      choice = shot >= 240.0f ? gSfxCrwdlg1 : gSfxCrwdbldm;
    }
  } else if (shot >= 25.0f && dLast <= 4.0f) {
    choice = warmclap();
  }
  return choice;
}

// Both refusals come before the choice, so they use up no random draw.
void PlayCrowdReaction(const CrowdShot* shot, int holed) {
  if (!(gPrefs.options & PREF_SOUND_EFFECTS) || !shot) return;
  if (SoundObject* o = ChooseCrowdReaction(*shot, holed)) o->Play();
}
