// Disc streams: the rings, the request queue and the reader thread.
//
// The reader reads whole blocks of the file into a staging buffer of its
// own and places each complete chunk into its target ring, so a ring only
// ever holds whole chunks and a consumer never sees a partial one.
#include "lib/sys/cdstream.h"

#include <cstring>
#include <new>
#include <vector>

#include "lib/sys/blockio.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"

// The reader's events and thread, also kept here (with external linkage, so
// the stores stay) where leak checking sees them: the stream records live in
// the memory manager's pages, which it does not scan.
struct CdStreamRoots {
  Event ack, wake;
  os::Thread* thread;
};
CdStreamRoots gRoots;

struct StreamReader {
  std::vector<uint8_t> piece;  // one read
  std::vector<uint8_t> raw;    // read and not yet parsed
  size_t rawstart = 0;
  size_t rawavail() const { return raw.size() - rawstart; }
  const uint8_t* rawdata() const { return raw.data() + rawstart; }
  void drop(size_t n) {
    rawstart += n;
    if (rawstart == raw.size()) raw.clear(), rawstart = 0;
  }
  void clear() { raw.clear(), rawstart = 0; }
};

// Every fatal error of the streams names this one source file.
const char kStreamFile[] = "cmn\\cdstream";
#define STREAMFATAL(...) \
  ((void)(fatalfile = kStreamFile), (void)(fatalline = __LINE__), abortmessage(__VA_ARGS__))

