// Disc streams: rings of chunks that one reader thread keeps filled from a
// file, while consumers on other threads take complete chunks, use them in
// place and free them in any order. The main stream owns the reader, the
// file and the request queue; secondary streams take the chunks whose tag
// matches their pattern (so one file can carry interleaved pictures and
// sound into separate rings).
//
// A chunk is an 8-byte header (tag as a big-endian 32-bit number, size of
// the whole chunk little-endian) and its data. Chunks sit in the ring at
// 4-byte boundaries.
#pragma once
#include <cstdint>

#include "lib/sys/threads.h"

constexpr uint32_t CHUNK_WRAP = 0xFFFFFFFFu;      // the ring continues at its start
constexpr uint32_t CHUNK_CONSUMED = 0xFFFFFFFEu;  // freed, space may be reused
constexpr uint32_t CHUNK_ENDDATA = 0xFFFFFFFDu;   // the stream's data has ended

constexpr uint32_t chunktag(const char* t) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
         uint32_t(uint8_t(t[3]));
}
constexpr uint32_t TAG_SCEL = chunktag("SCEl");

// Stream states and commands.
constexpr int STREAM_READING = 3;
constexpr int STREAM_IDLE = 7;
constexpr int STREAM_STOP = 8;
constexpr int STREAM_ERROR = 14;
constexpr int STREAM_NEXT = 15;

// Request codes.
constexpr uint32_t REQ_PLAY = 1;
constexpr uint32_t REQ_LOOP = 2;
constexpr uint32_t REQ_REREAD = 11;
constexpr uint32_t REQ_PURGEPLAY = 13;
constexpr uint32_t REQ_SEEKKEEP = 16;
constexpr uint32_t REQ_QUEUEPLAY = 17;
constexpr uint32_t REQ_OPENIDLE = 18;
constexpr uint32_t REQ_QUEUEOPEN = 19;
constexpr uint32_t REQ_PURGEOPEN = 20;

// getstreamchunk's answers besides a chunk.
constexpr intptr_t STREAM_NOCHUNK = 0;
constexpr intptr_t STREAM_ENDED = -1;
constexpr intptr_t STREAM_FAILED = -2;

constexpr int STREAM_REQUESTS = 8;
constexpr int STREAM_NAMEBYTES = 144;

struct StreamRequest {
  char name[STREAM_NAMEBYTES];
  uint32_t argument;
  uint32_t code;
  StreamRequest* next;
};

struct StreamReader;  // the reader's own buffers

struct CdStream {
  uint8_t* bufstart;
  uint8_t* bufend;
  // Offsets in the ring. In ring order reclaim <= consumer <= publish; the
  // reader places whole chunks, so it writes at the publish offset.
  int32_t publish, consumer, reclaim;
  int32_t live;   // chunks between reclaim and publish, not yet reclaimed
  int32_t ready;  // chunks published and not yet handed out
  int file;
  int state;
  int command;
  int fatal;
  int bufsize, readsize;
  int filestart, fileend, filesize, fileposition, readposition;
  uint32_t tagvalue, tagmask;
  CdStream* next;
  StreamRequest* freelist;
  StreamRequest* head;
  StreamRequest* tail;
  StreamRequest* current;
  ThreadInfo thread;
  int blocksperread;
  Event ack, wake;
  Mutex* mutex;
  int skip;
  int waiting;
  int buffered;  // chunk data published and not yet taken
  int held;      // chunk data taken and not yet reclaimed
  StreamReader* reader;
  bool secondary;
};

CdStream* initstream(int bufsize, int readsize, uint32_t memtype, int fatal);
void initcdstream(CdStream* stream, int recordsize, int readsize, int fatal);
CdStream* initsecstream(uint32_t value, uint32_t mask, int bufsize, uint32_t memtype);
void delstream(CdStream* stream);

int startstream(CdStream* stream, const char* name, uint32_t code, uint32_t argument, int kick, int fatal);
int purgestartstream(CdStream* stream, const char* name, uint32_t code, uint32_t argument, int fatal);
int playstream(CdStream* stream, const char* name);
int loopstream(CdStream* stream, uint32_t offset);
// The audio streamer's forms.
int purgeplaystream(CdStream* stream, const char* name);   // 13
int purgeopenstream(CdStream* stream, const char* name);   // 20
int queueplaystream(CdStream* stream, const char* name);   // 17
int queueopenstream(CdStream* stream, const char* name);   // 19
int queueseekstream(CdStream* stream, uint32_t offset);    // 16

StreamRequest* getstreamblock(int fatal);
int hasstreamblocks(int n);

// A chunk's address, or STREAM_NOCHUNK, STREAM_ENDED, STREAM_FAILED.
intptr_t getstreamchunk(CdStream* stream);
void freestreamchunk(CdStream* stream, void* chunk);
int streambuffered(CdStream* stream);
int streamwaiting(CdStream* stream);
int streamfinished();
int streamended(CdStream* stream, intptr_t result);

// The main stream, or null.
CdStream* mainstream();
