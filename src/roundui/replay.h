// The replay recorder: the flight of the last shot as time-stamped frames.
// The shot records one frame for the launch, one for every step of the ball
// and one for the rest point; the ball animation then plays them back
// against the millisecond clock, and the replay plays them again from other
// cameras. One recording at a time, primary thread only.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "round/physics/vector.h"

struct BallState;

// The ball's status words as a frame keeps them: flags bits 0-15, the
// object hit, motion bits 0-23.
struct ReplayBallStatus {
  uint32_t flags;
  uint8_t object;
  uint8_t unused[3];
  uint32_t motion;
};

struct ReplayFrame {
  uint32_t time;  // ms from the start of the recording
  Vec3 position;
  Vec3 spin;
  ReplayBallStatus status;
};
static_assert(sizeof(ReplayFrame) == 40);

constexpr uint32_t kReplayFrames = 550;
constexpr uint32_t kReplayBufferBytes = kReplayFrames * sizeof(ReplayFrame);

// 1 while playback of the recorded shot runs.
extern int32_t gReplayPlaying;
// 1 while the replay screen shows the shot from another camera.
extern int32_t gReplayViewActive;

// Makes the buffer when there is none (ERR_MEMORY_FULL when it cannot be
// had); a recording already running is left as it is.
ErrorCode ReplayStartRecording(uint32_t startTime);
// Appends a frame; without a spin the slot keeps the one it held. Frames
// past the buffer's 550 are dropped.
void ReplayAddFrame(uint32_t time, const Vec3* position, const BallState* status, const Vec3* spin);
void ReplayStopRecording(uint32_t endTime);
void ReplayFreeBuffer();

// Playback from frame 0 with the time base now.
void ReplayStartPlayback();
// The newest frame whose time is reached, carrying the ground contacts and
// collisions of the frames passed over.
void ReplayAdvance(uint32_t now);
// Back to frame 0; the time base.
uint32_t ReplayRewind();
// While playing, the time base plus the recording length, else 0xFFFFFFFF.
uint32_t ReplayGetEndTime();
// While playing, the time base plus the current frame's time, else 0.
uint32_t ReplayGetFrameTime();
// While playing, when the playback shows its next frame (time base + that
// frame's time; after the last, the end time and a millisecond); else 0.
uint32_t ReplayGetNextFrameTime();
const Vec3* ReplayGetBallPosition();
const ReplayBallStatus* ReplayGetStateBits();
const Vec3* ReplayGetAuxVector();
const Vec3* ReplayGetLastPosition();
const ReplayBallStatus* ReplayGetLastStateBits();
// 1 once playback passed a frame lower than the one before it.
int32_t ReplayGetPlaybackStatus();
// Frames stored in the recording.
uint32_t ReplayFrameCount();
