// CONVR2Z, CONVZ2R, CONVZ2P, CONVR2C and the not-provided modelling
// routines, called through dlopen/dlsym.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "zeb_loader.hpp"
#include "zebutil_modelling.h"

namespace {

// Looks up the four conversions by their export names, and each test calls through these pointers.
struct Conv {
  decltype(&CONVR2Z) r2z = zebtest::routine<decltype(&CONVR2Z)>("CONVR2Z");
  decltype(&CONVZ2R) z2r = zebtest::routine<decltype(&CONVZ2R)>("CONVZ2R");
  decltype(&CONVZ2P) z2p = zebtest::routine<decltype(&CONVZ2P)>("CONVZ2P");
  decltype(&CONVR2C) r2c = zebtest::routine<decltype(&CONVR2C)>("CONVR2C");
};

// A function-local static, so the lookups run once, on first use, and are shared by all tests.
const Conv& lib() {
  static const Conv c;
  return c;
}

TEST(Convr2z, HandValue) {
  // rho = 100 ohm-m, T = 1 s, phase 45 degrees:
  //   omega = 2 pi = 6.283185307, rho omega mu0 = 100 x 6.283185307 x 1.2566368e-6
  //   = 7.895683e-4, |Z| = 0.028099256 ohm, Re Z = Im Z = |Z|/sqrt(2) = 0.0198691745.
  float rho = 100.0f, phase = 45.0f, period = 1.0f;
  float z[2] = {0, 0};
  // Z comes back as two floats, real part then imaginary part.
  lib().r2z(&rho, &phase, &period, z);
  EXPECT_NEAR(z[0], 0.0198691745f, 2e-9f);
  EXPECT_NEAR(z[1], 0.0198691745f, 2e-9f);
  // Z/(i omega): |C| = |Z|/omega = sqrt(rho mu0/omega) = sqrt(100 x 2.0000e-7) = 0.00447214,
  // at -45 degrees: (0.00316228, -0.00316228).
  float c[2] = {0, 0};
  lib().r2c(&rho, &phase, &period, c);
  EXPECT_NEAR(c[0], 0.00316227733f, 2e-10f);
  EXPECT_NEAR(c[1], -0.00316227733f, 2e-10f);
  // Converting the computed Z back must give the inputs again: 100 ohm-m and 45 degrees.
  EXPECT_NEAR(lib().z2r(z, &period), 100.0f, 1e-4f);
  EXPECT_NEAR(lib().z2p(z, &period), 45.0f, 1e-5f);
}

TEST(Convr2z, SecondHandValue) {
  // rho = 10, phase 30, T = 0.01 s: omega = 628.3185, |Z| = sqrt(10 x 628.3185 x 1.2566368e-6)
  // = 0.0888576495; Z = |Z| (cos 30, sin 30) = (0.0769529818, 0.0444288248).
  float rho = 10.0f, phase = 30.0f, period = 0.01f;
  float z[2];
  lib().r2z(&rho, &phase, &period, z);
  EXPECT_NEAR(z[0], 0.0769529818f, 1e-8f);
  EXPECT_NEAR(z[1], 0.0444288248f, 1e-8f);
}

TEST(Convr2z, RoundTrips) {
  // A fixed seed makes the 2000 random cases the same on every run.
  std::mt19937 rng(2);
  // Resistivity and period are drawn log-uniformly over 0.1..1e5 ohm-m and 1e-4..1e4 s, and phase
  // uniformly over -179..180 degrees.
  std::uniform_real_distribution<double> log_rho(-1.0, 5.0), log_t(-4.0, 4.0), ph(-179.0, 180.0);
  for (int k = 0; k < 2000; ++k) {
    float rho = static_cast<float>(std::pow(10.0, log_rho(rng)));
    float period = static_cast<float>(std::pow(10.0, log_t(rng)));
    float phase = static_cast<float>(ph(rng));
    float z[2], c[2];
    lib().r2z(&rho, &phase, &period, z);
    lib().r2c(&rho, &phase, &period, c);
    // The resistivity tolerance is relative, 2 parts per million, while the phase tolerance is
    // absolute in degrees.
    EXPECT_NEAR(lib().z2r(z, &period), rho, 2e-6 * rho);
    EXPECT_NEAR(lib().z2p(z, &period), phase, 2e-4);
    // C (i omega) = Z
    const double omega = 2.0 * 3.14159265358979323846 / period;
    // Multiplying c0 + i c1 by i omega gives -c1 omega + i c0 omega.
    const double zr = -c[1] * omega, zi = c[0] * omega;
    const double mod = std::hypot(z[0], z[1]);
    // The tolerance scales with |Z|, since Z spans many orders of magnitude across the cases.
    EXPECT_NEAR(zr, z[0], 1e-6 * mod);
    EXPECT_NEAR(zi, z[1], 1e-6 * mod);
  }
}

// Phase is given in degrees in -180..180: the negative real axis gives +180, and both signed zeros
// give 0.
TEST(Convz2p, QuadrantsAndZero) {
  float period = 1.0f;
  auto phase = [&](float re, float im) {
    const float z[2] = {re, im};
    return lib().z2p(z, &period);
  };
  EXPECT_FLOAT_EQ(phase(1.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(phase(0.0f, 2.0f), 90.0f);
  EXPECT_FLOAT_EQ(phase(-3.0f, 0.0f), 180.0f);
  EXPECT_FLOAT_EQ(phase(0.0f, -1.0f), -90.0f);
  EXPECT_FLOAT_EQ(phase(-1.0f, -1.0f), -135.0f);
  // (0, 0) has no direction, and the routine returns exactly 0 for it.
  EXPECT_EQ(phase(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(phase(-0.0f, 0.0f), 0.0f);
  // the period is not read
  const float z[2] = {1.0f, 1.0f};
  EXPECT_FLOAT_EQ(lib().z2p(z, nullptr), 45.0f);
}

// A period that is zero, negative, infinite or NaN makes every output NaN. So does a negative
// resistivity, while zero resistivity gives exactly zero.
TEST(Conversions, OutOfRangeArgumentsGiveNan) {
  float z[2], c[2];
  for (float period : {0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()}) {
    float rho = 10.0f, phase = 45.0f;
    lib().r2z(&rho, &phase, &period, z);
    EXPECT_TRUE(std::isnan(z[0]) && std::isnan(z[1])) << "PERIOD " << period;
    lib().r2c(&rho, &phase, &period, c);
    EXPECT_TRUE(std::isnan(c[0]) && std::isnan(c[1]));
    const float zz[2] = {0.1f, 0.1f};
    EXPECT_TRUE(std::isnan(lib().z2r(zz, &period)));
  }
  float rho = -1.0f, phase = 0.0f, period = 1.0f;
  lib().r2z(&rho, &phase, &period, z);
  EXPECT_TRUE(std::isnan(z[0]) && std::isnan(z[1]));
  rho = 0.0f;  // zero resistivity: zero impedance
  lib().r2z(&rho, &phase, &period, z);
  EXPECT_EQ(z[0], 0.0f);
  EXPECT_EQ(z[1], 0.0f);
}

// The modelling routines are not provided: they return without reading or writing anything.
TEST(ModellingNotProvided, EveryOutputIsLeftUntouched) {
  // Sixteen buffers of 64 floats, each filled with its own value 3.25 + k, so that a write into
  // any of them shows up.
  std::vector<float> buffers[16];
  void* a[16];
  for (int k = 0; k < 16; ++k) {
    buffers[k].assign(64, 3.25f + k);
    a[k] = buffers[k].data();
  }
  auto untouched = [&] {
    for (int k = 0; k < 16; ++k) {
      for (float v : buffers[k]) {
        if (v != 3.25f + k) return false;
      }
    }
    return true;
  };
  // The four routines take 10, 13, 12 and 16 arguments, and each gets the first that many buffer
  // addresses.
  zebtest::routine<decltype(&MT2DRESPONSE)>("MT2DRESPONSE")(a[0], a[1], a[2], a[3], a[4], a[5],
                                                            a[6], a[7], a[8], a[9]);
  EXPECT_TRUE(untouched());
  zebtest::routine<decltype(&RHOPLUS)>("RHOPLUS")(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                                                  a[8], a[9], a[10], a[11], a[12]);
  EXPECT_TRUE(untouched());
  zebtest::routine<decltype(&MTCOMP)>("MTCOMP")(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                                                a[8], a[9], a[10], a[11]);
  EXPECT_TRUE(untouched());
  zebtest::routine<decltype(&KQMAGNET)>("KQMAGNET")(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                                                    a[8], a[9], a[10], a[11], a[12], a[13], a[14],
                                                    a[15]);
  EXPECT_TRUE(untouched());
  // nothing is read either: null addresses are harmless
  zebtest::routine<decltype(&KQMAGNET)>("KQMAGNET")(
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
