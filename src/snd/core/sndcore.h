// Inside the sound library: the voice table, the bank table, the sound
// server's counters and lock, and the platform dispatch between the voices
// and the mixer or output back-end.
//
// The driver layer (snd/drv) brings the system up: it allocates the sound
// mutex into sndstate.mutex, calls iSNDresettables, sets up the mixer with
// iSNDvoicedone as its done callback, fills sndstate (configuration, output
// rate, active driver), installs iSNDtick as the timer's tick hook and then
// sets sndstate.initialised. It fills sndbackend with the output back-end's
// entries; a null entry means that back-end is absent, which is how the
// system runs silent with no device at all.
#pragma once
#include <atomic>
#include <cstdint>

#include "snd/core/snd.h"

struct Mutex;

// Voice states.
constexpr uint8_t SNDVOICE_FREE = 0;
constexpr uint8_t SNDVOICE_PLAYING = 1;
constexpr uint8_t SNDVOICE_KEPT = 2;  // ended, handle kept live for its group

// Playback methods of a sample.
constexpr uint8_t SNDMETHOD_MIXER = 0;
constexpr uint8_t SNDMETHOD_PROLOGIC = 1;
constexpr uint8_t SNDMETHOD_DS3D = 2;

struct SoundVoice {
  int32_t handle;      // live handle; -1 for a reserved companion voice
  int16_t basepitch;   // cents
  uint8_t bank;
  uint8_t tag1b;       // kept with the voice; playback does not use it
  uint8_t pan;         // final pan sent to the back-end
  uint8_t state;       // SNDVOICE_*
  uint8_t playtype;
  uint8_t priority;
  uint64_t starttick;  // server tick at allocation; 64 bits so it never wraps
  int32_t fadestep, fadetarget, fadelevel;  // 16.16
  int32_t envstep, envlevel;                // 16.16
  int32_t envticks;                         // ticks left in the segment
  uint8_t voicevolume;
  uint8_t effvolume;
  int8_t panoffset;
  uint8_t bend;
  uint8_t envcount, envindex;
  uint8_t byte11;      // kept with the voice; playback does not use it
  uint8_t fxsend, fxlevel;
  uint8_t lead, group;
  uint8_t tremoloperiod, vibratoperiod, tremolopos, vibratopos;
  int16_t vibratodepth, pitch, bendrange;
  // Tables inside the patch (checked against its size when it was added).
  const uint8_t* envelope;   // segments of two little-endian i32
  const uint8_t* volcurve;
  const int8_t* pancurve;
  const int8_t* bendcurve;
  const int8_t* tremolo;
  const int8_t* vibrato;
  // The patch being played, so that removing it from its bank can stop it.
  const uint8_t* patch;
};

struct PlatformVoice {
  uint16_t rate;
  uint8_t bits, channels;
  uint8_t compression;
  uint8_t method;
  uint8_t followspan;
  int8_t prevleft, prevright;  // previous Pro-Logic levels
  uint16_t azimuth;
  int16_t elevation;
  uint32_t frames;
};

struct SndBank {
  uint8_t* memory;       // the caller's bank memory, header written there
  int32_t slots;
  struct Slot {
    uint8_t* patch;
    uint32_t size;
  };
  Slot* table;           // our own slot table: native pointers and sizes
};

struct SndState {
  uint8_t initialised;
  Mutex* mutex;
  int32_t activedriver;   // 0, SND_DRIVER_DIRECTSOUND or SND_DRIVER_WAVEOUT
  uint32_t config;        // configuration in use
  int32_t outputrate;     // Hz
  uint8_t suspended;      // DirectSound in 3D mode while the program is inactive
  uint8_t mastervolume;   // 127
  uint8_t mastereffect;   // master effect level: nothing sets it, so 0
  int32_t serial;         // handle serial, steps of 32
  uint8_t group;          // last group number handed out
  // Shutdown hooks that the sound system's shutdown runs (bank table, then
  // the streamer); null when never registered.
  int32_t (*bankshutdown)(int32_t bank);
  void (*streamshutdown)();
};

// The output back-end's entries (filled by the driver layer).
struct SndBackend {
  void (*directservice)();   // per server tick while DirectSound runs
  void (*waveoutserve)();    // per server tick while wave-out runs
  // 3D buffers; buffers are named by a 32-bit identifier, never a pointer.
  uint32_t (*create3dbuf)(int32_t channels, int32_t bits, int32_t rate, int32_t frames,
                          int32_t loopstart, int32_t loopend, const uint8_t* data);
  int32_t (*removebuf)(uint32_t buffer);
  int32_t (*play3d)(uint32_t buffer, int32_t voice, int32_t looped, int32_t frequency,
                    int32_t volume, int32_t azimuth, int32_t elevation);
  int32_t (*pos3d)(int32_t voice, int32_t azimuth, int32_t elevation);
  int32_t (*vol3d)(int32_t voice, int32_t volume);
  int32_t (*rate3d)(int32_t voice, int32_t frequency);
  int32_t (*stopbuf)(int32_t voice);
};

