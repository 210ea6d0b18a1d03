#pragma once

#include <chrono>
#include <cstdio>
#include <memory>

namespace velmo {

// What the window did, line by line, for measuring the pace where the
// screen cannot show every step: with VELMO_PACE_LOG=FILE set, "s T SLOT"
// for each step of the loop to a new picture and "p T SLOT" for each
// picture sent to the screen, T in microseconds on the steady clock (the
// system's monotonic clock, as a benchmark reads it). Off without the
// variable: then each call is one test of a pointer.
class PaceLog {
 public:
  PaceLog();

  void Stepped(int slot) { Write('s', slot); }
  void Sent(int slot) { Write('p', slot); }

 private:
  void Write(char what, int slot) {
    if (!file_) return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::fprintf(file_.get(), "%c %lld %d\n", what, static_cast<long long>(us.count()), slot);
  }

  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace velmo
