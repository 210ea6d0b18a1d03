#pragma once

namespace velmo {

// Size of every built-in frame, in pixels; the build checks each picture
// against it (pictures/check_frames.cpp).
inline constexpr int FrameWidth = 1024;
inline constexpr int FrameHeight = 768;

}  // namespace velmo
