// libFuzzer target: the fuzzer's bytes decide the input events and when they
// arrive; the checking viewer holds the real loop and handlers against the
// rules and the invariants after every step, as the randomized test does.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "checking_viewer.h"
#include "playback/playback_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velmo::testing::ByteChoices choices(std::span<const std::uint8_t>(data, size));
  velmo::PlaybackState state;
  // Every event takes at least a byte, so the bytes bound the sequence.
  velmo::testing::CheckingViewer viewer(state, choices, static_cast<std::int64_t>(size), true);
  try {
    velmo::RunPlayback(state, viewer);
    viewer.CheckEnded();
  } catch (const velmo::testing::RuleBroken& broken) {
    std::fprintf(stderr, "rule broken: %s\n", broken.what());
    std::abort();
  }
  return 0;
}
