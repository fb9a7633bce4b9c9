// A playable ".pat" sound of the game audio layer, as the interface's
// controls use it for their click sounds.
//
// Only what the controls need is here so far: the object is named, can be
// started and says whether it still sounds. Until the game audio layer
// plays patches, Play starts nothing and IsPlaying is false, so a control
// whose click cannot sound acts at once.
#pragma once
#include <cstdint>

class SoundObject {
 public:
  // name: the sound's file name without extension; the two further
  // arguments are the bank and options, 0 for the interface's sounds.
  SoundObject(const char* name, int32_t bank, int32_t options);
  virtual ~SoundObject();

  virtual void Play();
  // True while its voice still sounds. Virtual so that the layer's real
  // voices (and tests) can answer for themselves.
  virtual bool IsPlaying();

  const char* Name() const { return name_; }

 private:
  char name_[32];
};
