// The sound library's public calls: banks and patches, play requests and
// the per-handle controls of playing sounds.
//
// Every call answers SNDERR_NOTINIT until the sound system has been started.
// Results are 0 or a non-negative value on success, a SNDERR_* code otherwise.
#pragma once
#include <cstdint>

constexpr int32_t SNDERR_START = -1;
constexpr int32_t SNDERR_TYPE = -7;
constexpr int32_t SNDERR_ARG = -8;
constexpr int32_t SNDERR_FULL = -9;
constexpr int32_t SNDERR_NOTINIT = -10;
constexpr int32_t SNDERR_VERSION = -11;
constexpr int32_t SNDERR_NOSTREAM = -14;
constexpr int32_t SNDERR_CHUNK = -15;
constexpr int32_t SNDERR_ORDER = -16;

// Device flags: one format, one rate and options.
constexpr uint32_t SND_FMT_8MONO = 0x1;
constexpr uint32_t SND_FMT_8STEREO = 0x2;
constexpr uint32_t SND_FMT_16MONO = 0x4;
constexpr uint32_t SND_FMT_16STEREO = 0x8;
constexpr uint32_t SND_RATE_8000 = 0x100;
constexpr uint32_t SND_RATE_11025 = 0x200;
constexpr uint32_t SND_RATE_16000 = 0x400;
constexpr uint32_t SND_RATE_22050 = 0x800;
constexpr uint32_t SND_RATE_32000 = 0x1000;
constexpr uint32_t SND_RATE_44100 = 0x2000;
constexpr uint32_t SND_DEVICE_PRESENT = 0x10000;
constexpr uint32_t SND_3D_DIRECTSOUND = 0x20000;

constexpr int32_t SND_DRIVER_DIRECTSOUND = 128;
constexpr int32_t SND_DRIVER_WAVEOUT = 129;

// Voices that can sound at once, and banks that can exist at once.
constexpr int SND_VOICES = 16;
constexpr int SND_BANKS = 10;

// A play request. Every byte field is signed; -1 asks for the default.
struct PlayDef {
  int32_t slot;       // patch slot in the bank
  int8_t bank;        // bank identifier
  int8_t key;         // 0..127, default 60
  int8_t velocity;    // 0..127, default 127
  int8_t pan;         // 0..127, 64 centre
  int8_t volume;      // 0..127, default 127
  int8_t bend;        // 0..127, 64 none; default: the patch's own
  int8_t fxlevel;     // effect level (tagged patches), default 127
  int8_t position3d;  // 0: the 3D position follows the pan
  uint16_t azimuth;   // 65536 per turn
  int16_t elevation;  // 65536 per turn
};

// The handle of a playing sound: serial OR voice index (low 5 bits).
using SoundHandle = int32_t;

// Banks. The bank header lives in the caller's memory of SNDbanksize bytes.
int32_t SNDbanksize(int32_t slots);
int32_t SNDbankcreate(int32_t slots, void* memory);
// Adds a patch of size bytes (the whole ".pat" file). The patch's memory
// stays the caller's and must outlive its slot; adding marks it resolved.
// Every offset inside it is checked against size here, so a patch read from
// a damaged file is refused (-1) instead of being played out of bounds.
int32_t SNDbankaddpatch(int32_t bank, int32_t* slot_out, void* patch, uint32_t size);
// Stops every voice that plays the patch, then frees the slot, so the
// caller may free the patch's memory afterwards.
int32_t SNDbankremovepatch(int32_t bank, int32_t slot);

// Play requests.
int32_t SNDplaysetdef(PlayDef* def);
int32_t SNDplay(PlayDef* def);

// Per-handle controls. A handle whose sound has ended answers SNDERR_ARG.
int32_t SNDvol(SoundHandle handle, int32_t volume);
int32_t SNDpan(SoundHandle handle, int32_t pan);
int32_t SNDpitchbend(SoundHandle handle, int32_t bend);
int32_t SNDfade(SoundHandle handle, int32_t duration, int32_t volume);
int32_t SNDgetvol(SoundHandle handle);
int32_t SNDtimeremaining(SoundHandle handle);
int32_t SNDstop(SoundHandle handle);
int32_t SNDdone(SoundHandle handle);
