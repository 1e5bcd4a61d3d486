// CRDPRM, LL2EN, EN2LL and MERID through dlopen, against PROJ on the same ellipsoid and
// projection, against published worked examples, and against their own refusals.
//
// Measured (PROJ 9.1, tmerc/utm with the exact Poder/Engsager algorithm, WGS 84, latitudes
// -80..84): Transverse Mercator forward within 3 degrees of the central meridian 0.956 mm at
// most, all of it from the e^6 meridian-arc series (0.96 mm at latitude 70; the series terms in
// the longitude contribute < 0.01 mm there); inverse 8.6e-9 degrees. Further out: 0.96 mm and
// 1.5e-8 degrees within 6 degrees, 8.3 mm and 3.9e-7 degrees within 9 degrees (asserted as
// bounds below). Lambert and Albers agree with PROJ to 1e-7 m forward and 1e-11 degrees
// inverse; the equidistant conic to 0.94 mm within 20 degrees of its standard parallels (the
// same e^6 meridian arc), 1.8 mm over latitudes -80..80.
#include <gsl/gsl_integration.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "projection_fixture.hpp"

namespace {

using namespace geotest;

std::string utm_definition(int zone, const EllipsoidCode& ell, bool south) {
  return "+proj=utm +zone=" + std::to_string(zone) + (south ? " +south" : "") + ellps(ell) +
         " +algo=poder_engsager";
}

// ---------------------------------------------------------------------------------------------
// Published worked examples.

struct Published {
  const char* source;
  Definition setup;
  int zone;  // 0: computed by LL2EN
  double lon, lat;
  int expect_zone;
  double e, n;
  double tolerance_m;  // half the last printed digit, plus rounding
};

// Snyder, J. P. (1987) "Map Projections: A Working Manual", USGS Professional Paper 1395,
// Appendix A numerical examples (Clarke 1866: code 3). ICSM "Geocentric Datum of Australia
// Technical Manual" (GDA94, v2.3), worked examples of Redfearn's formulae on GRS 80 (code 12):
// Flinders Peak and Buninyong.
std::vector<Published> published_examples() {
  Definition snyder_tm;  // Snyder p. 269: central meridian 75 W, k0 0.9996, no false origin
  snyder_tm.ellipsoid = kClarke1866.code;
  snyder_tm.central_meridian = -75.0;
  snyder_tm.false_easting = 0.0;
  return {
      {"Snyder p. 269, transverse Mercator", snyder_tm, 1, -73.5, 40.5, 1, 127106.5, 4484124.4,
       0.06},
      {"Snyder p. 296, Lambert conformal conic", conic(3, kClarke1866, 33, 45, 23, -96), 0, -75.0,
       35.0, 0, 1894410.9, 1564649.5, 0.06},
      {"Snyder p. 292, Albers equal-area conic", conic(4, kClarke1866, 29.5, 45.5, 23, -96), 0,
       -75.0, 35.0, 0, 1885472.7, 1535925.0, 0.06},
      {"Snyder p. 299, equidistant conic", conic(5, kClarke1866, 29.5, 45.5, 23, -96), 0, -75.0,
       35.0, 0, 1885051.9, 1540507.6, 0.06},
      {"GDA technical manual, Flinders Peak (MGA zone 55)", utm(kGrs80, true), 0,
       dms(144, 25, 29.52440), dms(-37, 57, 3.72030), 55, 273741.297, 5796489.777, 0.0006},
      {"GDA technical manual, Buninyong (MGA zone 54)", utm(kGrs80, true), 0,
       dms(143, 55, 35.38390), dms(-37, 39, 10.15610), 54, 758173.797, 5828674.340, 0.0006},
  };
}

TEST(Projection, PublishedWorkedExamples) {
  for (const Published& ex : published_examples()) {
    SCOPED_TRACE(ex.source);
    const Params p = crdprm(ex.setup);
    const Grid g = ll2en(p, ex.lon, ex.lat, ex.zone);
    ASSERT_EQ(g.ier, 0);
    if (ex.setup.projection < 3) {
      EXPECT_EQ(g.zone, ex.expect_zone);
    }
    EXPECT_NEAR(g.e, ex.e, ex.tolerance_m);
    EXPECT_NEAR(g.n, ex.n, ex.tolerance_m);
    // The printed grid coordinates lead back to the point within their own rounding.
    const Geo back = en2ll(p, ex.e, ex.n, g.zone);
    ASSERT_EQ(back.ier, 0);
    EXPECT_LT(ground_metres(back.lon - ex.lon, back.lat - ex.lat, ex.lat), 1.5 * ex.tolerance_m);
  }
}

// ---------------------------------------------------------------------------------------------
// Transverse Mercator against PROJ.

struct TmCase {
  const char* name;
  EllipsoidCode ell;
  int zone;
  bool south;
};

// Largest differences from PROJ over a grid of latitudes and of longitudes up to `reach`
// degrees from the zone's central meridian.
struct TmErrors {
  double forward_m = 0.0;
  double inverse_deg = 0.0;
};

TmErrors tm_errors(const TmCase& c, double reach, double reach_from = 0.0) {
  const Params p = crdprm(utm(c.ell, c.south));
  const Proj proj(utm_definition(c.zone, c.ell, c.south));
  TmErrors worst;
  if (!proj.ok()) return worst;
  const double cm = -177.0 + 6.0 * (c.zone - 1);
  const double lat_from = c.south ? -80.0 : 0.0;
  const double lat_to = c.south ? 0.0 : 84.0;
  for (double lat = lat_from; lat <= lat_to + 1e-9; lat += 1.0) {
    for (double w = -reach; w <= reach + 1e-9; w += reach / 24.0) {
      if (std::fabs(w) < reach_from - 1e-9) continue;
      const double lon = cm + w;
      const Grid g = ll2en(p, lon, lat, c.zone);
      EXPECT_EQ(g.ier, 0) << lon << " " << lat;
      const PJ_COORD r = proj.forward(lon, lat);
      worst.forward_m = std::max(worst.forward_m, std::hypot(g.e - r.xy.x, g.n - r.xy.y));
      const PJ_COORD inv = proj.inverse(r.xy.x, r.xy.y);
      const Geo b = en2ll(p, r.xy.x, r.xy.y, c.zone);
      EXPECT_EQ(b.ier, 0);
      worst.inverse_deg = std::max(
          {worst.inverse_deg, std::fabs(b.lon - inv.lpzt.lam), std::fabs(b.lat - inv.lpzt.phi)});
    }
  }
  return worst;
}

const TmCase kTmCases[] = {
    {"WGS 84 zone 31 north", kWgs84, 31, false},
    {"WGS 84 zone 55 south", kWgs84, 55, true},
    {"GRS 80 zone 1 north", kGrs80, 1, false},
    {"GRS 80 zone 60 south", kGrs80, 60, true},
    {"Clarke 1866 zone 14 north", kClarke1866, 14, false},
    {"International 1924 zone 30 north", kInternational, 30, false},
    {"Krassovsky 1940 zone 36 south", kKrassovsky, 36, true},
};

TEST(Projection, UtmAgreesWithProjWithinThreeDegrees) {
  for (const TmCase& c : kTmCases) {
    SCOPED_TRACE(c.name);
    const TmErrors e = tm_errors(c, 3.0);
    EXPECT_LT(e.forward_m, 1e-3);
    EXPECT_LT(e.inverse_deg, 1e-8);
  }
}

TEST(Projection, UtmFurtherOutDegradesAsMeasured) {
  const TmCase& c = kTmCases[0];
  const TmErrors six = tm_errors(c, 6.0, 3.0);
  EXPECT_LT(six.forward_m, 1e-3);
  EXPECT_LT(six.inverse_deg, 2e-8);
  const TmErrors nine = tm_errors(c, 9.0, 6.0);
  EXPECT_LT(nine.forward_m, 1e-2);
  EXPECT_LT(nine.inverse_deg, 5e-7);
  auto text = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return std::string(buf);
  };
  RecordProperty("forward_m_3_to_6_deg", text(six.forward_m));
  RecordProperty("inverse_deg_3_to_6_deg", text(six.inverse_deg));
  RecordProperty("forward_m_6_to_9_deg", text(nine.forward_m));
  RecordProperty("inverse_deg_6_to_9_deg", text(nine.inverse_deg));
}

