/* libzebutil.so — map projections, ellipsoids, datum shifts, survey lines and map windows.
 *
 * Calling convention (zebutil_export.h): every argument is passed by address; arrays are
 * 1-based in the descriptions below (X(i) is x[i-1]). DOUBLE is double, REAL is float,
 * INTEGER is int. Angles given to and returned by the routines are decimal degrees unless a
 * description says radians; lengths are metres (or the caller's coordinate unit for the line
 * routines). No routine allocates, raises, prints or writes outside the arguments it names as
 * outputs; errors come back only through IER or the documented empty results. Not reentrant:
 * call from one thread at a time.
 *
 * The parameter array PARAMS(20), filled by CRDPRM and read by every conversion:
 *    1 projection code (read back as the nearest integer): 3 Lambert conformal conic,
 *      4 Albers equal-area conic, 5 equidistant conic, anything else Transverse Mercator
 *      with numbered zones (LL2EN refuses a code that rounds to 0)
 *    2 OPTION as given to CRDPRM (not read by the library)
 *    3 pi                       4 180/pi (0 marks an array CRDPRM never filled)
 *    5 TM: central meridian of zone 1, degrees     6 TM: zone width, degrees
 *    7 TM: latitude of origin, radians
 *    8 a   9 b = a(1-f)   10 e   11 e^2 = 1-(1-f)^2   12 e'^2 = 1/(1-f)^2 - 1   13 f
 *   14 TM: central scale factor k0   15 false easting   16 false northing
 *   17 conics: central meridian, radians   18 conics: cone constant n
 *   19 conics: F (Lambert), C (Albers) or G (equidistant)   20 conics: rho0
 * Entries the chosen projection does not use are left as they were.
 *
 * Transverse Mercator is Redfearn's series (terms to the 8th power of the longitude
 * difference): better than 1 mm within 3 degrees of a zone's central meridian, degrading
 * beyond that (see tests/zebutil/projection_test.cpp for the figures). The conics follow
 * Snyder, "Map Projections: A Working Manual" (USGS PP 1395), ellipsoidal forms. The meridian
 * arc is the series to e^6 (MERID).
 */
#ifndef ZEBUTIL_GEODESY_H
#define ZEBUTIL_GEODESY_H

#include "zebutil_export.h"

/* CRDPRM — choose an ellipsoid and a projection; fill PARAMS(20). Slots: 12 (_CRDPRM_48).
 *
 *   ELLIPSOID   in/out  INTEGER code 1..22 (12 GRS 80, 20 WGS 84, 19 WGS 72, 3 Clarke 1866,
 *                       6 Airy 1830, 2 and 13 International 1924, 15 Krassovsky 1940, ...);
 *                       any other code is replaced by 1 (a = 6378160, 1/f = 298.25) and 1 is
 *                       written back.
 *   PROJECTION  in      INTEGER projection code (see PARAMS(1)).
 *   OPTION      in      INTEGER, stored in PARAMS(2) for the caller.
 *   CENTRAL_MERIDIAN in degrees: TM, the central meridian of zone 1; conics, the central
 *                       meridian.
 *   ORIGIN_LAT  in      latitude of origin, degrees (northings are measured from it).
 *   PARALLEL1, PARALLEL2 in  conics: standard parallels, degrees, in either order. Equal
 *                       parallels (closer than 2 arc-seconds) give the tangent cone on their
 *                       middle parallel (n = sin of it).
 *   FALSE_EASTING, FALSE_NORTHING in  metres, added to every easting and northing.
 *   SCALE_FACTOR in     TM: central scale factor k0 (UTM 0.9996).
 *   ZONE_WIDTH  in      TM: width of each zone, degrees (UTM 6); zone z has the central
 *                       meridian CENTRAL_MERIDIAN + (z-1) * ZONE_WIDTH.
 *   PARAMS(20)  out     the parameter array.
 * UTM: PROJECTION 1, CENTRAL_MERIDIAN -177, ORIGIN_LAT 0, SCALE_FACTOR 0.9996, ZONE_WIDTH 6,
 * FALSE_EASTING 500000, FALSE_NORTHING 0 (north) or 10000000 (south).
 * Errors: none reported. A conic that cannot be set up (parallels symmetric about the equator,
 * both on the equator, or at a pole) leaves non-finite or zero constants in PARAMS(18..20),
 * which LL2EN and EN2LL refuse with IER = 1.
 */
ZEB_API void CRDPRM(int* ELLIPSOID, const int* PROJECTION, const int* OPTION,
                    const double* CENTRAL_MERIDIAN, const double* ORIGIN_LAT,
                    const double* PARALLEL1, const double* PARALLEL2, const double* FALSE_EASTING,
                    const double* FALSE_NORTHING, const double* SCALE_FACTOR,
                    const double* ZONE_WIDTH, double* PARAMS);

