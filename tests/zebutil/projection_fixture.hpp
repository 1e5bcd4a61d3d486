/*
 * Resolves the library's geodesy routines by name once, into the Geodesy object that lib() builds
 * on first use, and wraps the two calls the tests need most: crdprm() packs a Definition into the
 * 20-entry parameter array, which ll2en() and en2ll() then pass back to LL2EN and EN2LL. A Params
 * must come from crdprm() before either conversion can use it. Proj wraps one PROJ operation and
 * converts degrees to radians on the way in and back on the way out. ground_metres() and dms()
 * turn angular differences and sexagesimal angles into numbers the tests compare.
 */
#pragma once
// Shared by the geodesy tests: the routines of libzebutil.so (through dlopen), a PARAMS(20)
// builder over CRDPRM, and a small RAII wrapper over PROJ, the independent reference.
#include <proj.h>

#include <array>
#include <cmath>
#include <string>

#include "zeb_loader.hpp"
#include "zebutil_geodesy.h"

namespace geotest {

struct Geodesy {
  decltype(&CRDPRM) crdprm = zebtest::routine<decltype(&CRDPRM)>("CRDPRM");
  decltype(&LL2EN) ll2en = zebtest::routine<decltype(&LL2EN)>("LL2EN");
  decltype(&EN2LL) en2ll = zebtest::routine<decltype(&EN2LL)>("EN2LL");
  decltype(&MERID) merid = zebtest::routine<decltype(&MERID)>("MERID");
  decltype(&DEFINE_DATUM) define_datum = zebtest::routine<decltype(&DEFINE_DATUM)>("DEFINE_DATUM");
  decltype(&CONVERT_DATUM) convert_datum =
      zebtest::routine<decltype(&CONVERT_DATUM)>("CONVERT_DATUM");
  decltype(&LL2EN_LINE) ll2en_line = zebtest::routine<decltype(&LL2EN_LINE)>("LL2EN_LINE");
  decltype(&EN2LL_LINE) en2ll_line = zebtest::routine<decltype(&EN2LL_LINE)>("EN2LL_LINE");
  decltype(&INTERP_LINE) interp_line = zebtest::routine<decltype(&INTERP_LINE)>("INTERP_LINE");
  decltype(&INWIN) inwin = zebtest::routine<decltype(&INWIN)>("INWIN");
  decltype(&WINDOW_LINE) window_line = zebtest::routine<decltype(&WINDOW_LINE)>("WINDOW_LINE");
  decltype(&SETGRT) setgrt = zebtest::routine<decltype(&SETGRT)>("SETGRT");
  decltype(&CLCEST) clcest = zebtest::routine<decltype(&CLCEST)>("CLCEST");
  decltype(&CLCNTH) clcnth = zebtest::routine<decltype(&CLCNTH)>("CLCNTH");
  decltype(&CLCLAT) clclat = zebtest::routine<decltype(&CLCLAT)>("CLCLAT");
  decltype(&CLCLON) clclon = zebtest::routine<decltype(&CLCLON)>("CLCLON");
};

// A function-local static is initialised once, on the first call, so every test shares the same
// resolved pointers. No symbol is looked up before lib() is first called.
inline const Geodesy& lib() {
  static const Geodesy g;
  return g;
}

// Ellipsoid codes used in the tests, with the a and 1/f PROJ is given for them.
struct EllipsoidCode {
  int code;
  double a, rf;
};
constexpr EllipsoidCode kClarke1866{3, 6378206.4, 294.9786982};
constexpr EllipsoidCode kAiry1830{6, 6377563.396, 299.3249646};
constexpr EllipsoidCode kInternational{2, 6378388.0, 297.0};
constexpr EllipsoidCode kGrs80{12, 6378137.0, 298.257222101};
constexpr EllipsoidCode kWgs72{19, 6378135.0, 298.26};
constexpr EllipsoidCode kWgs84{20, 6378137.0, 298.257223563};
constexpr EllipsoidCode kKrassovsky{15, 6378245.0, 298.3};

struct Definition {
  // The defaults are the values utm() keeps: ellipsoid 20 (kWgs84's code), a central meridian of
  // -177 with 6-degree zones, scale 0.9996 and a 500000 m false easting.
  int ellipsoid = 20;
  int projection = 1;
  int option = 0;
  double central_meridian = -177.0;
  double origin_lat = 0.0;
  double parallel1 = 0.0;
  double parallel2 = 0.0;
  double false_easting = 500000.0;
  double false_northing = 0.0;
  double scale_factor = 0.9996;
  double zone_width = 6.0;
};

using Params = std::array<double, 20>;

// The Definition is taken by value because CRDPRM receives a pointer to every field. Anything it
// writes back, such as a replaced ellipsoid code, lands in this copy and not in the caller's
// Definition.
inline Params crdprm(Definition s) {
  Params p{};
  lib().crdprm(&s.ellipsoid, &s.projection, &s.option, &s.central_meridian, &s.origin_lat,
               &s.parallel1, &s.parallel2, &s.false_easting, &s.false_northing, &s.scale_factor,
               &s.zone_width, p.data());
  return p;
}

inline Definition utm(const EllipsoidCode& ell, bool south = false) {
  Definition s;
  s.ellipsoid = ell.code;
  // Only the ellipsoid and the false northing differ from the defaults; the southern hemisphere
  // gets a 10 000 000 m false northing.
  s.false_northing = south ? 10000000.0 : 0.0;
  return s;
}

inline Definition conic(int projection, const EllipsoidCode& ell, double p1, double p2, double lat0,
                        double lon0, double fe = 0.0, double fn = 0.0) {
  Definition s;
  s.ellipsoid = ell.code;
  s.projection = projection;
  s.parallel1 = p1;
  s.parallel2 = p2;
  s.origin_lat = lat0;
  s.central_meridian = lon0;
  s.false_easting = fe;
  s.false_northing = fn;
  return s;
}

struct Grid {
  // NaN coordinates and ier -1 stay in place if the routine writes nothing, so an untouched result
  // cannot pass for a real one.
  double e = NAN, n = NAN;
  int zone = 0;
  int ier = -1;
};
struct Geo {
  double lon = NAN, lat = NAN;
  int ier = -1;
};

inline Grid ll2en(const Params& p, double lon, double lat, int zone = 0) {
  Grid g;
  // The zone is both input and output: it is seeded from the argument, and LL2EN may overwrite it
  // with the zone it used.
  g.zone = zone;
  lib().ll2en(&lon, &lat, &g.zone, &g.e, &g.n, p.data(), &g.ier);
  return g;
}

inline Geo en2ll(const Params& p, double e, double n, int zone) {
  Geo g;
  lib().en2ll(&e, &n, &zone, &g.lon, &g.lat, p.data(), &g.ier);
  return g;
}

inline std::string ellps(const EllipsoidCode& ell) {
  char buf[96];
  // The leading space lets the result be appended directly to a proj-string.
  std::snprintf(buf, sizeof buf, " +a=%.4f +rf=%.10f", ell.a, ell.rf);
  return buf;
}

// One PROJ operation built from a proj-string; angular coordinates in degrees at this
// interface (PROJ itself takes radians).
class Proj {
 public:
  explicit Proj(const std::string& definition)
      : pj_(proj_create(PJ_DEFAULT_CTX, definition.c_str())) {
    // ADD_FAILURE records a non-fatal failure; the object survives with a null handle, so callers
    // check ok() before using it.
    if (pj_ == nullptr) ADD_FAILURE() << "PROJ rejects " << definition;
  }
  ~Proj() {
    if (pj_ != nullptr) proj_destroy(pj_);
  }
  Proj(const Proj&) = delete;
  Proj& operator=(const Proj&) = delete;
  bool ok() const { return pj_ != nullptr; }

