// The speech codec's place in the mixer: its installer and the two global
// decoder states that speech voices use instead of their inline state area.
#pragma once

constexpr int SPEECH_INSTANCES = 2;
constexpr int SPEECH_STATEBYTES = 3412;

// Fills codec table entries 27 (once) and 29 (streamed); entry 28 (looped)
// stays empty, so the mixer refuses looped speech.
void iSNDspeechinstall(bool integer);

// The decoder state of an instance (0 or 1).
void* iSNDspeechstate(int instance);
