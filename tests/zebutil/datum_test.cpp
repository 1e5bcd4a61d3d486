// DEFINE_DATUM and CONVERT_DATUM through dlopen, against PROJ's cart and helmert operations
// and against the worked example of the EPSG guidance note.
//
// The library composes the rotations as R = R1(RX) R2(RY) R3(RZ) (coordinate-frame signs).
// PROJ's helmert with +exact composes them the other way round (R3 R2 R1); the two agree to
// second order in the angles: 0.02 mm for the sub-arcsecond rotations of real datum shifts,
// 1.3 mm for rotations of 1.5, 2.5 and 3.5 arc-seconds. So real datum shifts are compared
// with a single helmert step, and large rotations with a pipeline of one helmert step per
// axis in the library's order.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "projection_fixture.hpp"

namespace {

using namespace geotest;

using Datum = std::array<double, 17>;

struct Shift {
  const char* name;
  EllipsoidCode from, to;
  double dx, dy, dz, rx, ry, rz, ppm;
  double lon_from, lon_to, lat_from, lat_to;  // the area the shift is used in
};

Datum define(const Shift& s) {
  Datum d{};
  lib().define_datum(&s.dx, &s.dy, &s.dz, &s.rx, &s.ry, &s.rz, &s.ppm, d.data());
  return d;
}

struct Position {
  double lon, lat, h;
};

Position convert(int direction, const Params& p1, const Params& p2, Datum& d, Position in) {
  Position out{NAN, NAN, NAN};
  int dir = direction;
  if (direction >= 0) {
    lib().convert_datum(&dir, &in.lon, &in.lat, &in.h, p1.data(), &out.lon, &out.lat, &out.h,
                        p2.data(), d.data());
  } else {
    lib().convert_datum(&dir, &out.lon, &out.lat, &out.h, p1.data(), &in.lon, &in.lat, &in.h,
                        p2.data(), d.data());
  }
  return out;
}

std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string cart(const EllipsoidCode& e) { return "+proj=cart" + ellps(e); }

// One helmert step, PROJ's coordinate-frame convention, rotations exact.
std::string single_step(const Shift& s) {
  return "+proj=pipeline +step " + cart(s.from) + " +step +proj=helmert +x=" + num(s.dx) +
         " +y=" + num(s.dy) + " +z=" + num(s.dz) + " +rx=" + num(s.rx) + " +ry=" + num(s.ry) +
         " +rz=" + num(s.rz) + " +s=" + num(s.ppm) +
         " +convention=coordinate_frame +exact +step +inv " + cart(s.to);
}

// R3 first, then R2, then R1, then scale and translation: X' = s R1 R2 R3 X + T.
std::string axis_by_axis(const Shift& s) {
  const std::string frame = " +convention=coordinate_frame +exact";
  return "+proj=pipeline +step " + cart(s.from) + " +step +proj=helmert +rz=" + num(s.rz) + frame +
         " +step +proj=helmert +ry=" + num(s.ry) + frame + " +step +proj=helmert +rx=" + num(s.rx) +
         frame + " +step +proj=helmert +x=" + num(s.dx) + " +y=" + num(s.dy) + " +z=" + num(s.dz) +
         " +s=" + num(s.ppm) + " +step +inv " + cart(s.to);
}

// Largest ground and height differences from PROJ over the shift's area, both directions.
void compare_with_proj(const Shift& s, const std::string& pipeline) {
  SCOPED_TRACE(s.name);
  const Proj proj(pipeline);
  ASSERT_TRUE(proj.ok());
  const Params p1 = crdprm(utm(s.from));
  const Params p2 = crdprm(utm(s.to));
  Datum d = define(s);
  double worst_ground = 0.0;
  double worst_height = 0.0;
  for (double lat = s.lat_from; lat <= s.lat_to + 1e-9; lat += (s.lat_to - s.lat_from) / 8) {
    for (double lon = s.lon_from; lon <= s.lon_to + 1e-9; lon += (s.lon_to - s.lon_from) / 8) {
      for (double h : {-50.0, 0.0, 800.0, 4000.0}) {
        const Position fwd = convert(1, p1, p2, d, {lon, lat, h});
        const PJ_COORD r = proj.geo(PJ_FWD, lon, lat, h);
        worst_ground =
            std::max(worst_ground, ground_metres(fwd.lon - r.xyzt.x, fwd.lat - r.xyzt.y, fwd.lat));
        worst_height = std::max(worst_height, std::fabs(fwd.h - r.xyzt.z));
        const Position rev = convert(-1, p1, p2, d, {lon, lat, h});
        const PJ_COORD q = proj.geo(PJ_INV, lon, lat, h);
        worst_ground =
            std::max(worst_ground, ground_metres(rev.lon - q.xyzt.x, rev.lat - q.xyzt.y, rev.lat));
        worst_height = std::max(worst_height, std::fabs(rev.h - q.xyzt.z));
      }
    }
  }
  EXPECT_LT(worst_ground, 1e-3);
  EXPECT_LT(worst_height, 1e-3);
  char measured[96];
  std::snprintf(measured, sizeof measured, "ground %.2g m, height %.2g m", worst_ground,
                worst_height);
  ::testing::Test::RecordProperty(s.name, measured);
}

// Parameter sets of the size real datum shifts have, written in the coordinate-frame
// convention: Airy 1830 to WGS 84 over Britain (the magnitudes of EPSG:1314), Australian
// National to GRS 80 (AGD66 to GDA94's magnitudes), International 1924 to WGS 84 by
// translation only, and Krassovsky to WGS 84 with a larger scale.
const Shift kRealShifts[] = {
    {"Airy 1830 to WGS 84", kAiry1830, kWgs84, 446.448, -125.157, 542.06, -0.1502, -0.247, -0.8421,
     -20.4894, -8.0, 2.0, 49.0, 61.0},
    {"Australian National to GRS 80",
     {1, 6378160.0, 298.25},
     kGrs80,
     -117.808,
     -51.536,
     137.784,
     0.303,
     0.446,
     0.234,
     -0.29,
     112.0,
     154.0,
     -44.0,
     -10.0},
    {"International 1924 to WGS 84", kInternational, kWgs84, -87.0, -98.0, -121.0, 0, 0, 0, 0,
     -10.0, 30.0, 35.0, 70.0},
    {"Krassovsky 1940 to WGS 84", kKrassovsky, kWgs84, 23.92, -141.27, -80.9, 0.0, -0.35, -0.82,
     -0.12, 20.0, 180.0, 40.0, 80.0},
};

TEST(Datum, RealShiftsAgreeWithProjHelmert) {
  for (const Shift& s : kRealShifts) compare_with_proj(s, single_step(s));
}

TEST(Datum, LargeRotationsAgreeWithProjAxisByAxis) {
  const Shift large[] = {
      {"arc-second rotations", kWgs72, kWgs84, 100, -50, 30, 1.5, -2.5, 3.5, 4.2, -180, 180, -80,
       80},
      {"arc-minute rotations", kClarke1866, kGrs80, -8.0, 160.0, 176.0, 60.0, -120.0, 180.0, 15.0,
       -180, 180, -85, 85},
  };
  for (const Shift& s : large) compare_with_proj(s, axis_by_axis(s));
}

// EPSG Guidance Note 7-2 (May 2005), worked example 2.4.3.2: WGS 72 to
// WGS 84, tZ = +4.5 m, dS = +0.219 ppm, rZ = +0.554" position vector, i.e. -0.554" coordinate
// frame: (3657660.66, 255768.55, 5201382.11) m becomes (3657660.78, 255778.43, 5201387.75) m.
// The Cartesian input is taken to geographic and the result back with PROJ's cart.
TEST(Datum, EpsgGuidanceNoteExample) {
  const Shift s{
      "WGS 72 to WGS 84", kWgs72, kWgs84, 0.0, 0.0, 4.5, 0.0, 0.0, -0.554, 0.219, 0, 0, 0, 0};
  const Proj wgs72(cart(kWgs72));
  const Proj wgs84(cart(kWgs84));
  ASSERT_TRUE(wgs72.ok() && wgs84.ok());
  const PJ_COORD geo72 = wgs72.inverse(3657660.66, 255768.55, 5201382.11);
  const Params p1 = crdprm(utm(kWgs72));
  const Params p2 = crdprm(utm(kWgs84));
  Datum d = define(s);
  const Position out = convert(1, p1, p2, d, {geo72.xyzt.x, geo72.xyzt.y, geo72.xyzt.z});
  const PJ_COORD xyz = wgs84.forward(out.lon, out.lat, out.h);
  EXPECT_NEAR(xyz.xyz.x, 3657660.78, 0.006);
  EXPECT_NEAR(xyz.xyz.y, 255778.43, 0.006);
  EXPECT_NEAR(xyz.xyz.z, 5201387.75, 0.006);
}

TEST(Datum, RecordHoldsArgumentsScaleAndExactRotation) {
  // Rotations of a degree or more: a small-angle matrix would be visibly non-orthogonal.
  const Shift s{"", kWgs84, kWgs84, 1.0, 2.0, 3.0, 3600.0, -7200.0, 5400.0, 12.5, 0, 0, 0, 0};
  const Datum d = define(s);
  const double args[7] = {1.0, 2.0, 3.0, 3600.0, -7200.0, 5400.0, 12.5};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d[i], args[i]) << i + 1;
  EXPECT_DOUBLE_EQ(d[7], 1.0000125);
  const double* R = d.data() + 8;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double dot = 0.0;
      for (int k = 0; k < 3; ++k) dot += R[3 * i + k] * R[3 * j + k];
      EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-15) << i << j;
    }
  }
  // Row 1 is (cos RY cos RZ, cos RY sin RZ, -sin RY).
  const double ry = -2.0 * M_PI / 180.0, rz = 1.5 * M_PI / 180.0;
  EXPECT_NEAR(R[0], std::cos(ry) * std::cos(rz), 1e-15);
  EXPECT_NEAR(R[1], std::cos(ry) * std::sin(rz), 1e-15);
  EXPECT_NEAR(R[2], -std::sin(ry), 1e-15);
}

