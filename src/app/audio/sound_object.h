// The game's playable sound: one ".pat" patch in the game's sound bank,
// played with its own volume, pitch bend and pan, optionally varied at
// random, repeated at random intervals, gliding towards new values while it
// plays, swept across the stereo field with two voices, faded, or chained so
// that one sound starts the next when it ends.
//
// Volume, pitch bend and pan run 0..127 (64 is no bend and centre); repeat
// and glide times are milliseconds of the loop clock gTickNow; fades are
// sound-library ticks (120 a second).
#pragma once
#include <cstdint>

#include "app/util/memory.h"

constexpr uint32_t SOUND_UNLOAD_AFTER_PLAY = 0x0001;
constexpr uint32_t SOUND_DELETE_AFTER_PLAY = 0x0002;
constexpr uint32_t SOUND_LOAD_ON_PLAY = 0x0004;
// Played only once the shown ball starts down (the current player's ball
// state descends): the first Play arms it, the per-frame update plays it.
constexpr uint32_t SOUND_WAIT_FOR_BALL = 0x0008;
constexpr uint32_t SOUND_PAN_SWEEP = 0x0010;
constexpr uint32_t SOUND_ARMED = 0x0020;
constexpr uint32_t SOUND_LOAD_FAILED = 0x0400;
constexpr uint32_t SOUND_FADING_OUT = 0x0800;
constexpr uint32_t SOUND_RANDOM_PAN = 0x1000;
constexpr uint32_t SOUND_RANDOM_PITCH = 0x2000;
constexpr uint32_t SOUND_RANDOM_VOLUME = 0x4000;
constexpr uint32_t SOUND_DEAD = 0x8000;

class SoundObject {
 public:
  SoundObject* listNext;
  SoundObject* chainNext;
  char name[32];
  int32_t patchId;
  int32_t voice;
  int32_t sweepVoice;
  MemHandle dataHandle;
  void* patchData;
  uint32_t patchSize;
  uint32_t flags;
  char folder[64];
  int32_t volume, pitch, pan;
  int32_t volumeStart, volumeTarget, volumeLow, volumeHigh;
  int32_t pitchStart, pitchTarget, pitchLow, pitchHigh;
  int32_t panStart, panTarget, panLow, panHigh;
  int32_t repeatInterval;
  int32_t glideTime;
  uint32_t glideStartTick;
  uint32_t nextRepeatTick;

  // name: the patch file name (".pat" added when it has no extension);
  // folder: '|'-separated below the installation root, null or empty for
  // the sounds folders.
  SoundObject(const char* name, uint32_t flags, const char* folder);
  // A nameless object over a patch image of size bytes that the caller
  // keeps in memory for the object's life.
  SoundObject(void* patchData, uint32_t size, uint32_t flags);
  virtual ~SoundObject();

  virtual void Init(const char* name, uint32_t flags, void* patchData, uint32_t size, const char* folder);
  virtual void Play();
  virtual void Stop();
  virtual void SetNext(SoundObject* next);
  virtual void StopChain();
  virtual void Load();
  virtual void Unload();
  virtual bool HasRandomVariation();
  virtual void SetWideVariation();
  virtual void SetMediumVariation();
  virtual void SetNarrowVariation();
  virtual void ScheduleRepeat();
  // Whether the next repeat (nextRepeatTick) has come, across the tick wrap.
  bool RepeatDue() const;
  virtual void PickRandomParameters();
  virtual void Update(int allowRepeat);
  virtual void OnFinished();
  // Virtual so that a control's tests can answer for a sound of their own.
  virtual bool IsPlaying();

  void SetVolume(int32_t v);
  void SetPitch(int32_t v);
  void SetPan(int32_t v);
  void SetVolumeRange(int32_t low, int32_t high);
  void SetPitchRange(int32_t low, int32_t high);
  void SetPanRange(int32_t low, int32_t high);
  // A repeat given while the sound fades out stops it first: the fade would
  // otherwise take the new repeat away when it ends.
  void SetRepeatInterval(int32_t ms);
  void SetGlideTime(int32_t ms) { glideTime = ms; }
  int32_t GetVolume();
  void FadeOut(int32_t duration);
  void FadeIn(int32_t duration);
  void FadeTo(int32_t duration, int32_t vol);
  void RemoveFromSoundList();

  const char* Name() const { return name; }

  SoundObject(const SoundObject&) = delete;
  SoundObject& operator=(const SoundObject&) = delete;
};
