// Audio output of the os layer: one SDL output device, fed in either of the
// two ways the sound back-ends were written for.
//
// - Looping buffers with a play and a write position. A buffer in the
//   device's own format plays sample for sample (the primary buffer, or the
//   streaming buffer); a 3D buffer is PCM at its own frequency, and its
//   volume (hundredths of a decibel), position around the listener and the
//   listener's distance factor set its gain and its left/right balance. The
//   layer mixes every playing buffer in software.
// - A ring of wave-out blocks in the device's format, played in the order
//   written; each finished block is reported through the completion callback.
//
// The device can be absent (no SDL audio driver, or none that opens): every
// open then fails and the game runs silent. SDL's dummy driver plays in real
// time into nothing; its disk driver writes the raw output to the file named
// by SDL_DISKAUDIOFILE. Only one of the two models holds the device at once.
#pragma once
#include <cstdint>

namespace os {

struct AudioFormat {
  int32_t rate = 22050;
  int32_t channels = 2;  // 1 or 2
  int32_t bits = 16;     // 8 (unsigned) or 16 (signed, little-endian)
  int32_t blockalign() const { return channels * bits / 8; }
};

// Whether an output device opens at all (it is opened and closed again).
bool audiopresent();

// Whether each model can be had: it holds the device, or the device is
// free and opens (a device the other model holds counts as there).
bool bufferspresent();
bool waveoutpresent();

// Frames the device takes per callback (the steps in which positions move).
constexpr int32_t AUDIO_CALLBACK_FRAMES = 256;

// ---- The looping-buffer model -------------------------------------------

// Opens the device in this format and starts its output: every playing
// buffer is mixed into it. 0, or -1 when there is no device or it is taken.
// With orsilent, a device SDL will not open (one that was there and has
// gone since) is stood in for by one that plays into nothing at the
// device's pace, as SDL plays a device it has lost, and audiolost answers
// true while it is open.
int32_t audioopen(const AudioFormat& format, bool orsilent = false);
// Stops and closes the device. Buffers stay (they are plain memory) and are
// heard again when the device is opened again; 0, or -1 when it was not open.
int32_t audioclose();
bool audioisopen();
// The format the device was opened with.
AudioFormat audioformat();
// The open device has gone from under us (unplugged, its server ended, its
// file could not be written), or is the stand-in for one that would not
// open again: output goes nowhere, though positions still move at the
// device's pace, so the game plays on silent. False while nothing is open.
bool audiolost();

// Buffers are named by a number, never by a pointer; 0 is none.
using AudioBuffer = uint32_t;
constexpr uint32_t AUDIOBUF_3D = 1;  // positioned around the listener

// A silent, stopped buffer of frames frames; 0 for a bad format or size.
AudioBuffer createbuffer(const AudioFormat& format, int32_t frames, uint32_t flags);
// A second buffer playing the same bytes, with its own position and levels.
AudioBuffer duplicatebuffer(AudioBuffer buffer);
// 0, or -1 for an unknown buffer. The bytes go when their last user does.
int32_t releasebuffer(AudioBuffer buffer);
// The buffer's bytes, to be written in place (bytes_out: their count); null
// for an unknown buffer. Write only what the play position has passed.
uint8_t* bufferbytes(AudioBuffer buffer, uint32_t* bytes_out);
// Starts from the present position, once or looping; 0 or -1.
int32_t playbuffer(AudioBuffer buffer, bool looping);
int32_t stopbuffer(AudioBuffer buffer);
// 1 while playing, 0 stopped (a buffer played once stops at its end), -1 unknown.
int32_t bufferstatus(AudioBuffer buffer);
// Byte offsets: play is the next byte the device takes, write the first
// byte that may be written (the device has read up to it). 0 or -1.
int32_t bufferposition(AudioBuffer buffer, uint32_t* play, uint32_t* write);
int32_t setbufferplayposition(AudioBuffer buffer, uint32_t play);
// Attenuation in hundredths of a decibel, -10000 (silence) .. 0.
int32_t setbuffervolume(AudioBuffer buffer, int32_t hundredths);
// Playback frequency in Hz (100 .. 100000).
int32_t setbufferfrequency(AudioBuffer buffer, int32_t hz);
// Position of a 3D buffer: x to the right, y up, z ahead of the listener,
// in units of the distance factor; -1 for a buffer without 3D.
int32_t setbufferposition(AudioBuffer buffer, float x, float y, float z);
// Metres per unit of position (default 1).
void setdistancefactor(float metres);
// A 3D sound within this many metres plays at its full level, beyond it
// the level falls as the inverse of the distance.
constexpr float AUDIO_MINDISTANCE = 1000.0f;
// The left and right gains the layer gives a buffer now (0..1), or false.
bool buffergains(AudioBuffer buffer, float* left, float* right);

// ---- The wave-out model -------------------------------------------------

// A block of sound; the caller owns it and its data until it is reported done.
struct WaveHeader {
  uint8_t* data = nullptr;
  uint32_t length = 0;  // bytes, whole frames
  uint32_t flags = 0;   // WHDR_*
  uint32_t loops = 0;   // with WHDR_BEGINLOOP | WHDR_ENDLOOP: times played
  uintptr_t user = 0;
  uint32_t offset = 0;  // layer's own: bytes of the present pass played
};
constexpr uint32_t WHDR_DONE = 0x1;
constexpr uint32_t WHDR_BEGINLOOP = 0x4;
constexpr uint32_t WHDR_ENDLOOP = 0x8;
constexpr uint32_t WHDR_INQUEUE = 0x10;

constexpr int32_t MMSYSERR_NOERROR = 0;
constexpr int32_t MMSYSERR_ERROR = 1;
constexpr int32_t MMSYSERR_ALLOCATED = 4;
constexpr int32_t MMSYSERR_INVALHANDLE = 5;
constexpr int32_t MMSYSERR_NODRIVER = 6;
constexpr int32_t MMSYSERR_INVALPARAM = 11;
constexpr int32_t WAVERR_STILLPLAYING = 33;

// Called on the device's thread when a block has played (or was reset); it
// must be short and must not call back into this layer.
using WaveDoneFn = void (*)(WaveHeader* header, uintptr_t instance);

// Opens the device for wave-out; callback may be null. MMSYSERR_*.
// orsilent as for audioopen.
int32_t waveoutopen(const AudioFormat& format, WaveDoneFn callback, uintptr_t instance, bool orsilent = false);
// Queues a block; WAVERR_STILLPLAYING when it is queued already.
int32_t waveoutwrite(WaveHeader* header);
// Drops every queued block (each is reported done) and sets the position to 0.
int32_t waveoutreset();
// Resets and closes.
int32_t waveoutclose();
bool waveoutisopen();
// Frames played since the open or the last reset; -1 when not open.
int64_t waveoutposition();

// ---- For tests ----------------------------------------------------------

// While held, the device outputs silence and no position moves: a wedged
// device.
void audiohold(bool held);
// Takes the models away (true) or gives them back, as on a system without
// that driver: their opens fail and their probes answer absent.
void audiorefuse(bool buffers, bool waveout);
// Frames the device has output since it was opened.
uint64_t audioframesout();

}  // namespace os
