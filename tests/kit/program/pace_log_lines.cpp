#include "kit/program/pace_log_lines.h"

#include <fstream>
#include <sstream>

namespace velmo::testkit {

std::vector<PaceLine> ReadPaceLog(const std::string& path) {
  std::vector<PaceLine> lines;
  std::ifstream log(path);
  for (std::string text; std::getline(log, text);) {
    std::istringstream in(text);
    PaceLine line;
    long long us = 0;
    if (!(in >> line.what >> us >> line.slot)) continue;
    if (!(in >> line.count)) line.count = 1;
    line.at_s = static_cast<double>(us) / 1e6;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace velmo::testkit
