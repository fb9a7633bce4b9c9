// Running sums of bytes (mod 256), once or twice over (a running sum of
// running sums): the post-passes of packed Huffman data. Taken a stretch at
// a time, each stretch going on from the sums that the one before left.
#pragma once
#include <cstddef>
#include <cstdint>

struct RunningSums {
  int passes;  // 1 or 2
  uint8_t sum1 = 0, sum2 = 0;  // the sums so far
};

// Each of the n bytes at p becomes the running sum up to and including it,
// in the widest vectors the processor has.
void runningsums(uint8_t* p, size_t n, RunningSums& s);

// The same in vectors of width bytes (16, 32 or 64), where
// runningsumswidth(width) says the processor has them; 1 goes a byte at a
// time.
bool runningsumswidth(int width);
void runningsums(uint8_t* p, size_t n, RunningSums& s, int width);
