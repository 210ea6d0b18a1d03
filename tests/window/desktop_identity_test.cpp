// The window as the desktop meets it: its X class names the menu entry it
// belongs to, so docks group it with its launcher, and it carries the
// program's icon in every size it was drawn in, for task bars and window
// switchers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "velmo_session.h"

namespace velmo::testing {
namespace {

namespace fs = std::filesystem;

#define VELMO_SKIP_UNLESS_OWN_WINDOW()                                                      \
  if (!TestSetup().Program.Native)                                                          \
  GTEST_SKIP() << "a program run through a launcher (Wine) gets its X class and icon from " \
                  "the launcher"

// The desktop entry that goes with the program under test: the build's, or
// the one VELMO_DESKTOP_ENTRY names (as the package checks do for the
// program taken out of the package).
fs::path DesktopEntry() {
  const char* named = std::getenv("VELMO_DESKTOP_ENTRY");
  return named != nullptr ? fs::path(named) : fs::path(VELMO_BUILT_DESKTOP_ENTRY);
}

std::string EntryValue(const fs::path& entry, const std::string& key) {
  std::ifstream in(entry);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return "";
}

// The window icon's raw R, G, B, A pixels (assets/icons/window/velmo-<size>.rgba), by size.
std::vector<std::pair<int, std::vector<std::uint8_t>>> IconFiles() {
  std::vector<std::pair<int, std::vector<std::uint8_t>>> icons;
  for (const auto& file : fs::directory_iterator(VELMO_WINDOW_ICONS)) {
    const std::string name = file.path().filename().string();
    if (!name.starts_with("velmo-") || file.path().extension() != ".rgba") continue;
    std::ifstream in(file.path(), std::ios::binary);
    icons.emplace_back(std::stoi(name.substr(6)),
                       std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
  }
  // By size alone: each size is one file.
  std::sort(icons.begin(), icons.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return icons;
}

TEST_F(XWindowTest, ItsXClassIsTheDesktopEntrysStartupWMClass) {
  VELMO_SKIP_UNLESS_OWN_WINDOW();
  const fs::path entry = DesktopEntry();
  const std::string wm_class = EntryValue(entry, "StartupWMClass");
  ASSERT_FALSE(wm_class.empty()) << entry << " names no StartupWMClass";
  // Desktops also match a window to the entry whose file is named after its class.
  EXPECT_EQ(entry.stem().string(), wm_class);

  VelmoSession velmo = Start();
  const auto hint = x_->Connection().ClassHint(velmo.Window());
  ASSERT_TRUE(hint) << "the window has no WM_CLASS";
  EXPECT_EQ(hint->first, wm_class);
  EXPECT_EQ(hint->second, wm_class);
}

TEST_F(XWindowTest, ItOffersItsIconInEverySizeAsDrawn) {
  VELMO_SKIP_UNLESS_OWN_WINDOW();
  const auto files = IconFiles();
  ASSERT_FALSE(files.empty());
  VelmoSession velmo = Start();
  // The icon follows the window's first showing by a moment.
  std::vector<unsigned long> data;
  for (int tries = 0; tries < 100 && data.empty(); ++tries) {
    if (tries > 0) std::this_thread::sleep_for(milliseconds(50));
    data = x_->Connection().CardinalListProperty(velmo.Window(), "_NET_WM_ICON");
  }

  // Each size: width, height, then one 0xAARRGGBB value per pixel.
  std::size_t at = 0;
  for (const auto& [size, rgba] : files) {
    SCOPED_TRACE("the " + std::to_string(size) + " px icon");
    ASSERT_LE(at + 2, data.size()) << "the window offers fewer sizes than assets/icons/window holds";
    ASSERT_EQ(data[at], static_cast<unsigned long>(size));
    ASSERT_EQ(data[at + 1], static_cast<unsigned long>(size));
    at += 2;
    const auto pixels = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    ASSERT_EQ(rgba.size(), pixels * 4);
    ASSERT_LE(at + pixels, data.size());
    std::size_t differing = 0;
    for (std::size_t p = 0; p < pixels; ++p) {
      const std::uint8_t* px = &rgba[p * 4];
      const unsigned long expected = static_cast<unsigned long>(px[3]) << 24 |
                                     static_cast<unsigned long>(px[0]) << 16 |
                                     static_cast<unsigned long>(px[1]) << 8 | px[2];
      if ((data[at + p] & 0xFFFFFFFFUL) != expected) ++differing;
    }
    EXPECT_EQ(differing, 0U) << "pixels differ from assets/icons/window/velmo-" << size << ".rgba";
    at += pixels;
  }
  EXPECT_EQ(at, data.size()) << "the window offers more than assets/icons/window holds";
}

}  // namespace
}  // namespace velmo::testing
