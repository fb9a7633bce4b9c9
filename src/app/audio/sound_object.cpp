#include "app/audio/sound_object.h"

#include <cstdio>

SoundObject::SoundObject(const char* name, int32_t, int32_t) {
  std::snprintf(name_, sizeof name_, "%s", name ? name : "");
}

SoundObject::~SoundObject() = default;

// No patch is loaded yet, so there is no voice to start.
void SoundObject::Play() {}

bool SoundObject::IsPlaying() { return false; }
