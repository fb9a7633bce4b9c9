// Processor features and clock speed, which choose the copy, draw and mix
// routines; the game refuses processors below the Pentium class.
#pragma once
#include <atomic>
#include <cstdint>

// Feature flags, 0 or 1; all cleared at the start of detectcpu.
extern std::atomic<int> cpupentium;     // family 5 or higher
extern std::atomic<int> cpupentiumpro;  // family 6 or higher
extern std::atomic<int> cpummx;
extern std::atomic<int> cputsc;
extern std::atomic<int> cpucmov;
extern std::atomic<int> cpuintel;
extern std::atomic<int> cpuamd;
extern std::atomic<int> cpucyrix;
extern char cpuvendor[13];
extern int cpufamily;

// Measured clock in Hz, snapped to a usual rate. 64 bits: today's clocks
// do not fit a 32-bit int.
extern std::atomic<int64_t> cpuspeed;

// Sets the flags from CPUID (or the Cyrix test without it).
void detectcpu();

// Measures the clock against the library timer (which must run; fatal
// otherwise) in about a second and a half, stores it in cpuspeed and returns it.
int64_t getcpuspeed();

// The snapping of a measured clock in Hz to the nearest usual rate
// (multiples of 30, 33 1/3 or 75 MHz), in Hz.
int64_t snapcpuspeed(int64_t measuredhz);