namespace {

CdStream* gMain = nullptr;
// The reader's buffers: one main stream at a time, and a global keeps the
// heap they use reachable (the records live in the memory manager's pages).
StreamReader gReader;



inline int32_t align4(uint32_t n) { return int32_t((n + 3) & ~3u); }

inline uint32_t loadtag(const uint8_t* p) {
  uint32_t w;
  w = __atomic_load_n(reinterpret_cast<const uint32_t*>(p), __ATOMIC_ACQUIRE);
  uint8_t b[4];
  std::memcpy(b, &w, 4);
  return getbe32(b);
}

inline void storetag(uint8_t* p, uint32_t tag) {
  uint8_t b[4];
  putbeint(b, tag, 4);
  uint32_t w;
  std::memcpy(&w, b, 4);
  __atomic_store_n(reinterpret_cast<uint32_t*>(p), w, __ATOMIC_RELEASE);
}

// ---- ring bookkeeping, under the mutex --------------------------------------

void emptyring(CdStream* s) {
  s->publish = s->consumer = s->reclaim = 0;
  s->live = 0;
  s->ready = 0;
  s->buffered = s->held = 0;
}

void reclaim(CdStream* s) {
  // A wrap straight after a wrap finds nothing between: a damaged ring (a
  // wrap mark at its start) would turn for ever.
  bool wrapped = false;
  while (s->live > s->ready) {
    if (s->reclaim + 8 > s->bufsize || loadtag(s->bufstart + s->reclaim) == CHUNK_WRAP) {
      if (wrapped) break;
      wrapped = true;
      s->reclaim = 0;
      continue;
    }
    const uint8_t* c = s->bufstart + s->reclaim;
    if (loadtag(c) != CHUNK_CONSUMED) break;
    const uint32_t size = getle32(c + 4);
    s->held -= int(size - 8);
    s->reclaim += align4(size);
    --s->live;
    wrapped = false;
  }
  if (s->live == 0) emptyring(s);
}

// Drops the published chunks not yet handed out.
void discard(CdStream* s) {
  int32_t at = s->consumer;
  bool wrapped = false;
  while (s->ready > 0) {
    if (at + 8 > s->bufsize || loadtag(s->bufstart + at) == CHUNK_WRAP) {
      if (wrapped) break;
      wrapped = true;
      at = 0;
      continue;
    }
    const uint32_t size = getle32(s->bufstart + at + 4);
    s->buffered -= int(size - 8);
    at += align4(size);
    --s->ready;
    --s->live;
    wrapped = false;
  }
  s->publish = s->consumer;
  if (s->live == 0) emptyring(s);
}

// Where a chunk of bytes (aligned) can go now, or -1.
int32_t placement(CdStream* s, int32_t bytes) {
  reclaim(s);
  if (bytes > s->bufsize) return -1;
  if (s->live == 0) return 0;
  if (s->reclaim < s->publish) {
    if (bytes <= s->bufsize - s->publish) return s->publish;
    return bytes <= s->reclaim ? 0 : -1;
  }
  if (s->publish < s->reclaim) return bytes <= s->reclaim - s->publish ? s->publish : -1;
  return -1;  // full
}

// Puts bytes at the placement found and publishes them as one chunk.
void publishchunk(CdStream* s, int32_t at, const uint8_t* chunk, uint32_t size) {
  if (at == 0 && s->publish != 0 && s->publish + 4 <= s->bufsize) storetag(s->bufstart + s->publish, CHUNK_WRAP);
  std::memcpy(s->bufstart + at, chunk, size);
  s->publish = at + align4(size);
  s->buffered += int(size - 8);
  ++s->live;
  ++s->ready;
}

void emptyall(CdStream* m) {
  for (CdStream* s = m; s; s = s->next) emptyring(s);
}

void freenode(CdStream* m, StreamRequest* r) {
  r->next = m->freelist;
  m->freelist = r;
}

// ---- the reader ---------------------------------------------------------------

// Waits on the wake-up event until ok() holds (true) or a command arrives
// (false). Called without the mutex; ok() runs under it.
template <class F>
bool waitfor(CdStream* m, CdStream* s, F ok) {
  for (;;) {
    {
      MutexLock lock(m->mutex);
      if (m->command) return false;
      if (ok()) return true;
      __atomic_store_n(&s->waiting, 1, __ATOMIC_RELEASE);
    }
    waitevent(m->wake);
    __atomic_store_n(&s->waiting, 0, __ATOMIC_RELEASE);
  }
}

void seterror(CdStream* m) {
  MutexLock lock(m->mutex);
  m->state = STREAM_ERROR;
}

// Reads one piece; false at the end of the file or when the read fails.
enum Piece { PIECE_OK, PIECE_EOF, PIECE_FAIL };
Piece readpiece(CdStream* m) {
  StreamReader& r = *m->reader;
  if (m->fileposition >= m->fileend) return PIECE_EOF;
  r.piece.resize(size_t(m->readsize));
  const int n = readblockhandlea(m->file, r.piece.data(), m->blocksperread);
  if (n <= 0) return PIECE_FAIL;
  int from = m->skip < n ? m->skip : n;
  m->skip -= from;
  int last = n;
  if (m->fileposition + n > m->fileend) last = m->fileend - m->fileposition;
  m->fileposition += n;
  if (last > from) r.raw.insert(r.raw.end(), r.piece.begin() + from, r.piece.begin() + last);
  return PIECE_OK;
}

void endofdata(CdStream* m);

// Makes n raw bytes present; false (state set) when the file cannot give them.
bool need(CdStream* m, size_t n) {
  while (m->reader->rawavail() < n) {
    const Piece p = readpiece(m);
    if (p == PIECE_OK) continue;
    if (p == PIECE_EOF) {
      // A file that ends inside a chunk has ended: the piece of a chunk is
      // dropped and a queued file follows, or every stream gets its end
      // marker, just as at a clean end.
      m->reader->clear();
      endofdata(m);
      return false;
    }
    // A failed read ends the stream in the error state rather than
    // retrying for ever.
    seterror(m);
    return false;
  }
  return true;
}

void endofdata(CdStream* m) {
  {
    MutexLock lock(m->mutex);
    if (m->head) {
      m->state = STREAM_IDLE;
      return;
    }
  }
  const bool room = waitfor(m, m, [m] {
    for (CdStream* s = m; s; s = s->next)
      if (placement(s, 8) < 0) return false;
    return true;
  });
  if (!room) return;  // a command: the markers are dropped
  MutexLock lock(m->mutex);
  uint8_t marker[8];
  putbeint(marker, CHUNK_ENDDATA, 4);
  putleint(marker + 4, 8, 4);
  for (CdStream* s = m; s; s = s->next) publishchunk(s, placement(s, 8), marker, 8);
  m->state = STREAM_IDLE;
}

// Reads and parses the current file from the read position until its end,
// an end chunk, an error or a command.
void readfile(CdStream* m) {
  StreamReader& r = *m->reader;
  r.clear();
  const int reached = seekblockhandlea(m->file, m->readposition);
  m->skip = m->readposition - reached;
  m->fileposition = reached;
  {
    MutexLock lock(m->mutex);
    if (m->command) return;
    m->state = STREAM_READING;
  }
  for (;;) {
    {
      MutexLock lock(m->mutex);
      if (m->command) return;
    }
    if (r.rawavail() == 0) {
      const Piece p = readpiece(m);
      if (p == PIECE_EOF) {
        endofdata(m);
        return;
      }
      if (p == PIECE_FAIL) {
        seterror(m);
        return;
      }
      continue;
    }
    if (!need(m, 8)) return;
    const uint8_t* h = r.rawdata();
    const uint32_t tag = getbe32(h), size = getle32(h + 4);
    CdStream* target = m;
    {
      MutexLock lock(m->mutex);
      if (tag == TAG_SCEL && m->head) {
        m->state = STREAM_IDLE;
        return;
      }
      for (CdStream* s = m->next; s; s = s->next)
        if ((tag & s->tagmask) == s->tagvalue) {
          target = s;
          break;
        }
    }
    if (size < 8 || size > uint32_t(target->bufsize / 2)) {
      const int at = m->fileposition - int(r.rawavail());
      if (m->fatal)
        STREAMFATAL("stream reader - ILLEGAL CHUNK SIZE %d BUFFERSIZE %d, DATAOFFSET %d\n", int(size), target->bufsize, at);
      seterror(m);
      return;
    }
    if (!need(m, size)) return;
    int32_t at = -1;
    if (!waitfor(m, target, [&] { return (at = placement(target, align4(size))) >= 0; })) return;
    {
      MutexLock lock(m->mutex);
      publishchunk(target, at, r.rawdata(), size);
    }
    r.drop(size);
    if (target == m && tag == TAG_SCEL) {
      MutexLock lock(m->mutex);
      m->state = STREAM_IDLE;
      return;
    }
  }
}

bool opening(uint32_t code) {
  return code == REQ_PLAY || code == REQ_PURGEPLAY || code == REQ_QUEUEPLAY || code == REQ_OPENIDLE ||
         code == REQ_QUEUEOPEN || code == REQ_PURGEOPEN;
}

void runrequest(CdStream* m, StreamRequest* req, uint32_t code) {
  if (opening(code)) {
    if (m->file) closeblockhandle(m->file), m->file = 0;
    int pos = 0, size = 0, bs = 0;
    openblockhandlea(req->name, &m->file, &pos, &size, &bs);
    {
      MutexLock lock(m->mutex);
      freenode(m, req);
      m->current = nullptr;
    }
    if (bs <= 0) bs = 2048;
    if (bs > m->readsize) {
      m->blocksperread = 1;
      m->readsize = bs;
      if (bs > m->bufsize) STREAMFATAL("Stream buffer too small (%d) for a disk block (%d)", m->bufsize, bs);
      if (2 * bs > m->bufsize) debugprintf("STREAM BUFFER IS TOO SMALL TO FIT TWO BLOCKS!!!");
    } else {
      m->blocksperread = m->readsize / bs;
      m->readsize = m->blocksperread * bs;
    }
    m->filestart = 0;
    m->filesize = size;
    m->fileend = size;
    m->readposition = m->filestart;
    {
      MutexLock lock(m->mutex);
      if (code == REQ_PLAY || code == REQ_OPENIDLE) discard(m);
      if (code == REQ_PURGEPLAY || code == REQ_PURGEOPEN) emptyall(m);
    }
    if (code == REQ_PURGEPLAY || code == REQ_PURGEOPEN) setevent(0, m->ack);
    if (code == REQ_OPENIDLE || code == REQ_QUEUEOPEN || code == REQ_PURGEOPEN) {
      MutexLock lock(m->mutex);
      if (m->state == int(code)) m->state = STREAM_IDLE;
      return;
    }
    if (code == REQ_PURGEPLAY) {
      MutexLock lock(m->mutex);
      m->state = 2;
    }
    readfile(m);
    return;
  }
  if (!m->file) {  // nothing to seek in
    MutexLock lock(m->mutex);
    m->state = STREAM_IDLE;
    return;
  }
  {
    MutexLock lock(m->mutex);
    if (code == REQ_LOOP) discard(m);
    if (code == REQ_REREAD) emptyall(m);
  }
  if (code == REQ_REREAD) setevent(0, m->ack);
  readfile(m);
}

void readerthread() {
  CdStream* m = gMain;
  setevent(0, m->ack);
  for (;;) {
    StreamRequest* req = nullptr;
    uint32_t code = 0;
    {
      MutexLock lock(m->mutex);
      if (m->command == STREAM_STOP) m->state = STREAM_STOP;
      else if (m->command == STREAM_NEXT) m->state = STREAM_IDLE;
      m->command = 0;
      if (m->state == STREAM_STOP) break;
      if (m->state == STREAM_IDLE) {
        for (CdStream* s = m; s; s = s->next) reclaim(s);
        if (m->head) {
          req = m->head;
          m->head = req->next;
          if (!m->head) m->tail = nullptr;
          code = req->code;
          m->current = req;
          m->state = int(code);
          m->readposition = m->filestart + int(req->argument);
          if (!opening(code)) {
            freenode(m, req);
            m->current = nullptr;
          }
        }
      }
    }
    if (code) {
      runrequest(m, req, code);
      continue;
    }
    // Idle with nothing queued, or in the error state: sleep until woken.
    waitevent(m->wake);
  }
  if (m->file) closeblockhandle(m->file), m->file = 0;
  setevent(0, m->ack);
}

CdStream* checkmain(const char* what, int fatal) {
  if (!gMain && fatal) STREAMFATAL("%s - STREAM HAS NOT BEEN INITIALIZED (initstream)\n", what);
  return gMain;
}

StreamRequest* takenode(CdStream* m, int fatal) {
  StreamRequest* r = m->freelist;
  if (!r) {
    if (fatal) STREAMFATAL("getstreamblock - NO STREAM BLOCKS LEFT\n");
    return nullptr;
  }
  m->freelist = r->next;
  return r;
}

void fillnode(StreamRequest* r, const char* name, uint32_t code, uint32_t argument) {
  std::memset(r->name, 0, sizeof r->name);
  if (name) {
    size_t n = std::strlen(name);
    if (n > 142) n = 142;
    std::memcpy(r->name, name, n);
  }
  r->argument = argument;
  r->code = code;
  r->next = nullptr;
}

void append(CdStream* m, StreamRequest* r) {
  if (m->tail) m->tail->next = r;
  else m->head = r;
  m->tail = r;
}

}  // namespace

