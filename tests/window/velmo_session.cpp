#include "velmo_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "window_rules/picture_scale.h"
#include "window_rules/window_caption.h"
#include "kit/screen/client_area.h"

namespace velmo::testing {

namespace {

// How long a program started in slices runs between two reads of the screen.
constexpr auto kSlice = std::chrono::milliseconds(1);
// Between two reads of the screen while waiting for the program: short,
// but enough that a busy two-core machine still runs the program.
constexpr auto kBetweenReads = std::chrono::milliseconds(2);
// How long a frame that input brings on may take to show.
constexpr milliseconds kLong(10000);

}  // namespace

const testkit::Setup& TestSetup() {
  static const testkit::Setup setup = testkit::Setup::FromEnvironment(VELMO_BINARY);
  return setup;
}

FrameMatcher WindowFrameMatcher(int width, int height) {
  // Neighbouring frames differ in at least a few thousandths of the picture
  // (one small part taken off); the frame on screen in full differs in none.
  // Small colour noise (another colour conversion) does not count.
  return FrameMatcher(width, height, {.Step = 2, .First = 0, .Noise = 24, .AllowedOff = 0.001});
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

::testing::AssertionResult IsOneVelmoLine(const std::string& text, const std::string& start) {
  const bool one_line = !text.empty() && text.find('\n') == text.size() - 1;
  if (one_line && text.rfind("velmo: " + start, 0) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not one line starting \"velmo: " << start << "\": \"" << text << "\"";
}

std::vector<std::string> ProgramArgvFor(const testkit::NestedCompositor& compositor, const std::string& binary) {
  const testkit::ProgramUnderTest& program = TestSetup().Program;
  const std::string path = binary.empty() ? program.Path : binary;
  return program.ArgvFor(compositor.ProgramForClients(path));
}

std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& set,
                                            const std::vector<std::string>& unset) {
  std::vector<std::string> all = TestSetup().Program.Env;
  all.insert(all.end(), set.begin(), set.end());
  return EnvironmentWith(all, unset);
}

namespace {

// The program as a client of a compositor: its environment, no X display named.
std::unique_ptr<ChildProcess> StartInCompositor(const VelmoOptions& options) {
  const testkit::NestedCompositor& compositor = *options.compositor;
  std::vector<std::string> env = options.env;
  const auto client = compositor.ClientEnvironment();
  env.insert(env.end(), client.begin(), client.end());
  return std::make_unique<ChildProcess>(
      ProgramArgvFor(compositor, options.binary),
      ChildProcess::Options{ProgramEnvironment(env, {"DISPLAY"}),
                            options.cwd, {}, options.stderr_path, false, compositor.ClientUser()});
}

// The program on an X display, no Wayland display named.
std::unique_ptr<ChildProcess> StartOnX(const std::string& display, const VelmoOptions& options) {
  const testkit::ProgramUnderTest& program = TestSetup().Program;
  std::vector<std::string> env = options.env;
  env.push_back("DISPLAY=" + display);
  return std::make_unique<ChildProcess>(
      options.binary.empty() ? program.Argv() : program.ArgvFor(options.binary),
      ChildProcess::Options{ProgramEnvironment(env, {"WAYLAND_DISPLAY"}), options.cwd, {}, options.stderr_path, false,
                            std::nullopt});
}

// A window that has just gone may stay on the compositor's output until its
// next repaint, and would be taken for the new one: waits until it is gone.
// Then gives the compositor the X focus: it hands the keyboard to a new
// window only while its own X window has it.
void ReadyCompositor(XClient& x, const testkit::NestedCompositor& compositor) {
  const auto clear_by = std::chrono::steady_clock::now() + milliseconds(5000);
  while (std::chrono::steady_clock::now() < clear_by) {
    const auto shot = x.Grab(compositor.OutputWindow());
    if (shot && !testkit::FindClientArea(*shot)) break;
    std::this_thread::sleep_for(milliseconds(20));
  }
  x.Focus(compositor.OutputWindow());
}

}  // namespace

VelmoSession::VelmoSession(const std::string& display, XClient& x, const FrameMatcher& matcher,
                           Options options)
    : x_(x), matcher_(&matcher), stderr_path_(options.stderr_path), exit_status_(options.exit_status) {
  sliced_ = options.sliced_start;
  if (options.compositor != nullptr) {
    ReadyCompositor(x_, *options.compositor);
    process_ = StartInCompositor(options);
    FindWindowInCompositor(*options.compositor);
  } else {
    process_ = StartOnX(display, options);
    FindXWindow();
  }
}

void VelmoSession::FindWindowInCompositor(const testkit::NestedCompositor& compositor) {
  FindWindowInOutput(compositor.OutputWindow());
}

void VelmoSession::FindWindowInOutput(XWindowId output) {
  in_compositor_ = true;
  window_ = output;
  const auto deadline = std::chrono::steady_clock::now() + milliseconds(10000);
  // Found once a frame shows there: a window that has just gone may
  // still be on the screen for a moment.
  bool found = false;
  while (!found && process_->Running() && std::chrono::steady_clock::now() < deadline) {
    const auto shot = x_.Grab(window_);
    const auto client = shot ? testkit::FindClientArea(*shot) : std::nullopt;
    if (client) client_ = *client;
    found = client && CurrentFrame();
  }
  if (!found) throw std::runtime_error("the velmo window did not appear in the compositor");
}

void VelmoSession::FindXWindow() {
  // Through a launcher the window may belong to another process: its caption tells it.
  const std::string caption = TestSetup().Program.Native ? "" : WindowCaption;
  auto window = x_.WaitForWindowOf(process_->Pid(), milliseconds(sliced_ ? 0 : 10000), caption);
  for (int slice = 0; sliced_ && !window && slice < 10000; ++slice) {
    process_->Thaw();
    std::this_thread::sleep_for(kSlice);
    process_->Freeze();
    window = x_.WaitForWindowOf(process_->Pid(), milliseconds(0), caption);
  }
  if (!window) {
    const auto status = process_->WaitExit(milliseconds(0));
    throw std::runtime_error("the velmo window did not appear; the program " +
                             (status ? DescribeWaitStatus(*status) : std::string("still runs")));
  }
  window_ = *window;
  const Rect inside = x_.Geometry(window_);
  client_ = {0, 0, inside.Width, inside.Height};
  // Without a window manager nothing else gives the new window the keyboard.
  x_.Focus(window_);
}

void VelmoSession::MovePointer(int x, int y) { x_.MovePointer(window_, client_.X + x, client_.Y + y); }

void VelmoSession::RunFreely() {
  if (sliced_) process_->Thaw();
  sliced_ = false;
}

VelmoSession::~VelmoSession() {
  // A sanitizer build checks for leaks on the way out, which takes a while.
  constexpr milliseconds kEndTimeout(10000);
  if (!process_) return;
  RunFreely();
  // Closing the compositor's window would end the compositor: Escape ends
  // the program there.
  std::optional<int> status;
  if (in_compositor_) {
    // Pressed again if the compositor let a press go by, as a person would:
    // a nested compositor hands keys to its window only once it has taken
    // the X focus given to its output, which no client can see happen, and
    // a key that comes before goes nowhere. The program is not let off: one
    // that ignores Escape ignores all five, and the test fails below.
    for (int press = 0; press < 5 && !status; ++press) {
      x_.Focus(window_);
      x_.PressKey("Escape");
      status = process_->WaitExit(kEndTimeout / 5);
    }
  } else {
    if (process_->Running()) x_.RequestClose(window_);
    status = process_->WaitExit(kEndTimeout);
  }
  if (!status) {
    ADD_FAILURE() << "velmo still runs " << kEndTimeout.count() << " ms after its window was closed";
    return;
  }
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == exit_status_) return;
  std::string output = "(see the test's error output)";
  if (!stderr_path_.empty()) output = FileText(stderr_path_);
  ADD_FAILURE() << "velmo " << DescribeWaitStatus(*status) << ", expected status " << exit_status_
                << "; its error output:\n"
                << output;
}

std::optional<int> VelmoSession::CurrentFrame() {
  if (!x_.Grab(window_, {client_.X + SurfaceBorder, client_.Y + SurfaceBorder, matcher_->Width(), matcher_->Height()},
               shot_)) {
    return std::nullopt;
  }
  return matcher_->Match(shot_);
}

bool VelmoSession::WaitForFrame(int frame, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (CurrentFrame() == frame) return true;
    // A short rest between reads leaves the program the processor.
    std::this_thread::sleep_for(kBetweenReads);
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
    if (!sliced_) std::this_thread::sleep_for(kBetweenReads);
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
    std::this_thread::sleep_for(kBetweenReads);
  }
  return std::nullopt;
}


