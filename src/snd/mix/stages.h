// The per-sample members of the mixer's function set: gain stages,
// resamplers, output converters, clear and leave-MMX, each in a
// floating-point and an MMX build.
//
// Floating-point set: sources deliver 32-bit floats in 16-bit units (one a
// frame for mono, two for stereo); the mix buffer holds two floats a frame.
// MMX set: sources deliver the source format itself (signed 8-bit or 16-bit,
// stereo interleaved); the mix buffer holds one 32-bit word a frame, left in
// the low 16 bits, right in the high 16 bits, added with saturation. The MMX
// members are plain C++ that computes what the packed instructions compute.
#pragma once
#include <cstdint>

#include "snd/mix/mixer.h"

// 1/127 as the set-gain of the floating-point set uses it (one unit in the
// last place below the float nearest to 1/127).
constexpr float MIX_GAINUNIT = 0.00787401479f;
// Weight of one unit of a 16-bit fraction in the float interpolation.
constexpr float MIX_FRACUNIT = 1.5258e-5f;

// Gain stages. mix-start stores its family's set-gain into *setgainslot (the
// MMX members also store their mix loop); set-gain stores the levels.
void iSNDfloatmixstartmono(GainState* gain, MixFn* mixslot, SetGainFn* setgainslot);
void iSNDfloatmixstartstereo(GainState* gain, MixFn* mixslot, SetGainFn* setgainslot);
void iSNDmmxmixstart8mono(GainState* gain, MixFn* mixslot, SetGainFn* setgainslot);
void iSNDmmxmixstart8stereo(GainState* gain, MixFn* mixslot, SetGainFn* setgainslot);
void iSNDmmxmixstart16mono(GainState* gain, MixFn* mixslot, SetGainFn* setgainslot);
void iSNDmmxmixstart16stereo(GainState* gain, MixFn* mixslot, SetGainFn* setgainslot);

// Resamplers.
void iSNDpointstartmono(ResamplerState* rs, SetRateFn* setrate, NeededFn* needed, ResampleFn* resample);
void iSNDpointstartstereo(ResamplerState* rs, SetRateFn* setrate, NeededFn* needed, ResampleFn* resample);
void iSNDlinearstartmono(ResamplerState* rs, SetRateFn* setrate, NeededFn* needed, ResampleFn* resample);
void iSNDlinearstartstereo(ResamplerState* rs, SetRateFn* setrate, NeededFn* needed, ResampleFn* resample);
void iSNDmmxresamplestart8mono(ResamplerState* rs, SetRateFn* setrate, NeededFn* needed, ResampleFn* resample);
void iSNDmmxresamplestart8stereo(ResamplerState* rs, SetRateFn* setrate, NeededFn* needed, ResampleFn* resample);
void iSNDmmxresamplestart16mono(ResamplerState* rs, SetRateFn* setrate, NeededFn* needed, ResampleFn* resample);
void iSNDmmxresamplestart16stereo(ResamplerState* rs, SetRateFn* setrate, NeededFn* needed, ResampleFn* resample);

// Output converters: frames of the mix buffer to device samples (8-bit
// unsigned, 16-bit signed in the machine's order).
void iSNDfloatout8mono(int32_t frames, const void* mix, void* destination);
void iSNDfloatout8stereo(int32_t frames, const void* mix, void* destination);
void iSNDfloatout16mono(int32_t frames, const void* mix, void* destination);
void iSNDfloatout16stereo(int32_t frames, const void* mix, void* destination);
void iSNDmmxout8mono(int32_t frames, const void* mix, void* destination);
void iSNDmmxout8stereo(int32_t frames, const void* mix, void* destination);
void iSNDmmxout16mono(int32_t frames, const void* mix, void* destination);
void iSNDmmxout16stereo(int32_t frames, const void* mix, void* destination);

void iSNDfloatclear(void* buffer, int32_t words);
void iSNDmmxclear(void* buffer, int32_t words);
void iSNDfloatleavemmx();
void iSNDmmxleavemmx();

// A float truncated toward zero, saturated to the 32-bit range (0 for NaN),
// so that a runaway accumulator can never make the conversion undefined.
inline int32_t iSNDtruncsat(float v) {
  if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

inline int32_t iSNDsat16(int32_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }
