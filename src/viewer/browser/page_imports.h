#pragma once

#include <cstdint>

#include "viewer/browser/page_event.h"

// What the module asks of the page's script (viewer/browser/page/velmo.js). Every one
// is listed in viewer/browser/imports.txt: the link fails on any other.
#define VELMO_PAGE_IMPORT(name) __attribute__((import_module("env"), import_name(#name)))

extern "C" {

// These three may suspend the module until the page has done what they ask
// (the build lists them for asyncify); the others return at once.

// Returns once the picture of store slot `slot` is decoded and ready to draw.
VELMO_PAGE_IMPORT(velmo_load_frame) void velmo_load_frame(std::int32_t slot);

// Returns once an event is waiting or the page's clock has reached
// `deadline_ms`, whichever comes first.
VELMO_PAGE_IMPORT(velmo_wait_event) void velmo_wait_event(double deadline_ms);

// The same, and returns too once the last picture drawn has reached the
// screen (at once if it has), so the next can be drawn.
VELMO_PAGE_IMPORT(velmo_wait_screen) void velmo_wait_screen(double deadline_ms);

// Makes store slot `slot` the picture on the canvas.
VELMO_PAGE_IMPORT(velmo_show_frame) void velmo_show_frame(std::int32_t slot);

// Moves the oldest waiting event into `event`; 0 when none is waiting.
VELMO_PAGE_IMPORT(velmo_take_event) std::int32_t velmo_take_event(velmo::PageEvent* event);

// The page's monotonic clock, in milliseconds.
VELMO_PAGE_IMPORT(velmo_now_ms) double velmo_now_ms();

}
