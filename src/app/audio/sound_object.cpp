/*
 * Wraps one patch of the sound library in an object that can load, play, vary, repeat, chain and
 * fade it. Load takes the data from memory, the install folder or the game disc and adds it to the
 * bank, Play starts a voice from the resulting patchId, and Update notices when that voice ends
 * and drives repeats and glides. Stop, and a Play whose load failed, go through OnFinished, which
 * moves the speech queue on, starts the chained sound and unloads or marks the object. Objects
 * stay on gSoundList, under gSoundListLock, from Init to the destructor. A patchId or voice of -1
 * means none.
 */
#include "app/audio/sound_object.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/audio/game_audio.h"
#include "app/audio/speech.h"
#include "app/res/block_loaders.h"
#include "app/res/course_data.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/random.h"
#include "app/util/prefs_record.h"
#include "app/util/file_spec.h"
#include "app/util/log.h"

namespace {

// Cuts a name that is too long and turns null into an empty string, so the result is terminated
// either way.
void copyname(char* out, size_t size, const char* in) {
  std::snprintf(out, size, "%s", in ? in : "");
}

// The start of a glide of duration `time`, `elapsed` into it.
int32_t glided(int32_t start, int32_t target, int64_t elapsed, int32_t time) {
  // The product is taken in 64 bits before dividing, so long glides neither overflow nor lose
  // precision. From 30 to 127, 500 into 1000, gives 30 + 48 = 78. The time must not be 0, which
  // Update checks first.
  return int32_t(start + int64_t(target - start) * elapsed / time);
}

// A draw in low .. high - 1 (either order); the low end for an empty range.
int32_t drawinrange(int32_t low, int32_t high) {
  const int32_t span = high - low;
  // A remainder by 0 is undefined, so the empty range leaves early.
  if (span == 0) return low;
  return low + Random31() % span;
}

// An empty folder or disc FileSpec names no folder at all.
bool hasfolder(const FileSpec& spec) { return spec.label[0] || spec.path[0] || spec.root[0]; }

}  // namespace

SoundObject::SoundObject(const char* name_, uint32_t flags_, const char* folder_) {
  Init(name_, flags_, nullptr, 0, folder_);
}

// Makes a nameless sound from an image in memory. The object keeps the pointer and never frees it,
// so the memory stays the caller's.
SoundObject::SoundObject(void* patchData_, uint32_t size, uint32_t flags_) {
  Init(nullptr, flags_, patchData_, size, nullptr);
}

SoundObject::~SoundObject() {
  // The mutex is recursive because RemoveFromSoundList locks it again on the same thread.
  std::lock_guard<std::recursive_mutex> list(gSoundListLock);
  RemoveFromSoundList();
  // Nothing may keep pointing at a deleted sound: the speech queue moves on
  // past it and a chain that led to it skips it.
  if (gSpeechQueue == this) {
    gSpeechQueue = chainNext;
    if (!gSpeechQueue) gSpeechPlaying = false;
  }
  for (SoundObject* o = gSoundList; o; o = o->listNext)
    if (o->chainNext == this) o->chainNext = chainNext;
  // Cut before Unload, which may stop a playing voice. OnFinished would otherwise start the next
  // sound from inside this destructor.
  chainNext = nullptr;
  SoundObject::Unload();
}

