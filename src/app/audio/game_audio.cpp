#include "app/audio/game_audio.h"

#include "app/audio/sound_effects.h"
#include "app/audio/sound_object.h"
#include "app/res/course_data.h"
#include "app/util/app_globals.h"
#include "app/util/memory.h"
#include "snd/drv/snddrv.h"
#include "app/util/prefs_record.h"
#include "app/util/file_spec.h"
#include "app/util/log.h"

// ---- The real library ------------------------------------------------------

int32_t SoundLibrary::QueryDevice(int32_t driver) { return SNDquerydevice(driver); }
int32_t SoundLibrary::Init(uint32_t flags, int32_t driver) { return SNDinit(flags, driver); }
int32_t SoundLibrary::Restore() { return SNDrestore(); }
int32_t SoundLibrary::BankSize(int32_t slots) { return SNDbanksize(slots); }
int32_t SoundLibrary::BankCreate(int32_t slots, void* memory) { return SNDbankcreate(slots, memory); }
int32_t SoundLibrary::BankAddPatch(int32_t bank, int32_t* slot, void* patch, uint32_t size) {
  return SNDbankaddpatch(bank, slot, patch, size);
}
int32_t SoundLibrary::BankRemovePatch(int32_t bank, int32_t slot) { return SNDbankremovepatch(bank, slot); }
int32_t SoundLibrary::PlaySetDef(PlayDef* def) { return SNDplaysetdef(def); }
int32_t SoundLibrary::Play(PlayDef* def) { return SNDplay(def); }
int32_t SoundLibrary::Stop(SoundHandle handle) { return SNDstop(handle); }
int32_t SoundLibrary::Done(SoundHandle handle) { return SNDdone(handle); }
int32_t SoundLibrary::Vol(SoundHandle handle, int32_t volume) { return SNDvol(handle, volume); }
int32_t SoundLibrary::PitchBend(SoundHandle handle, int32_t bend) { return SNDpitchbend(handle, bend); }
int32_t SoundLibrary::Pan(SoundHandle handle, int32_t pan) { return SNDpan(handle, pan); }
int32_t SoundLibrary::GetVol(SoundHandle handle) { return SNDgetvol(handle); }
int32_t SoundLibrary::Fade(SoundHandle handle, int32_t duration, int32_t volume) {
  return SNDfade(handle, duration, volume);
}
int32_t SoundLibrary::TimeRemaining(SoundHandle handle) { return SNDtimeremaining(handle); }
int32_t SoundLibrary::Pause() { return SNDpause(); }
int32_t SoundLibrary::Resume() { return SNDresume(); }
int32_t SoundLibrary::DeviceLost() { return SNDdevicelost(); }

namespace {
SoundLibrary gRealLibrary;
}  // namespace

SoundLibrary* gSoundLibrary = &gRealLibrary;

void SetSoundLibrary(SoundLibrary* library) { gSoundLibrary = library ? library : &gRealLibrary; }

// ---- State -------------------------------------------------------------------


bool gAudioRunning = false;
bool gAudioInitFailed = false;
bool gSoundLoadsAllowed = false;
std::atomic<bool> gSoundPaused{false};
uint32_t gSoundInitFlags = 0;
void* gSoundBankMemory = nullptr;
int32_t gSoundBank = 0;
SoundObject* gSoundList = nullptr;
bool gUnloadingAllSounds = false;
FileSpec gInstallSoundsDir{};
FileSpec gDiscSoundsDir{};

SoundObject* gCourseSounds[kMaxCourseSounds] = {};
int32_t gCourseSoundIntervals[kMaxCourseSounds] = {};
int32_t gCourseSoundCount = 0;

bool AddCourseSound(SoundObject* sound, int32_t intervalMs) {
  if (gCourseSoundCount < 0 || gCourseSoundCount >= kMaxCourseSounds) return false;
  gCourseSounds[gCourseSoundCount] = sound;
  gCourseSoundIntervals[gCourseSoundCount] = intervalMs;
  ++gCourseSoundCount;
  return true;
}

void DeleteCourseSounds() {
  for (int i = 0; i < kMaxCourseSounds; ++i) {
    delete gCourseSounds[i];
    gCourseSounds[i] = nullptr;
    gCourseSoundIntervals[i] = 0;
  }
  gCourseSoundCount = 0;
}


// ---- Start and stop -------------------------------------------------------

