#include "roundui/replay.h"

#include <cstring>

#include "app/util/memory.h"
#include "lib/sys/byteorder.h"

namespace {

MemHandle gReplayBuffer = 0;
uint32_t gReplayCount = 0;
uint32_t gReplayLength = 0;

void PutFloat(uint8_t* p, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  putleint(p, u, 4);
}

float GetFloat(const uint8_t* p) {
  const uint32_t u = getle32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

void ReplayFreeBuffer() {
  if (gReplayBuffer) FreeHandle(gReplayBuffer);
  gReplayBuffer = 0;
  gReplayCount = 0;
  gReplayLength = 0;
}

ErrorCode ReplayStartRecording(uint32_t startTime) {
  (void)startTime;
  gReplayCount = 0;
  gReplayLength = 0;
  if (!gReplayBuffer) gReplayBuffer = AllocHandle(kReplayFrames * kReplayFrameBytes, MEM_ZERO);
  return gReplayBuffer ? ERR_NONE : ERR_MEMORY_FULL;
}

void ReplayAddFrame(uint32_t time, const Vec3& position, const Vec3& spin, uint32_t bits) {
  if (!gReplayBuffer || gReplayCount >= kReplayFrames) return;
  auto* base = static_cast<uint8_t*>(LockHandle(gReplayBuffer));
  if (!base) return;
  uint8_t* f = base + gReplayCount * kReplayFrameBytes;
  std::memset(f, 0, kReplayFrameBytes);
  putleint(f, time, 4);
  const float v[6] = {position.x, position.y, position.z, spin.x, spin.y, spin.z};
  for (int i = 0; i < 6; ++i) PutFloat(f + 4 + 4 * i, v[i]);
  putleint(f + 28, bits, 4);
  UnlockHandle(gReplayBuffer);
  ++gReplayCount;
}

void ReplayStopRecording(uint32_t length) { gReplayLength = length; }

uint32_t ReplayFrameCount() { return gReplayCount; }
uint32_t ReplayLength() { return gReplayLength; }

bool ReplayGetFrame(uint32_t i, ReplayFrame* out) {
  if (!gReplayBuffer || i >= gReplayCount) return false;
  const auto* base = static_cast<const uint8_t*>(LockHandle(gReplayBuffer));
  if (!base) return false;
  const uint8_t* f = base + i * kReplayFrameBytes;
  out->time = getle32(f);
  out->position = {GetFloat(f + 4), GetFloat(f + 8), GetFloat(f + 12)};
  out->spin = {GetFloat(f + 16), GetFloat(f + 20), GetFloat(f + 24)};
  out->bits = getle32(f + 28);
  UnlockHandle(gReplayBuffer);
  return true;
}

int32_t gReplayPlaying = 0;
int32_t gReplayViewActive = 0;
int32_t gReplayPastTop = 0;

int32_t ReplayGetPlaybackStatus() { return gReplayPastTop; }