// A Transverse Mercator with a latitude of origin, a false origin and a non-UTM scale (the
// British National Grid's definition), against PROJ's tmerc.
TEST(Projection, TransverseMercatorWithOriginAgreesWithProj) {
  Definition s;
  s.ellipsoid = kAiry1830.code;
  s.central_meridian = -2.0;
  s.origin_lat = 49.0;
  s.scale_factor = 0.9996012717;
  s.false_easting = 400000.0;
  s.false_northing = -100000.0;
  const Params p = crdprm(s);
  const Proj proj("+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000" +
                  ellps(kAiry1830) + " +algo=poder_engsager");
  ASSERT_TRUE(proj.ok());
  for (double lat = 49.0; lat <= 61.0; lat += 0.5) {
    for (double lon = -8.0; lon <= 2.0; lon += 0.5) {
      const Grid g = ll2en(p, lon, lat, 1);
      ASSERT_EQ(g.ier, 0);
      const PJ_COORD r = proj.forward(lon, lat);
      EXPECT_LT(std::hypot(g.e - r.xy.x, g.n - r.xy.y), 1e-3) << lon << " " << lat;
      const Geo b = en2ll(p, r.xy.x, r.xy.y, 1);
      ASSERT_EQ(b.ier, 0);
      EXPECT_NEAR(b.lon, lon, 1e-8);
      EXPECT_NEAR(b.lat, lat, 1e-8);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Conics against PROJ.

struct ConicCase {
  const char* name;
  int projection;
  EllipsoidCode ell;
  double p1, p2, lat0, lon0, fe, fn;
};

const char* proj_name(int projection) {
  return projection == 3 ? "lcc" : projection == 4 ? "aea" : "eqdc";
}

const ConicCase kConicCases[] = {
    {"lcc, Snyder's parameters", 3, kClarke1866, 33, 45, 23, -96, 0, 0},
    {"lcc, southern cone, parallels reversed", 3, kGrs80, -40, -20, -30, 135, 500000, 10000000},
    {"lcc, tangent cone", 3, kWgs84, 40, 40, 40, 10, 1000000, 0},
    {"aea, Snyder's parameters", 4, kClarke1866, 29.5, 45.5, 23, -96, 0, 0},
    {"aea, southern cone", 4, kGrs80, -18, -36, 0, 132, 0, 0},
    {"aea, tangent cone", 4, kInternational, 50, 50, 45, 20, 0, 0},
    {"eqdc, Snyder's parameters", 5, kClarke1866, 29.5, 45.5, 23, -96, 0, 0},
    {"eqdc, southern cone, false origin", 5, kWgs84, -25, -45, -35, 138, 2000000, 4000000},
    {"eqdc, tangent cone", 5, kKrassovsky, 55, 55, 50, 40, 0, 0},
};

TEST(Projection, ConicsAgreeWithProj) {
  for (const ConicCase& c : kConicCases) {
    SCOPED_TRACE(c.name);
    const Params p = crdprm(conic(c.projection, c.ell, c.p1, c.p2, c.lat0, c.lon0, c.fe, c.fn));
    char def[256];
    std::snprintf(def, sizeof def,
                  "+proj=%s +lat_1=%g +lat_2=%g +lat_0=%g +lon_0=%g +x_0=%g +y_0=%g",
                  proj_name(c.projection), c.p1, c.p2, c.lat0, c.lon0, c.fe, c.fn);
    const Proj proj(def + ellps(c.ell));
    ASSERT_TRUE(proj.ok());
    // The map's area: 20 degrees either side of the standard parallels, 40 of the meridian.
    const double lat_from = std::max(-80.0, std::min(c.p1, c.p2) - 20.0);
    const double lat_to = std::min(80.0, std::max(c.p1, c.p2) + 20.0);
    double worst_m = 0.0;
    double worst_deg = 0.0;
    for (double lat = lat_from; lat <= lat_to + 1e-9; lat += 1.0) {
      for (double dl = -40.0; dl <= 40.0; dl += 4.0) {
        const double lon = c.lon0 + dl;
        const Grid g = ll2en(p, lon, lat);
        ASSERT_EQ(g.ier, 0) << lon << " " << lat;
        const PJ_COORD r = proj.forward(lon, lat);
        worst_m = std::max(worst_m, std::hypot(g.e - r.xy.x, g.n - r.xy.y));
        const Geo b = en2ll(p, r.xy.x, r.xy.y, 0);
        ASSERT_EQ(b.ier, 0);
        const PJ_COORD inv = proj.inverse(r.xy.x, r.xy.y);
        worst_deg =
            std::max({worst_deg, std::fabs(b.lon - inv.lpzt.lam), std::fabs(b.lat - inv.lpzt.phi)});
      }
    }
    EXPECT_LT(worst_m, 1e-3);
    EXPECT_LT(worst_deg, 1e-8);
  }
}

TEST(Projection, ParallelsInEitherOrderGiveTheSameCone) {
  for (int projection : {3, 4, 5}) {
    const Params a = crdprm(conic(projection, kWgs84, 20, 60, 40, 0));
    const Params b = crdprm(conic(projection, kWgs84, 60, 20, 40, 0));
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), sizeof a)) << projection;
  }
}

