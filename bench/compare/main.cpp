// Measures velmo against the viewers people already use to loop pictures,
// side by side on one private X server and the same 24 frames, and prints
// the table. Usage: velmo_compare [--runs N] [--only velmo,feh,...] [--first-only]
// [--out FILE] [--verbose] [--wine VELMO_EXE] [--before VELMO]
//
// --wine adds velmo.exe run through Wine (in the Wine prefix this process's
// environment names) as a row of its own: Wine on Linux, not Windows.
// --before adds another build of velmo (an earlier commit's, say) as a row
// of its own, "velmo before", so that a change is measured side by side.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "measure.h"
#include "report.h"
#include "kit/x/xvfb_server.h"

namespace {

// Whether `--only` (",velmo,feh,", or empty for every viewer) names `viewer`.
bool Chosen(const std::string& only, const std::string& viewer) {
  return only.empty() || only.find("," + viewer + ",") != std::string::npos;
}

// Every figure of every run, one a line: viewer, run, name, value.
void WriteRawFigures(const std::string& path, const velmo::bench::Results& results) {
  std::ofstream raw(path);
  for (const auto& [viewer, figures_per_run] : results.runs) {
    for (std::size_t r = 0; r < figures_per_run.size(); ++r) {
      for (const auto& [key, value] : figures_per_run[r]) {
        raw << viewer << '\t' << r + 1 << '\t' << key << '\t' << value << '\n';
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool verbose = false;
  bool first_only = false;
  std::string only;
  std::string out_path;
  std::string wine_exe;
  std::string before_binary;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (arg == "--only" && i + 1 < argc) {
      only = ',';
      only.append(argv[++i]).push_back(',');
    } else if (arg == "--out" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--wine" && i + 1 < argc) {
      wine_exe = argv[++i];
    } else if (arg == "--before" && i + 1 < argc) {
      before_binary = argv[++i];
    } else if (arg == "--first-only") {
      first_only = true;
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--only velmo,feh,...] [--first-only] [--out FILE] [--verbose] [--wine VELMO_EXE] [--before VELMO]\n", argv[0]);
      return 2;
    }
  }
  try {
    velmo::testkit::XvfbServer server;
    const std::string log = out_path.empty() ? "/dev/null" : out_path + ".viewers.log";
    velmo::bench::Bench bench(server.Display(), log, verbose, first_only);
    velmo::bench::Results results;
    auto viewers = velmo::bench::Viewers(VELMO_BINARY, VELMO_FLOOR_BINARY, VELMO_FRAMES_DIR);
    if (!wine_exe.empty()) viewers.push_back(velmo::bench::VelmoUnderWine(wine_exe));
    if (!before_binary.empty()) viewers.push_back(velmo::bench::VelmoBefore(before_binary));
    for (const auto& viewer : viewers) {
      if (Chosen(only, viewer.name)) results.viewers.push_back(viewer.name);
    }
    for (int run = 1; run <= runs; ++run) {
      // Each run starts with another viewer, so that none always follows the same one.
      for (std::size_t i = 0; i < viewers.size(); ++i) {
        const auto& viewer = viewers[(i + static_cast<std::size_t>(run) - 1) % viewers.size()];
        if (!Chosen(only, viewer.name)) continue;
        std::fprintf(stderr, "run %d/%d: %s\n", run, runs, viewer.name.c_str());
        results.runs[viewer.name].push_back(bench.Measure(viewer));
      }
    }
    const std::string report = velmo::bench::Report(results);
    std::fputs(report.c_str(), stdout);
    if (!out_path.empty()) {
      std::ofstream(out_path) << report;
      WriteRawFigures(out_path + ".raw", results);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmo_compare: %s\n", error.what());
    return 1;
  }
  return 0;
}
