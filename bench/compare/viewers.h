#pragma once

#include <string>
#include <vector>

namespace velmo::bench {

// One viewer that can loop the 24 pictures, and how a person drives it.
struct ViewerSpec {
  std::string name;               // as the table shows it
  std::string package;            // Debian package it comes from
  std::vector<std::string> argv;  // command line; the program first
  std::string pause_key;          // X keysym name of the key that pauses
  std::string quit_key;           // ... and of the key that quits
  int picture_x = 0;              // where the picture's corner lies inside the window
  int picture_y = 0;
  double frames_per_second = 0;   // pace it is asked to play at; 0 for velmo
  bool is_velmo = false;
  bool is_floor = false;          // shows frame 0 as velmo cuts it, and nothing after
};

// velmo, the floor, then the peers that are installed, each told to loop
// the frames in `frames_dir` at 10 frames a second from the top-left of the screen.
std::vector<ViewerSpec> Viewers(const std::string& velmo_binary, const std::string& floor_binary,
                                const std::string& frames_dir);

// The least a program does to show frame 0 (bench/floor): what velmo's
// first frame is held against. Named so for --only; the table says more.
inline constexpr char kFloor[] = "floor";
inline constexpr char kFloorLabel[] = "floor: bare Xlib + TurboJPEG";

// velmo.exe run through Wine, measured as velmo is.
ViewerSpec VelmoUnderWine(const std::string& exe);
inline constexpr char kVelmoUnderWine[] = "velmo.exe (Wine)";

// Another build of velmo, measured as velmo is.
ViewerSpec VelmoBefore(const std::string& binary);
inline constexpr char kVelmoBefore[] = "velmo before";

// The picture files of `frames_dir` in frame order.
std::vector<std::string> FrameFiles(const std::string& frames_dir);

}  // namespace velmo::bench