void SoundObject::Init(const char* name_, uint32_t flags_, void* patchData_, uint32_t size, const char* folder_) {
  // The first sound made starts the audio. A failed start is remembered and not tried again for
  // each new sound.
  if (!gAudioRunning && !gAudioInitFailed) InitGameAudio();
  listNext = nullptr;
  copyname(folder, sizeof folder, folder_);
  patchId = voice = sweepVoice = -1;
  dataHandle = 0;
  chainNext = nullptr;
  repeatInterval = -1;
  glideTime = 0;
  glideStartTick = nextRepeatTick = 0;
  patchData = patchData_;
  patchSize = size;
  flags = flags_;
  volume = volumeStart = volumeTarget = volumeLow = volumeHigh = 127;
  pitch = pitchStart = pitchTarget = pitchLow = pitchHigh = 64;
  pan = panStart = panTarget = panLow = panHigh = 64;

  name[0] = 0;
  if (name_) {
    // Room is kept for ".pat"; the game's own names are far shorter.
    char base[sizeof name - 4];
    copyname(base, sizeof base, name_);
    // The cast matters because tolower is undefined for negative char values.
    for (char* c = base; *c; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
    // "Putter" becomes "putter.pat", while a name that already has a dot keeps its own extension.
    std::snprintf(name, sizeof name, "%s%s", base, std::strchr(base, '.') ? "" : ".pat");
  }
  if (!(flags & SOUND_LOAD_ON_PLAY)) Load();
  // The object joins the list last, when its fields are set and its first load has been tried.
  std::lock_guard<std::recursive_mutex> list(gSoundListLock);
  listNext = gSoundList;
  gSoundList = this;
}

// Leaves patchId at -1 when nothing could be loaded, which Play reads as a sound that cannot
// start.
void SoundObject::Load() {
  if (!gAudioRunning || gAudioInitFailed) {
    // No audio is not a failed load: this flag lets a later Play try again.
    flags |= SOUND_LOAD_ON_PLAY;
    return;
  }
  if (flags & SOUND_LOAD_FAILED) return;
  if (!name[0]) {
    // The data is already in memory, so only the bank can refuse it, and no failure mark is set.
    if (patchData && gSoundLibrary->BankAddPatch(gSoundBank, &patchId, patchData, patchSize) < 0) patchId = -1;
    return;
  }
  if (!gSoundLoadsAllowed) {
    patchId = -1;
    dataHandle = 0;
    patchData = nullptr;
    // Loads are barred only for now, so no failure is marked. A repeating sound gets a new due
    // time, or it would try again on each update.
    if (repeatInterval != -1) ScheduleRepeat();
    return;
  }

  FileSpec spec = folder[0] ? gInstallDir : gInstallSoundsDir;
  if (folder[0]) FileSpec::AppendPath(&spec, folder);
  if (FileSpec::FileExists(&spec, name)) dataHandle = loadblocka(&spec, name, 0);
  // The disc is searched only when the install folder gave no data.
  if (!dataHandle) {
    LocateGameDisc();
    if (hasfolder(gDiscDir)) {
      if (folder[0]) {
        spec = gDiscDir;
        FileSpec::AppendPath(&spec, folder);
      } else {
        gDiscSoundsDir = gDiscDir;
        FileSpec::AppendPath(&gDiscSoundsDir, "DATA");
        FileSpec::AppendPath(&gDiscSoundsDir, "SOUNDS");
        spec = gDiscSoundsDir;
      }
      dataHandle = loadblocka(&spec, name, 0);
    }
  }
  bool loaded = false;
  if (dataHandle) {
    // The block stays locked while the bank has the patch. Unload releases it after removing the
    // patch.
    patchData = LockHandle(dataHandle);
    patchSize = GetHandleSize(dataHandle);
    loaded = patchData && gSoundLibrary->BankAddPatch(gSoundBank, &patchId, patchData, patchSize) >= 0;
  }
  // Only a file that was not found is reported. Data the bank refused is dropped below without a
  // note.
  if (!loaded && !dataHandle) {
    // A folder that is not there is named once, not each of its sounds.
    FileSpec where = folder[0] ? gInstallDir : gInstallSoundsDir;
    if (folder[0]) FileSpec::AppendPath(&where, folder);
    if (!FileSpec::FolderExists(&where)) {
      const std::string path = FileSpec::HostPath(&where);
      NoteOnce(path, "the sounds folder " + path + " is missing; play goes on without its sounds");
    } else {
      const std::string path = FileSpec::HostPath(&where, name);
      NoteOnce(path, "the sound " + std::string(name) + " is missing (looked for " + path +
                         " and on the game disc); play goes on without it");
    }
  }
  if (!loaded) {
    if (dataHandle) FreeHandle(dataHandle);
    dataHandle = 0;
    patchData = nullptr;
    patchSize = 0;
    patchId = -1;
    // A repeating sound tries again at its next due time. Others are marked, so later plays do not
    // search the disk again until the mark is cleared.
    if (repeatInterval != -1)
      ScheduleRepeat();
    else
      flags |= SOUND_LOAD_FAILED;
  }
}

void SoundObject::Unload() {
  // Stop can reach this method again through OnFinished. By then voice is -1, and the outer call
  // finds patchId at -1 and has nothing left to do.
  if (voice != -1) Stop();
  if (patchId != -1) {
    // The patch leaves the bank before its memory is freed, because the bank was given a pointer
    // into that memory.
    if (gAudioRunning) gSoundLibrary->BankRemovePatch(gSoundBank, patchId);
    if (dataHandle) {
      UnlockHandle(dataHandle);
      FreeHandle(dataHandle);
    }
    // A nameless object gives up its image too: it cannot load again.
    dataHandle = 0;
    patchData = nullptr;
    patchSize = 0;
    patchId = -1;
  }
}

void SoundObject::Play() {
  // A restart counts as an end: the chained sound starts, and a sound that unloads after playing
  // is loaded again below.
  if (voice != -1) Stop();
  // These refusals skip OnFinished, so the chain and the speech queue stay where they are.
  if (gHeadlessRun || gSoundPaused || gUnloadingAllSounds || gAudioInitFailed || !gAudioRunning ||
      !(gPrefs.options & PREF_SOUND_EFFECTS))
    return;
  // The first call only arms the sound. A call made while it is armed goes on to play it.
  if ((flags & SOUND_WAIT_FOR_BALL) && !(flags & SOUND_ARMED)) {
    flags |= SOUND_ARMED;
    return;
  }
  if (patchId == -1 && (flags & (SOUND_UNLOAD_AFTER_PLAY | SOUND_LOAD_ON_PLAY))) Load();
  if (patchId < 0) {
    // A sound that cannot load counts as finished at once, so a chain or the speech queue does not
    // get stuck on it.
    OnFinished();
    return;
  }
  // Drawn before the definition is filled, so this play uses the new values. It also sets the next
  // repeat time.
  if (HasRandomVariation() || repeatInterval != -1) PickRandomParameters();

  PlayDef def;
  gSoundLibrary->PlaySetDef(&def);
  def.slot = patchId;
  def.bank = int8_t(gSoundBank);
  def.volume = int8_t(volume);
  def.bend = int8_t(pitch);
  if (!(flags & SOUND_PAN_SWEEP)) {
    def.pan = int8_t(pan);
    voice = gSoundLibrary->Play(&def);
    sweepVoice = -1;
    return;
  }
  // Two voices cross-fade over the whole sound, so it travels from one end
  // of the pan range to the other.
  def.pan = int8_t(panLow);
  voice = gSoundLibrary->Play(&def);
  // Taken once from the first voice and used for both fades, so one falls while the other rises
  // over the same time.
  const int32_t t = gSoundLibrary->TimeRemaining(voice);
  gSoundLibrary->Fade(voice, t, 0);
  def.pan = int8_t(panHigh);
  def.volume = 0;
  sweepVoice = gSoundLibrary->Play(&def);
  gSoundLibrary->Fade(sweepVoice, t, volume);
}

void SoundObject::Stop() {
  if (voice != -1 && gAudioRunning) {
    gSoundLibrary->Stop(voice);
    if (sweepVoice != -1) gSoundLibrary->Stop(sweepVoice);
  }
  // Runs even when no voice was playing, so stopping a silent sound still starts its chained one.
  OnFinished();
}

void SoundObject::OnFinished() {
  // Cleared first, or Unload below would see a voice and call Stop, which leads back here.
  voice = sweepVoice = -1;
  // A finished fade-out also ends the repeat, or Update would start the sound again.
  if (flags & SOUND_FADING_OUT) {
    repeatInterval = -1;
    flags &= ~SOUND_FADING_OUT;
  }
  if (gSpeechQueue == this) {
    // The queue moves before the next sound plays. If that one fails to load it finishes inside
    // the same Play call, and must already be the head to be passed over.
    gSpeechQueue = chainNext;
    if (!gSpeechQueue) gSpeechPlaying = false;
  }
  if (chainNext) chainNext->Play();
  if (flags & SOUND_DELETE_AFTER_PLAY) {
    repeatInterval = -1;
    // Marked rather than deleted, because Stop, Play or Update may still be running on this
    // object.
    flags |= SOUND_DEAD;
    return;
  }
  if (flags & SOUND_UNLOAD_AFTER_PLAY) Unload();
}

void SoundObject::SetNext(SoundObject* next) { chainNext = next; }

void SoundObject::StopChain() {
  // The last first. Each is cut from its successor while it stops, or its
  // end would start the sound that was just stopped again.
  SoundObject* chain[256];
  int n = 0;
  for (SoundObject* o = this; o && n < 256; o = o->chainNext) {
    bool seen = false;
    for (int i = 0; i < n; ++i) seen |= chain[i] == o;
    // A chain may form a ring. This check and the limit of 256 keep the walk finite.
    if (seen) break;
    chain[n++] = o;
  }
  while (n--) {
    SoundObject* o = chain[n];
    SoundObject* next = o->chainNext;
    o->chainNext = nullptr;
    o->Stop();
    // The link is put back so the chain can play again later, except for a dead sound.
    if (!(o->flags & SOUND_DEAD)) o->chainNext = next;
  }
}

bool SoundObject::HasRandomVariation() {
  return flags & (SOUND_RANDOM_VOLUME | SOUND_RANDOM_PITCH | SOUND_RANDOM_PAN);
}

void SoundObject::SetWideVariation() {
  SetVolumeRange(30, 127);
  SetPitchRange(34, 114);
}
void SoundObject::SetMediumVariation() {
  SetVolumeRange(50, 127);
  SetPitchRange(44, 94);
}
void SoundObject::SetNarrowVariation() {
  SetVolumeRange(90, 127);
  SetPitchRange(59, 79);
}

void SoundObject::ScheduleRepeat() {
  // An interval of 0 (or less) repeats at once instead of dividing by 0.
  uint32_t wait = 0;
  if (repeatInterval > 0) {
    // Two draws added together average about one interval and cluster around it. With 1000 the
    // wait runs from 0 to 1998.
    wait = uint32_t(Random31() % repeatInterval);
    wait += uint32_t(Random31() % repeatInterval);
  }
  nextRepeatTick = gTickNow + wait;
}

// With a glide time of 1 or more only the targets change, and Update moves the values there from
// where they are now. Otherwise the values jump at once.
void SoundObject::PickRandomParameters() {
  if (flags & SOUND_RANDOM_VOLUME) {
    volumeStart = volume;
    volumeTarget = drawinrange(volumeLow, volumeHigh);
    if (glideTime < 1) volume = volumeTarget;
  }
  if (flags & SOUND_RANDOM_PITCH) {
    pitchStart = pitch;
    pitchTarget = drawinrange(pitchLow, pitchHigh);
    if (glideTime < 1) pitch = pitchTarget;
  }
  if (flags & SOUND_RANDOM_PAN) {
    panStart = pan;
    // Pan ends may be given in either order: 117 and 10 draw from 10 to 116.
    panTarget = panHigh > panLow ? drawinrange(panLow, panHigh) : drawinrange(panHigh, panLow);
    if (glideTime < 1) pan = panTarget;
  }
  glideStartTick = gTickNow;
  if (repeatInterval != -1) ScheduleRepeat();
}

// The tick count wraps, and a repeat is never due more than half its range
// ahead: the difference tells, where a plain comparison would take a repeat
// due just past the wrap as due at once.
bool SoundObject::RepeatDue() const { return int32_t(gTickNow - nextRepeatTick) >= 0; }

void SoundObject::Update(int allowRepeat) {
  if (!gAudioRunning) return;
  // Waiting for the shown ball: the list's pass releases it.
  if (flags & SOUND_ARMED) return;
  bool sounding = IsPlaying();
  // A voice faded to silence counts as ended even if the library still runs it.
  if (sounding && (flags & SOUND_FADING_OUT) && gSoundLibrary->GetVol(voice) == 0) sounding = false;
  if (!sounding) {
    // A voice that ran out by itself is noticed here. The repeat is checked afterwards because
    // OnFinished may have cancelled it.
    if (voice != -1) Stop();
    if (repeatInterval != -1 && RepeatDue()) {
      // A repeat that is not allowed now gets a fresh wait, so missed ones do not pile up.
      if (allowRepeat)
        Play();
      else
        ScheduleRepeat();
    }
    return;
  }
  // A voice that is fading out is left alone, so a volume glide does not work against the fade.
  if (!HasRandomVariation() || repeatInterval == -1 || glideTime == -1 || (flags & SOUND_FADING_OUT)) return;
  // While the voice still sounds, the repeat time brings new targets instead of a new play.
  if (RepeatDue()) PickRandomParameters();
  if (glideTime <= 0) return;
  // Unsigned subtraction stays right when the tick count wraps. The cap below holds the value at
  // its target once the glide is over.
  int64_t e = int64_t(uint32_t(gTickNow - glideStartTick));
  if (e > glideTime) e = glideTime;
  if (flags & SOUND_RANDOM_VOLUME) {
    const int32_t v = glided(volumeStart, volumeTarget, e, glideTime);
    if (v != volume) {
      volume = v;
      gSoundLibrary->Vol(voice, v);
    }
  }
  if (flags & SOUND_RANDOM_PITCH) {
    const int32_t v = glided(pitchStart, pitchTarget, e, glideTime);
    if (v != pitch) {
      pitch = v;
      gSoundLibrary->PitchBend(voice, v);
    }
  }
  if (flags & SOUND_RANDOM_PAN) {
    const int32_t v = glided(panStart, panTarget, e, glideTime);
    if (v != pan) {
      pan = v;
      gSoundLibrary->Pan(voice, v);
    }
  }
}

bool SoundObject::IsPlaying() { return gAudioRunning && voice != -1 && gSoundLibrary->Done(voice) == 0; }

void SoundObject::SetVolume(int32_t v) {
  volume = v;
  if (gAudioRunning && voice != -1) {
    gSoundLibrary->Vol(voice, v);
    if (sweepVoice != -1) gSoundLibrary->Vol(sweepVoice, v);
  }
}

void SoundObject::SetPitch(int32_t v) {
  pitch = v;
  if (gAudioRunning && voice != -1) {
    gSoundLibrary->PitchBend(voice, v);
    if (sweepVoice != -1) gSoundLibrary->PitchBend(sweepVoice, v);
  }
}

// The sweep voice is not moved, since the sweep depends on its two voices staying at opposite
// ends.
void SoundObject::SetPan(int32_t v) {
  pan = v;
  if (gAudioRunning && voice != -1) gSoundLibrary->Pan(voice, v);
}

void SoundObject::SetVolumeRange(int32_t low, int32_t high) {
  volumeHigh = high;
  volumeLow = low;
  if (low == high) {
    flags &= ~SOUND_RANDOM_VOLUME;
    SetVolume(low);
    return;
  }
  flags |= SOUND_RANDOM_VOLUME;
  // A value already in range is kept and others go to the middle: 127 with a range of 30 to 100
  // becomes 65.
  if (volume < low || volume > high) SetVolume(low + (high - low) / 2);
}

void SoundObject::SetPitchRange(int32_t low, int32_t high) {
  pitchHigh = high;
  pitchLow = low;
  if (low == high) {
    flags &= ~SOUND_RANDOM_PITCH;
    SetPitch(low);
    return;
  }
  flags |= SOUND_RANDOM_PITCH;
  if (pitch < low || pitch > high) SetPitch(low + (high - low) / 2);
}

void SoundObject::SetPanRange(int32_t low, int32_t high) {
  panHigh = high;
  panLow = low;
  if (low == high) {
    flags &= ~SOUND_RANDOM_PAN;
    SetPan(low);
    return;
  }
  flags |= SOUND_RANDOM_PAN;
  if (pan < low || pan > high) SetPan(low + (high - low) / 2);
}

void SoundObject::SetRepeatInterval(int32_t ms) {
  // A sound still fading out drops its repeat when the fade ends. A new
  // repeat (an atmosphere or the wind started again while the last stop's
  // fade runs) must outlast that old fade, so the fade ends here.
  if (ms != -1 && (flags & SOUND_FADING_OUT) && voice != -1) Stop();
  // Set after the Stop above, because ending a fade resets the interval to -1.
  repeatInterval = ms;
  if (ms != -1) ScheduleRepeat();
}

int32_t SoundObject::GetVolume() {
  // The library is asked because during a fade the real volume differs from the field.
  if (gAudioRunning && voice != -1) return gSoundLibrary->GetVol(voice);
  return volume;
}

void SoundObject::FadeOut(int32_t duration) {
  if (gSoundPaused || !gAudioRunning) return;
  if (voice != -1) {
    gSoundLibrary->Fade(voice, duration, 0);
    // Update stops the voice when its volume reaches 0, and OnFinished then drops the repeat.
    // Without a voice no flag is set, so a silent sound keeps its repeat.
    flags |= SOUND_FADING_OUT;
  }
  if (sweepVoice != -1) gSoundLibrary->Fade(sweepVoice, duration, 0);
}

void SoundObject::FadeIn(int32_t duration) {
  if (gSoundPaused || !gAudioRunning) return;
  const int32_t v = volume;
  // Play copies this field into the voice, so 0 makes it start silent. The old value comes back
  // before the fades begin.
  volume = 0;
  Play();
  volume = v;
  if (voice != -1) gSoundLibrary->Fade(voice, duration, v);
  if (sweepVoice != -1) gSoundLibrary->Fade(sweepVoice, duration, v);
}

void SoundObject::FadeTo(int32_t duration, int32_t vol) {
  if (gSoundPaused || !gAudioRunning || voice == -1) return;
  gSoundLibrary->Fade(voice, duration, vol);
  if (sweepVoice != -1) gSoundLibrary->Fade(sweepVoice, duration, vol);
  // A fade to 0 ends the sound and its repeat just as FadeOut does.
  if (vol == 0) flags |= SOUND_FADING_OUT;
}

void SoundObject::RemoveFromSoundList() {
  std::lock_guard<std::recursive_mutex> list(gSoundListLock);
  // p points at the link that leads to the object, so the head and later entries are unlinked the
  // same way. An object not on the list changes nothing.
  for (SoundObject** p = &gSoundList; *p; p = &(*p)->listNext) {
    if (*p == this) {
      *p = listNext;
      listNext = nullptr;
      return;
    }
  }
}
