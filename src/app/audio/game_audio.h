// The game's audio as a whole: whether the sound library runs, the one bank
// that holds every patch the game loads, the list of all sound objects, the
// folders sound files come from, pause and resume around voice chat, the
// per-frame service of the sound objects, and the wind of the course.
//
// Every call into the sound library goes through gSoundLibrary, so that the
// layer can be run against a stand-in library that records what it is told.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "app/util/file_spec.h"
#include "snd/core/snd.h"

class SoundObject;

// ---- The sound library calls the layer makes ---------------------------

class SoundLibrary {
 public:
  virtual ~SoundLibrary() = default;
  virtual int32_t QueryDevice(int32_t driver);
  virtual int32_t Init(uint32_t flags, int32_t driver);
  virtual int32_t Restore();
  virtual int32_t BankSize(int32_t slots);
  virtual int32_t BankCreate(int32_t slots, void* memory);
  virtual int32_t BankAddPatch(int32_t bank, int32_t* slot, void* patch, uint32_t size);
  virtual int32_t BankRemovePatch(int32_t bank, int32_t slot);
  virtual int32_t PlaySetDef(PlayDef* def);
  virtual int32_t Play(PlayDef* def);
  virtual int32_t Stop(SoundHandle handle);
  virtual int32_t Done(SoundHandle handle);
  virtual int32_t Vol(SoundHandle handle, int32_t volume);
  virtual int32_t PitchBend(SoundHandle handle, int32_t bend);
  virtual int32_t Pan(SoundHandle handle, int32_t pan);
  virtual int32_t GetVol(SoundHandle handle);
  virtual int32_t Fade(SoundHandle handle, int32_t duration, int32_t volume);
  virtual int32_t TimeRemaining(SoundHandle handle);
  virtual int32_t Pause();
  virtual int32_t Resume();
  // 1 when the device the library plays through has gone.
  virtual int32_t DeviceLost();
};

// Never null: the real library unless a test put another in its place.
extern SoundLibrary* gSoundLibrary;
// Null puts the real library back.
void SetSoundLibrary(SoundLibrary* library);

// ---- State ---------------------------------------------------------------

extern bool gAudioRunning;
extern bool gAudioInitFailed;
extern bool gSoundLoadsAllowed;
// Read by every thread that plays or fades a sound; set by Pause/ResumeAllSound.
extern std::atomic<bool> gSoundPaused;
extern uint32_t gSoundInitFlags;
extern void* gSoundBankMemory;
extern int32_t gSoundBank;
extern SoundObject* gSoundList;
// Set while UnloadAllSounds walks the list: nothing starts then (a speech
// chain's next phrase would load behind the walk and outlive the library).
extern bool gUnloadingAllSounds;
// Guards gSoundList and the per-frame service: the voice playback thread
// makes, plays and deletes its sound objects under it too.
extern std::recursive_mutex gSoundListLock;
extern FileSpec gInstallSoundsDir;
extern FileSpec gDiscSoundsDir;

constexpr int32_t kSoundBankSlots = 1000;

// The course's ambient sounds and their repeat intervals in ms. Both are
// indexed alike from 0, entry i of one belonging to entry i of the other;
// the course loader fills them through AddCourseSound.
constexpr int kMaxCourseSounds = 64;
extern SoundObject* gCourseSounds[kMaxCourseSounds];
extern int32_t gCourseSoundIntervals[kMaxCourseSounds];
extern int32_t gCourseSoundCount;
// False (and nothing stored) when the table is full.
bool AddCourseSound(SoundObject* sound, int32_t intervalMs);
// Deletes every course sound and empties the table.
void DeleteCourseSounds();

// ---- Operations ------------------------------------------------------------

// The rate flag and format flag to start the library with for a device's
// capability word; 0 when it offers no rate.
uint32_t ChooseSoundInitFlags(int32_t caps);

void InitGameAudio();
void EnsureGameAudio();
void ShutdownGameAudio();
// Called from the idle step: a device that went away while the game played
// is said once (the library goes on mixing into nothing, so nothing else
// changes: the game plays on silent).
void CheckSoundDevice();
void UnloadAllSounds();
void MarkAllSoundsUnloaded();
void FadeOutAllSounds(int32_t duration);
// The per-frame service: every sound object's Update, and the sounds that
// wait for the ball (SOUND_WAIT_FOR_BALL) start once ballDescending says the
// shown ball has started down (the round tells: CurrentBallDescending).
void UpdateAllSoundObjects(int allowRepeat, int ballDescending);
bool PauseAllSound();
bool ResumeAllSound();
// The wind loop and its gusts for the hole's wind setting (0 calm, 1, 2; the
// round's player gives it, calm outside a round; any other value keeps the
// last settings), and the course sounds' repeats.
void StartWindAmbience(int strength);
void StopWindAmbience();
// Allows or defers the loading of sound files (the insert-disc prompt).
void SetSoundLoading(int on);
// Makes the named effects once and reloads what a restart unloaded
// (sound_effects.cpp); part of the restart sequence.
void CreateSoundEffects();