/* LL2EN — geographic to grid coordinates. Slots: 7 (_LL2EN_28).
 *
 *   LON, LAT  in      degrees; |LAT| <= 89, |LON| <= 180.
 *   ZONE      in/out  TM: zone number 1..60; when ZONE < 1 on entry the zone is computed as
 *                     trunc((LON - PARAMS(5))/PARAMS(6) + 1.5) and written back (0 is a valid
 *                     result: the zone west of zone 1). Ignored by the conics, but ZONE >= 61
 *                     is refused for every projection.
 *   E, N      out     easting and northing, metres (not written when IER != 0).
 *   PARAMS    in      as filled by CRDPRM.
 *   IER       out     0 success; 1 refused: |LAT| > 89, |LON| > 180, ZONE >= 61, PARAMS never
 *                     filled (PARAMS(4) = 0), projection code rounding to 0, zone width <= 0
 *                     with a code below 3, computed zone outside 0..60, a conic whose
 *                     constants are unusable, a NaN argument, or a result that is not finite.
 */
ZEB_API void LL2EN(const double* LON, const double* LAT, int* ZONE, double* E, double* N,
                   const double* PARAMS, int* IER);

/* EN2LL — grid to geographic coordinates. Slots: 7 (_EN2LL_28).
 *
 *   E, N      in   easting and northing, metres.
 *   ZONE      in   TM: zone number, 1..60 (the conics ignore it).
 *   LON, LAT  out  degrees (not written when IER != 0).
 *   PARAMS    in   as filled by CRDPRM.
 *   IER       out  0 success; 1 refused: TM with ZONE outside 1..60, PARAMS never filled
 *                  (PARAMS(4) = 0), unusable conic constants, E or N not finite;
 *                  3 no latitude found: the TM foot-point latitude did not settle within
 *                  100 iterations or lies beyond a pole (a northing past the meridian
 *                  quadrant), or a conic position lies outside the projected area.
 */
ZEB_API void EN2LL(const double* E, const double* N, const int* ZONE, double* LON, double* LAT,
                   const double* PARAMS, int* IER);

/* MERID — meridian arc from the equator, series to e^6. Slots: 4 (_MERID_16).
 *   A in metres, E2 = e^2, PHI in radians; M out, metres (negative south of the equator).
 */
ZEB_API void MERID(const double* A, const double* E2, const double* PHI, double* M);

/* DEFINE_DATUM — set up a seven-parameter (Helmert) datum record. Slots: 8 (_DEFINE_DATUM_32).
 *
 *   DX, DY, DZ  in   translations, metres.
 *   RX, RY, RZ  in   rotations, arc-seconds, coordinate-frame convention: the rotation matrix is
 *                    R = R1(RX) R2(RY) R3(RZ) with R3(a) = [cos a, sin a, 0; -sin a, cos a, 0;
 *                    0, 0, 1] (EPSG method 9607; position-vector parameters change sign).
 *                    The rotations are used exactly, not as small angles.
 *   SCALE_PPM   in   scale change, parts per million.
 *   DATUM(17)   out  1..7 the seven arguments; 8 s = 1 + SCALE_PPM*1e-6; 9..17 R row by row.
 */
ZEB_API void DEFINE_DATUM(const double* DX, const double* DY, const double* DZ, const double* RX,
                          const double* RY, const double* RZ, const double* SCALE_PPM,
                          double* DATUM);

/* CONVERT_DATUM — shift a position between two datums. Slots: 10 (_CONVERT_DATUM_40).
 *
 *   DIRECTION         in      >= 0: (LON1, LAT1, H1) on the ellipsoid of PARAMS1 is converted
 *                             into (LON2, LAT2, H2) on that of PARAMS2, with
 *                             X' = s R X + (DX, DY, DZ) in earth-centred coordinates;
 *                             < 0: (LON2, LAT2, H2) back into (LON1, LAT1, H1), with
 *                             X = R^T (X' - (DX, DY, DZ)) / s.
 *   LON1, LAT1, H1    in/out  degrees, degrees, metres above the ellipsoid.
 *   PARAMS1           in      parameter array of the first ellipsoid (CRDPRM; only entries
 *                             8..13 are read).
 *   LON2, LAT2, H2    in/out  as LON1.. on the second ellipsoid.
 *   PARAMS2           in      parameter array of the second ellipsoid.
 *   DATUM(17)         in/out  a DEFINE_DATUM record; when DATUM(8) = 0 the record is completed
 *                             in place from DATUM(1..7) first.
 * Earth-centred to geographic is Bowring's formula (sub-millimetre for heights within a few
 * tens of kilometres of the surface). Errors: none reported.
 */
