// A transport between endpoints in one process, for tests: what one endpoint
// sends reaches the others through their PostReceived, so it runs through
// their real comm threads and routing. Ids are given at construction (1 is
// the host); Link joins endpoints both ways. Everything sent is also kept,
// for the tests to read.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "lib/sys/byteorder.h"
#include "net/comm_transport.h"

class LoopbackTransport : public CommTransport {
 public:
  struct Sent {
    uint32_t destination;
    std::vector<uint8_t> bytes;
    uint32_t Word(size_t offset) const { return offset + 4 <= bytes.size() ? getle32(bytes.data() + offset) : 0; }
  };

  explicit LoopbackTransport(uint32_t id = kHostPlayerId) : id_(id) { isHost = id == kHostPlayerId; }
  ~LoopbackTransport() override {
    Close();
    std::lock_guard<std::mutex> hold(mutex_);
    for (LoopbackTransport* p : peers_) p->Forget(this);
  }

  static void Link(LoopbackTransport& a, LoopbackTransport& b) {
    a.Add(&b);
    b.Add(&a);
  }

  void SendTo(uint32_t destination, const void* data, uint32_t length) override {
    if (length == 0 || destination == id_) return;
    if (destination == 0) {
      Broadcast(0, data, length);
      return;
    }
    Keep(destination, data, length);
    std::lock_guard<std::mutex> hold(mutex_);
    for (LoopbackTransport* p : peers_)
      if (p->id_ == destination) p->PostReceived(id_, data, length);
  }
  // A broadcast reaches every peer and this endpoint's own pump, whatever
  // the first argument (the round passes its roster slot there).
  void Broadcast(uint32_t, const void* data, uint32_t length) override {
    PostReceived(id_, data, length);
    std::vector<uint32_t> ids;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      for (LoopbackTransport* p : peers_) ids.push_back(p->id_);
    }
    for (uint32_t to : ids) SendTo(to, data, length);
  }
  void SendCodeTo(uint32_t destination, uint32_t code, uint32_t param) override {
    if (destination == id_) return;
    if (destination == 0) {
      BroadcastCode(0, code, param);
      return;
    }
    uint8_t m[8];
    Code(m, code, param);
    SendTo(destination, m, sizeof m);
  }
  void BroadcastCode(uint32_t origin, uint32_t code, uint32_t param) override {
    uint8_t m[8];
    Code(m, code, param);
    Broadcast(origin, m, sizeof m);
  }
  int SetPlayerName(const char* name) override {
    std::strncpy(name_, name ? name : "", sizeof name_ - 1);
    return 1;
  }
  uint32_t GetPlayerId() override { return id_; }
  void BuildPlayerList(int includeSelf) override {
    std::lock_guard<std::mutex> hold(mutex_);
    list_.clear();
    if (includeSelf) list_.push_back(Info(id_, name_));
    for (LoopbackTransport* p : peers_)
      if (list_.size() < 4) list_.push_back(Info(p->id_, p->name_));
  }
  int32_t GetPlayerCount() override { return int32_t(list_.size()); }
  const PlayerInfo* GetPlayerInfo(int32_t index) override {
    return index >= 0 && index < int32_t(list_.size()) ? &list_[size_t(index)] : nullptr;
  }
  // Both ends see the other leave, as a closed connection shows.
  void DropPlayer(uint32_t id) override {
    LoopbackTransport* gone = nullptr;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      for (LoopbackTransport* p : peers_)
        if (p->id_ == id) gone = p;
    }
    if (!gone) return;
    Forget(gone);
    gone->Forget(this);
    PlayerLeft(id);
    gone->PlayerLeft(id_);
  }
  void CloseLobby() override { lobbyClosed = 1; }

  // What this endpoint sent, oldest first.
  std::vector<Sent> TakeSent() {
    std::lock_guard<std::mutex> hold(sentMutex_);
    std::vector<Sent> out;
    out.swap(sent_);
    return out;
  }
  void PlayerLeft(uint32_t id) {
    uint8_t m[8];
    Code(m, COMM_SYS_PLAYER_LEFT, id);
    PostSystemMessage(m, sizeof m);
  }

 private:
  static void Code(uint8_t* m, uint32_t code, uint32_t param) {
    putleint(m, code, 4);
    putleint(m + 4, param, 4);
  }
  static PlayerInfo Info(uint32_t id, const char* name) {
    PlayerInfo i{};
    i.id = id;
    std::snprintf(i.name, sizeof i.name, "%s", name);
    return i;
  }
  void Add(LoopbackTransport* p) {
    std::lock_guard<std::mutex> hold(mutex_);
    peers_.push_back(p);
  }
  void Forget(LoopbackTransport* p) {
    std::lock_guard<std::mutex> hold(mutex_);
    peers_.erase(std::remove(peers_.begin(), peers_.end(), p), peers_.end());
  }
  void Keep(uint32_t destination, const void* data, uint32_t length) {
    std::lock_guard<std::mutex> hold(sentMutex_);
    const auto* b = static_cast<const uint8_t*>(data);
    sent_.push_back(Sent{destination, std::vector<uint8_t>(b, b + length)});
  }

  uint32_t id_;
  char name_[kPlayerNameSize] = {};
  std::mutex mutex_, sentMutex_;
  std::vector<LoopbackTransport*> peers_;
  std::vector<PlayerInfo> list_;
  std::vector<Sent> sent_;
};
