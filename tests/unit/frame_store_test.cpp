// The store decodes each frame whole where its slot starts, spilling into
// the room of the slots after it, and cuts it down there. Whatever the order
// the frames are loaded in, each slot must end up holding its own frame's
// kept part, and a slot not yet loaded must stay empty.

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

bool AllZero(const YuvPicture& picture) {
  return std::all_of(picture.Bytes, picture.Bytes + picture.Size, [](std::uint8_t b) { return b == 0; });
}

struct LoadOrder {
  std::string name;
  std::vector<int> slots;
};

void PrintTo(const LoadOrder& order, std::ostream* out) { *out << order.name; }

class FrameStoreLoading : public ::testing::TestWithParam<LoadOrder> {};

TEST_P(FrameStoreLoading, EverySlotHoldsItsOwnFrameAndEmptySlotsStayEmpty) {
  static const auto expected = [] {
    std::vector<std::vector<std::uint8_t>> all;
    for (int k = 0; k < FrameCount; ++k) all.push_back(KeptBytes(k));
    return all;
  }();
  const auto holds_its_frame = [&](const FrameStore& store, int k) {
    const YuvPicture& picture = store.Slot(k);
    const auto& bytes = expected[static_cast<std::size_t>(k)];
    return picture.Size == bytes.size() && std::equal(picture.Bytes, picture.Bytes + picture.Size, bytes.begin());
  };
  FrameStore store(EmbeddedFrames(), VisibleWidth, VisibleHeight);
  for (const int slot : GetParam().slots) {
    store.Load(slot);
    ASSERT_TRUE(holds_its_frame(store, slot)) << "slot " << slot;
    // A frame decoded in place reaches only into the slots after its own.
    for (int k = slot + 1; k < std::min(slot + 3, FrameCount); ++k) {
      if (store.Loaded(k)) {
        ASSERT_TRUE(holds_its_frame(store, k)) << "slot " << k << " after loading " << slot;
      } else {
        ASSERT_TRUE(AllZero(store.Slot(k))) << "slot " << k << " after loading " << slot;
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

}  // namespace
}  // namespace velmo
