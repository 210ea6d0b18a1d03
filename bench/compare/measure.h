#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "screen_watch.h"
#include "kit/program/proc_stats.h"
#include "kit/screen/frame_matcher.h"
#include "kit/x/x_client.h"
#include "viewers.h"

namespace velmo::bench {

// Figures of one viewer from one run, by name ("first_ms", "cpu_frame_ms",
// ...); a measure the viewer cannot do is absent.
using Figures = std::map<std::string, double>;

// Pointer positions that set velmo's pace, in client pixels.
struct PacePoint {
  std::string name;
  int x = 0;
  int y = 0;
};
std::vector<PacePoint> VelmoPaces();

// Runs viewers on one X server and measures them as a person would see them.
class Bench {
 public:
  // `first_only`: measure the first frame and quitting, nothing else.
  Bench(const std::string& display, const std::string& log_path, bool verbose, bool first_only = false);

  Figures Measure(const ViewerSpec& viewer);

 private:
  struct Window;
  struct Span;
  struct PaceRun;
  // The pointer parked in the screen's far corner, where no window opens.
  void ParkPointer();
  // The viewer's environment: this display, a home of its own, velmo's pace log.
  std::vector<std::string> ViewerEnvironment() const;
  // Finds the new window and reads it until frame 0 is there in full; false
  // when it never is.
  bool WaitForFirstFrame(const ViewerSpec& viewer, Window& window, const std::vector<unsigned long>& windows_before,
                         const testkit::CpuTime& server_at_start, Figures& figures);
  Figures MeasurePeer(const ViewerSpec& viewer, Window& window);
  Figures MeasureVelmo(Window& window);
  // velmo's phases: loading, each pace watched, the run without a pause, the
  // accuracy of the paces against its rules, playing again after the
  // scrubbing the run left, and paused.
  void WaitUntilLoaded(Window& window);
  std::vector<PaceRun> WatchPaces(Window& window, Figures& figures);
  Span WatchUnthrottled(Window& window, Figures& figures);
  void AddPaceAccuracy(const std::vector<PaceRun>& runs, const Span& free_run, Figures& figures);
  void BackToPlayback(Window& window);
  void MeasurePausedVelmo(Window& window, Figures& figures);
  // Paces frames for `ms` without touching the screen in between; the frames
  // are read at both ends to check that every iteration was shown.
  Span Watch(Window& window, double ms);
  void PausedCpu(Window& window, double ms, Figures& figures, const std::string& key);
  void Quit(const ViewerSpec& viewer, Window& window, Figures& figures);
  // The pace from velmo's own log of its steps (VELMO_PACE_LOG), read once
  // it has ended: the screen shows at most one picture a refresh, so
  // faster paces cannot be told from it. Replaces the figures the screen
  // gave; leaves them where there is no log.
  void AddLoggedPace(Figures& figures);
  void AddCpuShare(const Span& span, const std::string& key, Figures& figures);
  // Moves the pointer to client pixel (x, y) of the window, and remembers where.
  void MovePointer(const Window& window, int x, int y);
  bool IsPointerSprite(const Rect& area) const;
  std::optional<int> FrameNow(Window& window, std::vector<Paint>& before, unsigned long* serial = nullptr);
  void Note(const std::string& text);
  void WaitForQuietServer();

  std::string display_;
  std::string log_path_;
  bool verbose_;
  bool first_only_;
  ScreenWatch watch_;
  testkit::XClient input_;
  pid_t server_pid_;
  int pointer_x_ = 0;  // where the pointer is on the screen
  int pointer_y_ = 0;
  testkit::FrameMatcher velmo_matcher_;
  testkit::FrameMatcher peer_matcher_;
  struct LoggedRun {
    std::string name;
    std::int64_t pause_us = 0;
    double start_ms = 0, end_ms = 0;
  };
  std::vector<LoggedRun> logged_runs_;  // velmo's paces, as watched
  LoggedRun free_run_;                  // and its run without a pause
};

}  // namespace velmo::bench
