#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace velmo {

// What the window did, line by line, for measuring the pace where the
// screen cannot show every step: with VELMO_PACE_LOG=FILE set, "s T SLOT"
// for each step of the loop to a new picture, "s T SLOT N" for N steps
// made at once (the loop counting, between two refreshes, the steps the
// clock says have passed), the last landing on SLOT, "p T SLOT" for
// each picture sent to the screen, "r T SLOT" when the loop comes to rest
// on SLOT (paused: it stays until input comes) and "e T SLOT" when the loop
// ends, T in microseconds on the steady clock
// (the system's monotonic clock, as a benchmark reads it). Off without the
// variable: then each call is one test of a pointer.
class PaceLog {
 public:
  PaceLog();

  void Stepped(int slot, std::int64_t steps = 1) { Write('s', slot, steps); }
  void Sent(int slot) { Write('p', slot, 1); }
  void Ended(int slot) { Write('e', slot, 1); }
  // At rest the loop writes nothing more until input comes: the line goes
  // out at once, for a reader waiting on it.
  void Rested(int slot) {
    Write('r', slot, 1);
    if (file_) std::fflush(file_.get());
  }

 private:
  void Write(char what, int slot, std::int64_t count) {
    if (!file_) return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    if (count == 1) {
      std::fprintf(file_.get(), "%c %lld %d\n", what, static_cast<long long>(us.count()), slot);
    } else {
      std::fprintf(file_.get(), "%c %lld %d %lld\n", what, static_cast<long long>(us.count()), slot,
                   static_cast<long long>(count));
    }
  }

  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace velmo
