// Micro-benchmarks of what one frame costs: decoding it (once per frame, at
// start), turning its planes into pixels and showing it in the window (every
// iteration). Showing needs a display: the one in DISPLAY, or a private Xvfb.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pictures/frame_size.h"
#include "window_rules/picture_scale.h"
#include "pictures/embedded_frames.h"
#include "pictures/frame_store.h"
#include "kit/x/xvfb_server.h"
#include "viewer/common/window_unavailable.h"
#include "viewer/x11/x_window.h"

namespace velmo {
namespace {

std::span<const std::uint8_t> Frame(int k) { return EmbeddedFrames()[static_cast<std::size_t>(k)]; }

// The old way, for comparison: the whole frame in 32-bit pixels.
void BM_DecodeOneFrameToPixels(benchmark::State& state) {
  JpegDecoder decoder;
  std::vector<std::uint8_t> pixels(FrameWidth * FrameHeight * 4);
  for (auto _ : state) {
    decoder.DecodeBgrx(Frame(0), pixels, FrameWidth * 4);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_DecodeOneFrameToPixels)->Unit(benchmark::kMillisecond);

// What the store does per frame: decode to planes, keep the visible part.
void BM_DecodeOneFrameToPlanes(benchmark::State& state) {
  JpegDecoder decoder;
  std::vector<std::uint8_t> buffer, kept_bytes;
  for (auto _ : state) {
    const YuvPicture whole = decoder.DecodeYuv(Frame(0), buffer);
    YuvPicture kept = CroppedShape(whole, VisibleWidth, VisibleHeight);
    kept_bytes.resize(kept.Size);
    kept.Bytes = kept_bytes.data();
    CopyCropped(whole, kept);
    benchmark::DoNotOptimize(kept.Bytes);
  }
}
BENCHMARK(BM_DecodeOneFrameToPlanes)->Unit(benchmark::kMillisecond);

void BM_DecodeAllFrames(benchmark::State& state) {
  for (auto _ : state) {
    FrameStore store(EmbeddedFrames(), VisibleWidth, VisibleHeight);
    for (int k = 0; k < FrameCount; ++k) store.Load(k);
    benchmark::DoNotOptimize(store.Slot(23).Bytes);
  }
}
BENCHMARK(BM_DecodeAllFrames)->Unit(benchmark::kMillisecond);

// The CPU side of showing a frame: planes to pixels in a window-sized buffer.
void BM_ConvertOneFrame(benchmark::State& state) {
  FrameStore store(EmbeddedFrames(), VisibleWidth, VisibleHeight);
  for (int k = 0; k < FrameCount; ++k) store.Load(k);
  JpegDecoder converter;
  std::vector<std::uint8_t> window(ClientWidth * ClientHeight * 4);
  int k = 0;
  for (auto _ : state) {
    converter.ConvertYuv(store.Slot(k), window.data() + (SurfaceBorder * ClientWidth + SurfaceBorder) * 4,
                         ClientWidth * 4, PixelOrder::Bgrx);
    k = (k + 1) % FrameCount;
    benchmark::DoNotOptimize(window.data());
  }
}
BENCHMARK(BM_ConvertOneFrame)->Unit(benchmark::kMillisecond);

// Showing a frame in the real window, until the X server has it on screen.
// Wall time includes the server's copy; CPU time is this process only.
void BM_ShowOneFrame(benchmark::State& state) {
  static std::unique_ptr<testkit::XvfbServer> server;
  if (std::getenv("DISPLAY") == nullptr) {
    try {
      server = std::make_unique<testkit::XvfbServer>();
      setenv("DISPLAY", server->Display().c_str(), 1);
    } catch (const std::exception& error) {
      state.SkipWithError((std::string("no display, and no Xvfb: ") + error.what()).c_str());
      return;
    }
  }
  std::optional<XWindow> window;
  try {
    window.emplace();
  } catch (const WindowUnavailable& error) {
    state.SkipWithError(error.what());
    return;
  }
  for (int k = 0; k < FrameCount; ++k) window->LoadFrame(k);
  int k = 0;
  for (auto _ : state) {
    window->ShowFrame(k);
    k = (k + 1) % FrameCount;
  }
}
BENCHMARK(BM_ShowOneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmo

BENCHMARK_MAIN();
