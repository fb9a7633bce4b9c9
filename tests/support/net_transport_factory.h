// Network round machines over real NetTransports on loopback, for the
// round harness (net_round_harness.h): machine i listens and connects from
// 127.0.0.(i + 1), machine 1 hosts, the others join in order and are given
// ids 2, 3, ...; the host groups them all and meshes the group with
// SendPeerLists, and the factory returns once SESSION_ALL_READY came and
// every machine holds a connection to every other. What it checks on the
// way is reported as test failures.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/comm.h"
#include "net/comm_transport.h"
#include "net/net_transport.h"
#include "os/time.h"

namespace fmtest {

// Takes t's events until one of the code came (its parameter freed unless
// param is given) or ms have passed.
inline bool WaitSessionEvent(NetTransport* t, uint32_t code, uint32_t ms = 5000, os::lparam* param = nullptr) {
  const uint32_t end = os::ticks() + ms;
  os::Msg m;
  for (;;) {
    while (t->GetEvent(&m)) {
      if (uint32_t(m.wp) == code) {
        if (param)
          *param = m.lp;
        else
          FreeEventParam(code, m.lp);
        return true;
      }
      FreeEventParam(uint32_t(m.wp), m.lp);
    }
    if (int32_t(end - os::ticks()) <= 0) return false;
    os::sleepms(2);
  }
}

template <class P>
bool WaitFor(P done, uint32_t ms = 5000) {
  const uint32_t end = os::ticks() + ms;
  while (!done()) {
    if (int32_t(end - os::ticks()) <= 0) return done();
    os::sleepms(2);
  }
  return true;
}

inline std::vector<std::unique_ptr<CommTransport>> MakeNetTransports(int machines) {
  static const char* const kNames[] = {"Ann", "Bob", "Cy", "Di"};
  const char* before = std::getenv("FAIRMOOR_ADDR");
  const std::string saved = before ? before : "";
  std::vector<std::unique_ptr<CommTransport>> out;
  std::vector<NetTransport*> nets;
  uint8_t hostAddress[16] = {};
  for (int i = 0; i < machines; ++i) {
    // The address is the instance's: what it listens and connects from.
    const std::string own = "127.0.0." + std::to_string(i + 1);
    setenv("FAIRMOOR_ADDR", own.c_str(), 1);
    auto t = std::make_unique<NetTransport>(2, CONN_TCPIP_LAN);
    NetTransport* n = t.get();
    // Opening sets the timings of play; the test's own pace stays.
    const uint32_t pace[] = {gCommAckInterval, gCommAckRetries, gCommKeepAliveInterval, gCommKeepAliveLimit};
    EXPECT_EQ(n->Open(), 1);
    gCommAckInterval = pace[0];
    gCommAckRetries = pace[1];
    gCommKeepAliveInterval = pace[2];
    gCommKeepAliveLimit = pace[3];
    n->SetPlayerName(kNames[i % 4]);
    if (i == 0) {
      EXPECT_EQ(n->HostSession(hostAddress), 1);
    } else {
      EXPECT_EQ(n->JoinSession(hostAddress), 1);
      os::lparam p = 0;
      if (WaitSessionEvent(nets[0], SESSION_PEER_ADDED, 5000, &p)) {
        EXPECT_EQ(reinterpret_cast<PeerEvent*>(p)->id, uint32_t(i + 1));
        FreeEventParam(SESSION_PEER_ADDED, p);
      } else {
        ADD_FAILURE() << "machine " << i + 1 << " never reached the host";
      }
      EXPECT_TRUE(WaitFor([&] { return n->InSession() != 0; })) << "machine " << i + 1 << " never joined";
      EXPECT_EQ(n->GetPlayerId(), uint32_t(i + 1)) << "the host hands out ids in join order";
    }
    nets.push_back(n);
    out.push_back(std::move(t));
  }
  for (int i = 1; i < machines; ++i) nets[0]->SendAddToGroup(uint32_t(i + 1));
  nets[0]->SendPeerLists();
  EXPECT_TRUE(WaitSessionEvent(nets[0], SESSION_ALL_READY)) << "the group never meshed";
  // Every machine now reaches every other directly.
  for (int i = 0; i < machines; ++i)
    for (int k = 0; k < machines; ++k) {
      if (k == i) continue;
      EXPECT_TRUE(WaitFor([&] { return nets[size_t(i)]->FindPeer(uint32_t(k + 1)) != nullptr; }))
          << "machine " << i + 1 << " has no connection to machine " << k + 1;
    }
  // The joiners' leftover club-house events.
  for (NetTransport* n : nets) {
    os::Msg m;
    while (n->GetEvent(&m)) FreeEventParam(uint32_t(m.wp), m.lp);
  }
  if (before)
    setenv("FAIRMOOR_ADDR", saved.c_str(), 1);
  else
    unsetenv("FAIRMOOR_ADDR");
  return out;
}

}  // namespace fmtest
