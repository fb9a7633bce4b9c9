// The sound driver layer: bringing the sound system up and down, the device
// query, pause and resume, and the two output back-ends (the looping-buffer
// back-end with its 3D buffers, and wave-out).
//
// The back-end is started and stopped on the library window thread (message
// 0x8200); the caller waits for it, but not for ever: each wait on the
// device is bounded by sndwaitlimit, the wait for the window thread by
// twice that and a second.
#pragma once
#include <atomic>
#include <cstdint>

#include "snd/core/snd.h"

// ---- Public calls -----------------------------------------------------

int32_t SNDinit(uint32_t flags, int32_t driver);
int32_t SNDrestore();
int32_t SNDquerydevice(int32_t driver);
// 1 when the started back-end's device has gone (the mix goes on into
// nothing), else 0.
int32_t SNDdevicelost();
int32_t SNDpause();
int32_t SNDresume();

// ---- Driver control ---------------------------------------------------

constexpr uint32_t WM_SND_DRIVER = 0x8200;

// Longest wait, in milliseconds, for the window thread to start or stop the
// back-end and for a device position to move (tests shorten it).
extern std::atomic<uint32_t> sndwaitlimit;

uint32_t iSNDselectconfig(uint32_t flags, int32_t driver);
int32_t iSNDdriverstart(uint32_t config, int32_t driver);
int32_t iSNDdriverstop();
void iSNDactivate(int32_t active);
void iSNDstopall();
// The output rate of a configuration's rate flag; 0 for none.
int32_t iSNDconfigrate(uint32_t config);

// ---- Looping-buffer back-end ------------------------------------------

int32_t iSNDdirectprobe();
int32_t iSNDdirectstart(uint32_t config);
int32_t iSNDdirectstop();
void iSNDdirectservice();
// Forgets the probe's answer (tests change the device between runs).
void iSNDdirectforgetprobe();

// The service's adaptive state, for inspection.
struct DirectState {
  int32_t lead;        // frames ahead of the play cursor
  int32_t margin;      // frames (40 ms)
  int32_t frames;      // streaming buffer size in frames
  int32_t lastwrite;   // frames
  int32_t stalls;
  int32_t goodticks;
  uint32_t lastplay;   // bytes
  uint8_t started, mode3d;
};
const DirectState& iSNDdirectstate();
// One step of the lead adaptation: play cursor p and last write position l
// in frames (how the service adapts; exposed for tests).
void iSNDdirectadapt(DirectState& s, uint32_t p, uint32_t l);
// The streaming buffer (0 while stopped).
uint32_t iSNDdirectstreambuffer();

// 3D buffers.
constexpr int32_t DS3D_VOLUMES = 128;
extern const int16_t ds3dvolume[DS3D_VOLUMES];
uint32_t iSNDdirectcreate3dbuf(int32_t channels, int32_t bits, int32_t rate, int32_t frames, int32_t loopstart,
                               int32_t loopend, const uint8_t* data);
int32_t iSNDdirectremovebuf(uint32_t buffer);
int32_t iSNDdirectplay3d(uint32_t buffer, int32_t voice, int32_t looped, int32_t frequency, int32_t volume,
                         int32_t azimuth, int32_t elevation);
int32_t iSNDdirectpos3d(int32_t voice, int32_t azimuth, int32_t elevation);
int32_t iSNDdirectvol(int32_t voice, int32_t volume);
int32_t iSNDdirectrate(int32_t voice, int32_t frequency);
int32_t iSNDdirectstopbuf(int32_t voice);
void iSNDdirectreap();
// The position iSNDdirectpos3d gives a voice's buffer for these angles.
void iSNDdirect3dposition(int32_t azimuth, int32_t elevation, float* x, float* y, float* z);
// The buffer a voice's channel holds (0 when free).
uint32_t iSNDdirectchannel(int32_t voice);
// Fills the 3D entries of the back-end table (3D mode) or clears them.
void iSNDdirectinstall3d(bool on);

// ---- Wave-out back-end ------------------------------------------------

int32_t iSNDwaveoutcaps();
int32_t iSNDwaveoutbufsize(int32_t channels, int32_t bits, int32_t rate);
// The ring for a position granularity: buffer count and frames per buffer
// (granularity already rounded to 16).
void iSNDwaveoutring(int32_t rate, int32_t granularity, int32_t* count, int32_t* frames);
// A measured granularity made usable: 1024 for a value outside 1..65536,
// else rounded up to a multiple of 16.
int32_t iSNDwaveoutgranularity(int64_t n);
int32_t iSNDwaveoutstart(uint32_t config);
int32_t iSNDwaveoutstop();
void iSNDwaveoutserve();

struct WaveoutState {
  int32_t frames, count;
  int32_t next, completed, retry;
  uint8_t open, queued;
};
WaveoutState iSNDwaveoutstate();
