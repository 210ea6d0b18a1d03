#include "kit/wayland/libdecor_plugins.h"

#include <cstdlib>
#include <filesystem>

namespace velmo::testkit {

std::string LibdecorPluginName() {
  const char* name = std::getenv("VELMO_LIBDECOR_PLUGIN");
  return name != nullptr && *name != '\0' ? name : "cairo";
}

std::string LibdecorPluginFile(const std::string& name) {
  const std::string file = std::string(VELMO_LIBDECOR_PLUGINS) + "/libdecor-" + name + ".so";
  return std::filesystem::exists(file) ? file : std::string();
}

void MakeLibdecorPluginFolder(const std::string& folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  if (const std::string file = LibdecorPluginFile(name); !file.empty()) {
    std::filesystem::create_symlink(file, folder + "/" + std::filesystem::path(file).filename().string());
  }
}

}  // namespace velmo::testkit
