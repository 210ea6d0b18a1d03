#pragma once

#include <cstdint>
#include <optional>

#include "viewer/common/window_pictures.h"

namespace velmo {

// A window's framebuffer as it lies in memory: B, G, R and an unused byte a
// pixel, rows Pitch bytes apart, Scale device pixels a picture pixel each way.
struct FramebufferPixels {
  std::uint8_t* Pixels = nullptr;
  int Pitch = 0;
  int Width = 0;
  int Height = 0;
  int Scale = 1;
};

// A part of the window's client area, in device pixels.
struct ClientRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// Draws the sunken edge's lines in rows `first_row` .. `first_row + rows - 1`
// of a client area `width` pixels across, `pixels` pointing at the first of
// those rows; cut where they run below or beside it.
void DrawSunkenEdge(std::uint8_t* pixels, int pitch, int scale, int width, int first_row, int rows);

// Puts a window's pictures into the framebuffer the screen is sent from
// (X's and Windows'), unscaled or each picture pixel an exact block, inside
// the sunken edge; knows what the framebuffer holds and what the screen was
// sent last, so that only what differs is drawn and sent.
class FramebufferPainter {
 public:
  // The framebuffer is new, blank: the next paint draws it whole.
  void Blank() { painted_ = false; }
  // Draws `slot` ahead of its showing where the framebuffer is ready for it.
  void DrawAhead(WindowPictures& pictures, int slot, const FramebufferPixels& frame);
  // Puts `shown_slot` into the framebuffer (unless it is there already),
  // and with `whole` (or a blank framebuffer) the edge too. Returns the part
  // to send to the screen; none when nothing changed.
  std::optional<ClientRect> Paint(WindowPictures& pictures, int shown_slot, bool whole, const FramebufferPixels& frame);
  // The screen was sent `slot` past the framebuffer (straight).
  void SentStraight(int slot) { screen_slot_ = slot; }
  // The picture the screen was last sent, or -1.
  int ScreenSlot() const { return screen_slot_; }

 private:
  void Draw(WindowPictures& pictures, int slot, const FramebufferPixels& frame);

  int screen_slot_ = -1;  // the picture the screen was last sent
  int drawn_slot_ = -1;   // in the framebuffer: the one on screen, or the next one made ready
  bool painted_ = false;  // the framebuffer has had its edge drawn
};

}  // namespace velmo
