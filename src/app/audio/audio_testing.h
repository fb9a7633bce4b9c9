// Test helpers of the game audio: a stand-in sound library that keeps the
// voices it was asked to start and logs every call, and a fixture with a
// throw-away installation, the options on and the stand-in in place.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/audio/ambience.h"
#include "app/audio/game_audio.h"
#include "app/audio/sound_effects.h"
#include "app/audio/sound_object.h"
#include "app/audio/speech.h"
#include "app/res/testfiles.h"
#include "app/util/app_globals.h"
#include "app/util/random.h"
#include "app/util/prefs_record.h"
#include "round/player/player.h"

namespace audiotest {

struct FakeVoice {
  PlayDef def;
  int32_t volume;
  int32_t pan;
  int32_t bend;
};

class FakeLibrary : public SoundLibrary {
 public:
  int32_t caps = SND_DEVICE_PRESENT | SND_RATE_22050 | SND_FMT_16STEREO;
  int32_t initResult = 0, bankSizeResult = 256, bankCreateResult = 2;
  uint32_t initFlags = 0;
  int32_t nextSlot = 0;
  int32_t nextHandle = 0x20;
  int32_t timeRemaining = 240;
  // Voices that say they are done as soon as they are asked, as short
  // click sounds soon are: a button acts once its click is over.
  bool voicesEndAtOnce = false;
  // Patches whose image starts with this are refused.
  std::string refusePrefix = "BAD";
  std::map<int32_t, std::string> patches;  // slot -> bytes
  std::map<SoundHandle, FakeVoice> voices;  // sounding ones
  std::vector<std::string> log;
  std::vector<PlayDef> plays;

  int32_t QueryDevice(int32_t) override {
    log.push_back("query");
    return caps;
  }
  int32_t Init(uint32_t flags, int32_t driver) override {
    initFlags = flags;
    log.push_back("init " + std::to_string(flags) + " " + std::to_string(driver));
    return initResult;
  }
  int32_t Restore() override {
    log.push_back("restore");
    voices.clear();
    patches.clear();
    return 0;
  }
  int32_t BankSize(int32_t) override { return bankSizeResult; }
  int32_t BankCreate(int32_t, void*) override { return bankCreateResult; }
  int32_t BankAddPatch(int32_t, int32_t* slot, void* patch, uint32_t size) override {
    std::string bytes(static_cast<const char*>(patch), size);
    log.push_back("add " + bytes);
    if (bytes.rfind(refusePrefix, 0) == 0) return SNDERR_TYPE;
    *slot = nextSlot++;
    patches[*slot] = bytes;
    return 0;
  }
  int32_t BankRemovePatch(int32_t, int32_t slot) override {
    log.push_back("remove " + std::to_string(slot));
    patches.erase(slot);
    return 0;
  }
  int32_t PlaySetDef(PlayDef* def) override {
    *def = PlayDef{-1, -1, 60, 127, 64, 127, 64, 127, 0, 0, 0};
    return 0;
  }
  int32_t Play(PlayDef* def) override {
    plays.push_back(*def);
    const SoundHandle h = nextHandle++;
    voices[h] = FakeVoice{*def, def->volume, def->pan, def->bend};
    log.push_back("play " + std::to_string(h));
    return h;
  }
  int32_t Stop(SoundHandle h) override {
    log.push_back("stop " + std::to_string(h));
    voices.erase(h);
    return 0;
  }
  int32_t Done(SoundHandle h) override { return voicesEndAtOnce || !voices.count(h) ? 1 : 0; }
  int32_t Vol(SoundHandle h, int32_t v) override {
    log.push_back("vol " + std::to_string(h) + " " + std::to_string(v));
    if (auto it = voices.find(h); it != voices.end()) it->second.volume = v;
    return 0;
  }
  int32_t PitchBend(SoundHandle h, int32_t v) override {
    log.push_back("bend " + std::to_string(h) + " " + std::to_string(v));
    if (auto it = voices.find(h); it != voices.end()) it->second.bend = v;
    return 0;
  }
  int32_t Pan(SoundHandle h, int32_t v) override {
    log.push_back("pan " + std::to_string(h) + " " + std::to_string(v));
    if (auto it = voices.find(h); it != voices.end()) it->second.pan = v;
    return 0;
  }
  int32_t GetVol(SoundHandle h) override {
    auto it = voices.find(h);
    return it == voices.end() ? SNDERR_ARG : it->second.volume;
  }
  // Fades are logged; the test decides when a fade has arrived (Arrive).
  int32_t Fade(SoundHandle h, int32_t duration, int32_t v) override {
    log.push_back("fade " + std::to_string(h) + " " + std::to_string(duration) + " " + std::to_string(v));
    return 0;
  }
  int32_t TimeRemaining(SoundHandle) override { return timeRemaining; }
  int32_t Pause() override {
    log.push_back("pause");
    return 0;
  }
  int32_t Resume() override {
    log.push_back("resume");
    return 0;
  }
  // What DeviceLost answers: 1 once the device has gone.
  int32_t lost = 0;
  int32_t DeviceLost() override { return lost; }