uint32_t ChooseSoundInitFlags(int32_t caps) {
  if (caps < 0) return 0;
  const uint32_t c = uint32_t(caps);
  // 22050 Hz first: the game's patches are made for it, and a higher rate
  // only costs mixing time.
  static const uint32_t kRates[] = {SND_RATE_22050, SND_RATE_32000, SND_RATE_44100,
                                    SND_RATE_16000, SND_RATE_11025, SND_RATE_8000};
  uint32_t rate = 0;
  for (uint32_t r : kRates) {
    if (c & r) {
      rate = r;
      break;
    }
  }
  if (!rate) return 0;
  static const uint32_t kFormats[] = {SND_FMT_16STEREO, SND_FMT_8STEREO, SND_FMT_16MONO, SND_FMT_8MONO};
  for (uint32_t f : kFormats)
    if (c & f) return rate | f;
  return rate;
}

namespace {

void setrunning(bool on) {
  gAudioRunning = on;
  gAudioStarted = on ? 1 : 0;
}

void soundsfolder(FileSpec* out, const FileSpec& root) {
  *out = root;
  if (!root.label[0] && !root.path[0] && !root.root[0]) return;  // no such volume
  FileSpec::AppendPath(out, "DATA");
  FileSpec::AppendPath(out, "SOUNDS");
}

}  // namespace

// The voice chat's playback thread makes, plays and deletes its sound under
// the sound list's lock, and only while the audio runs: the walks of the
// list, the library's stop and start and the running flag's changes hold
// the lock too, so that its sound is neither deleted under a walk nor
// played into a library being taken down.
std::recursive_mutex gSoundListLock;

void InitGameAudio() {
  {
    std::lock_guard<std::recursive_mutex> list(gSoundListLock);
    if (gAudioRunning) {
      UnloadAllSounds();
      gSoundLibrary->Restore();
      FreePtr(gSoundBankMemory);
      gSoundBankMemory = nullptr;
    }
    gAudioInitFailed = true;
    gSoundPaused = false;
    gSoundLoadsAllowed = true;
    gSoundInitFlags = 0;
    setrunning(false);
  }

  soundsfolder(&gInstallSoundsDir, gInstallDir);
  LocateGameDisc();
  soundsfolder(&gDiscSoundsDir, gDiscDir);

  if (!(gPrefs.options & PREF_SOUND_EFFECTS)) return;
  const auto silent = [] { NoteOnce("sound device", "no sound device could be opened: the game plays silent"); };
  const int32_t caps = gSoundLibrary->QueryDevice(0);
  if (caps < 0) return silent();
  const uint32_t flags = ChooseSoundInitFlags(caps);
  if (!flags) return silent();
  gSoundInitFlags = flags;
  if (gSoundLibrary->Init(flags, 0) < 0) return silent();

  const int32_t n = gSoundLibrary->BankSize(kSoundBankSlots);
  if (n < 0) {
    gSoundLibrary->Restore();
    return;
  }
  void* memory = AllocPtr(uint32_t(n), 0x204);
  if (!memory) {
    gSoundLibrary->Restore();
    return;
  }
  const int32_t bank = gSoundLibrary->BankCreate(kSoundBankSlots, memory);
  if (bank < 0) {
    gSoundLibrary->Restore();
    FreePtr(memory);
    return;
  }
  std::lock_guard<std::recursive_mutex> list(gSoundListLock);
  gSoundBankMemory = memory;
  gSoundBank = bank;
  gAudioInitFailed = false;
  setrunning(true);
}

void EnsureGameAudio() {
  if (!gAudioRunning) InitGameAudio();
}

void ShutdownGameAudio() {
  std::lock_guard<std::recursive_mutex> list(gSoundListLock);
  if (!gAudioRunning) return;
  UnloadAllSounds();
  gSoundLibrary->Restore();
  FreePtr(gSoundBankMemory);
  gSoundBankMemory = nullptr;
  setrunning(false);
}

void CheckSoundDevice() {
  if (!gAudioRunning || gAudioInitFailed) return;
  if (gSoundLibrary->DeviceLost() > 0)
    NoteOnce("sound device lost", "the sound device was lost: the game plays on silent");
}

void UnloadAllSounds() {
  // Stopping a phrase of the speech queue plays the next one, which would
  // load again behind the walk: while it runs, nothing starts, and the rest
  // of the queue waits as it does while the sound is paused.
  std::lock_guard<std::recursive_mutex> list(gSoundListLock);
  const bool outer = !gUnloadingAllSounds;
  gUnloadingAllSounds = true;
  SoundObject* next = nullptr;
  for (SoundObject* o = gSoundList; o; o = next) {
    next = o->listNext;
    o->Unload();
  }
  if (outer) gUnloadingAllSounds = false;
}

