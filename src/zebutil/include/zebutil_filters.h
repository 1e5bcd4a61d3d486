/* libzebutil.so — channel filtering, detrending and telluric evaluation.
 *
 * The four routines work on one channel of a multichannel time series sampled over repeated
 * transmitter cycles: a running-mean low-pass filter from raw 16-bit samples, the removal of a
 * slowly varying baseline, and the evaluation of a background ("telluric") curve per cycle.
 *
 * Calling convention (zebutil_export.h): every argument is passed by address; arrays are
 * column-major with first subscript 1. Sample arrays are X(NCH, NS): NCH channels by NS samples,
 * channel first, so sample i of channel ICH is x[(i-1)*NCH + (ICH-1)]. Sample positions
 * (IA, IB, IC, I1..I3, knot abscissae) count samples from 1.
 *
 * Cycle tables IA, IB, IC, IUSE are INTEGER (32, 256), indexed (channel, cycle), so entry
 * (ICH, k) is t[(k-1)*32 + (ICH-1)], whatever NCH is. For cycle k of channel ICH, IA <= IB < IC
 * split the cycle into a first part IA..IB and a second part IB+1..IC; IUSE = 1 marks a cycle
 * that may serve for baseline estimates. Hence ICH <= 32 and NCYC <= 256 wherever a table is
 * passed.
 *
 * The spline work arrays TAU(NK), C(4, NK) are those of CUBSPL/CUBVAL (zebutil_splines.h); every
 * spline here is fitted with both end codes 0 (not-a-knot) and, like CUBVAL, held constant
 * outside its first and last knot.
 *
 * Errors: none of the routines has an error output. Arguments that would make a routine read or
 * write outside the arrays described by the extents passed (a channel outside 1..NCH, a cycle
 * position outside 1..NS, too few knots in NK, more than 32 channels or 256 cycles) make the
 * call return without writing anything; the exact conditions are listed with each routine.
 * Nothing allocates, raises or prints; working values are static or local; not reentrant
 * (CUBVAL's interval hint is shared, see zebutil_splines.h).
 */
#ifndef ZEBUTIL_FILTERS_H
#define ZEBUTIL_FILTERS_H

#include <stdint.h>

#include "zebutil_export.h"

/* FILTER_DATA_CHANNEL — running-mean low-pass filter of one channel. Slots: 8
 * (_FILTER_DATA_CHANNEL_32).
 *
 *   UNUSED       -    keeps its slot; not read.
 *   FREQ         in   REAL, cut-off frequency in Hz.
 *   RATE         in   INTEGER, sampling rate in samples per second.
 *   NCH, NS      in   INTEGER, extents of RAW and OUT.
 *   ICH          in   INTEGER, the channel, 1..NCH.
 *   RAW(NCH,NS)  in   16-bit signed raw samples.
 *   OUT(NCH,NS)  out  REAL; only channel ICH is written.
 *
 * H = trunc(RATE/FREQ/2) (division in REAL) is the half-width in samples, and
 *   OUT(ICH,i) = mean of the 2H samples i-H .. i+H-1,
 * where positions before sample 1 take sample 1's value and positions after sample NS take
 * sample NS's value (also when H exceeds NS). One pass with a running DOUBLE sum, whatever H.
 *
 *   FREQ <= 0, or FREQ not a number:            OUT(ICH,i) = RAW(ICH,i) (copy).
 *   H < 1 (FREQ > RATE/2, RATE <= 0):           copy as well: a window narrower than one sample
 *                                                passes the samples unchanged.
 *   H above 2^31 - 1 (FREQ near 0):             H = 2^31 - 1.
 *   Nothing written: NCH < 1, NS < 1, ICH outside 1..NCH.
 */
ZEB_API void FILTER_DATA_CHANNEL(const void* UNUSED, const float* FREQ, const int* RATE,
                                 const int* NCH, const int* NS, const int* ICH, const int16_t* RAW,
                                 float* OUT);

