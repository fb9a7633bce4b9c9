/*
 * Keeps one shot as a series of frames in a heap buffer and plays it back by copying the frame due
 * at a given clock time into gCurrent, which most getters read. Start recording, add frames and
 * stop, which fixes the length, before playback starts and is advanced. Playing does not consume
 * the frames, so the same recording can be played again until a new one starts or the buffer is
 * freed.
 */
#include "roundui/replay.h"

#include "app/util/log.h"
#include "app/util/memory.h"
#include "os/time.h"
#include "round/physics/ball_state.h"

int32_t gReplayPlaying = 0;
int32_t gReplayViewActive = 0;

namespace {

constexpr uint32_t kFlagBits = 0x0000FFFFu;
constexpr uint32_t kMotionBits = 0x00FFFFFFu;
constexpr uint32_t kGroundBit = 1u << 8;
constexpr uint32_t kCollisionBit = 1u << 15;
constexpr uint32_t kHitKindBits = 0x00C00000u;  // motion bits 22 and 23

ReplayFrame* gFrames = nullptr;
uint32_t gFrameCount = 0;
int32_t gRecording = 0;
uint32_t gStartTime = 0;
uint32_t gLength = 0;
uint32_t gTimeBase = 0xFFFFFFFFu;
uint32_t gIndex = 0;
// Before anything is recorded the ball stands on the ground.
ReplayFrame gCurrent = {0, {}, {}, {kGroundBit, 0, {}, 0}};
int32_t gStatus = 0;

// Nothing recorded: the current frame stays as it is.
void ShowFrame(uint32_t index) {
  if (!gFrames || gFrameCount == 0) return;
  if (index >= gFrameCount) index = gFrameCount - 1;
  gIndex = index;
  // A copy, so ReplayAdvance can merge contact bits into it without changing the recording.
  gCurrent = gFrames[index];
}

}  // namespace

ErrorCode ReplayStartRecording(uint32_t startTime) {
  if (!gFrames) {
    // Cleared, so that the bits a frame does not store read as 0.
    gFrames = static_cast<ReplayFrame*>(AllocPtr(kReplayBufferBytes, MEM_ZERO));
    if (!gFrames) return ERR_MEMORY_FULL;
  }
  if (!gRecording) {
    // Only the count is reset: the slots keep their old contents, which show through wherever
    // ReplayAddFrame is passed a null pointer.
    gFrameCount = 0;
    gTimeBase = 0xFFFFFFFFu;
    gRecording = 1;
    gStartTime = startTime;
  }
  return ERR_NONE;
}

void ReplayAddFrame(uint32_t time, const Vec3* position, const BallState* status, const Vec3* spin) {
  if (!gFrames) return;
  if (gFrameCount >= kReplayFrames) {
    CommTrace("Replay buffer size exceeded", __FILE__, __LINE__);
    return;
  }
  ReplayFrame& f = gFrames[gFrameCount];
  f.time = time - gStartTime;
  if (position) f.position = *position;
  if (spin) f.spin = *spin;
  if (status) {
    f.status.flags = (f.status.flags & ~kFlagBits) | (status->flags & kFlagBits);
    f.status.object = status->lastHitObject;
    f.status.motion = (f.status.motion & ~kMotionBits) | (status->motion & kMotionBits);
  }
  ++gFrameCount;
}

void ReplayStopRecording(uint32_t endTime) {
  if (!gRecording) return;
  gLength = endTime - gStartTime;
  gRecording = 0;
}

void ReplayFreeBuffer() {
  if (gFrames) FreePtr(gFrames);
  gFrames = nullptr;
  gFrameCount = 0;
  gRecording = 0;
}

void ReplayStartPlayback() {
  gTimeBase = os::ticks();
  ShowFrame(0);
  // ShowFrame returns early when nothing is recorded, so the index is reset here as well.
  gIndex = 0;
  gReplayPlaying = 1;
  gStatus = 0;
}

void ReplayAdvance(uint32_t now) {
  if (!gFrames || gFrameCount == 0) return;
  // An earlier time would wrap the unsigned subtraction to a huge value and jump to the last
  // frame.
  if (now < gTimeBase) now = gTimeBase;
  const uint32_t elapsed = now - gTimeBase;
  const uint32_t last = gFrameCount - 1;
  if (elapsed >= gLength) {
    ShowFrame(last);
  } else if (!gReplayPlaying) {
    ShowFrame(0);
  } else {
    bool touched = false, hit = false;
    uint8_t hitObject = 0;
    uint32_t hitKind = 0;
    uint32_t i = gIndex < gFrameCount ? gIndex : last;
    // With frames at 0, 10, 20 and 40 ms, index 0 and 25 ms elapsed, this stops at frame 2 having
    // checked frames 1 and 2. The starting frame is not checked again, so a merged contact lasts
    // for one call.
    while (i < last && gFrames[i + 1].time <= elapsed) {
      ++i;
      const ReplayBallStatus& s = gFrames[i].status;
      if (s.flags & kGroundBit) touched = true;
      if (s.flags & kCollisionBit) {
        hit = true;
        hitObject = s.object;
        hitKind = s.motion & kHitKindBits;
      }
    }
    ShowFrame(i);
    if (touched) gCurrent.status.flags |= kGroundBit;
    // The latest collision passed wins; the other motion bits stay those of the frame shown.
    if (hit) {
      gCurrent.status.flags |= kCollisionBit;
      gCurrent.status.object = hitObject;
      gCurrent.status.motion = (gCurrent.status.motion & ~kHitKindBits) | hitKind;
    }
  }
  // Stays 1 until ReplayStartPlayback clears it; a rewind does not.
  if (gIndex > 0 && gCurrent.position.z < gFrames[gIndex - 1].position.z) gStatus = 1;
}

uint32_t ReplayRewind() {
  ShowFrame(0);
  gIndex = 0;
  return gTimeBase;
}

uint32_t ReplayGetEndTime() { return gReplayPlaying ? gTimeBase + gLength : 0xFFFFFFFFu; }
uint32_t ReplayGetFrameTime() { return gReplayPlaying ? gTimeBase + gCurrent.time : 0; }

uint32_t ReplayGetNextFrameTime() {
  if (!gReplayPlaying) return 0;
  if (gFrames && gIndex + 1 < gFrameCount) return gTimeBase + gFrames[gIndex + 1].time;
  return gTimeBase + gLength + 1;
}
const Vec3* ReplayGetBallPosition() { return &gCurrent.position; }
const ReplayBallStatus* ReplayGetStateBits() { return &gCurrent.status; }
const Vec3* ReplayGetAuxVector() { return &gCurrent.spin; }

const Vec3* ReplayGetLastPosition() {
  // Points into the buffer when frames exist, so the pointer must not be kept past
  // ReplayFreeBuffer.
  return gFrames && gFrameCount ? &gFrames[gFrameCount - 1].position : &gCurrent.position;
}

const ReplayBallStatus* ReplayGetLastStateBits() {
  return gFrames && gFrameCount ? &gFrames[gFrameCount - 1].status : &gCurrent.status;
}

int32_t ReplayGetPlaybackStatus() { return gStatus; }
uint32_t ReplayFrameCount() { return gFrameCount; }