// Parallels a thousandth of an arc-second apart: the two-parallel quotient would keep only half
// its digits; they act as the tangent cone on their middle parallel (PROJ's tangent cone here).
TEST(Projection, NearlyEqualParallelsActAsTheTangentCone) {
  for (int projection : {3, 4, 5}) {
    SCOPED_TRACE(proj_name(projection));
    const Params p = crdprm(conic(projection, kWgs84, 40.0 - 1.4e-7, 40.0 + 1.4e-7, 35, 10));
    const Proj proj(std::string("+proj=") + proj_name(projection) +
                    " +lat_1=40 +lat_2=40 +lat_0=35 +lon_0=10" + ellps(kWgs84));
    ASSERT_TRUE(proj.ok());
    for (double lat = 20.0; lat <= 60.0; lat += 5.0) {
      for (double lon = -20.0; lon <= 40.0; lon += 10.0) {
        const Grid g = ll2en(p, lon, lat);
        ASSERT_EQ(g.ier, 0);
        const PJ_COORD r = proj.forward(lon, lat);
        EXPECT_LT(std::hypot(g.e - r.xy.x, g.n - r.xy.y), 1e-3) << lon << " " << lat;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Round trips: LL2EN then EN2LL with the same zone returns the point.

TEST(Projection, RoundTripsReturnTheStartingPoint) {
  struct Trip {
    const char* name;
    Definition setup;
    int zone;
    double lon0, lat_from, lat_to, reach;
    double tolerance_deg;
  };
  const Trip trips[] = {
      {"UTM north, within the zone", utm(kWgs84), 31, 3.0, 0.0, 84.0, 3.0, 1e-9},
      {"UTM south, within the zone", utm(kGrs80, true), 55, 147.0, -80.0, 0.0, 3.0, 1e-9},
      {"UTM, 6 degrees out", utm(kWgs84), 31, 3.0, -60.0, 60.0, 6.0, 1e-7},
      {"Lambert", conic(3, kClarke1866, 33, 45, 23, -96), 0, -96.0, 10.0, 70.0, 60.0, 1e-11},
      {"Albers", conic(4, kGrs80, -18, -36, 0, 132), 0, 132.0, -70.0, 10.0, 40.0, 1e-11},
      // The footpoint series of the inverse and the e^6 arc of the forward differ by up to
      // 7e-9 degrees (0.8 mm) near the pole.
      {"equidistant", conic(5, kWgs84, 30, 60, 45, 0), 0, 0.0, 0.0, 85.0, 90.0, 1e-8},
  };
  for (const Trip& t : trips) {
    SCOPED_TRACE(t.name);
    const Params p = crdprm(t.setup);
    double worst = 0.0;
    for (double lat = t.lat_from; lat <= t.lat_to + 1e-9; lat += (t.lat_to - t.lat_from) / 40.0) {
      for (double w = -t.reach; w <= t.reach + 1e-9; w += t.reach / 10.0) {
        const Grid g = ll2en(p, t.lon0 + w, lat, t.zone);
        ASSERT_EQ(g.ier, 0);
        const Geo b = en2ll(p, g.e, g.n, g.zone);
        ASSERT_EQ(b.ier, 0);
        worst = std::max({worst, std::fabs(b.lon - (t.lon0 + w)), std::fabs(b.lat - lat)});
      }
    }
    EXPECT_LT(worst, t.tolerance_deg);
  }
}

// ---------------------------------------------------------------------------------------------
// Zones, the central meridian, and refusals.

TEST(Projection, ZoneIsComputedFromLongitude) {
  struct ZoneCase {
    double cm1, width, lon;
    int expect_ier, expect_zone;
  };
  const ZoneCase cases[] = {
      {-177, 6, 0.0, 0, 31},
      {-177, 6, -180.0, 0, 1},
      {-177, 6, -174.0, 0, 2},
      {-177, 6, -174.0001, 0, 1},
      {-177, 6, 179.99, 0, 60},
      {-177, 6, 180.0, 1, -5},
      {-177, 6, 144.4248, 0, 55},
      {111, 3, 118.0, 0, 3},  // 3-degree zones: 111, 114, 117...
      // West of zone 1: z = (LON - CM1)/width + 1.5 truncated toward zero; 0 is a zone.
      {3, 6, -1.0, 0, 0},
      {3, 6, -10.0, 0, 0},
      {3, 6, -16.0, 1, -5},
  };
  for (const ZoneCase& c : cases) {
    Definition s = utm(kWgs84);
    s.central_meridian = c.cm1;
    s.zone_width = c.width;
    const Params p = crdprm(s);
    const Grid g = ll2en(p, c.lon, 10.0, -5);
    EXPECT_EQ(g.ier, c.expect_ier) << c.lon;
    EXPECT_EQ(g.zone, c.expect_zone) << c.lon;  // a refused call leaves ZONE alone (-5)
  }
}

TEST(Projection, GivenZoneIsUsedEvenOutsideIt) {
  const Params p = crdprm(utm(kWgs84));
  const Proj zone30(utm_definition(30, kWgs84, false));
  const Grid g = ll2en(p, 3.5, 45.0, 30);  // 6.5 degrees east of zone 30's meridian
  ASSERT_EQ(g.ier, 0);
  EXPECT_EQ(g.zone, 30);
  const PJ_COORD r = zone30.forward(3.5, 45.0);
  EXPECT_LT(std::hypot(g.e - r.xy.x, g.n - r.xy.y), 0.01);
}

TEST(Projection, CentralMeridianGivesFalseEastingAndScaledArc) {
  Definition s = utm(kClarke1866);
  s.origin_lat = 12.5;
  s.false_easting = 321000.0;
  s.false_northing = 1000.0;
  s.scale_factor = 0.9999;
  const Params p = crdprm(s);
  for (double lat : {-60.0, -1.0, 0.0, 12.5, 33.0, 88.9}) {
    const Grid g = ll2en(p, -177.0 + 6.0 * 9, lat, 10);
    ASSERT_EQ(g.ier, 0);
    EXPECT_EQ(g.e, 321000.0) << lat;
    double a = p[7], e2 = p[10], phi = lat * M_PI / 180.0, phi0 = 12.5 * M_PI / 180.0, m, m0;
    lib().merid(&a, &e2, &phi, &m);
    lib().merid(&a, &e2, &phi0, &m0);
    EXPECT_NEAR(g.n, (m - m0) * 0.9999 + 1000.0, 1e-8) << lat;
  }
}

TEST(Projection, BadInputIsRefusedAndOutputsKept) {
  const Params tm = crdprm(utm(kWgs84));
  Params never_set{};
  Params code0 = tm;
  code0[0] = 0.4;  // rounds to 0
  Params no_width = tm;
  no_width[5] = 0.0;
  Params fixed_tm = no_width;
  fixed_tm[0] = 7.0;  // a code above 5 is Transverse Mercator without the zone-width rule
  const Params flat_cone = crdprm(conic(3, kWgs84, 30, -30, 0, 0));  // n = 0
  const Params pole_cone = crdprm(conic(3, kWgs84, 90, 60, 0, 0));
  const Params equator_cone = crdprm(conic(5, kWgs84, 0, 0, 0, 0));
  struct Case {
    const char* what;
    const Params* p;
    double lon, lat;
    int zone, expect;
  };
  const Case cases[] = {
      {"latitude 89.5", &tm, 3, 89.5, 31, 1},
      {"latitude -89.0001", &tm, 3, -89.0001, 31, 1},
      {"latitude 89 is allowed", &tm, 3, 89.0, 31, 0},
      {"longitude 180.5", &tm, 180.5, 0, 60, 1},
      {"longitude -181", &tm, -181, 0, 1, 1},
      {"zone 61", &tm, 3, 0, 61, 1},
      {"zone 60 given", &tm, 177, 0, 60, 0},
      {"never set up", &never_set, 3, 10, 31, 1},
      {"projection code rounding to 0", &code0, 3, 10, 31, 1},
      {"zone width 0", &no_width, 3, 10, 31, 1},
      {"zone width 0, code 7, zone given", &fixed_tm, 3, 10, 1, 0},
      {"zone width 0, code 7, zone computed", &fixed_tm, 3, 10, 0, 1},
      {"NaN latitude", &tm, 3, NAN, 31, 1},
      {"NaN longitude", &tm, NAN, 10, 31, 1},
      {"NaN longitude, zone computed", &tm, NAN, 10, 0, 1},
      {"cone with parallels symmetric about the equator", &flat_cone, 3, 10, 0, 1},
      {"cone with a parallel at the pole", &pole_cone, 3, 10, 0, 1},
      {"tangent cone on the equator", &equator_cone, 3, 10, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double lon = c.lon, lat = c.lat, e = -7.0, n = -8.0;
    int zone = c.zone, ier = -1;
    lib().ll2en(&lon, &lat, &zone, &e, &n, c.p->data(), &ier);
    EXPECT_EQ(ier, c.expect);
    if (c.expect != 0) {
      EXPECT_EQ(e, -7.0);
      EXPECT_EQ(n, -8.0);
      EXPECT_EQ(zone, c.zone);
    }
  }
  // LAT beyond 89 is refused for every projection.
  for (int projection : {1, 2, 3, 4, 5, 6}) {
    Definition s =
        projection >= 3 && projection <= 5 ? conic(projection, kWgs84, 20, 60, 40, 0) : utm(kWgs84);
    s.projection = projection;
    const Params p = crdprm(s);
    EXPECT_EQ(ll2en(p, 3.0, 89.5, 31).ier, 1) << projection;
    EXPECT_EQ(ll2en(p, 3.0, -89.5, 31).ier, 1) << projection;
    EXPECT_EQ(ll2en(p, 3.0, 88.5, 31).ier, 0) << projection;
  }
}

TEST(Projection, BadInputIsRefusedByTheInverse) {
  const Params tm = crdprm(utm(kWgs84));
  const Params albers = crdprm(conic(4, kClarke1866, 29.5, 45.5, 23, -96));
  const Params flat_cone = crdprm(conic(3, kWgs84, 30, -30, 0, 0));
  Params never_set{};
  struct Case {
    const char* what;
    const Params* p;
    double e, n;
    int zone, expect;
  };
  const Case cases[] = {
      {"zone 0", &tm, 500000, 1000000, 0, 1},
      {"zone 61", &tm, 500000, 1000000, 61, 1},
      {"zone 60", &tm, 500000, 1000000, 60, 0},
      {"never set up", &never_set, 500000, 1000000, 31, 1},
      {"NaN easting", &tm, NAN, 1000000, 31, 1},
      {"infinite northing", &tm, 500000, INFINITY, 31, 1},
      // The meridian quadrant is 10 001 966 m; beyond it there is no foot point.
      {"northing beyond the pole", &tm, 500000, 2e7, 31, 3},
      {"southing beyond the pole", &tm, 500000, -1.2e7, 31, 3},
      // 1e15 m: the arc's residual cannot get below a micrometre in double precision.
      {"foot point does not settle", &tm, 500000, 1e15, 31, 3},
      {"Albers position beyond the pole", &albers, 0, 3e7, 0, 3},
      {"unusable cone", &flat_cone, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double e = c.e, n = c.n, lon = -7.0, lat = -8.0;
    int zone = c.zone, ier = -1;
    lib().en2ll(&e, &n, &zone, &lon, &lat, c.p->data(), &ier);
    EXPECT_EQ(ier, c.expect);
    if (c.expect != 0) {
      EXPECT_EQ(lon, -7.0);
      EXPECT_EQ(lat, -8.0);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// CRDPRM's ellipsoid entries and MERID.

TEST(Projection, EllipsoidEntriesMatchPublishedConstants) {
  // WGS 84: NIMA TR8350.2 (3rd ed.), table 3.3; GRS 80: Moritz, "Geodetic Reference System
  // 1980", Bulletin Geodesique 54 (1980).
  struct Constants {
    EllipsoidCode ell;
    double b, e2, ep2;
  };
  const Constants table[] = {
      {kWgs84, 6356752.3142, 6.69437999014e-3, 6.73949674228e-3},
      {kGrs80, 6356752.3141, 6.69438002290e-3, 6.73949677548e-3},
  };
  for (const Constants& c : table) {
    const Params p = crdprm(utm(c.ell));
    EXPECT_EQ(p[7], c.ell.a);
    EXPECT_NEAR(p[8], c.b, 1e-4);
    EXPECT_NEAR(p[10], c.e2, 1e-14);
    EXPECT_NEAR(p[9], std::sqrt(c.e2), 1e-13);
    EXPECT_NEAR(p[11], c.ep2, 1e-14);
    EXPECT_NEAR(p[12], 1.0 / c.ell.rf, 1e-17);
    EXPECT_EQ(p[2], M_PI);
    EXPECT_EQ(p[3], 180.0 / M_PI);
  }
  // Unknown codes become code 1 (a = 6378160, 1/f = 298.25), written back.
  for (int code : {0, 23, -4}) {
    Definition s = utm(kWgs84);
    s.ellipsoid = code;
    Params p{};
    lib().crdprm(&s.ellipsoid, &s.projection, &s.option, &s.central_meridian, &s.origin_lat,
                 &s.parallel1, &s.parallel2, &s.false_easting, &s.false_northing, &s.scale_factor,
                 &s.zone_width, p.data());
    EXPECT_EQ(s.ellipsoid, 1) << code;
    EXPECT_EQ(p[7], 6378160.0);
    EXPECT_DOUBLE_EQ(p[12], 1.0 / 298.25);
  }
}

TEST(Projection, CrdprmLeavesEntriesOfOtherProjectionsAlone) {
  Params p;
  p.fill(-1.0);
  Definition tm = utm(kWgs84);
  tm.option = 17;
  lib().crdprm(&tm.ellipsoid, &tm.projection, &tm.option, &tm.central_meridian, &tm.origin_lat,
               &tm.parallel1, &tm.parallel2, &tm.false_easting, &tm.false_northing,
               &tm.scale_factor, &tm.zone_width, p.data());
  EXPECT_EQ(p[1], 17.0);
  for (int i = 17; i <= 20; ++i) EXPECT_EQ(p[i - 1], -1.0) << i;
  p.fill(-1.0);
  Definition lcc = conic(3, kWgs84, 20, 60, 40, 10);
  lib().crdprm(&lcc.ellipsoid, &lcc.projection, &lcc.option, &lcc.central_meridian, &lcc.origin_lat,
               &lcc.parallel1, &lcc.parallel2, &lcc.false_easting, &lcc.false_northing,
               &lcc.scale_factor, &lcc.zone_width, p.data());
  for (int i : {5, 6, 7, 14}) EXPECT_EQ(p[i - 1], -1.0) << i;
  EXPECT_DOUBLE_EQ(p[16], 10.0 * M_PI / 180.0);
}

double arc_integrand(double phi, void* e2p) {
  const double e2 = *static_cast<double*>(e2p);
  const double w = 1.0 - e2 * std::sin(phi) * std::sin(phi);
  return 1.0 / (w * std::sqrt(w));
}

// The meridian arc against the integral a(1-e^2) * int_0^phi (1 - e^2 sin^2)^-3/2 (GSL QAG).
// The e^6 series leaves at most 0.96 mm on WGS 84 (at latitude 70).
TEST(Projection, MeridianArcAgreesWithTheIntegral) {
  gsl_integration_workspace* ws = gsl_integration_workspace_alloc(200);
  double a = 6378137.0, e2 = crdprm(utm(kWgs84))[10];
  gsl_function f{&arc_integrand, &e2};
  for (double deg = -90.0; deg <= 90.0; deg += 2.5) {
    double phi = deg * M_PI / 180.0, m = NAN, integral = 0.0, err = 0.0;
    gsl_integration_qag(&f, 0.0, phi, 0.0, 1e-12, 200, GSL_INTEG_GAUSS61, ws, &integral, &err);
    lib().merid(&a, &e2, &phi, &m);
    EXPECT_NEAR(m, a * (1.0 - e2) * integral, 1e-3) << deg;
  }
  gsl_integration_workspace_free(ws);
  double zero = 0.0, m = 1.0;
  lib().merid(&a, &e2, &zero, &m);
  EXPECT_EQ(m, 0.0);
}

TEST(Projection, DecoratedNamesGiveTheSameResults) {
  const auto ll2en_d = zebtest::routine<decltype(&LL2EN)>(zebtest::decorated("LL2EN", 7));
  const auto en2ll_d = zebtest::routine<decltype(&EN2LL)>(zebtest::decorated("EN2LL", 7));
  ASSERT_NE(ll2en_d, nullptr);
  ASSERT_NE(en2ll_d, nullptr);
  const Params p = crdprm(utm(kWgs84));
  double lon = 151.2, lat = -33.9, e, n;
  int zone = 0, ier = -1;
  ll2en_d(&lon, &lat, &zone, &e, &n, p.data(), &ier);
  const Grid g = ll2en(p, lon, lat);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(zone, g.zone);
  EXPECT_EQ(e, g.e);
  EXPECT_EQ(n, g.n);
  double lon2, lat2;
  en2ll_d(&e, &n, &zone, &lon2, &lat2, p.data(), &ier);
  const Geo b = en2ll(p, e, n, zone);
  EXPECT_EQ(lon2, b.lon);
  EXPECT_EQ(lat2, b.lat);
}

}  // namespace
