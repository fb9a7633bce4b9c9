/*
 * Starts and stops two background atmospheres, each made of one loop and a table of occasional
 * sounds. Both share one start routine and one stop routine, which take the loop, the table and
 * the on flag to work on. Sound objects are made on the first start and kept through a stop, so
 * later starts only set their repeat intervals again and replay the loop. After a start the rows
 * depend on the regular sound update to play them when they fall due.
 */
#include "app/audio/ambience.h"

#include "app/audio/game_audio.h"
#include "app/audio/sound_effects.h"
#include "app/audio/sound_object.h"
#include "app/util/app_globals.h"
#include "os/time.h"
#include "app/util/prefs_record.h"

namespace {
constexpr int32_t S = 1000;  // the tables give their intervals in seconds
}  // namespace

// The last column is in milliseconds once multiplied, so 20 * S is 20000. Rows with the same name
// still get an object each, and so keep separate schedules. The two cleats rows have the sweep
// set: their pan pairs 0, 127 and 127, 0 are a start and an end, so the reversed order is
// deliberate.
AmbientSoundDef gRangeAmbience[kRangeAmbienceCount] = {
    {nullptr, "drive01", 30, 127, 54, 84, 10, 117, 0, 20 * S},
    {nullptr, "drive02", 30, 127, 54, 84, 10, 117, 0, 20 * S},
    {nullptr, "drive03", 30, 127, 54, 84, 10, 117, 0, 20 * S},
    {nullptr, "drive04", 30, 127, 54, 84, 10, 117, 0, 20 * S},
    {nullptr, "drive05", 30, 127, 54, 84, 10, 117, 0, 20 * S},
    {nullptr, "drive06", 30, 127, 54, 84, 10, 117, 0, 20 * S},
    {nullptr, "drive07", 30, 127, 54, 84, 10, 117, 0, 20 * S},
    {nullptr, "bucket01", 30, 64, 58, 70, 54, 74, 0, 120 * S},
    {nullptr, "bucket02", 30, 64, 58, 70, 54, 74, 0, 120 * S},
    {nullptr, "bucket03", 30, 64, 58, 70, 54, 74, 0, 120 * S},
    {nullptr, "bird01_m", 10, 40, 40, 80, 10, 117, 0, 130 * S},
    {nullptr, "bird02_m", 10, 40, 40, 80, 10, 117, 0, 70 * S},
    {nullptr, "bird03_m", 10, 40, 40, 80, 10, 117, 0, 20 * S},
    {nullptr, "thrsh1", 10, 30, 40, 80, 10, 117, 0, 130 * S},
    {nullptr, "thrsh3", 10, 30, 40, 80, 10, 117, 0, 50 * S},
    {nullptr, "thrsh4", 10, 30, 40, 80, 10, 117, 0, 130 * S},
    {nullptr, "crows2", 10, 35, 40, 80, 10, 117, 0, 130 * S},
    {nullptr, "rngannc1", 100, 127, 58, 70, 64, 64, 0, 180 * S},
    {nullptr, "rngannc1", 100, 127, 58, 70, 64, 64, 0, 180 * S},
    {nullptr, "cleats", 10, 25, 50, 80, 0, 127, 1, 100 * S},
    {nullptr, "cleats", 10, 25, 50, 80, 127, 0, 1, 100 * S},
};

AmbientSoundDef gClubhouseAmbience[kClubhouseAmbienceCount] = {
    {nullptr, "bar1", 30, 60, 50, 78, 20, 100, 0, 9 * S},
    {nullptr, "bar2", 30, 60, 50, 78, 20, 100, 0, 9 * S},
    {nullptr, "cashreg1", 10, 28, 60, 69, 20, 30, 0, 40 * S},
    {nullptr, "cashreg2", 10, 28, 60, 69, 20, 30, 0, 40 * S},
    {nullptr, "chatter1", 30, 70, 55, 75, 20, 100, 0, 9 * S},
    {nullptr, "chatter2", 50, 80, 55, 75, 20, 100, 0, 9 * S},
    {nullptr, "chatter3", 50, 80, 55, 75, 20, 100, 0, 9 * S},
    {nullptr, "clinks", 50, 90, 50, 80, 20, 100, 0, 8 * S},
    {nullptr, "door1", 10, 20, 40, 80, 90, 100, 0, 50 * S},
    {nullptr, "door2", 10, 20, 40, 80, 90, 100, 0, 50 * S},
    {nullptr, "phone", 10, 24, 64, 64, 70, 80, 0, 30 * S},
};