void ExpectShows(VelmoSession& velmo, int frame, const std::string& after) {
  EXPECT_TRUE(velmo.WaitForFrame(frame, kLong)) << "after " << after;
  EXPECT_EQ(velmo.SettledFrame(milliseconds(300), kLong), frame) << "after " << after;
}

void ExpectPlaysAndSteers(VelmoSession& velmo, XClient& x, XWindowId keys_to, const std::string& when) {
  constexpr milliseconds kLong(10000);
  // The pointer at the picture's top left, the fastest pace (no pause at
  // all): each key acts at once, and a frame that stays is a pause. At a
  // slower pace a frame stays a while as it plays, and the next key could
  // come in the same pause as this one, where only the last counts.
  // (A '.' after '+' then '/' shows no step here, on X and sway alike, with
  // no screen changed: not what this checks.)
  velmo.MovePointer(SurfaceBorder, SurfaceBorder);
  const auto playing = velmo.Record([](const auto& s) { return s.size() >= 2; }, kLong);
  ASSERT_EQ(playing.size(), 2u) << "it does not play " << when;
  x.Focus(keys_to);
  x.PressKey("slash");
  const auto paused = velmo.SettledFrame(milliseconds(300), kLong);
  ASSERT_TRUE(paused) << "no pause after '/' " << when;
  x.Type('+');
  const auto again = velmo.Record([](const auto& s) { return s.size() >= 3; }, kLong);
  EXPECT_EQ(again.size(), 3u) << "it does not play on after '+' " << when;
}

