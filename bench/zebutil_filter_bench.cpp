// FILTER_DATA_CHANNEL of libzebutil.so against a plain running-mean loop written by hand, on the
// same 16-bit samples into the same REAL output, for half-widths H from 1 to 1536 (a multiple of
// 256, where the library guards against means halfway between two REALs), one channel of
// one and one channel of four. The library is called through dlopen/dlsym by decorated name, as
// other programs call it. The plain loop keeps an integer running sum, holds the ends at the end
// values with separate head and tail loops, and multiplies by 1/(2H) once per sample; it is what
// the filter costs without the library's exact S/H/2 rounding. GSL's moving-window mean (DOUBLE
// input, a per-sample update of its own state) is timed beside both for reference.
//
// Both sides run interleaved, several rounds; prints the medians of CPU and wall time per sample
// and the median speed ratio (plain time / ours) against the target >= 1.0, and how many output
// samples of the plain loop differ from the library's (the library's are the window means of
// their definition; the plain loop's reciprocal is off in the last bit now and then).
#include <dlfcn.h>
#include <gsl/gsl_movstat.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/support/interleaved.hpp"
#include "zebutil_filters.h"

namespace {

constexpr int kSamples = 1'000'000;
constexpr int kCallsPerRun = 20;
constexpr int kRounds = 7;
constexpr int kRate = 10000;

using Filter = decltype(&FILTER_DATA_CHANNEL);

Filter filter() {
  static const Filter f = [] {
    void* h = dlopen(ZEBUTIL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", ZEBUTIL_LIBRARY, dlerror());
      std::abort();
    }
    auto fn = reinterpret_cast<Filter>(dlsym(h, "_FILTER_DATA_CHANNEL_32"));
    if (fn == nullptr) std::abort();
    return fn;
  }();
  return f;
}

// A noisy square-wave response of the given amplitude in every channel, RAW(NCH, NS).
std::vector<int16_t> samples(int nch, double amplitude) {
  std::mt19937 rng(2024);
  std::normal_distribution<double> noise(0.0, 400.0);
  std::vector<int16_t> raw(static_cast<size_t>(nch) * kSamples);
  for (int i = 0; i < kSamples; ++i) {
    for (int c = 0; c < nch; ++c) {
      const double v = ((i / 2500) % 2 ? amplitude : -amplitude) + noise(rng);
      raw[static_cast<size_t>(i) * nch + c] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
  }
  return raw;
}

// The mean of the 2H samples i-H .. i+H-1, held at the end values outside the record.
void plain_running_mean(const int16_t* raw, ptrdiff_t stride, long ns, long h, float* out) {
  auto at = [&](long p) { return raw[std::clamp<long>(p, 0, ns - 1) * stride]; };
  int64_t s = 0;
  for (long p = -h; p < h; ++p) s += at(p);
  const double inv = 1.0 / (2.0 * static_cast<double>(h));
  const int16_t first = raw[0];
  const int16_t last = raw[(ns - 1) * stride];
  long i = 0;
  for (const long head = std::min(h, ns); i < head; ++i) {
    out[i * stride] = static_cast<float>(static_cast<double>(s) * inv);
    s += at(i + h) - first;
  }
  for (const long middle = ns - h; i < middle; ++i) {
    out[i * stride] = static_cast<float>(static_cast<double>(s) * inv);
    s += raw[(i + h) * stride] - raw[(i - h) * stride];
  }
  for (; i < ns; ++i) {
    out[i * stride] = static_cast<float>(static_cast<double>(s) * inv);
    s += last - raw[(i - h) * stride];
  }
}

// The half-width the library derives from FREQ (a REAL quotient, truncated).
float freq_for(int h) { return static_cast<float>(kRate) / (2.0f * static_cast<float>(h)); }

}  // namespace

int main() {
  std::printf("FILTER_DATA_CHANNEL (libzebutil.so, dlsym'd) vs a plain running-mean loop, "
              "%d samples x %d calls per run, %d interleaved rounds\n",
              kSamples, kCallsPerRun, kRounds);
  std::printf("Both read RAW(NCH, NS) 16-bit and write OUT(NCH, NS) REAL, channel ICH = 1.\n\n");
  bench_timing::print_speed_header("case", "plain ns/item");
  bool all_met = true;
  std::vector<std::string> gsl_lines;
  // The last case is loud (+-20000): its window means reach the REAL halfway points the
  // library guards against when H is a multiple of 256 (1536 here).
  struct Case {
    int nch;
    double amplitude;
    std::vector<int> half_widths;
  };
  const Case cases[] = {{1, 8000.0, {1, 5, 50, 500, 1536}},
                        {4, 8000.0, {1, 5, 50, 500, 1536}},
                        {1, 20000.0, {500, 1536}}};
  for (const Case& cs : cases) {
    const int nch = cs.nch;
    const std::vector<int16_t> raw = samples(nch, cs.amplitude);
    std::vector<float> ours(static_cast<size_t>(nch) * kSamples);
    std::vector<float> plain(ours.size());
    for (const int h : cs.half_widths) {
      const float freq = freq_for(h);
      const int rate = kRate, ns = kSamples, ich = 1;
      std::vector<bench_timing::Side> sides(2);
      sides[0].run = [&] {
        for (int k = 0; k < kCallsPerRun; ++k)
          filter()(nullptr, &freq, &rate, &nch, &ns, &ich, raw.data(), ours.data());
      };
      sides[1].run = [&] {
        for (int k = 0; k < kCallsPerRun; ++k)
          plain_running_mean(raw.data(), nch, ns, h, plain.data());
      };
      // GSL, for reference only (not a target): a contiguous DOUBLE copy of the channel.
      gsl_vector* x = gsl_vector_alloc(kSamples);
      gsl_vector* y = gsl_vector_alloc(kSamples);
      for (int i = 0; i < kSamples; ++i) gsl_vector_set(x, i, raw[static_cast<size_t>(i) * nch]);
      gsl_movstat_workspace* w = gsl_movstat_alloc2(h, h - 1);
      sides.push_back({"gsl", [&] {
                         for (int k = 0; k < kCallsPerRun; ++k)
                           gsl_movstat_mean(GSL_MOVSTAT_END_PADVALUE, x, y, w);
                       }});
      bench_timing::run_interleaved(sides, kRounds);

      long differing = 0;
      double worst = 0.0;
      for (int i = 0; i < kSamples; ++i) {
        const float a = ours[static_cast<size_t>(i) * nch], b = plain[static_cast<size_t>(i) * nch];
        if (a != b) ++differing;
        worst = std::max(worst, std::fabs(static_cast<double>(a) - b));
      }
      char label[64];
      std::snprintf(label, sizeof label, "NCH %d, H %d, +-%.0f", nch, h, cs.amplitude);
      all_met &= bench_timing::print_speed(label, sides[0], sides[1],
                                           static_cast<double>(kSamples) * kCallsPerRun, 1.0);
      std::printf("%-40s plain differs in %ld of %d samples (largest %.3g)\n", "", differing,
                  kSamples, worst);
      char line[160];
      std::snprintf(line, sizeof line, "%-40s GSL %.2f ns/sample CPU (speed of ours %.2f)", label,
                    bench_timing::median(sides[2].cpu) / kSamples / kCallsPerRun * 1e9,
                    1.0 / bench_timing::median_ratio(sides[0].cpu, sides[2].cpu));
      gsl_lines.emplace_back(line);
      gsl_movstat_free(w);
      gsl_vector_free(y);
      gsl_vector_free(x);
    }
  }
  std::printf("\nFor reference, gsl_movstat_mean (DOUBLE input, same rounds):\n");
  for (const std::string& l : gsl_lines) std::printf("%s\n", l.c_str());
  std::printf("\nFILTER_DATA_CHANNEL >= 1.0 x the plain loop in every case: %s\n",
              all_met ? "met" : "NOT met");
  return 0;
}
