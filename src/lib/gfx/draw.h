// Shape drawing: one routine, movdfl, clips a shape to the current window,
// converts its pixels when needed and hands each visible row to a span
// routine chosen from the operation's span table by the window's depth.
#pragma once
#include <cstdint>

// (source pixels, destination pixels, count of pixels)
using SpanRoutine = void (*)(const uint8_t* src, uint8_t* dst, int32_t count);

struct SpanTable {
  SpanRoutine routines[6];  // windows of 4, 8, 15, 16, 24 and 32 bits
  SpanRoutine anydepth;     // when set, used whatever the depth
  uint8_t mode;             // 0/3: convert rows through a buffer; 2: the converter writes the window
  uint8_t target;           // type the rows must have; 0 = the window's type
};

extern const SpanTable transparenttable;
extern const SpanTable opaquetable;
extern const SpanTable fasttable;
extern const SpanTable mmxtable;
extern const SpanTable halftable;
extern const SpanTable grabtable;
extern const SpanTable filltable;
extern const SpanTable alphatable;

void movdfl(const uint8_t* shape, int32_t x, int32_t y, const SpanTable* table);

void drawshape(const uint8_t* shape, int32_t x, int32_t y);
void drawshapepos(const uint8_t* shape);
void drawshapehot(const uint8_t* shape, int32_t x, int32_t y);
void putshape(const uint8_t* shape, int32_t x, int32_t y);
void putshapepos(const uint8_t* shape);
void putshapefast(const uint8_t* shape, int32_t x, int32_t y);
void putshapemmx(const uint8_t* shape, int32_t x, int32_t y);
void putshapehalf(const uint8_t* shape, int32_t x, int32_t y);
void grabshape(uint8_t* shape, int32_t x, int32_t y);
void drawshapealpha(const uint8_t* shape, int32_t x, int32_t y);
void drawshapealphahot(const uint8_t* shape, int32_t x, int32_t y);

// The block copies of the opaque tables; every byte pattern is copied
// exactly. The areas must not overlap.
void plaincopy(const void* src, void* dst, int32_t bytes);
void mmxcopy(const void* src, void* dst, int32_t bytes);
// Copies without damage whatever the overlap.
void grabcopy(const void* src, void* dst, int32_t bytes);
