#include "pictures/packed_picture.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

namespace velmo {
namespace {

// A row is a string of parts, each a 16-bit length (low byte first), its
// top bit set for a run: a run's one byte follows, else the part's bytes.
constexpr int MaxPart = 0x7FFF;
constexpr unsigned RunBit = 0x8000;
// Shorter runs are left in the stretch around them: as parts of their own
// they save little (a sixth of the planes instead of a fifth) and make
// unpacking twice as slow, a part at a time (bench/micro).
constexpr int ShortestRun = 32;
// Luma rows turned into pixels at a time: whole chroma rows in every
// subsampling, about 200 KB of planes for a frame-wide band, few calls into
// TurboJPEG (each sets up a decoder), and the black at a band's sides
// still close to the picture's outline (bench/micro).
constexpr int BandRows = 128;

void PutHeader(std::vector<std::uint8_t>& out, int length, unsigned run) {
  const unsigned header = static_cast<unsigned>(length) | run;
  out.push_back(static_cast<std::uint8_t>(header & 0xFF));
  out.push_back(static_cast<std::uint8_t>(header >> 8));
}

void PutStretch(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, int length) {
  while (length > 0) {
    const int part = std::min(length, MaxPart);
    PutHeader(out, part, 0);
    out.insert(out.end(), bytes, bytes + part);
    bytes += part;
    length -= part;
  }
}

void PutRun(std::vector<std::uint8_t>& out, std::uint8_t value, int length) {
  while (length > 0) {
    const int part = std::min(length, MaxPart);
    PutHeader(out, part, RunBit);
    out.push_back(value);
    length -= part;
  }
}

// One past the last byte from `from` on that equals row[from].
int RunEnd(const std::uint8_t* row, int from, int n) {
  const std::uint8_t value = row[from];
  const std::uint64_t repeated = 0x0101010101010101ULL * value;
  int end = from + 1;
  for (std::uint64_t word; end + 8 <= n; end += 8) {
    std::memcpy(&word, row + end, sizeof word);
    if (word != repeated) break;
  }
  while (end < n && row[end] == value) ++end;
  return end;
}

bool FourAlike(const std::uint8_t* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word == 0x01010101U * bytes[0];
}

struct BlackEnds {
  int Before = 0, After = 0;
};

// Packs a row; tells how many of its first and last bytes are runs of
// `black` (long enough to be packed as runs).
BlackEnds PackRow(const std::uint8_t* row, int n, std::uint8_t black, std::vector<std::uint8_t>& out) {
  BlackEnds ends;
  int stretch = 0;  // start of the bytes not yet put
  // A run long enough to keep holds four alike bytes at one of every four
  // places from the end of the last run looked at: only those are looked at.
  for (int at = 0; at + 4 <= n;) {
    if (!FourAlike(row + at)) {
      at += 4;
      continue;
    }
    int start = at;
    while (start > stretch && row[start - 1] == row[at]) --start;
    const int end = RunEnd(row, at, n);
    if (end - start >= ShortestRun) {
      PutStretch(out, row + stretch, start - stretch);
      PutRun(out, row[at], end - start);
      stretch = end;
      if (row[at] == black && start == 0) ends.Before = end;
      if (row[at] == black && end == n) ends.After = n - start;
    }
    at = end;
  }
  PutStretch(out, row + stretch, n - stretch);
  return ends;
}

// Copies and fills of a few bytes are the most of unpacking: done 16 bytes
// at a time, writing past the end into bytes the next parts write again,
// when there is room.
constexpr int Overrun = 16;

void CopyOver(std::uint8_t* out, const std::uint8_t* bytes, int count) {
  for (int done = 0; done < count; done += Overrun) std::memcpy(out + done, bytes + done, Overrun);
}

void FillOver(std::uint8_t* out, std::uint8_t value, int count) {
  std::uint8_t block[Overrun];
  std::memset(block, value, sizeof block);
  for (int done = 0; done < count; done += Overrun) std::memcpy(out + done, block, Overrun);
}

// Samples at the start of two packed rows in parts alike.
int SameStart(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  int x = 0;
  for (std::size_t at = 0; at + 2 <= a.size() && at + 2 <= b.size();) {
    const unsigned header = a[at] | static_cast<unsigned>(a[at + 1]) << 8;
    const std::size_t size = 2 + ((header & RunBit) != 0 ? 1 : (header & MaxPart));
    if (at + size > a.size() || at + size > b.size() || std::memcmp(&a[at], &b[at], size) != 0) break;
    x += static_cast<int>(header & MaxPart);
    at += size;
  }
  return x;
}

}  // namespace

PackedPicture::PackedPicture(const YuvPicture& shape) : shape_(shape) { shape_.Bytes = nullptr; }

PackedPicture PackedPicture::Pack(const YuvPicture& picture) { return Pack(picture, picture.Width, picture.Height); }

PackedPicture PackedPicture::Pack(const YuvPicture& picture, int width, int height) {
  const YuvPicture shape = CroppedShape(picture, width, height);
  PackedPicture packed(shape);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(shape.Size / 4);
  const auto rows = static_cast<std::size_t>(shape.PlaneHeight[0] + shape.PlaneHeight[1] + shape.PlaneHeight[2]);
  packed.row_starts_.reserve(rows + 1);
  packed.black_before_.reserve(rows);
  packed.black_after_.reserve(rows);
  for (int k = 0; k < shape.PlaneCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const auto stride = static_cast<std::size_t>(picture.PlaneWidth[i]);
    const std::uint8_t black = k == 0 ? 0 : 128;
    for (int y = 0; y < shape.PlaneHeight[i]; ++y) {
      packed.row_starts_.push_back(static_cast<std::uint32_t>(bytes.size()));
      const BlackEnds ends =
          PackRow(picture.Plane(k) + static_cast<std::size_t>(y) * stride, shape.PlaneWidth[i], black, bytes);
      packed.black_before_.push_back(static_cast<std::uint16_t>(std::min(ends.Before, 0xFFFF)));
      packed.black_after_.push_back(static_cast<std::uint16_t>(std::min(ends.After, 0xFFFF)));
    }
  }
  packed.row_starts_.push_back(static_cast<std::uint32_t>(bytes.size()));
  // Room for unpacking to read past the last part.
  bytes.resize(bytes.size() + Overrun);
  // Kept in blocks of their exact size: the growing one goes.
  packed.bytes_.assign(bytes.begin(), bytes.end());
  return packed;
}

std::size_t PackedPicture::RowIndex(int k, int y) const {
  std::size_t index = static_cast<std::size_t>(y);
  for (int j = 0; j < k; ++j) index += static_cast<std::size_t>(shape_.PlaneHeight[static_cast<std::size_t>(j)]);
  return index;
}

std::span<const std::uint8_t> PackedPicture::PackedRow(int k, int y) const {
  if (row_starts_.empty()) return {};
  const std::size_t row = RowIndex(k, y);
  return {bytes_.data() + row_starts_[row], bytes_.data() + row_starts_[row + 1]};
}

int PackedPicture::BlackBefore(int k, int y) const {
  return black_before_.empty() ? 0 : black_before_[RowIndex(k, y)];
}

int PackedPicture::BlackAfter(int k, int y) const {
  return black_after_.empty() ? 0 : black_after_[RowIndex(k, y)];
}

void PackedPicture::UnpackRow(int k, int y, int from, int to, std::uint8_t* out) const {
  if (row_starts_.empty()) {
    std::memset(out, 0, static_cast<std::size_t>(std::max(0, to - from)));
    return;
  }
  const std::span<const std::uint8_t> row = PackedRow(k, y);
  const std::uint8_t* part = row.data();
  const std::uint8_t* end = row.data() + row.size();
  for (int x = 0; x < to && part < end;) {
    const unsigned header = part[0] | static_cast<unsigned>(part[1]) << 8;
    const int length = static_cast<int>(header & MaxPart);
    const bool run = (header & RunBit) != 0;
    part += 2;
    // The overlap of this part with [from, to).
    const int left = std::max(x, from), right = std::min(x + length, to);
    if (left < right) {
      std::uint8_t* target = out + (left - from);
      const int count = right - left;
      const bool room = right + Overrun <= to;
      if (run && room) {
        FillOver(target, part[0], count);
      } else if (run) {
        std::memset(target, part[0], static_cast<std::size_t>(count));
      } else if (room) {
        CopyOver(target, part + (left - x), count);
      } else {
        std::memcpy(target, part + (left - x), static_cast<std::size_t>(count));
      }
    }
    part += run ? 1 : length;
    x += length;
  }
}

PictureArea ChangedArea(const PackedPicture& a, const PackedPicture& b) {
  const YuvPicture& layout = b.Shape();
  if (!SameLayout(a.Shape(), layout)) return {0, 0, layout.Width, layout.Height};
  const auto widest = static_cast<std::size_t>(*std::max_element(layout.PlaneWidth.begin(), layout.PlaneWidth.end()));
  std::vector<std::uint8_t> rows(2 * widest);
  return ChangedArea(layout, [&](int k, int y) {
    // Rows that pack the same are the same; of the others, only what
    // follows the parts they begin with alike is unpacked.
    const auto packed_a = a.PackedRow(k, y), packed_b = b.PackedRow(k, y);
    if (std::equal(packed_a.begin(), packed_a.end(), packed_b.begin(), packed_b.end())) return RowPair{};
    const int same_before = SameStart(packed_a, packed_b);
    const int width = layout.PlaneWidth[static_cast<std::size_t>(k)];
    a.UnpackRow(k, y, same_before, width, rows.data() + same_before);
    b.UnpackRow(k, y, same_before, width, rows.data() + widest + same_before);
    return RowPair{rows.data(), rows.data() + widest, same_before};
  });
}

void PackedConverter::Convert(const PackedPicture& picture, const PictureArea& area, std::uint8_t* pixels,
                              int pitch, PixelOrder order) {
  ConvertAt(picture, area, pixels + static_cast<std::ptrdiff_t>(area.Y) * pitch + area.X * PixelSize(order), pitch,
            order);
}

const std::uint8_t* PackedConverter::BlackRow(PixelOrder order, int width) {
  const auto size = static_cast<std::size_t>(width * PixelSize(order));
  if (black_order_ != order || black_row_.size() < size) {
    // As TurboJPEG turns black planes into pixels, X bytes and all.
    YuvPicture black = YuvShape(width, 1, TJSAMP_444);
    std::vector<std::uint8_t> planes(black.Size, 128);
    std::fill_n(planes.begin(), black.PlaneOffset[1], std::uint8_t{0});
    black.Bytes = planes.data();
    black_row_.resize(size);
    decoder_.ConvertYuvAt(black, {0, 0, width, 1}, black_row_.data(), static_cast<int>(size), order);
    black_order_ = order;
  }
  return black_row_.data();
}

void PackedConverter::ConvertAt(const PackedPicture& picture, const PictureArea& area, std::uint8_t* corner,
                                int pitch, PixelOrder order) {
  if (area.Empty()) return;
  const YuvPicture& shape = picture.Shape();
  const int pixel_size = PixelSize(order);
  const int across = SpanAcross(shape, 1);
  const int area_right = area.X + area.Width;
  for (int top = 0; top < area.Height; top += BandRows) {
    const int rows = std::min(BandRows, area.Height - top);
    // Where the band's rows are not black, on whole chroma samples: only an
    // area whose corner is on one can be cut so without moving its samples.
    int left = area.X, right = area_right;
    if (area.X % across == 0) {
      left = area_right;
      right = area.X;
      const YuvPicture rows_shape = YuvShape(area.Width, rows, shape.Subsampling);
      for (int k = 0; k < shape.PlaneCount; ++k) {
        const int first_row = (area.Y + top) / SpanDown(shape, k);
        const int span = SpanAcross(shape, k);
        const int width = shape.PlaneWidth[static_cast<std::size_t>(k)];
        for (int y = 0; y < rows_shape.PlaneHeight[static_cast<std::size_t>(k)]; ++y) {
          left = std::min(left, picture.BlackBefore(k, first_row + y) * span);
          right = std::max(right, (width - picture.BlackAfter(k, first_row + y)) * span);
        }
      }
      left = std::max(area.X, left / across * across);
      right = std::min(area_right, (right + across - 1) / across * across);
    }
    std::uint8_t* band_corner = corner + static_cast<std::ptrdiff_t>(top) * pitch;
    if (left > area.X || right < area_right) {
      // Copied from a row of black pixels as wide as the area.
      const std::uint8_t* black = BlackRow(order, area.Width);
      const auto before = static_cast<std::size_t>((std::min(left, area_right) - area.X) * pixel_size);
      const int black_from = std::max(left, right);
      const auto after = static_cast<std::size_t>((area_right - black_from) * pixel_size);
      for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = band_corner + static_cast<std::ptrdiff_t>(y) * pitch;
        std::memcpy(row, black, before);
        std::memcpy(row + (black_from - area.X) * pixel_size, black, after);
      }
    }
    if (left >= right) continue;
    YuvPicture band = YuvShape(right - left, rows, shape.Subsampling);
    if (band_.size() < band.Size) band_.resize(band.Size);
    band.Bytes = band_.data();
    for (int k = 0; k < band.PlaneCount; ++k) {
      const auto i = static_cast<std::size_t>(k);
      // The samples JpegDecoder::ConvertYuvAt would read from whole planes.
      const int first_row = (area.Y + top) / SpanDown(shape, k);
      const int first_column = left / SpanAcross(shape, k);
      const auto width = static_cast<std::size_t>(band.PlaneWidth[i]);
      for (int y = 0; y < band.PlaneHeight[i]; ++y) {
        picture.UnpackRow(k, first_row + y, first_column, first_column + band.PlaneWidth[i],
                          band.Plane(k) + static_cast<std::size_t>(y) * width);
      }
    }
    decoder_.ConvertYuvAt(band, {0, 0, right - left, rows}, band_corner + (left - area.X) * pixel_size, pitch, order);
  }
}

}  // namespace velmo