CdStream* mainstream() { return gMain; }

CdStream* initstream(int bufsize, int readsize, uint32_t memtype, int fatal) {
  const int ring = (bufsize + 4095) & ~4095;
  const int record = int(sizeof(CdStream) + STREAM_REQUESTS * sizeof(StreamRequest));
  auto* buf = static_cast<uint8_t*>(reservememadrf("CDBUFFER", ring, MB_VMM, fatal));
  if (!buf) {
    if (fatal) STREAMFATAL("Memory allocation failure");
    return nullptr;
  }
  auto* s = static_cast<CdStream*>(reservememadrf("CDSTREAM", record, memtype, fatal));
  if (!s) {
    purgemem(buf);
    if (fatal) STREAMFATAL("Memory allocation failure");
    return nullptr;
  }
  std::memset(static_cast<void*>(s), 0, size_t(record));
  touchmempages(buf, ring);
  touchmempages(s, record);
  s->bufstart = buf;
  s->bufend = buf + ring;
  s->bufsize = ring;
  initcdstream(s, record, readsize, fatal);
  return s;
}

void initcdstream(CdStream* s, int, int readsize, int fatal) {
  if (gMain && fatal) STREAMFATAL("initstream - STREAM HAS NOT BEEN DEINITIALIZED (delstream)\n");
  auto* nodes = reinterpret_cast<StreamRequest*>(s + 1);
  s->freelist = nullptr;
  for (int i = STREAM_REQUESTS - 1; i >= 0; --i) freenode(s, &nodes[i]);
  s->head = s->tail = s->current = nullptr;
  s->readsize = readsize > 0 ? readsize : 0x2000;
  s->fatal = fatal;
  s->state = STREAM_IDLE;
  s->command = 0;
  s->next = nullptr;
  s->secondary = false;
  gReader.clear();
  gReader.piece.clear();
  s->reader = &gReader;
  s->ack = createevent();
  s->wake = createevent();
  s->mutex = allocmutex();
  gMain = s;
  {
    MutexLock lock(s->mutex);
    emptyring(s);
  }
  gRoots.ack = s->ack;
  gRoots.wake = s->wake;
  if (!createthread(readerthread, 0, 2, 0, &s->thread))
    STREAMFATAL("initcdstream - FAILED TO CREATE CDSTREAM STREAMREADER THREAD.\n");
  gRoots.thread = s->thread.handle;
  waitevent(s->ack);
}

