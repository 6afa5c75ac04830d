#pragma once
// Sound deeper than the CD's 16 bits brought to 16, whatever decoded it: with triangular (TPDF)
// dither of up to one step either way, so that what lies below the last bit is heard as a
// steady hiss, not as distortion of a quiet tone.
#include <cstddef>
#include <cstdint>

// The noise source of one stream of sound: the same state gives the same noise.
struct DitherState {
    uint32_t seed = 0x2545F491u;
};

// `count` samples of full scale +-1.0 to 16 bits, rounded after the dither and clipped.
void requantise_to_16(const float* in, size_t count, int16_t* out, DitherState& dither);
