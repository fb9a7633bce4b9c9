// A score service on loopback that speaks the game's HTTP/1.0 exchange:
// it stores the score cards posted to "/isapi/cardpost.dll?UpdateScoreCard"
// by (event, session, name) and answers "/isapi/cardpost.dll?GetLeaderBoard2"
// with the event's board (a 474-byte header and 92 bytes per row). It
// reads the head line by line, then Content-Length bytes, and takes the
// two uncounted bytes the client sends after the body when they come.
// Faults can be scripted for the next requests.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fmserver {

enum class ScoreFault {
  None,
  NotFound,      // 404
  ServerError,   // 500
  OverlongBody,  // Content-Length 7835 and as many bytes
  TooManyRows,   // a board of 81 rows (Content-Length to match)
  StallMidLine,  // "HTTP/1.0 20" and then nothing until the client goes
  TrickleHeaders,  // a status line, then a header line every 20 ms until the client goes
  Raw,           // the bytes of SetRawReply, as they stand
  SlowReply,     // the usual answer, 300 ms after the request came
};
// "none", "404", "500", "overlong", "81rows", "stall", "trickle", "slow"; false for others.
bool ParseScoreFault(const std::string& text, ScoreFault* out);

struct StoredCard {
  uint32_t eventId = 0, sessionId = 0, playerId = 0, holes = 0, round = 0, level = 0;
  std::string name, eventName, sessionName, course;
  uint8_t pars[18] = {}, strokes[18] = {};
};

class ScoreService {
 public:
  ScoreService() = default;
  ~ScoreService() { Stop(); }
  ScoreService(const ScoreService&) = delete;
  ScoreService& operator=(const ScoreService&) = delete;

  // Listens on 127.0.0.1:port (0: a free one) and serves on a thread.
  bool Start(uint16_t port = 0);
  void Stop();
  uint16_t Port() const { return port_; }
  // "127.0.0.1:port", the form of the game's host setting.
  std::string HostSetting() const;

  // The fault for the next `times` requests (-1: every request from now).
  void SetFault(ScoreFault fault, int times = -1);
  void SetRawReply(const std::string& bytes);
  std::vector<StoredCard> Cards();
  // Every byte of the last request, from its first line to its trailer.
  std::string LastRequest();
  int Requests() const { return requests_.load(); }
  // The board body for an event as the service answers it.
  std::vector<uint8_t> BoardFor(uint32_t eventId, uint32_t rows = 0xFFFFFFFF);

 private:
  void Run();
  void Serve(int fd);
  // ReadSome and ReadExactly (loopback.h) that give up, as on an error,
  // once Stop has been asked.
  int ReadUnlessStopped(int fd, uint8_t* to, size_t n, int waitMs);
  bool ReadExactlyUnlessStopped(int fd, uint8_t* to, size_t n, int waitMs);
  ScoreFault TakeFault();

  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  ScoreFault fault_ = ScoreFault::None;
  int faultTimes_ = 0;
  std::string raw_;
  std::string last_;
  std::vector<StoredCard> cards_;
};

}  // namespace fmserver