CdStream* initsecstream(uint32_t value, uint32_t mask, int bufsize, uint32_t memtype) {
  CdStream* m = checkmain("initsecstream", 1);
  if (!m) return nullptr;
  const int ring = (bufsize + 4095) & ~4095;
  auto* buf = static_cast<uint8_t*>(reservememadrf("CDBUFFER", ring, MB_VMM, 1));
  auto* s = static_cast<CdStream*>(reservememadrf("SECCDSTREAM", int(sizeof(CdStream)), memtype, 1));
  if (!buf || !s) {
    STREAMFATAL("Memory allocation failure");
    return nullptr;
  }
  std::memset(static_cast<void*>(s), 0, sizeof(CdStream));
  s->bufstart = buf;
  s->bufend = buf + ring;
  s->bufsize = ring;
  s->tagvalue = value;
  s->tagmask = mask;
  s->secondary = true;
  s->ack = m->ack;
  s->wake = m->wake;
  s->mutex = m->mutex;
  MutexLock lock(m->mutex);
  emptyring(s);
  CdStream* last = m;
  while (last->next) last = last->next;
  last->next = s;
  return s;
}

void delstream(CdStream* stream) {
  CdStream* m = checkmain("delstream", 1);
  if (!m) return;
  if (stream == m) {
    {
      MutexLock lock(m->mutex);
      m->command = STREAM_STOP;
    }
    setevent(0, m->wake);
    // A reader stuck in a read does not answer; removethread gives up on it.
    if (m->ack) m->ack->waitfor(REMOVETHREAD_WAIT_MS);
    if (!removethread(threadsel(&m->thread))) {
      // Still running: what it reads into and waits on stays, never freed
      // under it; the streams are forgotten all the same.
      gRoots = CdStreamRoots{};
      gMain = nullptr;
      return;
    }
    closeevent(m->ack);
    closeevent(m->wake);
    freemutex(m->mutex);
    m->reader->clear();
    gRoots = CdStreamRoots{};
    for (CdStream* s = m->next; s;) {
      CdStream* n = s->next;
      purgemem(s->bufstart);
      purgemem(s);
      s = n;
    }
    gMain = nullptr;
    purgemem(m->bufstart);
    purgemem(m);
    return;
  }
  {
    MutexLock lock(m->mutex);
    CdStream* prev = m;
    while (prev->next && prev->next != stream) prev = prev->next;
    if (!prev->next) {
      STREAMFATAL("delstream - STREAM NOT FOUND\n");
      return;
    }
    prev->next = stream->next;
  }
  purgemem(stream->bufstart);
  purgemem(stream);
}

