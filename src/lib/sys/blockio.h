// Block files: a fixed table of 64 open files, each read in whole blocks of
// its volume's sector size, with one lock per drive so that two threads never
// interleave their seeks and reads on one drive. Long reads on the primary
// thread keep the system tasks running between their pieces.
//
// A handle is the bitwise complement of the file's slot (slot 0 is -1);
// 0 is never a valid handle.
#pragma once
#include <cstdint>

constexpr int FILE_SLOTS = 64;
constexpr int FILE_NAME_MAX = 260;

// Open flags (only reading is offered).
constexpr uint32_t FILE_READ = 0x01;
constexpr uint32_t FILE_SHARE_READ = 0x04;
constexpr uint32_t FILE_EXACT_BLOCK = 0x100;  // take the block size as given
constexpr uint32_t FILE_SEQUENTIAL = 0x200;
constexpr uint32_t FILE_BLOCK_OPEN = 0x205;  // what openblockhandlea passes

// 1 when opened (handle set), else 0 (handle 0).
int openwinfile(const char* name, uint32_t flags, int blocksize, int* handle);
// 1 when the handle is open; each out pointer may be null.
int getwinfileinfo(int handle, uint32_t* flags, int* blocksize, int* filesize);
// Bytes read: up to the end of the file, 0 at the end or on error.
int readwinfile(int handle, void* buffer, int bytes);
// Moves to position rounded down to a block, within 0 .. file size; 1 when open.
int seekwinfile(int handle, int position);
// The current position (0 on error).
int tellwinfile(int handle);
// 1 when the handle was open.
int closewinfile(int handle);

// The block calls of the disc streams: failures are fatal errors; the quiet
// open returns 0 instead.
int openblockhandlea(const char* name, int* handle, int* position, int* filesize, int* blocksize);
int openblockhandleq(const char* name, int* handle, int* position, int* filesize, int* blocksize);
// Reads blocks x the file's block size; returns the bytes read.
int readblockhandlea(int handle, void* buffer, int blocks);
// Returns the position reached.
int seekblockhandlea(int handle, int position);
int closeblockhandle(int handle);

// The current directory into buffer (room for 512); returns its length.
// Longer than 511 characters is fatal.
int getdirectory(char* buffer);

// The drive index of a name (2 for C:, ...); names on no volume get the
// index after the last drive.
int filedriveindex(const char* name);