/* DETREND_DATA_CHANNEL — removes a slowly varying baseline from channel ICH of DATA. Slots: 20
 * (_DETREND_DATA_CHANNEL_80).
 *
 *   IMODE        in      INTEGER: 0 one baseline for the whole record; otherwise a level per
 *                        cycle.
 *   METHOD       in      INTEGER: with IMODE = 0, 3 is a constant level and any other value a
 *                        spline through baseline estimates; with IMODE != 0, 3 leaves LEVEL and
 *                        SPREAD as they were.
 *   NPER         in      INTEGER, d = samples per transmitter period, >= 0. The estimate windows
 *                        are d/8, d/4 (and d/128) samples long (integer division).
 *   ICH          in      INTEGER, the channel, 1..min(NCH, 32).
 *   NCYC         in      INTEGER, number of cycles, <= 256 (a value < 1 means none).
 *   RATE         in      INTEGER, samples per second (baseline fits only).
 *   NCH, NS      in      INTEGER, extents of TREND and DATA.
 *   IA, IB, IC   in      INTEGER (32,256) cycle tables; IUSE (32,256) usable-cycle flags (= 1).
 *   NK           in      INTEGER, extent of TAU and C.
 *   TAU(NK)      out     DOUBLE, knot positions (sample indices).
 *   C(4,NK)      out     DOUBLE, knot values in C(1,.); spline coefficients as CUBSPL leaves them.
 *   LEVEL(32)    out     DOUBLE, LEVEL(ICH) = mean of the baseline values removed (data units).
 *   SPREAD(32)   out     DOUBLE, SPREAD(ICH) = their standard deviation sqrt|E[t^2] - E[t]^2|.
 *   UNUSED       -       keeps its slot; not read.
 *   TREND(NCH,NS) out    REAL, the baseline removed at each sample written.
 *   DATA(NCH,NS) in/out  REAL, DATA(ICH,i) - TREND(ICH,i) on return.
 *
 * Estimates (windows are cut at samples 1 and NS):
 *   mean of lo..hi     the REAL sum of DATA(ICH, lo..hi) divided by the count.
 *   fit at IB          over IB + d/128 .. IB + d/4, with x = 1000*((i - IB) div RATE) and
 *                      y = DATA(ICH,i): the least-squares fit of x*y by a + b*x + c*x^2 (Cramer's
 *                      rule, y ~ a/x + b + c*x); the estimate is b. Unusable when the
 *                      determinant's magnitude is <= 1e-6f, when RATE = 0, or when the window is
 *                      empty. Note the whole-second quantisation of x: a window shorter than
 *                      RATE samples has x = 0 throughout and is always unusable.
 *
 * IMODE = 0, METHOD = 3: level = mean of all samples of the windows IC-d/8 .. IC of the cycles
 *   with IUSE = 1 (0 when there is none); C(1,j) = level, C(2..4,j) = 0 for j = 1..2*NCYC+1
 *   (TAU not written); TREND(ICH,i) = level and DATA(ICH,i) -= level for all i = 1..NS;
 *   LEVEL(ICH) = level, SPREAD(ICH) = 0.
 *
 * IMODE = 0, other METHOD: knots TAU(1) = hi+1 with C(1,1) = mean of max(hi-d/8,1)..hi,
 *   hi = max(IA(ICH,1)-1, 1); then for the j-th usable cycle k: TAU(2j) = IB(k) with the fit at
 *   IB (or, when unusable, the next knot's value) and TAU(2j+1) = IC(k) with the mean of
 *   IC-d/8 .. IC. The not-a-knot spline through the 2J+1 knots gives TREND on IA..IB of every
 *   cycle; on IB+1..IC TREND is the straight line between the spline's values at IB+1 and IC (a
 *   single sample IC = IB+1 takes the value at IB+1). LEVEL/SPREAD over every value removed
 *   (0 and 0 when none). With no usable cycle (J = 0) the baseline is the constant C(1,1)
 *   (C(2..4,1) = 0).
 *
 * IMODE != 0: for every cycle k, level_k = mean of IC-d/4 .. IC; TAU(2k-1) = IA(k),
 *   TAU(2k) = IC(k), C(1,2k-1) = C(1,2k) = level_k (C(2..4,.) not written);
 *   TREND(ICH, IA..IC) = level_k and DATA -= level_k. LEVEL/SPREAD over the values of the first
 *   2*(NCYC div 2) cycles, unless METHOD = 3. IB and IUSE are not read.
 *
 * Samples outside the cycles are neither changed nor given a TREND value, except with
 * IMODE = 0 and METHOD = 3. A not-a-number sample spreads through every estimate it enters.
 *
 * Nothing written when: NCH < 1, NS < 1, ICH outside 1..min(NCH,32), NCYC > 256, NPER < 0;
 *   NK < 2*NCYC+1 (METHOD 3), NK < 2*J+1 (spline), NK < 2*NCYC (IMODE != 0); a cycle position
 *   read outside 1..NS (IC of usable cycles for METHOD 3; IA, IB, IC of every cycle for the
 *   spline; IA, IC of every cycle for IMODE != 0); spline knots not strictly increasing (they
 *   would make every TREND value infinite or NaN and wipe DATA).
 */