ZEB_API void CONVERT_DATUM(const int* DIRECTION, double* LON1, double* LAT1, double* H1,
                           const double* PARAMS1, double* LON2, double* LAT2, double* H2,
                           const double* PARAMS2, double* DATUM);

/* ---- Survey lines and map windows ------------------------------------------------------ */

/* EN2LL_LINE — convert a line from grid to geographic coordinates in place.
 * Slots: 5 (_EN2LL_LINE_20).
 *   N            in      number of points; nothing happens when N < 1.
 *   X(N), Y(N)   in/out  REAL eastings and northings in; longitudes and latitudes out.
 *   ZONE         in      as EN2LL.   PARAMS  in  as EN2LL.
 * A point that EN2LL refuses gets X = Y = -1e32 (the null value); no error is reported.
 */
ZEB_API void EN2LL_LINE(const int* N, float* X, float* Y, const int* ZONE, const double* PARAMS);

/* LL2EN_LINE — convert a line from geographic to grid coordinates in place.
 * Slots: 5 (_LL2EN_LINE_20).
 *   N            in      number of points; nothing happens when N < 1.
 *   X(N), Y(N)   in/out  REAL longitudes and latitudes in; eastings and northings out.
 *   ZONE         in/out  as LL2EN: when it is < 1 on entry the first point that converts
 *                        fixes the zone, which is written back and used for all later points.
 *   PARAMS       in      as LL2EN.
 * A point that LL2EN refuses gets X = Y = -1e32 (the null value); no error is reported.
 */
ZEB_API void LL2EN_LINE(const int* N, float* X, float* Y, int* ZONE, const double* PARAMS);

/* INTERP_LINE — resample a line at equal distances along it with a local cubic.
 * Slots: 9 (_INTERP_LINE_36).
 *
 *   N            in/out  number of points in; number of samples out (0 when the line gives
 *                        fewer than 4 samples or the call is refused).
 *   X, Y, Z      in/out  REAL points (Z is carried along, interpolated by distance in X-Y);
 *                        the samples out. They must hold at least N entries and at least as
 *                        many as samples are produced (at most 4095).
 *   SPACING      in      REAL sample spacing in output distance units (> 0).
 *   UNIT         in      REAL coordinate units per 100 output distance units (> 0); e.g. 100
 *                        for metres in and metres out.
 *   XO, YO, ZO   in/out  REAL work arrays, as many entries as samples. On entry XO(1) != 0
 *                        with ZO(1) = -99999 asks for a continuation: sampling starts XO(1)
 *                        coordinate units along the line instead of at its first point; a
 *                        continuation offset below -0.0001 is refused (N = 0, nothing
 *                        changed). On return ZO(k) is the distance of sample k from sample 1
 *                        in output units; XO, YO hold the samples.
 * The line counts as closed when its end points are less than one spacing apart (then the
 * cubic wraps round). Points closer than 0.1 output units to the previous kept point are
 * dropped first. The number of samples is nint(length / spacing) + 1, at most 4095, spread
 * evenly over the whole length. No error is reported; N = 0 is the empty result (also for
 * NaN coordinates, SPACING or UNIT <= 0, and N < 1).
 */
ZEB_API void INTERP_LINE(int* N, float* X, float* Y, float* Z, const float* SPACING,
                         const float* UNIT, float* XO, float* YO, float* ZO);

/* INWIN — out-code of a point against a window (INTEGER function). Slots: 3 (_INWIN_12).
 *   X, Y     in  REAL point.
 *   WIN(4)   in  REAL xmin, xmax, ymin, ymax.
 * Result: 0 inside or on an edge; otherwise the sum of 1 (x < xmin), 2 (x > xmax),
 * 4 (y < ymin), 8 (y > ymax). A NaN coordinate is outside on both sides (x NaN: 1 + 2;
 * y NaN: 4 + 8).
 */
ZEB_API int INWIN(const float* X, const float* Y, const float* WIN);

