// velmo on the displays a desktop may give it, in one run: an X screen at
// 24-bit colour, one at 30-bit deep colour (a visual of its own chosen
// there), and Wayland on weston, sway, mutter (with libdecor's cairo
// plugin drawing the title bar, and its GTK one where the release has it)
// and KWin (each nested in a 24-bit X screen, drawing on the CPU as the X
// server does). For each: the first
// frame on screen, the peak memory (VmHWM), and the CPU per frame at the
// pointer pace the comparison uses (bottom-right), velmo's own and with the
// display server's (on Wayland the compositor's and that of the X server
// showing its output); and at the fastest pace (the pointer at the picture's
// top-left corner) the CPU per second, program and display server together,
// the pictures drawn on the screen per second, and the loop's steps per
// second as the program logs them (VELMO_PACE_LOG; none from a program that
// keeps no such log). On each Wayland compositor a bare client (the floor,
// bench/floor/bare_wayland_first_frame.cpp) is timed by the same screen
// watch in the same run, floor and velmo taking turns to go first; mutter
// runs with its map animation off, so that frame 0 shows whole at once.
// Usage: velmo_displays [--runs N] [--out FILE] [--binary VELMO] [--only DISPLAY] [--first-only]
// (--only "X, 24-bit": that display alone; --first-only: the first frame alone)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "compare/screen_watch.h"
#include "window_rules/picture_scale.h"
#include "kit/program/child_process.h"
#include "kit/program/pace_log_lines.h"
#include "kit/program/proc_stats.h"
#include "kit/screen/client_area.h"
#include "kit/screen/frame_matcher.h"
#include "kit/wayland/compositor_servers.h"
#include "kit/x/x_client.h"
#include "kit/x/xvfb_server.h"

