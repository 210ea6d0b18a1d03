#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>

#include "viewers.h"

namespace velmo::bench {
namespace {

struct Summary {
  double median = NAN, low = NAN, high = NAN;
  int count = 0;
};

Summary Summarise(const Results& results, const std::string& viewer, const std::string& key) {
  std::vector<double> values;
  const auto it = results.runs.find(viewer);
  if (it != results.runs.end()) {
    for (const Figures& run : it->second) {
      const auto f = run.find(key);
      if (f != run.end() && !std::isnan(f->second)) values.push_back(f->second);
    }
  }
  Summary s;
  s.count = static_cast<int>(values.size());
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.low = values.front();
  s.high = values.back();
  return s;
}

std::string Number(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// "median (low–high) unit", or what stands in for a measure not taken.
std::string Cell(const Summary& s, int decimals, const std::string& unit, const char* missing = "cannot") {
  if (s.count == 0) return missing;
  std::string cell = Number(s.median, decimals) + unit;
  if (s.count > 1) cell += " (" + Number(s.low, decimals) + "–" + Number(s.high, decimals) + ")";
  return cell;
}

std::string Verdict(bool ok) { return ok ? "met" : "NOT met"; }

// The summaries of one set of results, by viewer and figure.
struct Sums {
  const Results& results;
  Summary operator()(const std::string& viewer, const std::string& key) const {
    return Summarise(results, viewer, key);
  }
};

// velmo's first frame against the least any program does to show frame 0.
void WriteFloorRatio(std::ostream& out, const Results& results) {
  const Sums sum{results};
  const Summary velmo = sum("velmo", "first_ms"), floor = sum(kFloor, "first_ms");
  if (velmo.count == 0 || floor.count == 0) return;
  out << "First frame, velmo / floor (" << kFloorLabel << "): " << Number(velmo.median / floor.median, 2)
      << "× (" << Number(velmo.median, 0) << " ms / " << Number(floor.median, 0) << " ms, medians).\n\n";
}

// The main table: one row per viewer, then velmo at its other paces.
void WriteViewerTable(std::ostream& out, const Results& results) {
  const Sums sum{results};
  const int runs = results.runs.count("velmo") ? static_cast<int>(results.runs.at("velmo").size()) : 0;

  out << "Medians of " << runs << " runs, lowest–highest in brackets. MB = 10^6 bytes.\n\n";
  out << "| viewer | first frame on screen | VmHWM | X server grew | CPU per frame shown, viewer + X server | "
         "at | CPU paused | quit |\n";
  out << "|---|---|---|---|---|---|---|---|\n";
  for (const std::string& viewer : results.viewers) {
    const bool velmo = viewer == "velmo";
    // The floor plays nothing: its playing figures are not missing, they do not apply.
    const char* not_playing = viewer == kFloor ? "–" : "cannot";
    out << "| " << (viewer == kFloor ? kFloorLabel : viewer) << " | "
        << Cell(sum(viewer, "first_ms"), 0, " ms", "never seen") << " | " << Cell(sum(viewer, "vmhwm_mb"), 1, " MB")
        << " | " << Cell(sum(viewer, "server_grew_mb"), 1, " MB", not_playing) << " | "
        << Cell(sum(viewer, "cpu_frame_ms"), 2, " ms", not_playing) << " | "
        << Cell(sum(viewer, "pace_fps"), 0, velmo ? "/s (pointer bottom-right)" : "/s", not_playing) << " | "
        << Cell(sum(viewer, "paused_pct"), 3, " %", not_playing) << " | "
        << Cell(sum(viewer, "quit_ms"), 1, " ms", "did not quit") << " |\n";
  }
  out << "| velmo at the start pace | | | | " << Cell(sum("velmo", "cpu_frame_start_ms"), 2, " ms")
      << " | 1/s | | |\n";
  out << "| velmo unthrottled | | | | " << Cell(sum("velmo", "cpu_frame_free_ms"), 2, " ms") << " | "
      << Cell(sum("velmo", "free_fps"), 0, "/s") << " | | |\n";
  if (results.runs.count(kVelmoBefore)) {
    out << "| " << kVelmoBefore << " at the start pace | | | | " << Cell(sum(kVelmoBefore, "cpu_frame_start_ms"), 2, " ms")
        << " | 1/s | | |\n";
  }
  for (const char* other : {kVelmoBefore, kVelmoUnderWine}) {
    if (!results.runs.count(other)) continue;
    out << "| " << other << " unthrottled | | | | " << Cell(sum(other, "cpu_frame_free_ms"), 2, " ms") << " | "
        << Cell(sum(other, "free_fps"), 0, "/s") << " | | |\n";
  }
  out << "\n";
  WriteFloorRatio(out, results);
}

// What reaching the first frame cost, and velmo's own share of a frame.
void WriteCpuNotes(std::ostream& out, const Results& results) {
  const Sums sum{results};
  out << "CPU used up to the first frame, viewer / X server:";
  for (const std::string& viewer : results.viewers) {
    out << " " << viewer << " " << Cell(sum(viewer, "first_cpu_ms"), 1, " ms") << " / "
        << Cell(sum(viewer, "first_server_cpu_ms"), 1, " ms") << ";";
  }
  out << "\n\n";
  out << "velmo's CPU per frame alone (without the X server): "
      << Cell(sum("velmo", "cpu_frame_viewer_ms"), 2, " ms") << " at the bottom-right pace.\n\n";
}

// velmo's pace at each pointer position: the steps its loop made (its own
// log) against the rules, what reached the screen, and what it cost.
void WritePaceTable(std::ostream& out, const Results& results) {
  const Sums sum{results};
  out << "Pace of velmo by pointer position: the period between the loop's steps from its own log "
         "(VELMO_PACE_LOG; steps counted between two refreshes are logged as one line with their number), "
         "against the pause the rules ask for (floor(Delay) + 1 us; one for a pause of none, as when the "
         "pointer is dragged off the picture with a button held); pictures that reached the screen; CPU as "
         "a share of one core, velmo alone and with the X server.\n\n";
  out << "| pace | rules' period | measured period | error | steps/s, rules | steps/s | pictures/s "
         "| CPU velmo | CPU velmo + X |\n";
  out << "|---|---|---|---|---|---|---|---|---|\n";
  for (const std::string pace : {"start", "top-left edge", "middle", "bottom-right", "dragged off"}) {
    const std::string key = "pace " + pace;
    out << "| " << pace << " | " << Cell(sum("velmo", key + " expected_ms"), 4, " ms", "no log") << " | "
        << Cell(sum("velmo", key + " period_ms"), 4, " ms", "no log") << " | "
        << Cell(sum("velmo", key + " err_pct"), 2, " %", "no log") << " | "
        << Cell(sum("velmo", key + " rules_steps_per_s"), 0, "", "no log") << " | "
        << Cell(sum("velmo", key + " steps_per_s"), 0, "", "no log") << " | "
        << Cell(sum("velmo", key + " pictures_per_s"), 1, "") << " | "
        << Cell(sum("velmo", key + " cpu_pct"), 1, " %") << " | "
        << Cell(sum("velmo", key + " cpu_with_server_pct"), 1, " %") << " |\n";
  }
  out << "\n";
}

// The targets, each against the peers measured in the same run.
void WriteTargets(std::ostream& out, const Results& results) {
  const Sums sum{results};
  auto best_peer = [&](const std::string& key) {
    std::optional<std::pair<double, std::string>> best;
    for (const std::string& viewer : results.viewers) {
      // velmo's own other builds are not its peers.
      if (viewer == "velmo" || viewer == kFloor || viewer == kVelmoBefore || viewer == kVelmoUnderWine) continue;
      const Summary s = sum(viewer, key);
      if (s.count > 0 && (!best || s.median < best->first)) best = {s.median, viewer};
    }
    return best;
  };
  const Summary first = sum("velmo", "first_ms"), memory = sum("velmo", "vmhwm_mb"),
                cpu = sum("velmo", "cpu_frame_ms"), paused = sum("velmo", "paused_pct"),
                quit = sum("velmo", "quit_ms"), error = sum("velmo", "pace_err_worst_pct"),
                skipped = sum("velmo", "skipped");
  out << "Targets:\n\n";
  if (const auto peer = best_peer("first_ms")) {
    const double ratio = first.median / peer->first;
    out << "- first frame: " << Number(ratio, 2) << " of the fastest peer (" << peer->second << "): "
        << Verdict(ratio < 1.0) << "\n";
  }
  out << "- VmHWM under 45 MB: " << Verdict(memory.median < 45) << "\n";
  const auto cpu_peer = best_peer("cpu_frame_ms");
  out << "- CPU per frame under 1.5 ms" << (cpu_peer ? " and below every peer (best: " + cpu_peer->second + ")" : "")
      << ": " << Verdict(cpu.median < 1.5 && (!cpu_peer || cpu.median < cpu_peer->first)) << "\n";
  out << "- CPU paused under 0.1 %: " << Verdict(paused.median < 0.1) << "\n";
  if (const auto peer = best_peer("quit_ms")) {
    out << "- quit no slower than the fastest peer (" << peer->second << ", " << Number(peer->first, 1)
        << " ms): " << Verdict(quit.median <= peer->first) << "\n";
  }
  out << "- pace error at every pointer position within 1 %: " << Verdict(error.count > 0 && error.high <= 1.0)
      << "; steps not on screen (one picture a refresh at most): "
      << (skipped.count ? Number(skipped.high, 0) : "unchecked") << "\n";
  const Summary top_left = sum("velmo", "pace top-left edge cpu_with_server_pct"),
                dragged = sum("velmo", "pace dragged off cpu_with_server_pct");
  out << "- at the fastest pace and dragged off, velmo + X within 5 % of a core: "
      << Verdict(top_left.count > 0 && dragged.count > 0 && top_left.high <= 5 && dragged.high <= 5) << "\n";
}

}  // namespace

std::string Report(const Results& results) {
  std::ostringstream out;
  WriteViewerTable(out, results);
  WriteCpuNotes(out, results);
  WritePaceTable(out, results);
  WriteTargets(out, results);
  return out.str();
}

}  // namespace velmo::bench
