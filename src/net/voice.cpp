#include "net/voice.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/audio/game_audio.h"
#include "app/audio/sound_object.h"
#include "app/util/log.h"
#include "app/util/registry.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "os/files.h"
#include "os/thread.h"
#include "os/time.h"
#include "os/voice.h"

namespace {

__attribute__((format(printf, 1, 2))) void VoiceTrace(const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  CommTrace(line, __FILE__, __LINE__);
}

// On the game's clock, as every other wait of the round.
void Sleep(uint32_t ms) { os::sleepms(ms); }
}  // namespace

void ResetVoiceDeviceNotice() { ForgetNotes(); }

namespace {
constexpr const char* kNoDevice =
    "No sound capture device: voice messages from the other players are played, none can be recorded here";

os::AudioFormat CaptureFormat(int32_t mode) {
  os::AudioFormat f;
  f.channels = 1;
  f.rate = mode == 0 ? 11025 : 8000;
  f.bits = mode == 0 ? 8 : 16;
  return f;
}

int16_t Saturate16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// A fingerprint of a message's voice data (FNV-1a, 64 bits) for the trace,
// so that what was sent and what was played can be told apart or alike.
unsigned long long VoiceDataHash(const uint8_t* data, uint32_t length) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t i = 0; i < length; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return static_cast<unsigned long long>(h);
}

}  // namespace

// ---- Levelling ---------------------------------------------------------------

int32_t LevelVoice8(uint8_t* bytes, uint32_t count) {
  int32_t peak = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t s = int8_t(bytes[i] ^ 0x80);
    // Full scale below (-128) has no positive twin and leaves the peak.
    if (s != -128) peak = std::max(peak, s < 0 ? -s : s);
  }
  const int32_t gain = peak == 0 ? 8 : std::min(127 / peak, 8);
  uint32_t quiet = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t s = int8_t(bytes[i] ^ 0x80);
    if (s >= -1 && s <= 1) {
      if (++quiet > kVoiceQuietRun) s = 0;
    } else {
      quiet = 0;
    }
    // Saturated, so that a full-scale sample beside a quiet peak does not
    // wrap round to its opposite.
    bytes[i] = uint8_t(int8_t(std::clamp(s * gain, -128, 127)));
  }
  return gain;
}

int32_t LevelVoice16(uint8_t* bytes, uint32_t byteCount) {
  const uint32_t count = byteCount / 2;
  int32_t peak = 0;
  uint32_t quiet = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t s = int16_t(getle16(bytes + 2 * i));
    if (s != -32768) peak = std::max(peak, s < 0 ? -s : s);
    if (s >= -127 && s <= 127) {
      if (++quiet > kVoiceQuietRun) putle16(bytes + 2 * i, 0);
    } else {
      quiet = 0;
    }
  }
  const int32_t gain = peak == 0 ? 8 : std::min(32767 / peak, 8);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t s = int16_t(getle16(bytes + 2 * i));
    putle16(bytes + 2 * i, uint16_t(Saturate16(s * gain)));
  }
  return gain;
}

void BuildVoicePatchHeader(uint8_t* h, uint32_t dataBytes, int32_t mode) {
  static const uint8_t kTemplate[kVoicePatchHeader] = {
      0x50, 0x54, 0x00, 0x02, 0x24, 0x00, 0x00, 0x00, 0xFD, 0x85, 0x04, 0x00, 0x00, 0x00, 0x00, 0x81, 0x01, 0x08,
      0x84, 0x02, 0x2B, 0x11, 0x88, 0x04, 0x00, 0x00, 0x00, 0x24, 0x8A, 0x04, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00};
  std::memcpy(h, kTemplate, sizeof kTemplate);
  const uint32_t samples = mode == 0 ? dataBytes : dataBytes / 2;
  putbe32(h + 11, samples);
  h[17] = mode == 0 ? 8 : 16;
  putbe16(h + 20, uint16_t(mode == 0 ? 11025 : 8000));
}

// ---- The processor -------------------------------------------------------------