int startstream(CdStream* stream, const char* name, uint32_t code, uint32_t argument, int kick, int fatal) {
  CdStream* m = checkmain("startstream", fatal);
  if (!m) return 0;
  (void)stream;
  {
    MutexLock lock(m->mutex);
    StreamRequest* r = takenode(m, fatal);
    if (!r) return 0;
    fillnode(r, name, code, argument);
    append(m, r);
    if (kick && m->state == STREAM_ERROR) m->state = STREAM_IDLE;
    if (kick && !m->command) m->command = STREAM_NEXT;
  }
  setevent(0, m->wake);
  return 1;
}

int purgestartstream(CdStream* stream, const char* name, uint32_t code, uint32_t argument, int fatal) {
  CdStream* m = checkmain("purgestartstream", fatal);
  if (!m) return 0;
  (void)stream;
  {
    MutexLock lock(m->mutex);
    while (m->head) {
      StreamRequest* r = m->head;
      m->head = r->next;
      freenode(m, r);
    }
    m->tail = nullptr;
    StreamRequest* r = takenode(m, fatal);
    if (!r) return 0;
    fillnode(r, name, code, argument);
    append(m, r);
    // A new request also ends the error state, so a failed stream can be
    // started again; consumers see no error from here on.
    if (m->state == STREAM_ERROR) m->state = STREAM_IDLE;
    if (m->file && !m->command) m->command = STREAM_NEXT;
  }
  setevent(0, m->wake);
  if (code == REQ_REREAD || code == REQ_PURGEPLAY || code == REQ_PURGEOPEN) waitevent(m->ack);
  return 1;
}

