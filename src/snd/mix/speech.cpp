// Speech codec hookup. The decoder itself is not built yet: until it is,
// the installer leaves its table entries empty, so a speech voice is refused
// with "CODEC NOT INITED" instead of playing garbage.
#include "snd/mix/speech.h"

#include "snd/mix/codecs.h"

namespace {
alignas(16) unsigned char gSpeechStates[SPEECH_INSTANCES][(SPEECH_STATEBYTES + 15) & ~15];
}

void iSNDspeechinstall(bool) {
  sndcodectable[CODEC_SPEECH] = nullptr;
  sndcodectable[CODEC_SPEECH + 1] = nullptr;
  sndcodectable[CODEC_SPEECH + 2] = nullptr;
}

void* iSNDspeechstate(int instance) {
  return gSpeechStates[instance & 1];
}
