#pragma once
// Late-time apparent resistivity of a transient response: the resistivity of the uniform
// half-space that gives the same response at the same delay time, for a rectangular transmitter
// loop and a receiver at an offset from its centre. A root search on a closed-form forward model.
// Everything is single precision and works on scalars: the pseudo-section and the Zonge writer
// convert every window of every station, so nothing here allocates.

namespace veldar::processing {

// The error function by the rational approximation 7.1.26 of Abramowitz and Stegun (absolute
// error below 1.5e-7), odd in z.
float error_function(float z);

// The contribution of one corner of the loop to the normalised response: u is the induction
// number θ·r, a and b the corner's coordinates relative to the receiver in units of r. 0 when
// a or b is 0 (the receiver lies on a line through the corner parallel to a side). A closed
// form for (u·R)² >= 1, a series below, R = √(a² + b²).
float corner_term(float u, float a, float b);

// The step-off response of the half-space of resistivity rho (Ω·m) at t_s seconds, in µV/A,
// for a loop of sides lx by ly (m), c = 0.05 × receiver area (m²), and a receiver at offsets
// x, y (m, both >= 0) from the loop centre.
float loop_response(float rho, float t_s, float lx, float ly, float c, float x, float y);

// The apparent resistivity (Ω·m) of the response v (µV/A) at delay time t (ms) for a loop of
// sides lx by ly (m), a receiver at offsets x, y (m) from its centre and of area a (m²). The
// search starts at 10^6 Ω·m and walks down, so of the two half-spaces that give one response it
// finds the resistive (late-time) one. 0 when there is no solution: a receiver inside the loop
// with a response <= 0, or a misfit smallest at an end of the scan (10^6 down to 10^-2 Ω·m).
float apparent_resistivity(float t, float v, float lx, float ly, float x, float y, float a);

// Where a converted window is drawn in the pseudo-section: its depth (m, negative downwards)
// from the delay time t (ms), the apparent resistivity and the depth stretch factor k.
float converted_depth(float t, float rho, float k);

// The apparent conductivity (S/m) of an apparent resistivity; the blank -1e32 for no solution
// (rho <= 0), which has no conductivity to show.
float apparent_conductivity(float rho);

}  // namespace veldar::processing