  // Ends a voice as if its sound had run out.
  void Finish(SoundHandle h) { voices.erase(h); }
  void FinishAll() { voices.clear(); }
  void Arrive(SoundHandle h, int32_t v) {
    if (auto it = voices.find(h); it != voices.end()) it->second.volume = v;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : log) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

// Deletes every sound object and puts the layer's state back to its start.
inline void ResetAudio() {
  while (gSoundList) delete gSoundList;
  for (const SoundEffectDef& d : kSoundEffects) *d.global = nullptr;
  for (AmbientSoundDef& r : gRangeAmbience) r.sound = nullptr;
  for (AmbientSoundDef& r : gClubhouseAmbience) r.sound = nullptr;
  gRangeLoop = gClubhouseLoop = nullptr;
  gRangeAmbienceOn = gClubhouseAmbienceOn = false;
  for (int i = 0; i < kMaxCourseSounds; ++i) gCourseSounds[i] = nullptr, gCourseSoundIntervals[i] = 0;
  gCourseSoundCount = 0;
  gSpeechQueue = nullptr;
  gSpeechPlaying = false;
  ShutdownGameAudio();
  gAudioInitFailed = false;
  gSoundPaused = false;
  gCurPlayer = nullptr;
}

class AudioTest : public restest::TempInstall {
 protected:
  void SetUp() override {
    restest::TempInstall::SetUp();
    options_ = PREF_SOUND_EFFECTS | PREF_MENU_SOUNDS | PREF_COMMENTARY;
    SetSoundLibrary(&lib_);
    gTickNow = 100000;
    // Both indices: the second is left wherever earlier tests' draws took it.
    gRandIndex = 0;
    gRandIndex2 = 0;
    InitGameAudio();
    ASSERT_TRUE(gAudioRunning);
  }
  void TearDown() override {
    ResetAudio();
    SetSoundLibrary(nullptr);
    SetDefaultPreferences();
    restest::TempInstall::TearDown();
  }

  // A patch file in the installation's sounds folder.
  void PutSound(const std::string& file, const std::string& bytes = "") {
    Put("install/DATA/SOUNDS/" + file, bytes.empty() ? "PT " + file : bytes);
  }
  // The fake voice an object sounds on (null when silent).
  FakeVoice* VoiceOf(const SoundObject* o) {
    auto it = lib_.voices.find(o->voice);
    return it == lib_.voices.end() ? nullptr : &it->second;
  }
  // The patch bytes of the last play.
  std::string LastPlayed() const {
    if (lib_.plays.empty()) return "";
    auto it = lib_.patches.find(lib_.plays.back().slot);
    return it == lib_.patches.end() ? "?" : it->second;
  }

  // The preferences' option word, which the audio tests before it sounds.
  uint32_t& options_ = gPrefs.options;
  FakeLibrary lib_;
};

}  // namespace audiotest