SoundObject* gRangeLoop = nullptr;
SoundObject* gClubhouseLoop = nullptr;
bool gRangeAmbienceOn = false;
bool gClubhouseAmbienceOn = false;

namespace {

// The effects are refreshed before the early return, so this happens even when the atmosphere is
// already on or the options forbid it. The loop is taken by reference so that the new object lands
// in the global and is found again next time.
void startambience(const char* loopName, SoundObject*& loop, AmbientSoundDef* rows, int count, bool& on) {
  MarkAllSoundsUnloaded();
  CreateSoundEffects();
  const uint32_t options = gPrefs.options;
  if (on || !(options & PREF_MENU_SOUNDS) || !(options & PREF_SOUND_EFFECTS)) return;
  // The first repeats fall up to 4 s earlier than they otherwise would.
  gTickNow = os::ticks() - 4000;
  if (!loop) {
    loop = new SoundObject(loopName, SOUND_UNLOAD_AFTER_PLAY, nullptr);
    loop->SetVolumeRange(60, 94);
    loop->SetVolume(0);
    loop->SetPitchRange(54, 70);
    loop->SetGlideTime(5000);
  }
  // Set on every start, not just at creation, because a stop takes the repeat away.
  loop->SetRepeatInterval(5000);
  loop->Play();
  for (int i = 0; i < count; ++i) {
    AmbientSoundDef& r = rows[i];
    if (!r.sound) {
      uint32_t flags = SOUND_UNLOAD_AFTER_PLAY | SOUND_LOAD_ON_PLAY;
      if (r.sweep) flags |= SOUND_PAN_SWEEP;
      r.sound = new SoundObject(r.name, flags, nullptr);
      r.sound->SetVolumeRange(r.volumeLow, r.volumeHigh);
      r.sound->SetPitchRange(r.pitchLow, r.pitchHigh);
      r.sound->SetPanRange(r.panLow, r.panHigh);
    }
    // Rows are not played here; the interval alone schedules them.
    r.sound->SetRepeatInterval(r.repeatInterval);
  }
  on = true;
}

// Does nothing unless a start has completed, so a repeated stop is harmless.
void stopambience(SoundObject* loop, AmbientSoundDef* rows, int count, bool& on) {
  if (!on) return;
  if (loop) {
    // A sounding loop loses its repeat when its fade ends; one that waits
    // between two plays has no fade to end, and would come back.
    if (!loop->IsPlaying()) loop->SetRepeatInterval(-1);
    loop->FadeOut(30);
  }
  // Rows lose their repeat at once, whether sounding or waiting, and the fade then ends those
  // still heard.
  for (int i = 0; i < count; ++i) {
    if (!rows[i].sound) continue;
    rows[i].sound->SetRepeatInterval(-1);
    rows[i].sound->FadeOut(30);
  }
  on = false;
}

}  // namespace

void StartRangeAmbience() {
  startambience("range", gRangeLoop, gRangeAmbience, kRangeAmbienceCount, gRangeAmbienceOn);
}
void StopRangeAmbience() { stopambience(gRangeLoop, gRangeAmbience, kRangeAmbienceCount, gRangeAmbienceOn); }
void StartClubhouseAmbience() {
  startambience("clubhous", gClubhouseLoop, gClubhouseAmbience, kClubhouseAmbienceCount, gClubhouseAmbienceOn);
}
void StopClubhouseAmbience() {
  stopambience(gClubhouseLoop, gClubhouseAmbience, kClubhouseAmbienceCount, gClubhouseAmbienceOn);
}
// Callers need not know which atmosphere is on, since each stop checks its own flag.
void StopAmbience() {
  StopRangeAmbience();
  StopClubhouseAmbience();
}
