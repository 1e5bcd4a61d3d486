/* libzebutil.so — magnetotelluric and magnetic modelling routines.
 *
 * Calling convention (zebutil_export.h): every argument by address; REAL is an IEEE single
 * (float), COMPLEX two REALs with the real part first (pass the address of float[2]).
 * Each routine is exported under its plain name and the decorated alias _NAME_<4 x slots>.
 *
 * Conventions of the conversions: SI units throughout. Apparent resistivity RHO in ohm-metres,
 * period PERIOD in seconds (angular frequency omega = 2*pi/PERIOD), phase in degrees,
 * impedance Z = E/H in ohms, mu0 = 1.2566368e-6 H/m (the value the toolset has always used, not
 * 4*pi*1e-7). The phase is that of Z = |Z|*(cos(phase) + i*sin(phase)).
 * The conversions are computed in double and rounded once to REAL. They report no errors; an
 * argument outside its range (RHO < 0, PERIOD <= 0 or not finite) gives quiet-NaN outputs.
 */
#ifndef ZEBUTIL_MODELLING_H
#define ZEBUTIL_MODELLING_H

#include "zebutil_export.h"

/* CONVR2Z — apparent resistivity and phase at a period to a complex impedance.
 * Slots: 4 (_CONVR2Z_16).
 *   RHO     in   apparent resistivity, ohm-m, >= 0.
 *   PHASE   in   impedance phase, degrees.
 *   PERIOD  in   period, s, > 0.
 *   Z       out  COMPLEX impedance, ohms: |Z| = sqrt(RHO*omega*mu0), arg Z = PHASE.
 */
ZEB_API void CONVR2Z(const float* RHO, const float* PHASE, const float* PERIOD, float Z[2]);

/* CONVZ2R — apparent resistivity of an impedance (REAL function). Slots: 2 (_CONVZ2R_8).
 *   Z       in   COMPLEX impedance, ohms.
 *   PERIOD  in   period, s, > 0.
 *   Result: |Z|^2/(omega*mu0), ohm-m.
 */
ZEB_API float CONVZ2R(const float Z[2], const float* PERIOD);

/* CONVZ2P — phase of an impedance in degrees (REAL function). Slots: 2 (_CONVZ2P_8).
 *   Z       in   COMPLEX impedance.
 *   PERIOD  in   period, s. Not read: the phase does not depend on it. The second slot keeps
 *                the argument list of CONVZ2R, so either can be called with the same pair.
 *   Result: atan2(Im Z, Re Z) in degrees, in (-180, 180]; 0 for Z = 0.
 */
ZEB_API float CONVZ2P(const float Z[2], const float* PERIOD);

/* CONVR2C — apparent resistivity and phase at a period to the response C = Z/(i*omega).
 * Slots: 4 (_CONVR2C_16).
 *   RHO, PHASE, PERIOD  in   as CONVR2Z.
 *   C                   out  COMPLEX Z/(i*omega) with Z as CONVR2Z gives it, in ohm-seconds
 *                            (= henry): Re C = Im Z/omega, Im C = -Re Z/omega. (Schmucker's C
 *                            response in metres is this value divided by mu0.)
 */
ZEB_API void CONVR2C(const float* RHO, const float* PHASE, const float* PERIOD, float C[2]);

/* The four modelling routines below are NOT PROVIDED in this build. They are exported under both
 * names with their argument-slot counts so that programs bound to them load, but each returns at
 * once without reading any argument and without writing any output: every output keeps whatever
 * the caller put there. Callers must not use them to obtain results. Each slot is an argument
 * address (declared untyped here, since this build does not define the argument lists).
 *
 * MT2DRESPONSE — two-dimensional magnetotelluric forward response of a mesh model in the manner
 *   of the Occam 2-D code (data, model, mesh, prejudice and static-shift files opening with
 *   "OCCAM2MTDATA_1.0", "OCCAM2MTMOD_1.0", "OCCAM2MTPREJ_1.0", "OCCAM2MTSHIFT_1.0").
 *   Slots: 10 (_MT2DRESPONSE_40). Not provided.
 * RHOPLUS — bounds on apparent resistivity and phase by the rho+ method (bounded-variable least
 *   squares; reports "rplus.rsp", "rplus.bnd", "rplus.plt"). Slots: 13 (_RHOPLUS_52).
 *   Not provided: writes no file.
 * MTCOMP — magnetotelluric comparison responses. Slots: 12 (_MTCOMP_48). Not provided.
 * KQMAGNET — a magnetic-field response. Slots: 16 (_KQMAGNET_64). Not provided.
 */
ZEB_API void MT2DRESPONSE(void* A1, void* A2, void* A3, void* A4, void* A5, void* A6, void* A7,
                          void* A8, void* A9, void* A10);
ZEB_API void RHOPLUS(void* A1, void* A2, void* A3, void* A4, void* A5, void* A6, void* A7, void* A8,
                     void* A9, void* A10, void* A11, void* A12, void* A13);
ZEB_API void MTCOMP(void* A1, void* A2, void* A3, void* A4, void* A5, void* A6, void* A7, void* A8,
                    void* A9, void* A10, void* A11, void* A12);
ZEB_API void KQMAGNET(void* A1, void* A2, void* A3, void* A4, void* A5, void* A6, void* A7,
                      void* A8, void* A9, void* A10, void* A11, void* A12, void* A13, void* A14,
                      void* A15, void* A16);

#endif /* ZEBUTIL_MODELLING_H */
