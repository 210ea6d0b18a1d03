#include "velmo_session.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace velmo::testing {

namespace {

// How long a program started in slices runs between two reads of the screen.
constexpr auto kSlice = std::chrono::milliseconds(1);

}  // namespace

std::string VelmoBinary() { return VELMO_BINARY; }

VelmoSession::VelmoSession(const std::string& display, XClient& x, const FrameMatcher& matcher,
                           Options options)
    : x_(x), matcher_(matcher), stderr_path_(options.stderr_path), exit_status_(options.exit_status) {
  if (options.binary.empty()) options.binary = VelmoBinary();
  std::vector<std::string> env = options.env;
  env.push_back("DISPLAY=" + display);
  process_ = std::make_unique<ChildProcess>(
      options.binary, std::vector<std::string>{},
      ChildProcess::Options{EnvironmentWith(env, {"WAYLAND_DISPLAY"}),
                            options.cwd, options.stderr_path});
  sliced_ = options.sliced_start;
  auto window = x_.WaitForWindowOf(process_->Pid(), milliseconds(sliced_ ? 0 : 10000));
  for (int slice = 0; sliced_ && !window && slice < 10000; ++slice) {
    process_->Thaw();
    std::this_thread::sleep_for(kSlice);
    process_->Freeze();
    window = x_.WaitForWindowOf(process_->Pid(), milliseconds(0));
  }
  if (!window) throw std::runtime_error("the velmo window did not appear");
  window_ = *window;
  // No window manager runs here to give the new window the keyboard.
  x_.Focus(window_);
}

void VelmoSession::RunFreely() {
  if (sliced_) process_->Thaw();
  sliced_ = false;
}

VelmoSession::~VelmoSession() {
  // A sanitizer build checks for leaks on the way out, which takes a while.
  constexpr milliseconds kEndTimeout(10000);
  if (!process_) return;
  RunFreely();
  if (process_->Running()) x_.RequestClose(window_);
  const auto status = process_->WaitExit(kEndTimeout);
  if (!status) {
    ADD_FAILURE() << "velmo still runs " << kEndTimeout.count() << " ms after its window was closed";
    return;
  }
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == exit_status_) return;
  std::string output = "(see the test's error output)";
  if (!stderr_path_.empty()) {
    std::ifstream in(stderr_path_);
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
  }
  ADD_FAILURE() << "velmo " << DescribeWaitStatus(*status) << ", expected status " << exit_status_
                << "; its error output:\n"
                << output;
}

std::optional<int> VelmoSession::CurrentFrame() {
  const auto shot = x_.Grab(window_);
  if (!shot) return std::nullopt;
  return matcher_.Match(*shot);
}

bool VelmoSession::WaitForFrame(int frame, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (CurrentFrame() == frame) return true;
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

std::vector<int> VelmoSession::Record(const std::function<bool(const std::vector<int>&)>& done,
                                      milliseconds timeout) {
  std::vector<int> seen;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done(seen) && std::chrono::steady_clock::now() < deadline) {
    if (sliced_) {
      process_->Thaw();
      std::this_thread::sleep_for(kSlice);
      process_->Freeze();
    }
    const auto frame = CurrentFrame();
    if (frame && (seen.empty() || seen.back() != *frame)) seen.push_back(*frame);
  }
  RunFreely();
  return seen;
}

std::optional<int> VelmoSession::SettledFrame(milliseconds quiet, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<int> frame;
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    const auto now_frame = CurrentFrame();
    const auto now = std::chrono::steady_clock::now();
    if (now_frame != frame) {
      frame = now_frame;
      since = now;
    } else if (frame && now - since >= quiet) {
      return frame;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  return std::nullopt;
}

}  // namespace velmo::testing