ZEB_API void DETREND_DATA_CHANNEL(const int* IMODE, const int* METHOD, const int* NPER,
                                  const int* ICH, const int* NCYC, const int* RATE, const int* NCH,
                                  const int* NS, const int* IA, const int* IB, const int* IC,
                                  const int* IUSE, const int* NK, double* TAU, double* C,
                                  double* LEVEL, double* SPREAD, const void* UNUSED, float* TREND,
                                  float* DATA);

/* EVALUATE_TELLURIC — background curve of channel ICH from three points per cycle. Slots: 15
 * (_EVALUATE_TELLURIC_60).
 *
 *   IMODE            in   INTEGER: 0 spline over IA..IB and a quadratic over IB+1..IC of each
 *                         cycle; otherwise a quadratic over IA..IC.
 *   UNUSED           -    keeps its slot; not read.
 *   ICH              in   INTEGER, the channel, 1..min(NCH, 32).
 *   NCYC             in   INTEGER, number of cycles, <= 256; < 1 does nothing.
 *   NCH, NS          in   INTEGER, extents of PTS, CSAVE and OUT.
 *   IA, IB, IC       in   INTEGER (32,256) cycle tables (IB read only when IMODE = 0).
 *   NK               in   INTEGER, extent of TAU and C, >= 3*NCYC.
 *   TAU(NK), C(4,NK) out  DOUBLE work: the knots and CUBSPL's coefficients.
 *   PTS(6,NCH,NCYC)  in   REAL: for each cycle k, PTS(1..6,ICH,k) = x1, y1, x2, y2, x3, y3 —
 *                         three points with x a sample position; all 3*NCYC x strictly increasing.
 *   CSAVE(4,NCH,3*NCYC) out DOUBLE: CSAVE(1..4,ICH,j) = C(1..4,j), j = 1..3*NCYC.
 *   OUT(NCH,NS)      out  REAL: the curve on the cycles' samples (only channel ICH).
 *
 * The not-a-knot spline through the 3*NCYC points (three points, NCYC = 1: the parabola) gives
 * OUT(ICH,i) = CUBVAL(i) for i = IA..IB when IMODE = 0; then i1 = IB+1 (IMODE = 0) or IA,
 * i3 = IC, i2 = (i1+i3) div 2, and EVALUATE_TELLURIC_QUADRATIC(ICH, i1, i2, i3, y1, y2, y3) of
 * that cycle fills OUT(ICH, i1..i3). Points whose x are not strictly increasing give infinite or
 * NaN values in OUT and CSAVE, and nothing else.
 *
 * Nothing written when: NCH < 1, NS < 1, ICH outside 1..min(NCH,32), NCYC < 1 or > 256,
 *   NK < 3*NCYC, or IA, IC (and IB when IMODE = 0) of some cycle outside 1..NS.
 */
ZEB_API void EVALUATE_TELLURIC(const int* IMODE, const void* UNUSED, const int* ICH,
                               const int* NCYC, const int* NCH, const int* NS, const int* IA,
                               const int* IB, const int* IC, const int* NK, double* TAU, double* C,
                               const float* PTS, double* CSAVE, float* OUT);

/* EVALUATE_TELLURIC_QUADRATIC — the quadratic through (I1,Y1), (I2,Y2), (I3,Y3) on the samples
 * I1..I3 of channel ICH. Slots: 10 (_EVALUATE_TELLURIC_QUADRATIC_40).
 *
 *   ICH           in   INTEGER, the channel, 1..NCH.
 *   I1, I2, I3    in   INTEGER sample positions, normally I1 < I2 < I3.
 *   Y1, Y2, Y3    in   DOUBLE, the values there (data units).
 *   NCH, NS       in   INTEGER, extents of OUT.
 *   OUT(NCH,NS)   out  REAL: OUT(ICH,i) for i = I1..I3 (none when I3 < I1).
 *
 * With u = i - I1: OUT(ICH,i) = (u*B + A)*u + Y1 evaluated in REAL, where A and B are the
 * linear and quadratic coefficients of the interpolating parabola (computed in DOUBLE).
 * Coinciding positions (I2 = I1 or I2 = I3, which leave no parabola) give the straight line
 * from (I1,Y1) to (I3,Y3); a single sample (I1 = I3) gets Y1.
 *
 * Nothing written when: NCH < 1, NS < 1, ICH outside 1..NCH, or I1 <= I3 with I1 < 1 or
 *   I3 > NS.
 */
ZEB_API void EVALUATE_TELLURIC_QUADRATIC(const int* ICH, const int* I1, const int* I2,
                                         const int* I3, const double* Y1, const double* Y2,
                                         const double* Y3, const int* NCH, const int* NS,
                                         float* OUT);

#endif /* ZEBUTIL_FILTERS_H */