std::string MissingLibdecorPlugin(const std::string& compositor) {
  const std::string plugin = testkit::LibdecorPluginName();
  if (compositor != "mutter" || !testkit::LibdecorPluginFile(plugin).empty()) return {};
  // A release that has the package but not here: the set-up's to install.
  const std::string package = "libdecor-0-plugin-1-" + plugin;
  const std::string command = "apt-cache show --no-all-versions " + package + " 2>/dev/null";
  bool known = false;
  if (FILE* query = popen(command.c_str(), "r")) {
    char line[256];
    known = std::fgets(line, sizeof line, query) != nullptr;
    pclose(query);
  }
  if (known) return "libdecor's " + plugin + " plugin is not installed (" + package + ")";
  return "libdecor's " + plugin + " plugin: not on this release: Debian has no " + package + " here";
}

void WaitForPlaying(VelmoSession& velmo) {
  ASSERT_EQ(velmo.Record([](const auto& s) { return s.size() >= 2; }, kLong).size(), 2u) << "it does not play";
}

TestDisplays::TestDisplays(const Options& options) : display_(options.ExistingDisplay) {
  if (display_.empty()) {
    server_ = std::make_unique<XvfbServer>(options.Server);
    display_ = server_->Display();
  }
  if (!options.Compositor.empty()) compositor_ = testkit::StartCompositor(options.Compositor, display_, 1280, 960);
  x_ = std::make_unique<XClient>(display_);
  matcher_ = std::make_unique<FrameMatcher>(WindowFrameMatcher());
}

void DisplaySuite::OpenDisplays(const TestDisplays::Options& options) {
  displays_ = std::make_unique<TestDisplays>(options);
  server_ = displays_->Server();
  display_ = displays_->Display();
  x_ = &displays_->X();
  matcher_ = &displays_->Matcher();
}

void DisplaySuite::CloseDisplays() {
  server_ = nullptr;
  x_ = nullptr;
  matcher_ = nullptr;
  display_.clear();
  displays_.reset();
}

void XWindowTest::SetUpTestSuite() {
  const char* compositor = std::getenv("VELMO_TEST_COMPOSITOR");
  OpenDisplays({.ExistingDisplay = TestSetup().ExistingDisplay,
                .Server = TestSetup().Server,
                .Compositor = compositor != nullptr ? compositor : ""});
  compositor_ = displays_->Compositor();
}

void XWindowTest::TearDownTestSuite() {
  compositor_ = nullptr;
  CloseDisplays();
}

}  // namespace velmo::testing