VoiceProcessor::VoiceProcessor(int32_t mode)
    : mode_(mode), maxRecord_(mode == 0 ? kVoiceMaxRecord8 : kVoiceMaxRecord16) {}

int VoiceProcessor::Init() {
  const bool paused = PauseAllSound();
  if (paused) Sleep(200);
  quit_ = false;
  const bool out = os::playbackpresent();
  // Only playback decides: a machine without a microphone still hears the
  // others, and its own presses find no device and send nothing.
  const bool in = out && os::capturepresent();
  if (paused) Sleep(100);
  if (paused) ResumeAllSound();
  if (!out) {
    VoiceTrace("waveOutOpen Failed in VoiceProcessor Init");
    return 0;
  }
  if (!in) {
    VoiceTrace("Voice capture device missing in VoiceProcessor Init");
    // Told once a run, however often voice chat starts.
    NoteOnce("voice capture device", kNoDevice);
  }
  SetFolder();
  // No thread to play the messages: no voice chat, as without the device.
  if (!os::trystartclockthread(playThread_, [this] { PlaybackThread(); })) {
    VoiceTrace("Could not start the playback thread in VoiceProcessor Init");
    return 0;
  }
  initDone_ = true;
  return 1;
}

void VoiceProcessor::SetFolder() {
  namespace fs = std::filesystem;
  const fs::path home = fs::path(os::installdir()).lexically_normal();
  fs::path chosen = home;
  char value[256] = {};
  RegistryMgr network("Network", 1);
  if (network.QueryString("voicePath", value, sizeof value) && value[0]) {
    std::string text = value;
    std::replace(text.begin(), text.end(), '\\', '/');
    // A drive letter names the installation (C:) as the os layer maps it.
    if (text.size() >= 2 && (text[1] == ':') && (text[0] == 'C' || text[0] == 'c')) {
      text = text.substr(2);
      while (!text.empty() && text[0] == '/') text.erase(0, 1);
    }
    fs::path p(text);
    p = (p.is_absolute() ? p : home / p).lexically_normal();
    // Voice files are written only inside the installation folder.
    const fs::path rel = p.lexically_relative(home);
    const bool inside = !rel.empty() && *rel.begin() != ".." && rel.native().find("..") != 0;
    if (inside) chosen = p;
  }
  std::error_code made;
  std::filesystem::create_directories(chosen, made);
  folder_ = chosen.string();
  if (folder_.empty() || folder_.back() != '/') folder_ += '/';
  // Room for the folder and a file name such as voice12345.wxx.
  if (folder_.size() > 255 - 20) folder_ = home.string() + "/";
}

std::string VoiceProcessor::VoiceFileName(int32_t number) const {
  char name[32];
  std::snprintf(name, sizeof name, "voice%-d.wxx", number);
  return folder_ + name;
}

VoiceProcessor::~VoiceProcessor() {
  if (recording_)
    CancelRecording();
  else if (playing_)
    StopPlayback(0);
  {
    std::lock_guard<std::mutex> lk(quitLock_);
    quit_ = true;
  }
  quitSet_.notifyall();
  os::jointhread(playThread_);
  os::jointhread(recordThread_);
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.clear();
  }
  if (initDone_) DeleteVoiceFiles();
}

void VoiceProcessor::DeleteVoiceFiles() {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 4) continue;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".wxx") continue;
    std::error_code rm;
    fs::remove(it->path(), rm);
  }
}

bool VoiceProcessor::WaitQuit(uint32_t ms) {
  std::unique_lock<std::mutex> lk(quitLock_);
  return quitSet_.waitfor(lk, ms, [this] { return Quit(); });
}

// ---- Recording -------------------------------------------------------------------

