#include "viewers.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "pictures/frame_size.h"
#include "window_rules/picture_scale.h"

namespace velmo::bench {
namespace {

bool Installed(const std::string& program) {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    if (std::filesystem::exists(std::string(dir) + program)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> FrameFiles(const std::string& frames_dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(frames_dir)) {
    if (entry.path().extension() == ".jpg") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<ViewerSpec> Viewers(const std::string& velmo_binary, const std::string& floor_binary,
                                const std::string& frames_dir) {
  const auto files = FrameFiles(frames_dir);
  if (files.empty()) throw std::runtime_error("no frame pictures in " + frames_dir);
  auto with_files = [&](std::vector<std::string> argv) {
    argv.insert(argv.end(), files.begin(), files.end());
    return argv;
  };
  // A window of the frames' size at the screen's corner.
  const std::string geometry = std::to_string(FrameWidth) + "x" + std::to_string(FrameHeight) + "+0+0";
  std::vector<ViewerSpec> all;
  all.push_back({"velmo", "", {velmo_binary}, "slash", "Escape", 2, 2, 0, true});
  // No keys: it is closed as a window manager closes a window.
  all.push_back({kFloor, "", {floor_binary, files.front()}, "", "", SurfaceBorder, SurfaceBorder, 0, false, true});
  // Each peer gets a window of the picture's size at the screen's corner, the
  // picture unscaled at the window's corner, and a 100 ms slideshow.
  all.push_back({"feh", "feh",
                 with_files({"feh", "--geometry", geometry, "--slideshow-delay", "0.1"}),
                 "h", "q", 0, 0, 10, false});
  all.push_back({"nsxiv", "nsxiv",
                 with_files({"nsxiv", "-b", "-g", geometry, "-z", "100", "-S", "0.1"}),
                 "s", "q", 0, 0, 10, false});
  all.push_back({"mpv", "mpv",
                 {"mpv", "--no-config", "--vo=x11", "--hwdec=no", "--no-audio", "--geometry=+0+0",
                  "--osd-level=0", "--no-osc", "--really-quiet", "--mf-fps=10", "--loop-file=inf",
                  "mf://" + frames_dir + "/*.jpg"},
                 "p", "q", 0, 0, 10, false});
  all.push_back({"animate", "imagemagick",
                 with_files({"animate", "-delay", "10", "-geometry", "+0+0"}), "space", "q", 0, 0,
                 10, false});
  // velmo and the floor are built here; of the peers, only those installed.
  const auto peers = all.begin() + 2;
  all.erase(std::remove_if(peers, all.end(),
                           [](const ViewerSpec& v) { return !Installed(v.argv.front()); }),
            all.end());
  return all;
}

ViewerSpec VelmoUnderWine(const std::string& exe) {
  return {kVelmoUnderWine, "", {"wine", exe}, "slash", "Escape", 2, 2, 0, true};
}

ViewerSpec VelmoBefore(const std::string& binary) {
  return {kVelmoBefore, "", {binary}, "slash", "Escape", 2, 2, 0, true};
}

}  // namespace velmo::bench
