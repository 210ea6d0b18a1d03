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
    if (!(in >> line.What >> us >> line.Slot)) continue;
    if (!(in >> line.Count)) line.Count = 1;
    line.AtS = static_cast<double>(us) / 1e6;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace velmo::testkit