int VoiceProcessor::StartRecording(const uint32_t* recipients, int32_t count, VoiceProgressCallback progress) {
  if (blocked_) return 0;
  if (count < 1 || count > kMaxVoiceRecipients) {
    VoiceTrace("Error in voice send list size: %d", count);
    return 0;
  }
  if (!recipients || recording_) return 0;
  // The last recording's thread has ended or is about to (recording is
  // cleared as its last act).
  os::jointhread(recordThread_);
  recording_ = 1;
  stopRequest_ = 0;
  progress_ = progress;
  std::vector<uint32_t> list(recipients, recipients + count);
  if (!os::trystartclockthread(recordThread_, [this, list = std::move(list)]() mutable { RecordThread(std::move(list)); })) {
    VoiceTrace("Could not start the record thread in StartRecording");
    recording_ = 0;
    return 0;
  }
  return 1;
}

void VoiceProcessor::CancelRecording() {
  if (!recording_) return;
  stopRequest_ = 1;
  // The record thread clears the request when it ends the recording, and
  // recording as its last act.
  while (recording_ && stopRequest_ == 1) Sleep(10);
  stopRequest_ = 0;
  while (recording_) Sleep(10);
}

void VoiceProcessor::BlockRecording(int flag) {
  {
    // Under the queue's lock: the playback thread checks the block there
    // before it starts a message, so a message either sees the block or is
    // already playing and waited for here.
    std::lock_guard<std::mutex> lock(queueLock_);
    blocked_ = flag;
  }
  while (playing_) Sleep(10);
}

void VoiceProcessor::Abort() {
  if (recording_) CancelRecording();
  if (playing_) StopPlayback(0);
}

void VoiceProcessor::RecordThread(std::vector<uint32_t> recipients) { RecordNow(std::move(recipients)); }

void VoiceProcessor::RecordNow(std::vector<uint32_t> recipients) {
  bool wasPlaying;
  {
    // Recording and playing exclude each other under the queue's lock: the
    // playback thread starts a message only when it sees no recording there,
    // and a message it started before is seen here and stopped.
    std::lock_guard<std::mutex> lock(queueLock_);
    recording_ = 1;
    wasPlaying = playing_ != 0;
  }
  if (wasPlaying) {
    StopPlayback(1);
    Sleep(100);
  }
  if (PauseAllSound()) Sleep(100);
  // The stop request was cleared when the recording was started: clearing
  // it here would lose a release that came before the capture began, and
  // the press would record its whole 7 s.
  const os::AudioFormat format = CaptureFormat(mode_);
  bool captured = false;
  uint32_t bytes = 0;
  bool send = false;
  bool quitNow = false;
  [&] {
    int32_t e = os::waveinopen(format);
    if (e != os::MMSYSERR_NOERROR) {
      Sleep(100);
      const int32_t c = os::waveinclose();
      if (c != os::MMSYSERR_NOERROR && c != os::MMSYSERR_INVALHANDLE) VoiceTrace("waveInClose error on retry: %d\n", c);
      Sleep(300);
      e = os::waveinopen(format);
      if (e != os::MMSYSERR_NOERROR) {
        VoiceTrace("waveInOpen error after retry: %d\n", e);
        return;
      }
    }
    if (recordBuffer_.empty()) recordBuffer_.assign(maxRecord_ + 4, 0);
    if ((e = os::waveinaddbuffer(recordBuffer_.data() + 4, maxRecord_)) != 0) {
      VoiceTrace("waveInAddBuffer error: %d\n", e);
      return;
    }
    if ((e = os::waveinstart()) != 0) {
      VoiceTrace("waveInStart error: %d\n", e);
      return;
    }
    if (progress_) progress_(0);
    if (progress_) progress_(0);
    uint32_t noted = os::ticks();
    while (!os::waveinfull() && stopRequest_ == 0 && !blocked_) {
      if (WaitQuit(10)) {
        os::waveinstop();
        os::waveinreset();
        os::waveinclose();
        quitNow = true;
        return;
      }
      if (os::ticks() - noted >= 1000) {
        noted = os::ticks();
        if (progress_) progress_(0);
      }
    }
    if (progress_) progress_(1);
    captured = true;
    if ((e = os::waveinreset()) != 0) VoiceTrace("waveInRestart error: %d\n", e);
    bytes = os::waveinrecorded();
    if ((e = os::waveinstop()) != 0) VoiceTrace("waveInStop error: %d\n", e);
    if ((e = os::waveinclose()) != 0) VoiceTrace("waveInClose error: %d\n", e);
    send = !blocked_ && stopRequest_ != 1 && bytes > 0;
  }();

  if (send) {
    uint32_t n = bytes;
    bool ok = true;
    if (mode_ == 0) {
      LevelVoice8(recordBuffer_.data() + 4, bytes);
    } else {
      LevelVoice16(recordBuffer_.data() + 4, bytes);
      if (encodeBuffer_.empty()) encodeBuffer_.assign(kVoiceEncodeBuffer, 0);
      std::fill(encodeBuffer_.begin(), encodeBuffer_.end(), 0);
      n = os::Encode(recordBuffer_.data() + 4, bytes, encodeBuffer_.data());
      ok = n > 0 && n <= kVoiceEncodeBuffer;
      if (ok) std::memcpy(recordBuffer_.data() + 4, encodeBuffer_.data(), n);
    }
    if (ok) {
      putle32(recordBuffer_.data(), GM_VOICE_MESSAGE);
      int32_t to = 0;
      for (uint32_t id : recipients) {
        if (CommTransport* t = gComm) {
          t->SendTo(id, recordBuffer_.data(), 4 + n);
          ++sent_;
          ++to;
        }
      }
      // The round's trace: what went out, for whoever compares it with what
      // the other machines played.
      char line[160];
      std::snprintf(line, sizeof line, "voice sent: %u bytes of audio as %u bytes of data %016llx to %d players",
                    bytes, n, VoiceDataHash(recordBuffer_.data() + 4, n), int(to));
      DebugOutput(line);
    }
  }

  recipients.clear();
  stopRequest_ = 0;
  if (!quitNow) {
    if (gSoundPaused) {
      Sleep(200);
      ResumeAllSound();
    }
    if (captured) Sleep(300);
  }
  recording_ = 0;
}

