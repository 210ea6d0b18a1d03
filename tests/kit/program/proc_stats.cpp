#include "kit/program/proc_stats.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace velmo::testkit {

std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  // The command name in parentheses may itself hold spaces and parentheses.
  const std::size_t close = text.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos || close + 2 >= text.size()) return fields;
  std::istringstream rest(text.substr(close + 2));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

char ProcessState(pid_t pid) {
  const auto fields = StatFields(pid);
  return fields.empty() ? 0 : fields[0][0];
}

std::optional<long> StatusKiB(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':') {
      return std::stol(line.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

CpuTime CpuOf(pid_t pid) {
  CpuTime cpu;
  if (const auto fields = StatFields(pid); fields.size() > 12) {
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
    cpu.TicksNs = ticks * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  const std::string tasks_path = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* tasks = opendir(tasks_path.c_str())) {
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream sched(tasks_path + "/" + entry->d_name + "/schedstat");
      double ns = 0;
      if (sched >> ns) cpu.ExactNs += ns;
    }
    closedir(tasks);
  }
  return cpu;
}

std::vector<pid_t> Children(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  pid_t child = 0;
  while (file >> child) children.push_back(child);
  return children;
}

}  // namespace velmo::testkit
