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
#include "pictures/packed_picture.h"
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

// What the store does per frame on top: pack the kept planes.
void BM_PackOneFrame(benchmark::State& state) {
  JpegDecoder decoder;
  std::vector<std::uint8_t> buffer;
  const YuvPicture whole = decoder.DecodeYuv(Frame(0), buffer);
  YuvPicture kept = CroppedShape(whole, VisibleWidth, VisibleHeight);
  kept.Bytes = whole.Bytes;
  CopyCropped(whole, kept);
  for (auto _ : state) {
    const PackedPicture packed = PackedPicture::Pack(kept);
    benchmark::DoNotOptimize(packed.PackedSize());
  }
}
BENCHMARK(BM_PackOneFrame)->Unit(benchmark::kMillisecond);

// The store made whole, and the bytes it then holds.
void BM_DecodeAllFrames(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    FrameStore store(EmbeddedFrames(), VisibleWidth, VisibleHeight);
    for (int k = 0; k < FrameCount; ++k) store.Load(k);
    bytes = store.PackedSize();
  }
  state.counters["store_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_DecodeAllFrames)->Unit(benchmark::kMillisecond);

// Every frame's kept planes as they are, to compare with the packed store.
struct PlainFrames {
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<YuvPicture> pictures;
  PlainFrames() {
    JpegDecoder decoder;
    std::vector<std::uint8_t> buffer;
    for (int k = 0; k < FrameCount; ++k) {
      const YuvPicture whole = decoder.DecodeYuv(Frame(k), buffer);
      YuvPicture kept = CroppedShape(whole, VisibleWidth, VisibleHeight);
      bytes.emplace_back(kept.Size);
      kept.Bytes = bytes.back().data();
      CopyCropped(whole, kept);
      pictures.push_back(kept);
    }
  }
};

const FrameStore& FullStore() {
  static const auto* store = [] {
    auto* full = new FrameStore(EmbeddedFrames(), VisibleWidth, VisibleHeight);
    for (int k = 0; k < FrameCount; ++k) full->Load(k);
    return full;
  }();
  return *store;
}

// The CPU side of showing a whole frame: planes to pixels in a window-sized
// buffer, from plain planes (arg 0) or from the packed store (arg 1).
void BM_ConvertOneFrame(benchmark::State& state) {
  const bool packed = state.range(0) == 1;
  const PlainFrames plain;
  JpegDecoder converter;
  PackedConverter packed_converter;
  std::vector<std::uint8_t> window(ClientWidth * ClientHeight * 4);
  std::uint8_t* corner = window.data() + (SurfaceBorder * ClientWidth + SurfaceBorder) * 4;
  int k = 0;
  for (auto _ : state) {
    if (packed) {
      packed_converter.Convert(FullStore().Slot(k), {0, 0, VisibleWidth, VisibleHeight}, corner, ClientWidth * 4,
                               PixelOrder::Bgrx);
    } else {
      converter.ConvertYuv(plain.pictures[static_cast<std::size_t>(k)], corner, ClientWidth * 4, PixelOrder::Bgrx);
    }
    k = (k + 1) % FrameCount;
    benchmark::DoNotOptimize(window.data());
  }
}
BENCHMARK(BM_ConvertOneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What playing costs per step once each pair has been compared: only the
// area that changed from the frame before, plain (arg 0) or packed (arg 1).
void BM_ConvertOneStep(benchmark::State& state) {
  const bool packed = state.range(0) == 1;
  const PlainFrames plain;
  std::vector<PictureArea> areas;
  for (int k = 0; k < FrameCount; ++k) areas.push_back(ChangedArea(FullStore().Slot((k + FrameCount - 1) % FrameCount), FullStore().Slot(k)));
  JpegDecoder converter;
  PackedConverter packed_converter;
  std::vector<std::uint8_t> window(ClientWidth * ClientHeight * 4);
  std::uint8_t* corner = window.data() + (SurfaceBorder * ClientWidth + SurfaceBorder) * 4;
  int k = 0;
  for (auto _ : state) {
    const PictureArea& area = areas[static_cast<std::size_t>(k)];
    if (packed) {
      packed_converter.Convert(FullStore().Slot(k), area, corner, ClientWidth * 4, PixelOrder::Bgrx);
    } else {
      converter.ConvertYuv(plain.pictures[static_cast<std::size_t>(k)], area, corner, ClientWidth * 4, PixelOrder::Bgrx);
    }
    k = (k + 1) % FrameCount;
    benchmark::DoNotOptimize(window.data());
  }
}
BENCHMARK(BM_ConvertOneStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Of that, unpacking the area's rows alone.
void BM_UnpackOneStep(benchmark::State& state) {
  std::vector<PictureArea> areas;
  for (int k = 0; k < FrameCount; ++k) areas.push_back(ChangedArea(FullStore().Slot((k + FrameCount - 1) % FrameCount), FullStore().Slot(k)));
  std::vector<std::uint8_t> row(FrameWidth);
  int k = 0;
  for (auto _ : state) {
    const PictureArea& area = areas[static_cast<std::size_t>(k)];
    const PackedPicture& picture = FullStore().Slot(k);
    // 4:2:0, as the frames are.
    for (int y = area.Y; y < area.Y + area.Height; ++y) picture.UnpackRow(0, y, area.X, area.X + area.Width, row.data());
    for (int y = area.Y / 2; y < (area.Y + area.Height) / 2; ++y) {
      picture.UnpackRow(1, y, area.X / 2, (area.X + area.Width) / 2, row.data());
      picture.UnpackRow(2, y, area.X / 2, (area.X + area.Width) / 2, row.data());
    }
    k = (k + 1) % FrameCount;
    benchmark::DoNotOptimize(row.data());
  }
}
BENCHMARK(BM_UnpackOneStep)->Unit(benchmark::kMicrosecond);

// Comparing a pair of frames, once per pair: plain (arg 0) or packed (arg 1).
void BM_CompareTwoFrames(benchmark::State& state) {
  const bool packed = state.range(0) == 1;
  const PlainFrames plain;
  int k = 0;
  for (auto _ : state) {
    const int next = (k + 1) % FrameCount;
    const PictureArea area = packed ? ChangedArea(FullStore().Slot(k), FullStore().Slot(next))
                                    : ChangedArea(plain.pictures[static_cast<std::size_t>(k)],
                                                  plain.pictures[static_cast<std::size_t>(next)]);
    benchmark::DoNotOptimize(area);
    k = next;
  }
}
BENCHMARK(BM_CompareTwoFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