// ---- Receiving and playback ------------------------------------------------------------

void VoiceProcessor::ReceiveMessage(int32_t number, intptr_t block) {
  if (!block) return;
  const auto* b = reinterpret_cast<const uint8_t*>(block);
  const uint32_t length = getle32(b + 4);
  // A payload without room for its code, or with nothing after it, holds
  // no voice (an empty one would be played from no bytes at all).
  if (length <= 4) return;
  const uint32_t size = length - 4;
  // What cannot fit the playback room is never queued, in memory or file.
  if (size > maxRecord_) {
    VoiceTrace("Voice message too long: %d", int32_t(size));
    return;
  }
  const uint8_t* data = b + 8 + 4;
  lastReceived_ = number;
  std::lock_guard<std::mutex> lock(queueLock_);
  Entry e;
  e.number = number;
  if (queue_.empty()) {
    e.data.assign(data, data + size);
  } else {
    // Without a voice folder (Init not run) there is nowhere to keep it.
    if (!initDone_) return;
    e.inFile = true;
    const std::string name = VoiceFileName(number);
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) {
      // Not queued: an entry without its file would hold the queue.
      VoiceTrace("Error creating voice file");
      return;
    }
    const bool wrote = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !wrote) {
      std::remove(name.c_str());
      VoiceTrace("Error writing voice file");
      return;
    }
  }
  queue_.push_back(std::move(e));
}

void VoiceProcessor::StopPlayback(int keep) {
  if (!playing_) return;
  playbackControl_ = keep ? 2 : 1;
  while (playing_ && playbackControl_ != 0) Sleep(10);
}

size_t VoiceProcessor::QueuedCount() {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queue_.size();
}

std::vector<int32_t> VoiceProcessor::PlayedNumbers() {
  std::lock_guard<std::mutex> lock(queueLock_);
  return played_;
}

void VoiceProcessor::PlaybackThread() {
  for (;;) {
    if (WaitQuit(500)) {
      if (recording_) CancelRecording();
      return;
    }
    if (recording_ || blocked_) continue;
    {
      std::lock_guard<std::mutex> lock(queueLock_);
      if (queue_.empty()) continue;
    }
    if (!PlayHead()) return;
  }
}

