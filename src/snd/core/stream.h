// The audio streamer: plays one long sound from a disc stream's chunks.
//
// "SCHl" carries the sound's patch (at most 92 bytes), "SCCl" counts a
// section, "SCDl" carries a u32 frame count and the encoded frames, "SCLl"
// loops the file to a u32 offset and "SCEl" ends the stream. Data chunks
// are queued under the sound lock; the mixer's streamed source takes them
// one by one through the refill hook, and silence is fed in the sample's
// own encoding while the disc falls behind.
#pragma once
#include <cstdint>

struct CdStream;

constexpr int STREAM_HEADERBYTES = 92;

int32_t SNDstreaminit(CdStream* stream, int32_t chunks, int32_t timeout, int32_t bufsize, uint8_t endflag);
int32_t SNDstreamstart(uint8_t rate, int32_t volume);
int32_t SNDstreamstatus();
int32_t SNDstreambufchunks();
int32_t SNDstreamrestore();

// Inside the library.
int iSNDstreamservice(int arg, int late);
int32_t iSNDstreamchunk(uint8_t* chunk);
// The next data for the streamed voice: 1 while silence is being fed, else
// 0. A null data pointer with 0 frames ends the stream.
int32_t iSNDstreamnextchunk(const uint8_t** data, int32_t* frames);
int32_t iSNDstreamplay();
void iSNDstreamreset();
int32_t iSNDstreamstop();
void iSNDstreamflush();