extern SndState sndstate;
extern SndBackend sndbackend;
extern SoundVoice sndvoices[SND_VOICES];
extern PlatformVoice sndplatformvoices[SND_VOICES];
extern SndBank* sndbanks[SND_BANKS];

// Clears the voice table, the bank table and the server's counters.
void iSNDresettables();

// Banks and patches.
int32_t iSNDbankremove(int32_t bank);
// Resolves a patch of size bytes. base is the patch start (banks) or null
// (the streamer's header patch: data offsets are then relative to their own
// field). Offsets stay offsets on this machine; only flags and the sample
// fields of tagged patches are written.
int32_t iSNDpatchresolve(void* patch, void* base, uint32_t size);
int32_t iSNDpatchinfo(const void* patch, uint8_t* info_out, uint32_t size);
int32_t iSNDresolveplain(void* patch, void* base, uint32_t size);
int32_t iSNDunresolveplain(void* patch);
int32_t iSNDreadbe(const uint8_t* data, int32_t length);

// Tagged patches.
int32_t iSNDresolvetaggedpatch(void* patch, void* base, uint32_t size);
int32_t iSNDunresolvetaggedpatch(void* patch, uint32_t size);
int32_t iSNDplaytaggedpatch(const void* patch, const PlayDef* def, uint32_t size);
uint8_t iSNDnewgroup();
int32_t iSNDrandom(int32_t range);

// Voices.
int32_t iSNDallocvoices(uint32_t mask, int32_t count, int32_t priority, int32_t* handle_out);
void iSNDvoicedone(int32_t voice);
int32_t iSNDcheckhandle(SoundHandle handle);
bool iSNDvoicechosen(int32_t voice);
int32_t iSNDplaypatch(const void* patch, const PlayDef* def, uint32_t size);
int32_t iSNDplayplain(const void* patch, int32_t bank, int32_t key, int32_t velocity,
                      int32_t pan, int32_t volume, int32_t bend, uint32_t size);
// Stops one voice, not its group. A voice whose back-end has nothing
// playing any more (so it will not report the end) is finished here, so a
// stop always ends it.
void iSNDstopvoice(int32_t voice);
// Stops every voice that plays from the given patch memory.
void iSNDstoppatch(const void* patch);
// The patch in a bank's slot and its size; null for a bad bank or slot.
const uint8_t* iSNDbankpatch(int32_t bank, int32_t slot, uint32_t* size);
void iSNDresetbanks();

// The sound server and the sound lock.
void iSNDlock();
void iSNDunlock();
void iSNDtick();
void iSNDserver();
void iSNDcalcvol(int32_t voice);
void iSNDcalcpitch(int32_t voice);
// Server counters (64-bit so that a long session never overflows them).
uint64_t iSNDservertickcount();
uint64_t iSNDtimertickcount();
int32_t iSNDdeferredticks();
int32_t iSNDlocknesting();
// Sets both counts as if the timer had run that long at its present rate
// (for checking a long session without running it).
void iSNDsetcounts(uint64_t timer, uint64_t server);

// Platform dispatch.
int32_t iSNDplaytimbre(const uint8_t* header, const uint8_t* data, int32_t playtype, int32_t voice,
                       int32_t pan, int32_t volume, int32_t pitch, int32_t send);
int32_t iSNDplatformplay(int32_t platform, const uint8_t* tags, const uint8_t* patch, uint32_t size,
                         int32_t playtype, int32_t voice, int32_t pan, int32_t volume, int32_t pitch,
                         int32_t send, int32_t azimuth, int32_t elevation, int32_t follows);
int32_t iSNDplatformresolve(uint8_t* tags, uint8_t* patch, void* base, uint32_t size);
int32_t iSNDplatformunresolve(uint8_t* tags, uint8_t* patch, uint32_t size);
void iSNDplatformservice();
// Whether 3D buffers can be made: DirectSound is the active driver and its
// back-end offers them.
bool iSND3davailable();
int32_t iSNDpan(int32_t voice, int32_t pan);
int32_t iSNDvol(int32_t voice, int32_t volume);
int32_t iSNDpitchbend(int32_t voice, int32_t pitch);
int32_t iSNDstop(int32_t voice);
int32_t iSNDtimeremaining(int32_t voice);
void iSNDclearchunk(void* buffer, int32_t frames, int32_t voice);
