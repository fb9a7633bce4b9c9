// The library's memory manager: one guarded arena made at start-up, memory
// classes inside it (and MB_VMM, where every block is a guarded system
// reservation of its own), and named blocks described by MemBlock records.
//
// A MemBlock is also the block's handle: its first field is always the
// block's current address, so the owner of a movable block keeps the
// MemBlock and re-reads the address after anything that may compact.
//
// Before asking for a block, store your source file and line in fatalfile
// and fatalline (lib/sys/fatal.h); the block records them as its owner.
#pragma once
#include <cstdint>

struct Mutex;

// Memory type bits, given with every reservation and kept in the block.
constexpr uint32_t MB_PRIORITY = 0x07;  // purge priority of a cached block
constexpr uint32_t MB_CACHED = 0x08;    // may be purged for room, and moved
constexpr uint32_t MB_MOVABLE = 0x10;   // may be moved by compaction
constexpr uint32_t MB_LOW = 0x00;       // from the class's low end
constexpr uint32_t MB_HIGH = 0x20;      // from the class's high end
constexpr uint32_t MB_ALIGN = 0x40;     // use the class's high alignment
constexpr uint32_t MB_CLASSMASK = 0xF00;
constexpr uint32_t MB_SENTINEL = 0x4000;  // set by the manager: "BEND" follows
constexpr uint32_t MB_SYSTEM = 0x8000;    // set by the manager: a class end block

// The classes made at start-up.
constexpr uint32_t MB_RAM = 0x000;
constexpr uint32_t MB_VMM = 0x300;

constexpr int MEMCLASSES = 16;

struct MemBlock {
  uint8_t* address;   // 0 while the descriptor is free
  char name[12];      // zero-padded; 12 characters have no terminator
  int reserved;       // bytes occupied: requested + sentinel, aligned
  int requested;      // bytes asked for
  uint32_t memtype;
  uint32_t serial;    // reservation counter when made; larger is younger
  MemBlock* next;     // class list (ascending addresses in the arena);
  MemBlock* prev;     //   a free descriptor chains the pool through next
  const char* file;   // owner's source file and line
  int line;
};

struct MemClass {
  MemBlock* low;   // LOW end block; 0 = the class does not exist
  MemBlock* high;  // HIGH end block
  uint32_t lowmask;
  uint32_t highmask;
  uint32_t cacheclass;
  int sentinel;    // 0 or 4 bytes
};

// --- arena and start-up --------------------------------------------------

// Starts the manager: an arena of bytes (0 = as much as the system has,
// less reserve) whose first part holds nblocks descriptors. Returns the
// arena's size. A second start, or too little memory, is fatal.
int initmemman(int nblocks, int bytes, int reserve);
int initmemmansize(int nblocks, int bytes);

// Takes the manager down again: every MB_VMM block and the arena go back to
// the system and every class is forgotten, so that initmemman may run
// again. Every MemBlock pointer is dead afterwards.
void restorememman();

// A guarded system reservation: bytes is rounded up to whole pages (stored
// back) and framed by a no-access page on each side. 0 when refused.
void* allocarena(int* bytes);
void freearena(void* address);

// The arena's bounds (0 while not started) and the page size (0 until
// first needed).
uint8_t* arenabase();
// Changes each time the memory manager starts. Modules that keep a block
// across calls compare it, since a restart takes every block with it.
uint32_t memmangeneration();
uint8_t* arenaend();
int mempagesize();

MemClass* creatememclass(const char* name, uint32_t memtype, uint8_t* low, uint8_t* high, int lowalign,
                         int highalign, uint32_t cacheclass, int sentinel);
// The class record for the class bits of memtype (the LOW field is 0 when
// that class does not exist).
MemClass* getmemclass(uint32_t memtype);

void initmemblocks(void* area, int n);
MemBlock* getmemblock();
void freememblock(MemBlock* block);
// Descriptors still free in the pool.
int freememblocks();

Mutex* getmemlock();
void lockmem(Mutex* lock);
void unlockmem(Mutex* lock);

// The system's available memory and total physical memory, as ints (cut to
// what an int holds).
int memavail();
int totalphysmem();

void touchmempages(void* address, int bytes);

// --- named blocks ----------------------------------------------------------

MemBlock* reservemem(const char* name, int size, uint32_t memtype, int fatal);
MemBlock* reservememq(const char* name, int size, uint32_t memtype);
void* reservememadr(const char* name, int size, uint32_t memtype);
void* reservememadrq(const char* name, int size, uint32_t memtype);
void* reservememadrf(const char* name, int size, uint32_t memtype, int fatal);

// The block that starts at address; fatal when there is none.
MemBlock* findmemblock(const void* address);
// The same, quiet when fatal is 0.
MemBlock* findmemblockq(const void* address, int fatal);

void purgemem(void* address);
void purgememblock(MemBlock* block);
int purgeoldmemblock(uint32_t memtype);

int compactmemup(MemBlock* upper, MemBlock* lower);
int compactmemdown(MemBlock* lower, MemBlock* upper);
void compactmem();

int largestfreemem();
int largestfreememtype(uint32_t memtype);
int minfreemem();

int resizememblock(MemBlock* block, int newsize, int fatal);
int resizemem(void* address, int newsize);

// --- fill and copy ---------------------------------------------------------

void clearmem(void* pointer, int bytes);
void fillmem(void* pointer, int bytes, int value);
void movemem(const void* source, void* destination, int bytes);
void fastcopy(const void* source, void* destination, int bytes);
