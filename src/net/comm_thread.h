// What the routing needs of the comm thread it runs on: the transport that
// started it (replies to probes go through it) and its deferred queue.
#pragma once

class CommTransport;
class MessageQueue;

struct CommThreadContext {
  CommTransport* transport;
  MessageQueue* deferred;
};

// The calling thread's, or null off the comm thread.
CommThreadContext* CurrentCommThread();
