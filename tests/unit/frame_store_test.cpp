// The store keeps each frame packed. Whatever the order the frames are
// loaded in, each slot must give back exactly its own frame's kept part, a
// slot not yet loaded must read as zeros, and what the windows get from it
// (the areas two frames differ in, the pixels of any area) must be what the
// plainly decoded planes give.

#include "pictures/frame_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "window_rules/picture_scale.h"
#include "pictures/embedded_frames.h"

namespace velmo {
namespace {

// The kept part of frame `k`, decoded and cut the plain way.
std::vector<std::uint8_t> KeptBytes(int k) {
  JpegDecoder decoder;
  std::vector<std::uint8_t> whole_bytes;
  const YuvPicture whole = decoder.DecodeYuv(EmbeddedFrames()[static_cast<std::size_t>(k)], whole_bytes);
  YuvPicture kept = CroppedShape(whole, VisibleWidth, VisibleHeight);
  std::vector<std::uint8_t> bytes(kept.Size);
  kept.Bytes = bytes.data();
  CopyCropped(whole, kept);
  return bytes;
}

const std::vector<std::vector<std::uint8_t>>& AllKeptBytes() {
  static const auto all = [] {
    std::vector<std::vector<std::uint8_t>> frames;
    for (int k = 0; k < FrameCount; ++k) frames.push_back(KeptBytes(k));
    return frames;
  }();
  return all;
}

// The planes a packed picture gives back, row by row.
std::vector<std::uint8_t> Unpacked(const PackedPicture& picture) {
  const YuvPicture& shape = picture.Shape();
  std::vector<std::uint8_t> bytes(shape.Size);
  for (int k = 0; k < shape.PlaneCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    for (int y = 0; y < shape.PlaneHeight[i]; ++y) {
      picture.UnpackRow(k, y, 0, shape.PlaneWidth[i],
                        bytes.data() + shape.PlaneOffset[i] + static_cast<std::size_t>(y * shape.PlaneWidth[i]));
    }
  }
  return bytes;
}

// A frame's kept planes as a picture of their own.
YuvPicture KeptPicture(const FrameStore& store, int k) {
  YuvPicture picture = store.Slot(k).Shape();
  picture.Bytes = const_cast<std::uint8_t*>(AllKeptBytes()[static_cast<std::size_t>(k)].data());
  return picture;
}

const FrameStore& FullStore() {
  static const auto* store = [] {
    auto* full = new FrameStore(EmbeddedFrames(), VisibleWidth, VisibleHeight);
    for (int k = 0; k < FrameCount; ++k) full->Load(k);
    return full;
  }();
  return *store;
}

struct LoadOrder {
  std::string name;
  std::vector<int> slots;
};

void PrintTo(const LoadOrder& order, std::ostream* out) { *out << order.name; }

class FrameStoreLoading : public ::testing::TestWithParam<LoadOrder> {};

TEST_P(FrameStoreLoading, EverySlotHoldsItsOwnFrameAndEmptySlotsReadAsZeros) {
  const auto holds_its_frame = [&](const FrameStore& store, int k) {
    return Unpacked(store.Slot(k)) == AllKeptBytes()[static_cast<std::size_t>(k)];
  };
  FrameStore store(EmbeddedFrames(), VisibleWidth, VisibleHeight);
  for (const int slot : GetParam().slots) {
    store.Load(slot);
    ASSERT_TRUE(holds_its_frame(store, slot)) << "slot " << slot;
    for (int k = slot + 1; k < std::min(slot + 3, FrameCount); ++k) {
      if (store.Loaded(k)) {
        ASSERT_TRUE(holds_its_frame(store, k)) << "slot " << k << " after loading " << slot;
      } else {
        const auto bytes = Unpacked(store.Slot(k));
        ASSERT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
            << "slot " << k << " after loading " << slot;
      }
    }
  }
  for (int k = 0; k < FrameCount; ++k) EXPECT_TRUE(holds_its_frame(store, k)) << "slot " << k << " at the end";
}

std::vector<LoadOrder> LoadOrders() {
  LoadOrder forward{"InOrder", {}}, backward{"Backward", {}}, odd_first{"OddThenEven", {}};
  for (int k = 0; k < FrameCount; ++k) {
    forward.slots.push_back(k);
    backward.slots.push_back(FrameCount - 1 - k);
  }
  for (int k = 1; k < FrameCount; k += 2) odd_first.slots.push_back(k);
  for (int k = 0; k < FrameCount; k += 2) odd_first.slots.push_back(k);
  return {forward, backward, odd_first};
}

INSTANTIATE_TEST_SUITE_P(Orders, FrameStoreLoading, ::testing::ValuesIn(LoadOrders()),
                         [](const auto& info) { return info.param.name; });

TEST(FrameStore, KeepsTheFramesInAFractionOfTheirPlanes) {
  std::size_t planes = 0;
  for (const auto& bytes : AllKeptBytes()) planes += bytes.size();
  EXPECT_LT(FullStore().PackedSize(), planes / 4);
}

// Every pair of frames, as the windows ask when stepping any number of
// frames either way.
TEST(FrameStore, FramesDifferWhereTheirPlanesDo) {
  const FrameStore& store = FullStore();
  for (int from = 0; from < FrameCount; ++from) {
    for (int to = 0; to < FrameCount; ++to) {
      const PictureArea packed = ChangedArea(store.Slot(from), store.Slot(to));
      const PictureArea plain = ChangedArea(KeptPicture(store, from), KeptPicture(store, to));
      ASSERT_TRUE(packed.X == plain.X && packed.Y == plain.Y && packed.Width == plain.Width &&
                  packed.Height == plain.Height)
          << from << " to " << to;
    }
  }
}

// Whole frames in every pixel order, the changed areas of neighbours drawn
// over each other, and areas whose corner and size are odd, as bands of a
// window drawn a part at a time may be.
TEST(FrameStore, GivesThePixelsThePlainPlanesGive) {
  const FrameStore& store = FullStore();
  const int width = VisibleWidth, height = VisibleHeight;
  PackedConverter packed;
  JpegDecoder plain;
  for (const PixelOrder order : {PixelOrder::Bgrx, PixelOrder::Xrgb, PixelOrder::Rgb}) {
    const int pitch = width * PixelSize(order) + 12;
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(pitch * height)), got(expected.size());
    for (int k = 0; k < FrameCount; k += order == PixelOrder::Bgrx ? 1 : 7) {
      plain.ConvertYuv(KeptPicture(store, k), expected.data(), pitch, order);
      packed.Convert(store.Slot(k), {0, 0, width, height}, got.data(), pitch, order);
      ASSERT_EQ(got, expected) << "frame " << k << ", pixel order " << static_cast<int>(order);
    }
  }
  const int pitch = width * 4;
  std::vector<std::uint8_t> expected(static_cast<std::size_t>(pitch * height)), got(expected.size());
  for (int k = 0; k < FrameCount; ++k) {
    const int next = (k + 1) % FrameCount;
    const PictureArea area = ChangedArea(store.Slot(k), store.Slot(next));
    packed.Convert(store.Slot(k), {0, 0, width, height}, got.data(), pitch, PixelOrder::Bgrx);
    packed.Convert(store.Slot(next), area, got.data(), pitch, PixelOrder::Bgrx);
    plain.ConvertYuv(KeptPicture(store, next), expected.data(), pitch, PixelOrder::Bgrx);
    ASSERT_EQ(got, expected) << "frame " << k << " then the change to " << next;
  }
  for (const PictureArea area : {PictureArea{1, 1, 301, 257}, PictureArea{270, 55, 467, 3},
                                 PictureArea{0, 63, width, 130}, PictureArea{width - 5, height - 7, 5, 7}}) {
    for (const int k : {0, 14, 22}) {
      std::vector<std::uint8_t> expected_area(static_cast<std::size_t>(area.Width * area.Height * 4));
      std::vector<std::uint8_t> got_area(expected_area.size());
      plain.ConvertYuvAt(KeptPicture(store, k), area, expected_area.data(), area.Width * 4, PixelOrder::Bgrx);
      packed.ConvertAt(store.Slot(k), area, got_area.data(), area.Width * 4, PixelOrder::Bgrx);
      ASSERT_EQ(got_area, expected_area) << "frame " << k << ", area " << area.X << "," << area.Y << " "
                                         << area.Width << "x" << area.Height;
    }
  }
}

}  // namespace
}  // namespace velmo
