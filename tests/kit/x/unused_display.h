#pragma once

#include <string>

namespace velmo::testkit {

// An X display name that no server answers, held for as long as this lives:
// the number's lock file is ours, so no X server started meanwhile takes it
// (they read the lock before they listen), and no socket of it exists.
class UnusedDisplay {
 public:
  // Throws std::runtime_error where no number is free.
  UnusedDisplay();
  ~UnusedDisplay();
  UnusedDisplay(const UnusedDisplay&) = delete;
  UnusedDisplay& operator=(const UnusedDisplay&) = delete;

  // ":N".
  std::string Name() const;

 private:
  int number_ = -1;
  std::string lock_path_;
};

}  // namespace velmo::testkit