bool VoiceProcessor::PlayHead() {
  if (playBuffer_.empty()) playBuffer_.assign(maxRecord_ + 40, 0);
  uint8_t* samples = playBuffer_.data() + kVoicePatchHeader;
  const uint32_t room = maxRecord_ + 4;
  uint32_t length = 0;
  int32_t number = 0;
  bool inFile = false;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (queue_.empty() || recording_ || blocked_) return true;
    playing_ = 1;
    Entry& head = queue_.front();
    number = head.number;
    inFile = head.inFile;
    if (!inFile) {
      length = uint32_t(std::min<size_t>(head.data.size(), room));
      std::memcpy(samples, head.data.data(), length);
    }
  }
  // Drops the head: played, or unplayable (never retried, it would hold
  // every later message).
  auto dropHead = [&](bool played) {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (inFile) std::remove(VoiceFileName(number).c_str());
    if (!queue_.empty() && queue_.front().number == number) queue_.pop_front();
    if (played) played_.push_back(number);
  };
  auto finish = [&] {
    playing_ = 0;
    playbackControl_ = 0;
  };
  if (inFile) {
    const std::string name = VoiceFileName(number);
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) {
      VoiceTrace("Error opening voice file");
      dropHead(false);
      finish();
      return true;
    }
    long fileLength = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) fileLength = std::ftell(f);
    std::rewind(f);
    bool ok = fileLength >= 0 && uint64_t(fileLength) <= room;
    if (ok) {
      length = uint32_t(fileLength);
      ok = std::fread(samples, 1, length, f) == length;
    }
    std::fclose(f);
    if (!ok) {
      VoiceTrace("Error in Voice File Read - length read != fileLength");
      dropHead(false);
      finish();
      return true;
    }
  }
  const unsigned long long received = VoiceDataHash(samples, length);
  const uint32_t dataLength = length;
  if (mode_ != 0) {
    if (decodeBuffer_.empty()) decodeBuffer_.assign(kVoiceDecodeBuffer, 0);
    const uint32_t decoded = os::Decode_(samples, length, decodeBuffer_.data(), kVoiceDecodeBuffer);
    if (decoded > maxRecord_) {
      VoiceTrace("Decoded voice message too long: %d", int32_t(decoded));
      dropHead(false);
      finish();
      return true;
    }
    std::memcpy(samples, decodeBuffer_.data(), decoded);
    length = decoded;
  }
  BuildVoicePatchHeader(playBuffer_.data(), length, mode_);

  // The game's sound objects are the primary thread's; this one is made,
  // played and deleted under the sound list's lock, and only while the
  // game's audio runs (else the message counts as played, unheard).
  std::unique_ptr<SoundObject> sound;
  bool heard = false;
  {
    std::lock_guard<std::recursive_mutex> list(gSoundListLock);
    if (gAudioRunning && !gAudioInitFailed) {
      heard = true;
      sound = std::make_unique<SoundObject>(playBuffer_.data(), kVoicePatchHeader + length, 0);
      sound->SetVolume(100);
      sound->Play();
    }
  }
  while (sound) {
    Sleep(20);
    std::lock_guard<std::recursive_mutex> list(gSoundListLock);
    if (!sound || !sound->IsPlaying()) break;
    if (blocked_ || playbackControl_ != 0 || Quit()) {
      sound->Stop();
      break;
    }
  }
  {
    std::lock_guard<std::recursive_mutex> list(gSoundListLock);
    sound.reset();
  }
  if (blocked_ || playbackControl_ == 2) {
    // Kept at the head, to play again from its start. The pause comes after
    // the handshake, so that a block or a recording does not wait it out.
    finish();
    WaitQuit(500);
    return true;
  }
  const bool played = playbackControl_ == 0;
  dropHead(played);
  if (played) {
    char line[160];
    std::snprintf(line, sizeof line, "voice played: message %d, %u bytes of data %016llx, %u bytes of audio%s",
                  int(number), dataLength, received, length, heard ? "" : " (unheard: the sound is off)");
    DebugOutput(line);
  }
  finish();
  return true;
}
