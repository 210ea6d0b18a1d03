// The module the page runs: the playback loop on the page's canvas.

#include <cstdint>

#include "playback/keyboard_commands.h"
#include "playback/playback_loop.h"
#include "playback/playback_state.h"
#include "window_rules/window_caption.h"
#include "window_rules/picture_scale.h"
#include "window_rules/sunken_edge.h"
#include "viewer/browser/page_viewer.h"

#define VELMO_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// Where asyncify keeps the loop's stack while the module is suspended: two
// words saying where the free space begins and ends, then the space.
struct UnwindArea {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  alignas(16) char stack[16384];
};
UnwindArea unwind_area;

velmo::PlaybackState state;

}  // namespace

// Plays until a handler ends the program. The page calls it again with the
// same arguments each time the module resumes after a suspension.
VELMO_EXPORT(velmo_run) void velmo_run() {
  static velmo::PageViewer viewer;
  velmo::RunPlayback(state, viewer);
}

// Whether a typed character steers the viewer, so the page keeps the
// browser from acting on it too (Space would scroll the page).
VELMO_EXPORT(velmo_steers) std::int32_t velmo_steers(std::int32_t code) {
  return code == velmo::EscapeCode || velmo::CommandForCharacter(static_cast<char16_t>(code)).has_value();
}

// Whether pointer moves step frames now: a finger that lands on the picture
// is a pointer arriving there, which sets the pace, but must not step.
VELMO_EXPORT(velmo_scrubbing) std::int32_t velmo_scrubbing() { return state.ScrubMode; }

// The unwind area, emptied: the page takes it before each suspension.
VELMO_EXPORT(velmo_unwind_area) std::uint32_t velmo_unwind_area() {
  unwind_area.begin = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(unwind_area.stack));
  unwind_area.end = unwind_area.begin + sizeof unwind_area.stack;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&unwind_area));
}

// The build lays the page out from the same geometry as the desktop window
// (viewer/browser/tools/fill_page.mjs).
VELMO_EXPORT(velmo_client_width) std::int32_t velmo_client_width() { return velmo::ClientWidth; }
VELMO_EXPORT(velmo_client_height) std::int32_t velmo_client_height() { return velmo::ClientHeight; }
VELMO_EXPORT(velmo_surface_border) std::int32_t velmo_surface_border() { return velmo::SurfaceBorder; }
VELMO_EXPORT(velmo_frame_count) std::int32_t velmo_frame_count() { return velmo::FrameCount; }

// The caption (the help text) and the window's name, as UTF-8.
VELMO_EXPORT(velmo_caption) const char* velmo_caption() { return velmo::WindowCaption; }
VELMO_EXPORT(velmo_caption_length) std::int32_t velmo_caption_length() { return sizeof velmo::WindowCaption - 1; }
VELMO_EXPORT(velmo_window_name) const char* velmo_window_name() { return velmo::WindowName; }
VELMO_EXPORT(velmo_window_name_length) std::int32_t velmo_window_name_length() { return sizeof velmo::WindowName - 1; }

// The sunken edge's lines, five numbers each: grey, x1, y1, x2, y2.
static_assert(sizeof(velmo::EdgeLine) == 5 * sizeof(std::int32_t));
VELMO_EXPORT(velmo_edge_lines) const velmo::EdgeLine* velmo_edge_lines() { return velmo::SunkenEdge.data(); }
VELMO_EXPORT(velmo_edge_line_count) std::int32_t velmo_edge_line_count() { return velmo::SunkenEdge.size(); }
