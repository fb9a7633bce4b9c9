// The replay recorder: the frames of the last shot as Player::PlayShot
// simulated it, at most 550 of 40 bytes, for the replay screen and the
// saved shots. Only the recorder is here yet; the replay screen comes with
// its own work.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "round/physics/vector.h"

constexpr uint32_t kReplayFrames = 550;
constexpr uint32_t kReplayFrameBytes = 40;

// One recorded frame as the buffer keeps it (40 bytes, little-endian):
// u32 time in ms, f32 position x y z, f32 spin x y z, u32 state bits, then
// two spare words.
struct ReplayFrame {
  uint32_t time;
  Vec3 position;
  Vec3 spin;
  uint32_t bits;
};

void ReplayFreeBuffer();
// 0, or ERR_MEMORY_FULL when the buffer cannot be had; the frame count
// starts again at 0.
ErrorCode ReplayStartRecording(uint32_t startTime);
// Appends a frame; beyond the 550th it is dropped.
void ReplayAddFrame(uint32_t time, const Vec3& position, const Vec3& spin, uint32_t bits);
void ReplayStopRecording(uint32_t length);
// What the recorder holds: the frames kept, the length given at the stop,
// and frame i (false beyond the count or without a buffer).
uint32_t ReplayFrameCount();
uint32_t ReplayLength();
bool ReplayGetFrame(uint32_t i, ReplayFrame* out);

// The playback as the animations see it. Only the least of it is here yet:
// the flags the golfer's swing reads; the playback comes with the replay.
// 1 while playback of the recorded shot runs.
extern int32_t gReplayPlaying;
// 1 while the replay screen shows the shot from another camera.
extern int32_t gReplayViewActive;
// Nonzero once the played ball has passed the top of its flight.
extern int32_t gReplayPastTop;
int32_t ReplayGetPlaybackStatus();
