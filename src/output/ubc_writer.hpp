#pragma once
// The UBC writer: for one station of a line, or every station, the input files of a
// one-dimensional time-domain EM inversion, each station in its own folder:
//
//   waveform.dat   the transmitter waveform (quarter period and ramps), for a station with readings
//   invert.in      the control file: loop geometry, the observed decay with its uncertainties,
//                  and the names of the model and weight files beside it
//   startng.mod, refernc.mod, smalest.wts, flatest.wts
//                  starting and reference models and the smallness and flatness weights, as
//                  many layers as the smoothness setting
//
// One station goes into <folder>/<station>; "All" into <folder>/<line>/<station>, every folder
// name cut to 8 characters and made safe. Existing folders are reused.
#include "common/interaction.hpp"
#include "database/engine.hpp"
#include "output/output_job.hpp"

namespace veldar::output {

// The fixed names of the files of a station's folder.
inline constexpr const char* kUbcWaveformFile = "waveform.dat";
inline constexpr const char* kUbcControlFile = "invert.in";
inline constexpr const char* kUbcStartModelFile = "startng.mod";
inline constexpr const char* kUbcReferenceModelFile = "refernc.mod";
inline constexpr const char* kUbcSmallnessFile = "smalest.wts";
inline constexpr const char* kUbcFlatnessFile = "flatest.wts";

// Writes the request's station(s) into request.folder (created when missing). Checks, and the
// refusal of folder names that collide or ramps that do not fit in a quarter period, come before
// any folder or file is made. A station without any transmitter frequency is skipped with a log
// line. `count` is the number of data lines written. Throws db::EngineError only from reading
// the survey before anything is written.
OutputResult write_ubc(db::Database& db, Interaction& ui, const OutputRequest& request);

}  // namespace veldar::output
