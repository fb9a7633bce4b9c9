// Sound capture and the voice codec, for push-to-talk voice chat.
//
// Capture works like the wave-in device the voice code was written for: it
// is opened in one PCM format (mono; 8-bit unsigned or 16-bit signed
// little-endian), given one buffer, started, and fills that buffer until it
// is full or the device is reset; the bytes recorded are then read back.
// Samples come from SDL's default capture device, or, when
// $FAIRMOOR_CAPTURE_WAV names a WAV file, from that file (converted to the
// opened format and delivered at the real rate, then silence), so that
// tests speak into a machine that has no microphone.
//
// The codec turns 16-bit, 8000 samples/s mono audio into codec2's 3200 bit/s
// frames (8 bytes for every 20 ms) and back. The frames have a fixed size,
// so a stream needs no framing of its own.
#pragma once
#include <cstdint>

#include "os/audio.h"

namespace os {

// Whether a playback device exists (one opens in the voice format and
// closes again), and whether a capture device does.
bool playbackpresent();
bool capturepresent();

// Opens the capture device in this format; MMSYSERR_*. Only one opening
// at a time (MMSYSERR_ALLOCATED).
int32_t waveinopen(const AudioFormat& format);
// The one buffer to fill; the caller keeps it until waveinreset or close.
int32_t waveinaddbuffer(uint8_t* data, uint32_t length);
int32_t waveinstart();
// Stops filling and keeps the bytes recorded.
int32_t waveinreset();
int32_t waveinstop();
// MMSYSERR_INVALHANDLE when nothing is open.
int32_t waveinclose();
// Bytes recorded into the buffer so far.
uint32_t waveinrecorded();
// The buffer is full.
bool waveinfull();

// ---- The voice codec ------------------------------------------------------

// 8 bytes of code for each 320 bytes (160 samples, 20 ms) of audio.
constexpr uint32_t VOICE_FRAME_BYTES = 320;
constexpr uint32_t VOICE_CODE_BYTES = 8;
// The most audio Encode takes (7 s); more is not encoded.
constexpr uint32_t VOICE_MAX_AUDIO = 112000;
// What Encode writes at most: 350 frames of code.
constexpr uint32_t VOICE_MAX_CODE = VOICE_MAX_AUDIO / VOICE_FRAME_BYTES * VOICE_CODE_BYTES;

// samples: 16-bit little-endian mono at 8000 samples/s, bytes long (a last
// part frame is padded with silence). out must hold VOICE_MAX_CODE bytes.
// The length of the code written; 0 when the codec is missing.
uint32_t Encode(const void* samples, uint32_t bytes, uint8_t* out);
// Decodes whole frames of code into out, never past capacity bytes (a
// frame that does not fit is left out, a part frame at the end is
// ignored); the bytes of audio written.
uint32_t Decode_(const uint8_t* code, uint32_t length, void* out, uint32_t capacity);

}  // namespace os