int playstream(CdStream* s, const char* name) { return purgestartstream(s, name, REQ_PLAY, 0, 1); }
int loopstream(CdStream* s, uint32_t offset) { return startstream(s, "", REQ_LOOP, offset, 1, 1); }
int purgeplaystream(CdStream* s, const char* name) { return purgestartstream(s, name, REQ_PURGEPLAY, 0, 1); }
int purgeopenstream(CdStream* s, const char* name) { return purgestartstream(s, name, REQ_PURGEOPEN, 0, 1); }
int queueplaystream(CdStream* s, const char* name) { return startstream(s, name, REQ_QUEUEPLAY, 0, 0, 1); }
int queueopenstream(CdStream* s, const char* name) { return startstream(s, name, REQ_QUEUEOPEN, 0, 0, 1); }
int queueseekstream(CdStream* s, uint32_t offset) { return startstream(s, "", REQ_SEEKKEEP, offset, 0, 1); }

StreamRequest* getstreamblock(int fatal) {
  CdStream* m = gMain;
  if (!m) {
    if (fatal) STREAMFATAL("getstreamblock - NO STREAM BLOCKS LEFT\n");
    return nullptr;
  }
  MutexLock lock(m->mutex);
  return takenode(m, fatal);
}

int hasstreamblocks(int n) {
  CdStream* m = gMain;
  if (!m) return 0;
  MutexLock lock(m->mutex);
  int free = 0;
  for (StreamRequest* r = m->freelist; r; r = r->next) ++free;
  return free >= n ? 1 : 0;
}

intptr_t getstreamchunk(CdStream* s) {
  CdStream* m = gMain;
  if (!s || !m) return STREAM_NOCHUNK;
  bool woke = false;
  intptr_t result;
  {
    MutexLock lock(m->mutex);
    if (!s->secondary && (m->state == int(REQ_PLAY) || m->state == int(REQ_LOOP))) return STREAM_NOCHUNK;
    // The chunks completed before an error are still handed out; then the
    // stream (a secondary one with its main stream) reports the error.
    if (s->ready == 0) return m->state == STREAM_ERROR ? STREAM_FAILED : STREAM_NOCHUNK;
    if (s->consumer + 8 > s->bufsize || loadtag(s->bufstart + s->consumer) == CHUNK_WRAP) s->consumer = 0;
    uint8_t* c = s->bufstart + s->consumer;
    const uint32_t size = getle32(c + 4);
    --s->ready;
    s->consumer += align4(size);
    if (loadtag(c) == CHUNK_ENDDATA) {
      storetag(c, CHUNK_CONSUMED);
      reclaim(s);
      woke = true;
      result = STREAM_ENDED;
    } else {
      s->buffered -= int(size - 8);
      s->held += int(size - 8);
      result = reinterpret_cast<intptr_t>(c);
    }
  }
  if (woke) setevent(0, m->wake);
  return result;
}

void freestreamchunk(CdStream* s, void* chunk) {
  if (!chunk) return;
  storetag(static_cast<uint8_t*>(chunk), CHUNK_CONSUMED);
  CdStream* m = gMain;
  if (m && s) setevent(0, m->wake);
}

int streambuffered(CdStream* s) {
  if (!s || !gMain) return 0;
  MutexLock lock(gMain->mutex);
  return s->buffered;
}

int streamwaiting(CdStream* s) { return s ? __atomic_load_n(&s->waiting, __ATOMIC_ACQUIRE) : 0; }

int streamfinished() {
  CdStream* m = gMain;
  if (!m) return 1;
  MutexLock lock(m->mutex);
  return m->state == STREAM_IDLE && !m->head ? 1 : 0;
}

int streamended(CdStream* s, intptr_t result) {
  if (result == STREAM_ENDED) return 1;
  return result == 0 && streamfinished() && streambuffered(s) == 0 ? 1 : 0;
}
