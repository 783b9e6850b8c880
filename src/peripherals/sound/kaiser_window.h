#pragma once
// Kaiser-windowed sinc low-pass filters, the resamplers' taps.

#include <vector>

namespace peripherals {

// The window's beta for a stop band that far down (Kaiser's formula).
double KaiserBeta(double stopband_db);

// The 2 * half_taps taps of a low-pass at cutoff_cycles (of the input
// rate) for a point frac of an input sample past tap half_taps - 1. They
// sum to 1: a constant passes unchanged.
std::vector<double> KaiserSincTaps(double frac, int half_taps, double cutoff_cycles, double beta);

}  // namespace peripherals
