#pragma once
// The Kaiser window that shapes the resamplers' sinc filters.

namespace peripherals {

// The modified Bessel function of the first kind, order 0.
double BesselI0(double x);

// The window's beta for a stop band that far down (Kaiser's formula).
double KaiserBeta(double stopband_db);

}  // namespace peripherals