namespace velmo::bench {
namespace {

using testkit::ChildProcess;
using testkit::CpuOf;
using testkit::NowMs;

struct DisplayKind {
  std::string name;
  std::string screen;      // the Xvfb screen
  std::string compositor;  // the Wayland compositor nested in it; empty for X
  std::string plugin = {};  // on mutter: the libdecor plugin drawing the title bar
};

// The compositor `kind` names, nested in `x_display`; none for X.
std::unique_ptr<testkit::NestedCompositor> StartNested(const DisplayKind& kind, const std::string& x_display) {
  if (kind.compositor.empty()) return nullptr;
  if (!kind.plugin.empty()) {
    return std::make_unique<testkit::MutterServer>(x_display, 1280, 960, kind.plugin, false);
  }
  return testkit::StartCompositor(kind.compositor, x_display, 1280, 960);
}

struct Figures {
  double first_ms = NAN, floor_ms = NAN, vmhwm_mb = NAN, cpu_frame_ms = NAN, cpu_frame_with_server_ms = NAN, fps = NAN;
  // At the fastest pace: CPU in % of one core (velmo alone, and with the
  // display server), pictures drawn on the screen and steps of the loop,
  // each per second.
  double fast_velmo_cpu_pct = NAN, fast_cpu_pct = NAN, fast_drawn_per_s = NAN, fast_steps_per_s = NAN;
};

// The program under measurement: the one built beside this benchmark, or another.
std::string g_binary = VELMO_BINARY;
// Only the first frame measured, nothing after it.
bool g_first_only = false;

// Steps the program logged between two steady-clock times (milliseconds).
double LoggedSteps(const std::string& log_path, double from_ms, double to_ms) {
  const auto lines = testkit::ReadPaceLog(log_path);
  if (lines.empty()) return NAN;
  double steps = 0;
  for (const testkit::PaceLine& line : lines) {
    const double at_ms = line.AtS * 1000;
    if (line.What == 's' && at_ms >= from_ms && at_ms < to_ms) steps += static_cast<double>(line.Count);
  }
  return steps;
}

// Where the picture lies in the program's client area (inside its sunken edge).
Rect PictureIn(const Rect& client) {
  return {client.X + SurfaceBorder, client.Y + SurfaceBorder, VisibleWidth, VisibleHeight};
}

bool Overlaps(const Rect& a, const Rect& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

// Bursts of drawing on `picture`: one picture reaching the screen each.
int Bursts(const std::vector<Paint>& paints, const Rect& picture, double gap_ms) {
  int bursts = 0;
  double last = -1e9;
  for (const Paint& p : paints) {
    if (!Overlaps(p.area, picture)) continue;
    if (p.at_ms - last > gap_ms) ++bursts;
    last = p.at_ms;
  }
  return bursts;
}

double Median(std::vector<double> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One display started for one measurement of velmo on it: the X server, the
// compositor nested in it if any, and what watches and steers the screen.
class DisplayRun {
 public:
  explicit DisplayRun(const DisplayKind& kind)
      : server_({kind.screen, ""}),
        weston_(StartNested(kind, server_.Display())),
        watch_(server_.Display()),
        input_(server_.Display()),
        xserver_(watch_.Connection().ServerPid()) {}

  Figures Measure();
  // The floor's first frame on screen, in ms from its start.
  double MeasureFloor();

 private:
  void ParkPointer();
  void WaitForQuietScreen();
  std::vector<std::string> VelmoEnvironment() const;
  // The first frame on screen, in ms from velmo's start; NAN when it never comes.
  double FirstFrameMs(const ChildProcess& velmo, const std::vector<unsigned long>& before);
  double FirstFrameThroughCompositor(const ChildProcess& program);
  // Finds the picture again through a compositor: mutter (its map
  // animation off) shows a new window at its output's corner and then
  // centres it, so where the first frame was is not where the paces are.
  void RelocatePicture();
  void WaitUntilLoaded();
  // What three seconds with the pointer at (x, y) on the screen show: the
  // paints, and the CPU velmo and its display server spent.
  struct Watched {
    std::vector<Paint> paints;
    double start_ms = 0, end_ms = 0;
    double velmo_cpu_ns = 0, server_cpu_ns = 0;
  };
  Watched WatchAtPointer(const ChildProcess& velmo, int x, int y);
  void MeasureComparisonPace(const ChildProcess& velmo, Figures& figures);
  // Returns the span watched (steady-clock ms), for the logged steps.
  std::pair<double, double> MeasureFastestPace(const ChildProcess& velmo, Figures& figures);
  // The display server: the X server, or the compositor and the X server
  // that shows its output.
  double ServerCpuNs() const {
    return CpuOf(xserver_).ExactNs + (weston_ ? CpuOf(weston_->Pid()).ExactNs : 0);
  }

  testkit::XvfbServer server_;
  std::unique_ptr<testkit::NestedCompositor> weston_;
  ScreenWatch watch_;
  testkit::XClient input_;
  const testkit::FrameMatcher matcher_{VisibleWidth, VisibleHeight,
                                       {.Step = 7, .First = 3, .Noise = 90, .AllowedOff = 0.01}};
  const pid_t xserver_;
  std::string pace_log_ =
      (std::filesystem::temp_directory_path() / ("velmo-pace-" + std::to_string(getpid()) + ".log")).string();
  Rect picture_;  // where velmo's picture is on the X screen, once found
};

Figures DisplayRun::Measure() {
  Figures figures;
  ParkPointer();
  WaitForQuietScreen();
  const auto before = watch_.TopLevelWindows();
  const auto env = testkit::EnvironmentWith(VelmoEnvironment(), {weston_ ? "DISPLAY" : "WAYLAND_DISPLAY"});
  ChildProcess velmo({weston_ ? weston_->ProgramForClients(g_binary) : g_binary},
                     {env, {}, "/dev/null", "/dev/null", false, weston_ ? weston_->ClientUser() : std::nullopt});
  figures.first_ms = FirstFrameMs(velmo, before);
  if (std::isnan(figures.first_ms) || g_first_only) return figures;
  RelocatePicture();
  WaitUntilLoaded();
  RelocatePicture();
  figures.vmhwm_mb = static_cast<double>(testkit::PeakResidentKiB(velmo.Pid()).value_or(0)) * 1024 / 1e6;
  MeasureComparisonPace(velmo, figures);
  const auto [f0, f1] = MeasureFastestPace(velmo, figures);
  input_.PressKey("Escape");
  velmo.WaitExit(std::chrono::milliseconds(5000));
  figures.fast_steps_per_s = LoggedSteps(pace_log_, f0, f1) / ((f1 - f0) / 1000);
  std::filesystem::remove(pace_log_);
  return figures;
}

double DisplayRun::MeasureFloor() {
  ParkPointer();
  WaitForQuietScreen();
  const auto before = watch_.TopLevelWindows();
  auto env = weston_->ClientEnvironment();
  env.push_back("HOME=/tmp");
  // Where clients run as another account, it gets its own copies of the
  // program and the frame, as velmo does.
  ChildProcess floor({weston_->ProgramForClients(VELMO_WAYLAND_FLOOR_BINARY),
                      weston_->ProgramForClients(VELMO_FRAMES_DIR "/frame_00.jpg")},
                     {testkit::EnvironmentWith(env, {"DISPLAY"}), {}, "/dev/null", "/dev/null", false,
                      weston_->ClientUser()});
  return FirstFrameMs(floor, before);
}

void DisplayRun::ParkPointer() {
  // The pointer away from where the window opens: velmo takes its pace from it.
  const Rect screen = watch_.Connection().Screen();
  input_.MovePointerOnScreen(screen.Width - 1, screen.Height - 1);
  if (weston_) {
    // The compositor draws its own pointer: at the output's far corner,
    // where no window it places reaches.
    input_.MovePointer(weston_->OutputWindow(), 1279, 959);
    input_.Focus(weston_->OutputWindow());
  }
}

void DisplayRun::WaitForQuietScreen() {
  // No start while the servers still draw (weston's shell paints its
  // background after it is up).
  for (int quiet = 0; quiet < 50; ++quiet) {
    std::vector<Paint> drawn;
    watch_.WaitPaints(drawn, 300);
    if (drawn.empty()) break;
  }
}

std::vector<std::string> DisplayRun::VelmoEnvironment() const {
  std::vector<std::string> env{"HOME=/tmp", "DBUS_SESSION_BUS_ADDRESS=disabled:", "VELMO_PACE_LOG=" + pace_log_};
  if (weston_) {
    const auto client = weston_->ClientEnvironment();
    env.insert(env.end(), client.begin(), client.end());
  } else {
    env.push_back("DISPLAY=" + server_.Display());
  }
  return env;
}

double DisplayRun::FirstFrameMs(const ChildProcess& velmo, const std::vector<unsigned long>& before) {
  if (weston_) return FirstFrameThroughCompositor(velmo);
  // The first frame: read after every drawing until frame 0 is there in full.
  std::vector<Paint> paints;
  unsigned long window = 0;
  const double give_up = NowMs() + 20000;
  while (NowMs() < give_up) {
    watch_.WaitPaints(paints, 20);
    if (window == 0) {
      for (unsigned long id : watch_.TopLevelWindows()) {
        if (std::find(before.begin(), before.end(), id) != before.end()) continue;
        const auto inside = watch_.Connection().Inside(id);
        if (inside && inside->Width >= 300) window = id, picture_ = {inside->X + SurfaceBorder, inside->Y + SurfaceBorder, VisibleWidth, VisibleHeight};
      }
      if (window == 0) continue;
    }
    Picture shot;
    if (!watch_.Grab(picture_, shot, paints)) continue;
    if (matcher_.Mismatch(shot, 0) <= 0.01) {
      return (paints.empty() ? NowMs() : paints.back().at_ms) - velmo.StartedMs();
    }
  }
  return NAN;
}

double DisplayRun::FirstFrameThroughCompositor(const ChildProcess& program) {
  // The window has no X window of its own: the compositor's whole output
  // is read after every drawing, until a frame shows whole in the window
  // found by its sunken edge (frame 0 stays while the others load, far
  // longer than a reading takes). The last drawing before that reading
  // counts. The compositor has been quiet before the start.
  const auto output = watch_.Connection().Inside(weston_->OutputWindow());
  if (!output) return NAN;
  std::vector<Paint> paints;
  std::size_t read_after = 0;  // the drawing the last reading had seen
  const double give_up = NowMs() + 20000;
  while (NowMs() < give_up) {
    watch_.WaitPaints(paints, 20);
    if (paints.size() == read_after) continue;
    Picture shot;
    unsigned long serial = 0;
    if (!watch_.Grab(*output, shot, paints, &serial)) continue;
    read_after = paints.size();
    const auto client = testkit::FindClientArea(shot);
    if (!client) continue;
    const Rect inner = PictureIn(*client);
    Picture picture{inner.Width, inner.Height, {}};
    picture.Pixels.reserve(static_cast<std::size_t>(inner.Width) * inner.Height);
    for (int y = inner.Y; y < inner.Y + inner.Height; ++y) {
      for (int x = inner.X; x < inner.X + inner.Width; ++x) picture.Pixels.push_back(shot.At(x, y));
    }
    if (!matcher_.Match(picture)) continue;
    picture_ = {output->X + inner.X, output->Y + inner.Y, inner.Width, inner.Height};
    double drawn = NAN;
    for (const Paint& p : paints) {
      if (p.serial < serial) drawn = p.at_ms;
    }
    return drawn - program.StartedMs();
  }
  return NAN;
}

void DisplayRun::RelocatePicture() {
  if (!weston_) return;
  const auto output = watch_.Connection().Inside(weston_->OutputWindow());
  Picture shot;
  std::vector<Paint> ignored;
  if (!output || !watch_.Grab(*output, shot, ignored)) return;
  if (const auto client = testkit::FindClientArea(shot)) {
    const Rect inner = PictureIn(*client);
    picture_ = {output->X + inner.X, output->Y + inner.Y, inner.Width, inner.Height};
  }
}

void DisplayRun::WaitUntilLoaded() {
  // Loading ends before frame 1 is shown.
  std::vector<Paint> paints;
  const double loaded = NowMs() + 5000;
  while (NowMs() < loaded) {
    Picture shot;
    std::vector<Paint> ignored;
    watch_.WaitPaints(paints, 50);
    if (watch_.Grab(picture_, shot, ignored) && matcher_.Match(shot) == 1) break;
  }
}

DisplayRun::Watched DisplayRun::WatchAtPointer(const ChildProcess& velmo, int x, int y) {
  input_.MovePointerOnScreen(x, y);
  Watched watched;
  // A second for the new pace to take hold, then three seconds watched.
  const double settle = NowMs() + 1100;
  while (NowMs() < settle) watch_.WaitPaints(watched.paints, settle - NowMs());
  watched.paints.clear();
  const auto v0 = CpuOf(velmo.Pid());
  const double x0 = ServerCpuNs();
  watched.start_ms = NowMs();
  while (NowMs() - watched.start_ms < 3000) watch_.WaitPaints(watched.paints, watched.start_ms + 3000 - NowMs());
  const auto v1 = CpuOf(velmo.Pid());
  const double x1 = ServerCpuNs();
  watched.end_ms = NowMs();
  watched.velmo_cpu_ns = v1.ExactNs - v0.ExactNs;
  watched.server_cpu_ns = x1 - x0;
  return watched;
}

void DisplayRun::MeasureComparisonPace(const ChildProcess& velmo, Figures& figures) {
  // The pace the comparison measures CPU at: the pointer at the bottom right.
  const Watched w = WatchAtPointer(velmo, picture_.X - SurfaceBorder + ClientWidth - 3,
                                   picture_.Y - SurfaceBorder + ClientHeight - 1);
  // A frame on screen is a burst of drawing on the picture.
  const int frames = Bursts(w.paints, picture_, 3);
  if (frames > 0) {
    figures.cpu_frame_ms = w.velmo_cpu_ns / 1e6 / frames;
    figures.cpu_frame_with_server_ms = (w.velmo_cpu_ns + w.server_cpu_ns) / 1e6 / frames;
    figures.fps = frames / ((w.end_ms - w.start_ms) / 1000);
  }
}

std::pair<double, double> DisplayRun::MeasureFastestPace(const ChildProcess& velmo, Figures& figures) {
  // The fastest pace: the pointer on the picture's top-left pixel. The
  // pointer's own drawing (small, where it is) is no picture.
  const Watched w = WatchAtPointer(velmo, picture_.X, picture_.Y);
  constexpr int kSprite = 48;
  const auto drawn = std::count_if(w.paints.begin(), w.paints.end(), [&](const Paint& p) {
    return Overlaps(p.area, picture_) && (p.area.Width > kSprite || p.area.Height > kSprite);
  });
  const double seconds = (w.end_ms - w.start_ms) / 1000;
  figures.fast_velmo_cpu_pct = 100 * w.velmo_cpu_ns / (seconds * 1e9);
  figures.fast_cpu_pct = 100 * (w.velmo_cpu_ns + w.server_cpu_ns) / (seconds * 1e9);
  figures.fast_drawn_per_s = static_cast<double>(drawn) / seconds;
  return {w.start_ms, w.end_ms};
}

// One run on a display: velmo, and on Wayland the floor too, each on a
// display of its own, in the order `floor_first` says.
Figures MeasureOn(const DisplayKind& kind, bool floor_first) {
  if (kind.compositor.empty()) return DisplayRun(kind).Measure();
  double floor_ms = NAN;
  if (floor_first) floor_ms = DisplayRun(kind).MeasureFloor();
  Figures figures = DisplayRun(kind).Measure();
  if (!floor_first) floor_ms = DisplayRun(kind).MeasureFloor();
  figures.floor_ms = floor_ms;
  return figures;
}

// The medians of every display's runs, as a Markdown table.
std::string Table(const std::vector<DisplayKind>& kinds, std::map<std::string, std::vector<Figures>>& all, int runs) {
  std::ostringstream table;
  table << "velmo on each display, median of " << runs << " runs\n\n"
        << "| display | first frame on screen (ms) | floor ms | ratio | VmHWM (MB) | CPU per frame, velmo (ms) | "
           "CPU per frame, with the display server (ms) | frames/s | fastest pace: CPU, velmo (% of a core) | "
           "fastest pace: CPU, with the display server (% of a core) | fastest pace: pictures drawn/s | "
           "fastest pace: steps/s |\n"
           "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const DisplayKind& kind : kinds) {
    auto median = [&](double Figures::*field) {
      std::vector<double> values;
      for (const Figures& f : all[kind.name]) values.push_back(f.*field);
      return Median(values);
    };
    // The floor's own median, and the ratio of the medians.
    const double first = median(&Figures::first_ms), floor = median(&Figures::floor_ms);
    char floor_text[32] = "-", ratio_text[32] = "-";
    if (!std::isnan(floor)) {
      std::snprintf(floor_text, sizeof floor_text, "%.0f", floor);
      std::snprintf(ratio_text, sizeof ratio_text, "%.2f×", first / floor);
    }
    char row[448];
    std::snprintf(row, sizeof row, "| %s | %.0f | %s | %s | %.1f | %.3f | %.3f | %.0f | %.0f | %.0f | %.0f | %.0f |\n",
                  kind.name.c_str(), first, floor_text, ratio_text, median(&Figures::vmhwm_mb),
                  median(&Figures::cpu_frame_ms), median(&Figures::cpu_frame_with_server_ms), median(&Figures::fps),
                  median(&Figures::fast_velmo_cpu_pct), median(&Figures::fast_cpu_pct), median(&Figures::fast_drawn_per_s),
                  median(&Figures::fast_steps_per_s));
    table << row;
  }
  return table.str();
}

}  // namespace
}  // namespace velmo::bench

int main(int argc, char** argv) {
  using namespace velmo::bench;
  int runs = 3;
  std::string out_path;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (arg == "--out" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (arg == "--binary" && i + 1 < argc) {
      g_binary = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--first-only") {
      g_first_only = true;
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--out FILE] [--binary VELMO] [--only DISPLAY] [--first-only]\n",
                   argv[0]);
      return 2;
    }
  }
  std::vector<DisplayKind> kinds{{"X, 24-bit", "1280x1024x24", ""},
                                 {"X, 30-bit", "1280x1024x30", ""},
                                 {"Wayland (weston)", "1280x1024x24", "weston"},
                                 {"Wayland (sway)", "1280x1024x24", "sway"},
                                 {"Wayland (mutter, cairo title bar)", "1280x1024x24", "mutter", "cairo"},
                                 {"Wayland (mutter, GTK title bar)", "1280x1024x24", "mutter", "gtk"},
                                 {"Wayland (KWin)", "1280x1024x24", "kwin"}};
  // libdecor's GTK plugin (GNOME's look) is Debian 13's on: where the
  // release has none, its row goes, said so.
  std::string left_out;
  std::erase_if(kinds, [&](const DisplayKind& kind) {
    if (kind.plugin.empty() || !velmo::testkit::LibdecorPluginFile(kind.plugin).empty()) return false;
    left_out += "\n" + kind.name + ": not measured, libdecor's " + kind.plugin + " plugin is not installed\n";
    return true;
  });
  if (!only.empty()) {
    std::erase_if(kinds, [&](const DisplayKind& kind) { return kind.name != only; });
    if (kinds.empty()) {
      std::fprintf(stderr, "velmo_displays: no display named %s\n", only.c_str());
      return 2;
    }
  }
  std::map<std::string, std::vector<Figures>> all;
  try {
    for (int run = 1; run <= runs; ++run) {
      for (const DisplayKind& kind : kinds) {
        std::fprintf(stderr, "run %d/%d: %s\n", run, runs, kind.name.c_str());
        all[kind.name].push_back(MeasureOn(kind, run % 2 == 1));
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmo_displays: %s\n", error.what());
    return 1;
  }
  const std::string table = Table(kinds, all, runs) + left_out;
  std::fputs(table.c_str(), stdout);
  if (!out_path.empty()) std::ofstream(out_path) << table;
  return 0;
}
