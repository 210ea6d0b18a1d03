#include "kit/x/unused_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace velmo::testkit {
namespace {

// Whether a server listens on display `number`: its socket in the file
// system, or the abstract one Linux X servers also open.
bool Listened(int number) {
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  if (std::filesystem::exists(socket)) return true;
  std::ifstream table("/proc/net/unix");
  std::string line;
  const std::string abstract = "@" + socket;
  while (std::getline(table, line)) {
    if (line.size() >= abstract.size() && line.compare(line.size() - abstract.size(), abstract.size(), abstract) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

UnusedDisplay::UnusedDisplay() {
  // Far above the numbers servers take first (-displayfd starts at 0).
  for (int number = 500; number < 1000; ++number) {
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
    if (fd < 0) continue;
    // The X server's own lock format: the holder's process id, ten wide.
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    const bool written = write(fd, text, static_cast<std::size_t>(length)) == length;
    close(fd);
    if (written && !Listened(number)) {
      number_ = number;
      lock_path_ = lock;
      return;
    }
    unlink(lock.c_str());
  }
  throw std::runtime_error("no free X display number between :500 and :999");
}

std::string UnusedDisplay::Name() const {
  char name[16];
  std::snprintf(name, sizeof name, ":%d", number_);
  return name;
}

UnusedDisplay::~UnusedDisplay() { unlink(lock_path_.c_str()); }

}  // namespace velmo::testkit
