#include "measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include "pictures/frame_size.h"
#include "window_rules/picture_scale.h"
#include "playback/playback_loop.h"
#include "playback/pointer_control.h"
#include "kit/program/child_process.h"
#include "kit/program/pace_log_lines.h"
#include "kit/program/proc_stats.h"

namespace velmo::bench {
namespace {

using testkit::ChildProcess;
using testkit::CpuOf;
using testkit::CpuTime;
using testkit::NowMs;

// Each viewer decodes and converts colours its own way, so a sample may be
// off by a little, and a few may be covered by the pointer, but a
// half-painted picture fails: a sample every 7 pixels each way.
constexpr testkit::MatchRule kAnyViewer{.Step = 7, .First = 3, .Noise = 90, .AllowedOff = 0.01};

// Peak resident memory and resident memory now, in bytes.
double PeakMemory(pid_t pid) { return static_cast<double>(testkit::PeakResidentKiB(pid).value_or(0)) * 1024.0; }
double ResidentMemory(pid_t pid) { return static_cast<double>(testkit::ResidentKiB(pid).value_or(0)) * 1024.0; }

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool Overlaps(const Rect& a, const Rect& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

// Microseconds velmo pauses with the pointer at client pixel (x, y): its own rules.
std::int64_t VelmoPauseAt(int x, int y) {
  PlaybackState state;
  const PicturePoint at = ToPictureUnits(x, y);
  OnPointerMove(state, at.X, at.Y);
  return PauseCounts(state.Delay);
}

// Where velmo writes its pace log (VELMO_PACE_LOG): steps of the loop, a
// line "s T SLOT" each or "s T SLOT N" for N made at once, a picture sent to
// the screen "p T SLOT", T in microseconds on the monotonic clock NowMs()
// reads too.
std::filesystem::path PaceLogPath() {
  return std::filesystem::temp_directory_path() / ("velmo-bench-pace-" + std::to_string(getpid()) + ".log");
}

// The steps velmo logged between two moments.
struct LoggedSteps {
  long long steps = 0;              // all of them
  long long first_line_steps = 0;   // those of the first line
  double first_ms = 0, last_ms = 0; // the first line's time and the last's
  // The time between steps, from the first line to the last: the steps
  // of the first line were made by its time.
  double PeriodMs() const {
    return steps > first_line_steps ? (last_ms - first_ms) / static_cast<double>(steps - first_line_steps) : NAN;
  }
};

// The steps velmo logged between `from_ms` and `to_ms`; nothing if it keeps
// no log (an older build, or under Wine).
std::optional<LoggedSteps> ReadLoggedSteps(double from_ms, double to_ms) {
  const auto lines = testkit::ReadPaceLog(PaceLogPath().string());
  if (lines.empty()) return std::nullopt;
  LoggedSteps found;
  for (const testkit::PaceLine& line : lines) {
    const double at_ms = line.AtS * 1000;
    if (line.What != 's' || at_ms <= from_ms || at_ms > to_ms) continue;
    if (found.steps == 0) {
      found.first_ms = at_ms;
      found.first_line_steps = line.Count;
    }
    found.steps += line.Count;
    found.last_ms = at_ms;
  }
  return found;
}

}  // namespace

std::vector<PacePoint> VelmoPaces() {
  return {{"top-left edge", SurfaceBorder, SurfaceBorder},
          {"middle", SurfaceBorder + VisibleWidth / 2, SurfaceBorder + VisibleHeight / 2},
          {"bottom-right", ClientWidth - 3, ClientHeight - 1}};
}

struct Bench::Window {
  ChildProcess* process = nullptr;
  unsigned long id = 0;
  Rect picture;
  const testkit::FrameMatcher* matcher = nullptr;
  bool is_velmo = false;
};

// What happened on screen between two reads of the picture.
struct Bench::Span {
  std::optional<int> first_frame, last_frame;
  std::vector<double> paint_times;  // frames painted inside the span
  int frames_between_reads = 0;     // frames painted between the two reads
  double start_ms = 0, ms = 0;
  double viewer_cpu_ns = 0, server_cpu_ns = 0;  // the scheduler's exact count
  double ticks_cpu_ns = 0;                      // viewer + server from utime + stime
  // Iterations whose frame never reached the screen, when both reads worked.
  std::optional<int> Skipped() const {
    if (!first_frame || !last_frame) return std::nullopt;
    return ((*last_frame - *first_frame - frames_between_reads) % FrameCount + FrameCount) % FrameCount;
  }
  double CpuPerFrameMs() const {
    return paint_times.empty() ? NAN : (viewer_cpu_ns + server_cpu_ns) / 1e6 / paint_times.size();
  }
  std::vector<double> Periods() const {
    std::vector<double> periods;
    for (std::size_t i = 1; i < paint_times.size(); ++i) periods.push_back(paint_times[i] - paint_times[i - 1]);
    return periods;
  }
};

Bench::Bench(const std::string& display, const std::string& log_path, bool verbose, bool first_only)
    : display_(display),
      log_path_(log_path),
      verbose_(verbose),
      first_only_(first_only),
      watch_(display),
      input_(display),
      server_pid_(watch_.Connection().ServerPid()),
      velmo_matcher_(VisibleWidth, VisibleHeight, kAnyViewer),
      peer_matcher_(FrameWidth, FrameHeight, kAnyViewer) {}

void Bench::Note(const std::string& text) {
  if (verbose_) std::fprintf(stderr, "  %s\n", text.c_str());
}

void Bench::MovePointer(const Window& window, int x, int y) {
  input_.MovePointer(window.id, x, y);
  const auto inside = watch_.Connection().Inside(window.id);
  pointer_x_ = (inside ? inside->X : 0) + x;
  pointer_y_ = (inside ? inside->Y : 0) + y;
}

bool Bench::IsPointerSprite(const Rect& area) const {
  // The X server draws the pointer itself; its drawing is small and where
  // the pointer is.
  constexpr int kSprite = 48;
  return area.Width <= kSprite && area.Height <= kSprite && pointer_x_ >= area.X - kSprite &&
         pointer_x_ <= area.X + area.Width + kSprite && pointer_y_ >= area.Y - kSprite &&
         pointer_y_ <= area.Y + area.Height + kSprite;
}

std::optional<int> Bench::FrameNow(Window& window, std::vector<Paint>& before, unsigned long* serial) {
  Picture picture;
  if (!watch_.Grab(window.picture, picture, before, serial)) return std::nullopt;
  return window.matcher->Match(picture);
}

void Bench::WaitForQuietServer() {
  // The viewer before may have left the X server work (freeing its pictures)
  // and the system memory to take back: no start while that goes on.
  for (int i = 0; i < 30; ++i) {
    const CpuTime before = CpuOf(server_pid_);
    const double since = NowMs();
    std::vector<Paint> ignored;
    while (NowMs() - since < 100) watch_.WaitPaints(ignored, since + 100 - NowMs());
    if (CpuOf(server_pid_).ExactNs - before.ExactNs < 0.5e6) return;
  }
}

void Bench::ParkPointer() {
  // Park the pointer where no window will open: a window that opens under it
  // is told where it is, and velmo would take its pace from that.
  const Rect screen = watch_.Connection().Screen();
  pointer_x_ = screen.Width - 1;
  pointer_y_ = screen.Height - 1;
  input_.MovePointerOnScreen(pointer_x_, pointer_y_);
  std::vector<Paint> paints;
  watch_.WaitPaints(paints, 30);
}

std::vector<std::string> Bench::ViewerEnvironment() const {
  const auto home = std::filesystem::temp_directory_path() / "velmo-bench-home";
  std::filesystem::create_directories(home);
  std::filesystem::remove(PaceLogPath());
  return testkit::EnvironmentWith(
      {"DISPLAY=" + display_, "HOME=" + home.string(), "XDG_CONFIG_HOME=" + home.string(),
       "XDG_CACHE_HOME=" + home.string(), "VELMO_PACE_LOG=" + PaceLogPath().string()},
      {"WAYLAND_DISPLAY"});
}

bool Bench::WaitForFirstFrame(const ViewerSpec& viewer, Window& window,
                              const std::vector<unsigned long>& windows_before, const CpuTime& server_at_start,
                              Figures& figures) {
  // First picture: each drawing on the screen is followed by a read of the
  // picture until frame 0 is there in full.
  std::vector<Paint> paints;
  const double give_up = NowMs() + 20000;
  std::size_t read_after = 0;
  double last_read = 0;
  while (NowMs() < give_up) {
    watch_.WaitPaints(paints, 20);
    if (window.id == 0) {
      for (unsigned long id : watch_.TopLevelWindows()) {
        const auto inside = watch_.Connection().Inside(id);
        if (std::find(windows_before.begin(), windows_before.end(), id) == windows_before.end() &&
            inside && inside->Width >= 300 && inside->Height >= 300) {
          window.id = id;
          window.picture = {inside->X + viewer.picture_x, inside->Y + viewer.picture_y,
                            window.matcher->Width(), window.matcher->Height()};
          break;
        }
      }
      if (window.id == 0) continue;
    }
    if (paints.size() == read_after && NowMs() - last_read < 50) continue;
    read_after = paints.size();
    last_read = NowMs();
    Picture picture;
    if (!watch_.Grab(window.picture, picture, paints)) continue;
    if (window.matcher->Mismatch(picture, 0) <= kAnyViewer.AllowedOff) {
      const double painted = paints.empty() ? NowMs() : paints.back().at_ms;
      figures["first_ms"] = painted - window.process->StartedMs();
      // What it took of the cores to get there, its own and the X server's.
      figures["first_cpu_ms"] = CpuOf(window.process->Pid()).ExactNs / 1e6;
      figures["first_server_cpu_ms"] = (CpuOf(server_pid_).ExactNs - server_at_start.ExactNs) / 1e6;
      return true;
    }
  }
  return false;
}

Figures Bench::Measure(const ViewerSpec& viewer) {
  WaitForQuietServer();
  ParkPointer();
  const auto windows_before = watch_.TopLevelWindows();
  const double server_rss_before = ResidentMemory(server_pid_);
  const auto env = ViewerEnvironment();

  const CpuTime server_at_start = CpuOf(server_pid_);
  ChildProcess process(viewer.argv, {env, {}, log_path_, log_path_, true});
  const bool velmo_cut = viewer.is_velmo || viewer.is_floor;
  Window window{&process, 0, {}, velmo_cut ? &velmo_matcher_ : &peer_matcher_, viewer.is_velmo};
  Figures figures;
  if (!WaitForFirstFrame(viewer, window, windows_before, server_at_start, figures)) {
    Note(viewer.name + ": frame 0 never appeared in full");
    return figures;
  }
  input_.Focus(window.id);
  Note(viewer.name + ": first frame after " + std::to_string(figures["first_ms"]) + " ms");

  if (!first_only_ && !viewer.is_floor) {
    Figures rest = viewer.is_velmo ? MeasureVelmo(window) : MeasurePeer(viewer, window);
    figures.insert(rest.begin(), rest.end());
    figures["server_grew_mb"] = (figures["server_rss_mb"] * 1e6 - server_rss_before) / 1e6;
    figures.erase("server_rss_mb");
  } else if (viewer.is_velmo) {
    // Its peak memory as the whole measure takes it: every picture loaded.
    WaitUntilLoaded(window);
    figures["vmhwm_mb"] = PeakMemory(window.process->Pid()) / 1e6;
  } else {
    // Let it settle into playing before the quit key.
    std::vector<Paint> paints;
    const double settle = NowMs() + 300;
    while (NowMs() < settle) watch_.WaitPaints(paints, settle - NowMs());
    // The floor's work is done by now; a peer has loaded only a few pictures.
    if (viewer.is_floor) figures["vmhwm_mb"] = PeakMemory(window.process->Pid()) / 1e6;
  }
  Quit(viewer, window, figures);
  // The log is whole once velmo has ended.
  if (viewer.is_velmo && !first_only_) AddLoggedPace(figures);
  std::filesystem::remove(PaceLogPath());
  return figures;
}

void Bench::AddLoggedPace(Figures& figures) {
  std::vector<double> all_errors;
  auto add = [&](const LoggedRun& run, const std::string& key) {
    const auto steps = ReadLoggedSteps(run.start_ms, run.end_ms);
    if (!steps) return false;
    // A pause of no counts lasts one.
    const double expected = static_cast<double>(std::max<std::int64_t>(1, run.pause_us)) / 1000.0;
    const double period = steps->PeriodMs();
    figures[key + " expected_ms"] = expected;
    figures[key + " period_ms"] = period;
    figures[key + " steps"] = static_cast<double>(steps->steps);
    figures[key + " steps_per_s"] = static_cast<double>(steps->steps) / ((run.end_ms - run.start_ms) / 1000);
    figures[key + " rules_steps_per_s"] = 1000.0 / expected;
    const double error_pct = std::abs(period - expected) / expected * 100;
    figures[key + " err_pct"] = error_pct;
    all_errors.push_back(error_pct);
    return true;
  };
  for (const LoggedRun& run : logged_runs_) {
    if (!add(run, "pace " + run.name)) return;
  }
  add(free_run_, "pace dragged off");
  figures["pace_err_worst_pct"] = all_errors.empty() ? NAN : *std::max_element(all_errors.begin(), all_errors.end());
}

Figures Bench::MeasurePeer(const ViewerSpec& viewer, Window& window) {
  Figures figures;
  std::vector<Paint> paints;
  // One whole round of the pictures and a little more: all of them loaded.
  const double loaded = NowMs() + 1000.0 * FrameCount / viewer.frames_per_second + 600;
  while (NowMs() < loaded) watch_.WaitPaints(paints, loaded - NowMs());
  figures["vmhwm_mb"] = PeakMemory(window.process->Pid()) / 1e6;
  figures["server_rss_mb"] = ResidentMemory(server_pid_) / 1e6;

  // CPU per frame: pictures painted are bursts of drawing in the window.
  const Rect inside = *watch_.Connection().Inside(window.id);
  const CpuTime v0 = CpuOf(window.process->Pid()), s0 = CpuOf(server_pid_);
  const double t0 = NowMs();
  paints.clear();
  while (NowMs() - t0 < 4000) watch_.WaitPaints(paints, t0 + 4000 - NowMs());
  const CpuTime v1 = CpuOf(window.process->Pid()), s1 = CpuOf(server_pid_);
  const double t1 = NowMs();
  int frames = 0;
  double last = -1e9;
  for (const Paint& p : paints) {
    if (!Overlaps(p.area, inside)) continue;
    if (p.at_ms - last > 30) ++frames;  // a new burst
    last = p.at_ms;
  }
  figures["pace_fps"] = frames / ((t1 - t0) / 1000);
  figures["cpu_frame_ms"] = frames == 0 ? NAN : ((v1.ExactNs - v0.ExactNs) + (s1.ExactNs - s0.ExactNs)) / 1e6 / frames;
  figures["cpu_frame_viewer_ms"] = frames == 0 ? NAN : (v1.ExactNs - v0.ExactNs) / 1e6 / frames;
  // The same from utime + stime, to 10 ms ticks.
  figures["cpu_frame_ticks_ms"] = frames == 0 ? NAN : ((v1.TicksNs - v0.TicksNs) + (s1.TicksNs - s0.TicksNs)) / 1e6 / frames;

  input_.PressKey(viewer.pause_key);
  const double settle = NowMs() + 500;
  while (NowMs() < settle) watch_.WaitPaints(paints, settle - NowMs());
  PausedCpu(window, 3000, figures, "paused_pct");
  return figures;
}

Bench::Span Bench::Watch(Window& window, double ms) {
  Span span;
  std::vector<Paint> paints;
  unsigned long first_serial = 0, last_serial = 0;
  span.first_frame = FrameNow(window, paints, &first_serial);
  const CpuTime v0 = CpuOf(window.process->Pid()), s0 = CpuOf(server_pid_);
  const double t0 = NowMs();
  while (NowMs() - t0 < ms) watch_.WaitPaints(paints, t0 + ms - NowMs());
  const CpuTime v1 = CpuOf(window.process->Pid()), s1 = CpuOf(server_pid_);
  const double t1 = NowMs();
  span.last_frame = FrameNow(window, paints, &last_serial);
  // Only drawing between the two reads, as the server ordered it.
  paints.erase(std::remove_if(paints.begin(), paints.end(),
                              [&](const Paint& p) { return p.serial < first_serial || p.serial >= last_serial; }),
               paints.end());
  // velmo sends a frame to the screen as one drawing of what changed
  // since the last one.
  for (const Paint& p : paints) {
    if (!Overlaps(p.area, window.picture) || IsPointerSprite(p.area)) continue;
    ++span.frames_between_reads;
    if (p.at_ms <= t1) span.paint_times.push_back(p.at_ms);
  }
  if (verbose_ && span.Skipped().value_or(0) != 0) {
    std::map<std::string, int> kinds;
    for (const Paint& p : paints) {
      kinds[std::to_string(p.area.X) + "," + std::to_string(p.area.Y) + " " + std::to_string(p.area.Width) + "x" +
            std::to_string(p.area.Height)]++;
    }
    std::string text = "frames " + std::to_string(span.first_frame.value_or(-1)) + " -> " +
                       std::to_string(span.last_frame.value_or(-1)) + " over " +
                       std::to_string(span.frames_between_reads) + " paints:";
    for (const auto& [kind, count] : kinds) text += " " + kind + " x" + std::to_string(count);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < paints.size(); ++i) gaps.push_back(paints[i].at_ms - paints[i - 1].at_ms);
    std::sort(gaps.begin(), gaps.end());
    if (gaps.size() > 3) text += " smallest gaps " + std::to_string(gaps[0]) + " " + std::to_string(gaps[1]) + " " + std::to_string(gaps[2]);
    Note(text);
  }
  span.start_ms = t0;
  span.ms = t1 - t0;
  span.viewer_cpu_ns = v1.ExactNs - v0.ExactNs;
  span.server_cpu_ns = s1.ExactNs - s0.ExactNs;
  span.ticks_cpu_ns = (v1.TicksNs - v0.TicksNs) + (s1.TicksNs - s0.TicksNs);
  return span;
}

void Bench::PausedCpu(Window& window, double ms, Figures& figures, const std::string& key) {
  // The scheduler's exact count: ticks of 10 ms cannot tell 0.1 % apart.
  const CpuTime v0 = CpuOf(window.process->Pid()), s0 = CpuOf(server_pid_);
  const double t0 = NowMs();
  std::vector<Paint> paints;
  while (NowMs() - t0 < ms) watch_.WaitPaints(paints, t0 + ms - NowMs());
  const CpuTime v1 = CpuOf(window.process->Pid()), s1 = CpuOf(server_pid_);
  const double span_ns = (NowMs() - t0) * 1e6;
  const double pct = 100.0 * ((v1.ExactNs - v0.ExactNs) + (s1.ExactNs - s0.ExactNs)) / span_ns;
  figures[key] = std::max(figures.count(key) ? figures[key] : 0.0, pct);
  Note(key + " " + std::to_string(pct) + " % with " + std::to_string(paints.size()) + " drawings");
}

// One of velmo's paces as watched, with the pause its rules ask for there.
struct Bench::PaceRun {
  std::string name;
  std::int64_t pause_us;
  Span span;
};

void Bench::WaitUntilLoaded(Window& window) {
  // Loading ends before frame 1 is shown.
  std::vector<Paint> paints;
  const double give_up = NowMs() + 5000;
  while (NowMs() < give_up) {
    watch_.WaitPaints(paints, 50);
    std::vector<Paint> before;
    if (FrameNow(window, before) == 1) break;
  }
}

void Bench::AddCpuShare(const Span& span, const std::string& key, Figures& figures) {
  // Shares of one core over the span, and pictures that reached the screen.
  const double span_ns = span.ms * 1e6;
  figures[key + " cpu_pct"] = span.viewer_cpu_ns / span_ns * 100;
  figures[key + " cpu_with_server_pct"] = (span.viewer_cpu_ns + span.server_cpu_ns) / span_ns * 100;
  figures[key + " pictures_per_s"] = static_cast<double>(span.paint_times.size()) / (span.ms / 1000);
}

std::vector<Bench::PaceRun> Bench::WatchPaces(Window& window, Figures& figures) {
  std::vector<Paint> paints;
  std::vector<PaceRun> runs;
  // The start pace: a second a frame.
  logged_runs_.clear();
  runs.push_back({"start", PauseCounts(StartDelay), Watch(window, 5300)});
  logged_runs_.push_back({"start", runs.back().pause_us, runs.back().span.start_ms,
                          runs.back().span.start_ms + runs.back().span.ms});
  std::int64_t pause_under_way = PauseCounts(StartDelay);
  for (const PacePoint& pace : VelmoPaces()) {
    MovePointer(window, pace.x, pace.y);
    // The new pace starts after the pause under way.
    const std::int64_t longer = std::max(pause_under_way, VelmoPauseAt(pace.x, pace.y));
    pause_under_way = VelmoPauseAt(pace.x, pace.y);
    const double settle = NowMs() + std::min(1100.0, 3 * static_cast<double>(longer) / 1000.0 + 100);
    while (NowMs() < settle) watch_.WaitPaints(paints, settle - NowMs());
    const bool main_pace = pace.name == "bottom-right";
    runs.push_back({pace.name, VelmoPauseAt(pace.x, pace.y), Watch(window, main_pace ? 3000 : 1500)});
    AddCpuShare(runs.back().span, "pace " + pace.name, figures);
    logged_runs_.push_back({pace.name, runs.back().pause_us, runs.back().span.start_ms,
                            runs.back().span.start_ms + runs.back().span.ms});
    if (main_pace) {
      figures["cpu_frame_ms"] = runs.back().span.CpuPerFrameMs();
      figures["cpu_frame_ticks_ms"] = runs.back().span.ticks_cpu_ns / 1e6 / runs.back().span.paint_times.size();
      figures["cpu_frame_viewer_ms"] = runs.back().span.viewer_cpu_ns / 1e6 / runs.back().span.paint_times.size();
      figures["pace_fps"] = runs.back().span.paint_times.size() / (runs.back().span.ms / 1000);
    }
  }
  figures["cpu_frame_start_ms"] = runs.front().span.CpuPerFrameMs();
  return runs;
}

Bench::Span Bench::WatchUnthrottled(Window& window, Figures& figures) {
  // Unthrottled: a button pressed on the picture and the pointer dragged off
  // its left edge make the pause negative.
  MovePointer(window, ClientWidth / 2, ClientHeight / 2);
  input_.Button(1, true);
  MovePointer(window, -40, ClientHeight / 2);
  std::vector<Paint> paints;
  const double settle = NowMs() + 300;
  while (NowMs() < settle) watch_.WaitPaints(paints, settle - NowMs());
  const Span free_run = Watch(window, 1500);
  free_run_ = {"unthrottled", 0, free_run.start_ms, free_run.start_ms + free_run.ms};
  AddCpuShare(free_run, "pace dragged off", figures);
  figures["free_fps"] = free_run.paint_times.size() / (free_run.ms / 1000);
  figures["show_ms"] = Median(free_run.Periods());
  figures["cpu_frame_free_ms"] = free_run.CpuPerFrameMs();
  return free_run;
}

void Bench::AddPaceAccuracy(const std::vector<PaceRun>& runs, const Span& free_run, Figures& figures) {
  // Pace accuracy: each period against the pause it was asked for plus the
  // time to show a frame.
  const double show_ms = Median(free_run.Periods());
  int skipped = free_run.Skipped().value_or(-1000);
  std::vector<double> all_errors;
  for (const PaceRun& run : runs) {
    std::vector<double> errors;
    for (double period : run.span.Periods()) errors.push_back(std::abs(period - (run.pause_us / 1000.0 + show_ms)));
    all_errors.insert(all_errors.end(), errors.begin(), errors.end());
    const std::string key = "pace " + run.name;
    figures[key + " expected_ms"] = run.pause_us / 1000.0 + show_ms;
    figures[key + " period_ms"] = Median(run.span.Periods());
    figures[key + " err_median_ms"] = Median(errors);
    figures[key + " err_worst_ms"] = errors.empty() ? NAN : *std::max_element(errors.begin(), errors.end());
    figures[key + " frames"] = run.span.paint_times.size();
    const auto run_skipped = run.span.Skipped();
    figures[key + " skipped"] = run_skipped ? *run_skipped : NAN;
    skipped = run_skipped ? skipped + *run_skipped : -1000;
  }
  figures["pace_err_median_ms"] = Median(all_errors);
  figures["pace_err_worst_ms"] = all_errors.empty() ? NAN : *std::max_element(all_errors.begin(), all_errors.end());
  figures["skipped"] = skipped < 0 ? NAN : skipped;
}

void Bench::BackToPlayback(Window& window) {
  // Releasing the button clicks: scrub mode. A second click, well after the
  // first so that it is no double-click, brings playback back.
  std::vector<Paint> paints;
  input_.Button(1, false);
  const double apart = NowMs() + 700;
  while (NowMs() < apart) watch_.WaitPaints(paints, apart - NowMs());
  MovePointer(window, SurfaceBorder + 1, SurfaceBorder + 1);
  input_.Click();
  const double back = NowMs() + 100;
  while (NowMs() < back) watch_.WaitPaints(paints, back - NowMs());
}

void Bench::MeasurePausedVelmo(Window& window, Figures& figures) {
  // Paused with the pointer where the pace is fastest, in the middle and
  // where it is slowest; the worst counts.
  std::vector<Paint> paints;
  MovePointer(window, SurfaceBorder, SurfaceBorder);
  input_.PressKey("slash");
  for (const PacePoint& where : VelmoPaces()) {
    MovePointer(window, where.x, where.y);
    const double rest = NowMs() + 300;
    while (NowMs() < rest) watch_.WaitPaints(paints, rest - NowMs());
    PausedCpu(window, 2000, figures, "paused_pct");
  }
}

Figures Bench::MeasureVelmo(Window& window) {
  Figures figures;
  WaitUntilLoaded(window);
  figures["vmhwm_mb"] = PeakMemory(window.process->Pid()) / 1e6;
  figures["server_rss_mb"] = ResidentMemory(server_pid_) / 1e6;
  const std::vector<PaceRun> runs = WatchPaces(window, figures);
  const Span free_run = WatchUnthrottled(window, figures);
  AddPaceAccuracy(runs, free_run, figures);
  BackToPlayback(window);
  MeasurePausedVelmo(window, figures);
  return figures;
}

void Bench::Quit(const ViewerSpec& viewer, Window& window, Figures& figures) {
  const double pressed = NowMs();
  if (viewer.quit_key.empty()) {
    input_.RequestClose(window.id);
  } else {
    input_.PressKey(viewer.quit_key);
  }
  if (window.process->WaitExit(std::chrono::milliseconds(5000))) {
    figures["quit_ms"] = *window.process->EndedMs() - pressed;
  } else {
    Note(viewer.name + " did not quit on its key");
  }
}

}  // namespace velmo::bench