TEST(Datum, ZeroShiftOnOneEllipsoidReturnsTheInput) {
  const Params p = crdprm(utm(kGrs80));
  Datum d{};  // all zero: completed on first use
  double worst_deg = 0.0;
  double worst_h = 0.0;
  for (double lat = -89.5; lat <= 89.5; lat += 8.5) {
    for (double lon = -179.0; lon <= 180.0; lon += 23.0) {
      for (double h : {-400.0, 0.0, 9000.0}) {
        const Position out = convert(1, p, p, d, {lon, lat, h});
        worst_deg = std::max({worst_deg, std::fabs(out.lon - lon), std::fabs(out.lat - lat)});
        worst_h = std::max(worst_h, std::fabs(out.h - h));
      }
    }
  }
  // Bowring's single step leaves about 3e-11 degrees (3 micrometres).
  EXPECT_LT(worst_deg, 1e-10);
  EXPECT_LT(worst_h, 1e-5);
  EXPECT_EQ(d[7], 1.0);  // the record was completed
}

TEST(Datum, ReverseUndoesForward) {
  for (const Shift& s : kRealShifts) {
    SCOPED_TRACE(s.name);
    const Params p1 = crdprm(utm(s.from));
    const Params p2 = crdprm(utm(s.to));
    Datum d = define(s);
    for (double lat = s.lat_from; lat <= s.lat_to; lat += 3.0) {
      const Position start{0.5 * (s.lon_from + s.lon_to), lat, 250.0};
      const Position there = convert(1, p1, p2, d, start);
      const Position back = convert(-1, p1, p2, d, there);
      EXPECT_NEAR(back.lon, start.lon, 1e-10);
      EXPECT_NEAR(back.lat, start.lat, 1e-10);
      EXPECT_NEAR(back.h, start.h, 1e-5);
    }
  }
}

TEST(Datum, IncompleteRecordIsCompletedInPlace) {
  const Shift& s = kRealShifts[0];
  const Params p1 = crdprm(utm(s.from));
  const Params p2 = crdprm(utm(s.to));
  Datum full = define(s);
  Datum partial{};
  const double seven[7] = {s.dx, s.dy, s.dz, s.rx, s.ry, s.rz, s.ppm};
  std::copy(seven, seven + 7, partial.begin());
  const Position a = convert(1, p1, p2, partial, {-1.5, 52.0, 60.0});
  const Position b = convert(1, p1, p2, full, {-1.5, 52.0, 60.0});
  EXPECT_EQ(partial, full);
  EXPECT_EQ(a.lon, b.lon);
  EXPECT_EQ(a.lat, b.lat);
  EXPECT_EQ(a.h, b.h);
}

}  // namespace
