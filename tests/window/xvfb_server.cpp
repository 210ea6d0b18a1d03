/*
 * Starts a private Xvfb for the tests and learns its display number from the server itself through
 * a pipe passed with -displayfd. The constructor blocks until the number arrives or reading it
 * fails; Kill and the destructor stop the server with SIGTERM.
 */
#include "xvfb_server.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>

namespace velmo::testing {

XvfbServer::XvfbServer() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // Xvfb picks a free display number itself and writes it to the pipe.
  process_ = std::make_unique<ChildProcess>(
      "/usr/bin/Xvfb",
      std::vector<std::string>{"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"},
      ChildProcess::Options{{}, {}, "/dev/null"});
  // The parent's copy of the write end is closed so that a server that exits without writing ends
  // the read loop.
  close(fds[1]);
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&pfd, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
  display_ = ":" + number;
}

XvfbServer::~XvfbServer() { Kill(); }

void XvfbServer::Kill() {
  if (process_) process_->Stop(SIGTERM);
}

}  // namespace velmo::testing
