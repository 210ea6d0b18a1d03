#include "playback/playback_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "playback/keyboard_commands.h"
#include "playback/pointer_control.h"

namespace velmo {
namespace {

// The frame one step `way` from `frame`, round the loop.
int Stepped(int frame, Direction way) {
  switch (way) {
    case Direction::Forward:
      return (frame + 1) % FrameCount;
    case Direction::Backward:
      return (frame + FrameCount - 1) % FrameCount;
    case Direction::None:
      break;
  }
  return frame;
}

// The way a pending command moves the frame shown. A step while a direction
// is set only pauses: it lands on the frame shown.
Direction WayOf(Command command, Direction heading) {
  const bool still = heading != Direction::None;
  switch (command) {
    case Command::PlayForward:
      return Direction::Forward;
    case Command::PlayBackward:
      return Direction::Backward;
    case Command::StepForward:
      return still ? Direction::None : Direction::Forward;
    case Command::StepBack:
      return still ? Direction::None : Direction::Backward;
  }
  return Direction::None;
}

// The motion a command leaves: a play command plays its way, a step pauses.
Motion MotionAfter(Command command) {
  switch (command) {
    case Command::PlayForward:
      return {.Play = PlayState::Playing, .Heading = Direction::Forward};
    case Command::PlayBackward:
      return {.Play = PlayState::Playing, .Heading = Direction::Backward};
    case Command::StepForward:
    case Command::StepBack:
      break;
  }
  return {.Play = PlayState::Paused, .Heading = Direction::None};
}

// The way the loop moves the frame by itself: backward after a play-backward
// command, paused or not; otherwise forward while playing.
Direction WayOnItsOwn(const Motion& motion) {
  if (motion.Heading == Direction::Backward) return Direction::Backward;
  return motion.Play == PlayState::Playing ? Direction::Forward : Direction::None;
}

// The frame `steps` steps `way` from `frame`, round the loop.
int SteppedBy(int frame, Direction way, std::int64_t steps) {
  const auto turn = static_cast<int>(steps % FrameCount);
  switch (way) {
    case Direction::Forward:
      return (frame + turn) % FrameCount;
    case Direction::Backward:
      return (frame + FrameCount - turn) % FrameCount;
    case Direction::None:
      break;
  }
  return frame;
}

// Longest pause we wait for, far beyond any pace the pointer can set; keeps
// the deadline arithmetic inside the clock's range.
constexpr std::int64_t kMaxPauseCounts = std::int64_t{1} << 50;

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Spelt out for compilers without deduction for aggregates (clang 14).
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

void AdvanceFrame(PlaybackState& s) {
  Motion& motion = s.Motion;
  if (const std::optional<Command> command = motion.Pending) {
    s.Frame = Stepped(s.Frame, WayOf(*command, motion.Heading));
    motion = MotionAfter(*command);
  }
  s.Frame = Stepped(s.Frame, WayOnItsOwn(motion));
}

std::optional<int> SlotToShow(const PlaybackState& s) {
  if (s.Frame < 0 || s.Frame >= FrameCount) return std::nullopt;
  return s.Frame;
}

std::int64_t PauseCounts(float delay) {
  if (!(delay >= 0)) return 0;  // negative (or NaN): no counts at all
  const double counts = std::floor(static_cast<double>(delay)) + 1;
  return counts >= static_cast<double>(kMaxPauseCounts) ? kMaxPauseCounts
                                                         : static_cast<std::int64_t>(counts);
}

Flow HandleInput(PlaybackState& state, const InputEvent& event) {
  return std::visit(Overloaded{
                        [&](const KeyPress& e) { return OnKeyPress(state, e.Code); },
                        [&](const PointerMove& e) {
                          OnPointerMove(state, e.X, e.Y);
                          return Flow::Continue;
                        },
                        [&](const Click&) {
                          OnClick(state);
                          return Flow::Continue;
                        },
                        [](const DoubleClick&) { return Flow::End; },
                        [](const CloseRequest&) { return Flow::End; },
                    },
                    event);
}

Flow ProcessPendingEvents(PlaybackState& state, ViewerPort& viewer) {
  while (auto event = viewer.PollEvent()) {
    if (HandleInput(state, *event) == Flow::End) return Flow::End;
  }
  return Flow::Continue;
}

Flow LoadFrameStore(PlaybackState& state, ViewerPort& viewer) {
  viewer.LoadFrame(0);
  viewer.ShowFrame(0);
  for (int slot = 1; slot < FrameCount; ++slot) {
    viewer.LoadFrame(slot);
    if (ProcessPendingEvents(state, viewer) == Flow::End) return Flow::End;
  }
  return Flow::Continue;
}

void StartPlayback(PlaybackState& state) {
  state.Motion.Play = PlayState::Playing;
  state.Motion.Pending.reset();
  state.Delay = StartDelay;
}

bool PlaysSteadily(const PlaybackState& state) {
  return !state.Motion.Pending && WayOnItsOwn(state.Motion) != Direction::None;
}

Flow PlaySteadily(PlaybackState& state, ViewerPort& viewer) {
  using std::chrono::microseconds;
  // A pause of no counts would make steps without end in no time: it lasts
  // one count, the shortest the clock tells apart.
  const std::int64_t pause = std::max<std::int64_t>(1, PauseCounts(state.Delay));
  const Direction way = WayOnItsOwn(state.Motion);
  const int first = state.Frame;
  // The iteration that has just shown `first` began its pause now; the
  // iteration after `done` more shows its frame `pause` later each.
  const auto start = viewer.Now();
  std::int64_t done = 0;
  const auto catch_up = [&](std::int64_t to) {
    if (to <= done) return;
    state.Frame = SteppedBy(first, way, to);
    viewer.ShowSteps(state.Frame, to - done);
    done = to;
  };
  const auto since_start = [&] {
    return std::max<std::int64_t>(0, std::chrono::duration_cast<microseconds>(viewer.Now() - start).count());
  };
  // Far enough that a screen that never refreshes (a hidden window) is
  // not asked often; near enough to keep the count moving.
  constexpr auto kLongestScreenWait = std::chrono::seconds(1);
  for (;;) {
    viewer.ExpectFrame(SteppedBy(first, way, done + 1));
    // Until the next step nothing new can be seen; after it, until the
    // screen can show it.
    auto event = viewer.WaitEvent(start + microseconds(pause * (done + 1)));
    if (!event) event = viewer.WaitForScreen(viewer.Now() + kLongestScreenWait);
    if (!event) {
      catch_up(since_start() / pause);
      continue;
    }
    // An event acts at the end of the pause it arrived in: the steps
    // before it are made, and what else arrives until then is handled too.
    const std::int64_t end = EndOfPauseHolding(since_start(), pause);
    catch_up(end / pause - 1);
    const auto deadline = start + microseconds(end);
    do {
      if (HandleInput(state, *event) == Flow::End) return Flow::End;
    } while ((event = viewer.WaitEvent(deadline)));
    return ProcessPendingEvents(state, viewer);
  }
}

Flow PauseAfterFrame(PlaybackState& state, ViewerPort& viewer) {
  if (viewer.ShowsAtRefresh() && PlaysSteadily(state)) return PlaySteadily(state, viewer);
  // Handlers only write fields the loop reads in its next iteration, so
  // handling events as they arrive during the wait gives the same result as
  // handling them at its end, and keeps the window responsive.
  const auto deadline = viewer.Now() + std::chrono::microseconds(PauseCounts(state.Delay));
  while (auto event = viewer.WaitEvent(deadline)) {
    if (HandleInput(state, *event) == Flow::End) return Flow::End;
  }
  return ProcessPendingEvents(state, viewer);
}

Flow RunIteration(PlaybackState& state, ViewerPort& viewer) {
  AdvanceFrame(state);
  const auto slot = SlotToShow(state);
  if (slot) viewer.ShowFrame(*slot);
  PlaybackState next = state;
  AdvanceFrame(next);
  if (const auto next_slot = SlotToShow(next); next_slot && next_slot != slot) viewer.ExpectFrame(*next_slot);
  return PauseAfterFrame(state, viewer);
}

bool AtRest(const PlaybackState& state) {
  PlaybackState next = state;
  AdvanceFrame(next);
  // Handlers never move Frame, so an unchanged state also means the slot just
  // shown is shown again.
  return next == state;
}

std::int64_t EndOfPauseHolding(std::int64_t arrival_us, std::int64_t pause_us) {
  if (pause_us <= 0) return arrival_us;  // no pause: handled at once
  const std::int64_t pauses = std::max<std::int64_t>(1, (arrival_us + pause_us - 1) / pause_us);
  return pauses * pause_us;
}

Flow RestUntilInput(PlaybackState& state, ViewerPort& viewer) {
  using std::chrono::microseconds;
  // Iterations at rest take no time but their pauses: showing the same
  // picture again paints nothing.
  const auto start = viewer.Now();
  const std::int64_t pause = PauseCounts(state.Delay);
  const auto far = start + microseconds(EndOfPauseHolding(kMaxPauseCounts, pause));
  viewer.Resting();
  auto event = viewer.WaitEvent(far);
  if (!event) return ProcessPendingEvents(state, viewer);
  const auto arrival = std::chrono::duration_cast<microseconds>(viewer.Now() - start).count();
  const auto end = start + microseconds(EndOfPauseHolding(arrival, pause));
  do {
    if (HandleInput(state, *event) == Flow::End) return Flow::End;
  } while ((event = viewer.WaitEvent(end)));
  return ProcessPendingEvents(state, viewer);
}

namespace {

Flow Play(PlaybackState& state, ViewerPort& viewer) {
  if (LoadFrameStore(state, viewer) == Flow::End) return Flow::End;
  StartPlayback(state);
  while (RunIteration(state, viewer) == Flow::Continue) {
    if (AtRest(state) && RestUntilInput(state, viewer) == Flow::End) return Flow::End;
  }
  return Flow::End;
}

}  // namespace

void RunPlayback(PlaybackState& state, ViewerPort& viewer) {
  Play(state, viewer);
  viewer.LoopEnded();
}

}  // namespace velmo