  // Geographic (degrees, metres) to projected or Cartesian.
  PJ_COORD forward(double lon, double lat, double h = 0.0) const {
    return proj_trans(pj_, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), h, 0.0));
  }
  // Projected (metres) to geographic; result in degrees.
  PJ_COORD inverse(double x, double y, double z = 0.0) const {
    PJ_COORD c = proj_trans(pj_, PJ_INV, proj_coord(x, y, z, 0.0));
    // Only x and y are converted back to degrees; z is returned as PROJ gives it.
    c.xyzt.x = proj_todeg(c.xyzt.x);
    c.xyzt.y = proj_todeg(c.xyzt.y);
    return c;
  }
  // Geographic to geographic (pipelines over Cartesian coordinates), degrees both ways.
  PJ_COORD geo(PJ_DIRECTION dir, double lon, double lat, double h) const {
    PJ_COORD c = proj_trans(pj_, dir, proj_coord(proj_torad(lon), proj_torad(lat), h, 0.0));
    c.xyzt.x = proj_todeg(c.xyzt.x);
    c.xyzt.y = proj_todeg(c.xyzt.y);
    return c;
  }
  PJ* get() const { return pj_; }

 private:
  PJ* pj_;
};

// Metres on the ground of a longitude/latitude difference (degrees) at latitude lat.
inline double ground_metres(double dlon, double dlat, double lat) {
  const double m_per_deg = 111320.0;
  // The east-west part is scaled by cos(lat). For example, dlon = 1e-8 and dlat = 0 at latitude 60
  // give 1e-8 * 111320 * 0.5, about 0.56 mm.
  return std::hypot(dlon * m_per_deg * std::cos(lat * M_PI / 180.0), dlat * m_per_deg);
}

inline double dms(double d, double m, double s) {
  const double v = std::fabs(d) + m / 60.0 + s / 3600.0;
  // The sign is taken from d with signbit, so a -0.0 degree value still counts as negative:
  // dms(-0.0, 30, 0) is -0.5. Likewise, dms(-37, 57, 3.7203) gives -(37 + 0.95 + 0.00103342) =
  // -37.95103342.
  return std::signbit(d) ? -v : v;
}

}  // namespace geotest
