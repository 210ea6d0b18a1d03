// The real loop and handlers, driven by long random sequences of input and
// held after every step against the behaviour tables written down a second
// time (playback_model.h) and the invariants of the playback state.
//
// The sequences come from a fixed seed; VELMO_RANDOM_SEED=<number> in the
// environment runs others. A failure names the seed and the sequence.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checking_viewer.h"
#include "playback/playback_loop.h"
#include "playback_model.h"

namespace velmo {
namespace {

using testing::CheckingViewer;
using testing::RandomChoices;
using testing::RuleBroken;

constexpr std::uint64_t kDefaultSeed = 20240613;

std::uint64_t Seed() {
  const char* text = std::getenv("VELMO_RANDOM_SEED");
  return text != nullptr ? std::strtoull(text, nullptr, 10) : kDefaultSeed;
}

TEST(RandomPlayback, FollowsTheRulesThroughLongRandomSequences) {
  constexpr int kSequences = 300;
  constexpr std::uint32_t kLongest = 8000;  // events in one sequence
  const std::uint64_t seed = Seed();
  std::int64_t events = 0, iterations = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int sequence = 0; sequence < kSequences; ++sequence) {
    RandomChoices choices(seed + static_cast<std::uint64_t>(sequence));
    // A quarter end soon, many of them while the frames still load.
    const std::int64_t length = choices.Below(4) == 0 ? choices.Below(48) : choices.Below(kLongest);
    PlaybackState state;
    CheckingViewer viewer(state, choices, length, false);
    try {
      RunPlayback(state, viewer);
      viewer.CheckEnded();
    } catch (const RuleBroken& broken) {
      FAIL() << "sequence " << sequence << " of VELMO_RANDOM_SEED=" << seed << ": " << broken.what();
    }
    events += viewer.Events();
    iterations += viewer.Iterations();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("random playback: %d sequences, %lld events, %lld iterations, %.0f events/s (seed %llu)\n",
              kSequences, static_cast<long long>(events), static_cast<long long>(iterations),
              static_cast<double>(events) / seconds, static_cast<unsigned long long>(seed));
}

// The two tables of the loop say the same thing: the command table, applied
// to each play state the loop leaves, gives what the table of effects shows.
TEST(PlaybackModel, ItsCommandTableGivesWhatTheTableOfEffectsShows) {
  for (const model::GiveRow& row : model::kWhatTheRulesGive) {
    model::ModelState s;
    s.frame = 5;
    s.forward = row.before == model::Before::PlayingForward ? 1 : 0;
    s.reverse = row.before == model::Before::PlayingBackward ? 1 : 0;
    s.command = row.command;
    model::Iterate(s);
    EXPECT_EQ(s.frame, model::Wrap(5 + row.first)) << "command " << row.command;
    const int shown = s.frame;
    model::Iterate(s);
    const int motion = row.then == model::Then::PlaysForward ? 1 : row.then == model::Then::PlaysBackward ? -1 : 0;
    EXPECT_EQ(s.frame, model::Wrap(shown + motion)) << "command " << row.command;
  }
}

}  // namespace
}  // namespace velmo