/* WINDOW_LINE — clip a line against a window into the pieces inside it.
 * Slots: 12 (_WINDOW_LINE_48).
 *
 *   N            in      number of points.
 *   X(N), Y(N)   in/out  REAL points in the line's own (grid) coordinates. The first and last
 *                        point of each piece that lies outside is moved onto the window's edge
 *                        (bisection to 1e-5 coordinate units, or degrees in MODE != 1).
 *   MODE         in      1: the window is W(1..4) in the line's coordinates; any other value:
 *                        the window is W(5..8) in degrees, and the points are tested through
 *                        EN2LL (a point EN2LL refuses counts as outside).
 *   W(8)         in      DOUBLE window: min/max easting, min/max northing, min/max longitude,
 *                        min/max latitude.
 *   NSEG         out     number of pieces (0 when nothing lies inside).
 *   ISTART, IEND out     INTEGER, piece k runs from point ISTART(k) to IEND(k); at least N/2
 *                        entries each.
 *   UNUSED1, UNUSED2     not read; their places in the list are kept.
 *   ZONE         in      for MODE != 1: the zone for EN2LL and LL2EN.
 *   PARAMS       in      for MODE != 1: as EN2LL.
 * MODE 1: a piece starts at the point before an entry (or at point 1) and ends at the first
 * outside point (or N); when one or two outside points separate two inside runs the pieces
 * are joined and those points keep their coordinates. An inside run that starts only at point
 * N gives no piece (in both modes). MODE != 1 joins nothing. A degenerate window (min > max)
 * has nothing inside. A point with a NaN coordinate (or, in MODE != 1, one EN2LL refuses) is
 * outside and cannot be moved onto an edge: it is never part of a piece, a run next to it
 * starts or ends at its own inside point, and no join reaches across it.
 */
ZEB_API void WINDOW_LINE(const int* N, float* X, float* Y, const int* MODE, const double* W,
                         int* NSEG, int* ISTART, int* IEND, const void* UNUSED1,
                         const void* UNUSED2, const int* ZONE, const double* PARAMS);

/* CLCEST, CLCNTH, CLCLAT, CLCLON — where a line of one constant coordinate meets the window's
 * edges in the other system. Slots: 7 each (_CLCEST_28, _CLCNTH_28, _CLCLAT_28, _CLCLON_28).
 *
 *   W(8)    in      DOUBLE window as WINDOW_LINE.
 *   TOL     in      REAL tolerance: TOL * 1e-4 grid units (metres); CLCEST and CLCNTH compare
 *                   in degrees, the same distance divided by the window's metres per degree.
 *   ZONE    in      zone for the conversions (the caller's ZONE is not changed).
 *   PARAMS  in      as LL2EN/EN2LL.
 *   FIXED   in      the constant coordinate.
 *   V1, V2  in/out  starting guesses in, the values found out.
 *
 *   routine  FIXED      V1, V2      conversion   V1 meets  V2 meets
 *   CLCEST   northing   eastings    EN2LL        W(5)      W(6)    (longitudes)
 *   CLCNTH   easting    northings   EN2LL        W(7)      W(8)    (latitudes)
 *   CLCLAT   longitude  latitudes   LL2EN        W(3)      W(4)    (northings)
 *   CLCLON   latitude   longitudes  LL2EN        W(1)      W(2)    (eastings)
 *
 * Each value takes at most 10 conversions: V moves by the miss times the window's mean slope
 * between the two systems until the converted value is within the tolerance of its edge. A
 * conversion that fails stops the search for that value, keeping the last good one; a window
 * with an empty or reversed extent in either system (slope not positive or not finite) leaves
 * V1 and V2 unchanged. No error is reported.
 */
ZEB_API void CLCEST(const double* W, const float* TOL, const int* ZONE, const double* PARAMS,
                    const double* FIXED, double* V1, double* V2);
ZEB_API void CLCNTH(const double* W, const float* TOL, const int* ZONE, const double* PARAMS,
                    const double* FIXED, double* V1, double* V2);
ZEB_API void CLCLAT(const double* W, const float* TOL, const int* ZONE, const double* PARAMS,
                    const double* FIXED, double* V1, double* V2);
ZEB_API void CLCLON(const double* W, const float* TOL, const int* ZONE, const double* PARAMS,
                    const double* FIXED, double* V1, double* V2);

/* SETGRT — grid (tick) interval and first and last grid values for the range V1..V2 of a map at
 * scale 1:SCALE. Slots: 6 (_SETGRT_24).
 *
 *   STEP        in/out  > 0: the interval to use; <= -0.01: an interval in centimetres on the
 *                       map (becomes |SCALE| * -STEP / 100); otherwise chosen here: a 1, 2, 2.5
 *                       or 5 times a power of ten giving 2 to NMAX intervals, NMAX =
 *                       nint(max(20 R/|SCALE|, 3)) at most 20 (R = |V2 - V1| in metres, so that
 *                       20 R/|SCALE| is the number of 5 cm spaces the range covers on the map).
 *   V1, V2      in      the range, in either order.
 *   SCALE       in      REAL map scale denominator.
 *   START, END  out     the first grid value >= min(V1,V2) and the last <= max(V1,V2) (or the
 *                       ends of the range when STEP >= 0.51 R).
 * |SCALE| < 0.001, a range below 0.01 |SCALE|, or a non-finite V1, V2 or SCALE: STEP = 1,
 * START and END not written.
 */
ZEB_API void SETGRT(double* STEP, const double* V1, const double* V2, const float* SCALE,
                    double* START, double* END);

#endif /* ZEBUTIL_GEODESY_H */
