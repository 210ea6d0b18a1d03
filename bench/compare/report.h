#pragma once

#include <map>
#include <string>
#include <vector>

#include "measure.h"

namespace velmo::bench {

// Every run's figures, per viewer, in the order the viewers were measured.
struct Results {
  std::vector<std::string> viewers;
  std::map<std::string, std::vector<Figures>> runs;
};

// The comparison table, velmo's pace accuracy and the targets, as Markdown.
std::string Report(const Results& results);

}  // namespace velmo::bench