void MarkAllSoundsUnloaded() {
  std::lock_guard<std::recursive_mutex> list(gSoundListLock);
  for (SoundObject* o = gSoundList; o; o = o->listNext) o->flags &= ~SOUND_LOAD_FAILED;
}

void FadeOutAllSounds(int32_t duration) {
  std::lock_guard<std::recursive_mutex> list(gSoundListLock);
  for (SoundObject* o = gSoundList; o; o = o->listNext) o->FadeOut(duration);
}

void UpdateAllSoundObjects(int allowRepeat, int ballDescending) {
  if (!gAudioRunning || gAudioInitFailed) return;
  std::lock_guard<std::recursive_mutex> list(gSoundListLock);
  SoundObject* next = nullptr;
  for (SoundObject* o = gSoundList; o; o = next) {
    next = o->listNext;
    if (o->flags & SOUND_ARMED) {
      // Waiting for the shown ball to start down; then it plays once.
      if (ballDescending) {
        o->flags &= ~(SOUND_ARMED | SOUND_WAIT_FOR_BALL);
        o->Play();
      }
    } else {
      o->Update(allowRepeat);
    }
    if (o->flags & SOUND_DEAD) delete o;
  }
}

// The voice chat's threads pause and resume the sound beside the primary
// thread: the test of the flags and the library's call go together, under
// the sound list's lock, which the library's stop and start and the running
// flag's changes hold, so that neither call reaches a library taken down.
bool PauseAllSound() {
  std::lock_guard<std::recursive_mutex> hold(gSoundListLock);
  if (!gAudioRunning || gSoundPaused) return false;
  gSoundLibrary->Pause();
  gSoundPaused = true;
  return true;
}

bool ResumeAllSound() {
  std::lock_guard<std::recursive_mutex> hold(gSoundListLock);
  if (!gAudioRunning || !gSoundPaused) return false;
  gSoundLibrary->Resume();
  gSoundPaused = false;
  return true;
}

void SetSoundLoading(int on) { gSoundLoadsAllowed = on != 0; }

// ---- Wind ------------------------------------------------------------------

namespace {

struct WindSetting {
  int32_t windVolume[2], windPitch[2], windGlide, windRepeat;
  bool gust;  // false: the gust's ranges stay and it does not repeat
  int32_t gustVolume[2], gustPitch[2], gustRepeat;
};

const WindSetting kWind[3] = {
    {{10, 30}, {54, 70}, 1500, 2300, false, {0, 0}, {0, 0}, -1},
    {{6, 44}, {54, 80}, 1100, 1400, true, {30, 80}, {40, 100}, 10000},
    {{10, 64}, {54, 90}, 500, 400, true, {50, 100}, {50, 127}, 5000},
};

}  // namespace

void StartWindAmbience(int strength) {
  if (!(gPrefs.options & PREF_SOUND_EFFECTS)) return;
  if (strength >= 0 && strength < 3) {
    const WindSetting& w = kWind[strength];
    if (gSfxWind22s) {
      gSfxWind22s->SetVolumeRange(w.windVolume[0], w.windVolume[1]);
      gSfxWind22s->SetPitchRange(w.windPitch[0], w.windPitch[1]);
      gSfxWind22s->glideTime = w.windGlide;
      gSfxWind22s->SetRepeatInterval(w.windRepeat);
    }
    if (gSfxWindgust) {
      if (w.gust) {
        gSfxWindgust->SetVolumeRange(w.gustVolume[0], w.gustVolume[1]);
        gSfxWindgust->SetPitchRange(w.gustPitch[0], w.gustPitch[1]);
      }
      gSfxWindgust->SetRepeatInterval(w.gustRepeat);
    }
  }
  if (gSfxWind22s) gSfxWind22s->Play();
  const int32_t count = gCourseSoundCount < kMaxCourseSounds ? gCourseSoundCount : kMaxCourseSounds;
  for (int32_t i = 0; i < count; ++i)
    if (gCourseSounds[i]) gCourseSounds[i]->SetRepeatInterval(gCourseSoundIntervals[i]);
}

void StopWindAmbience() {
  if (!(gPrefs.options & PREF_SOUND_EFFECTS)) return;
  auto stop = [](SoundObject* o) {
    if (!o) return;
    o->SetRepeatInterval(-1);
    o->Stop();
  };
  stop(gSfxWind22s);
  stop(gSfxWindgust);
  const int32_t count = gCourseSoundCount < kMaxCourseSounds ? gCourseSoundCount : kMaxCourseSounds;
  for (int32_t i = 0; i < count; ++i) stop(gCourseSounds[i]);
}
