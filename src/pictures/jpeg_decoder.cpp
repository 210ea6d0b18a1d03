#include "pictures/jpeg_decoder.h"

#include <turbojpeg.h>

#include <array>

namespace velmo {
namespace {

std::string Reason(void* handle) { return tjGetErrorStr2(handle); }

int TurboPixelFormat(PixelOrder order) {
  switch (order) {
    case PixelOrder::Bgrx: return TJPF_BGRX;
    case PixelOrder::Rgbx: return TJPF_RGBX;
    case PixelOrder::Xbgr: return TJPF_XBGR;
    case PixelOrder::Xrgb: return TJPF_XRGB;
    case PixelOrder::Bgr: return TJPF_BGR;
    case PixelOrder::Rgb: return TJPF_RGB;
  }
  return TJPF_BGRX;
}

}  // namespace

int PixelSize(PixelOrder order) { return tjPixelSize[TurboPixelFormat(order)]; }

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {
  if (handle_ == nullptr) throw JpegError("cannot start the JPEG decoder: " + Reason(nullptr));
}

JpegDecoder::~JpegDecoder() { tjDestroy(handle_); }

JpegSize JpegDecoder::ReadSize(std::span<const std::uint8_t> jpeg) {
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle_, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                          &height, &subsampling, &colorspace) != 0) {
    throw JpegError("not a readable JPEG picture: " + Reason(handle_));
  }
  return {width, height};
}

void JpegDecoder::DecodeBgrx(std::span<const std::uint8_t> jpeg, std::span<std::uint8_t> pixels,
                             int pitch) {
  const JpegSize size = ReadSize(jpeg);
  if (pitch < size.Width * 4 || pixels.size() < static_cast<std::size_t>(pitch) * size.Height) {
    throw JpegError("pixel buffer too small for the picture");
  }
  // Accurate DCT: the pictures are decoded once, so precision costs nothing later.
  if (tjDecompress2(handle_, jpeg.data(), static_cast<unsigned long>(jpeg.size()), pixels.data(),
                    size.Width, pitch, size.Height, TJPF_BGRX, TJFLAG_ACCURATEDCT) != 0 &&
      tjGetErrorCode(handle_) == TJERR_FATAL) {
    throw JpegError("damaged JPEG picture: " + Reason(handle_));
  }
}

YuvPicture JpegDecoder::ReadYuvShape(std::span<const std::uint8_t> jpeg) {
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle_, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                          &height, &subsampling, &colorspace) != 0) {
    throw JpegError("not a readable JPEG picture: " + Reason(handle_));
  }
  if (subsampling < 0) throw JpegError("the picture's colour layout cannot be kept as planes");
  return YuvShape(width, height, subsampling);
}

YuvPicture JpegDecoder::DecodeYuv(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& buffer) {
  buffer.resize(ReadYuvShape(jpeg).Size);
  return DecodeYuvInto(jpeg, buffer.data());
}

YuvPicture JpegDecoder::DecodeYuvInto(std::span<const std::uint8_t> jpeg, std::uint8_t* bytes) {
  YuvPicture picture = ReadYuvShape(jpeg);
  picture.Bytes = bytes;
  std::array<unsigned char*, 3> planes{};
  std::array<int, 3> strides{};
  for (int k = 0; k < picture.PlaneCount; ++k) {
    planes[static_cast<std::size_t>(k)] = picture.Plane(k);
    strides[static_cast<std::size_t>(k)] = picture.PlaneWidth[static_cast<std::size_t>(k)];
  }
  if (tjDecompressToYUVPlanes(handle_, jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                              planes.data(), picture.Width, strides.data(), picture.Height,
                              TJFLAG_ACCURATEDCT) != 0 &&
      tjGetErrorCode(handle_) == TJERR_FATAL) {
    throw JpegError("damaged JPEG picture: " + Reason(handle_));
  }
  return picture;
}

void JpegDecoder::ConvertYuv(const YuvPicture& picture, std::uint8_t* pixels, int pitch,
                             PixelOrder order) {
  ConvertYuv(picture, {0, 0, picture.Width, picture.Height}, pixels, pitch, order);
}

void JpegDecoder::ConvertYuv(const YuvPicture& picture, const PictureArea& area, std::uint8_t* pixels,
                             int pitch, PixelOrder order) {
  ConvertYuvAt(picture, area, pixels + static_cast<std::ptrdiff_t>(area.Y) * pitch + area.X * PixelSize(order), pitch,
               order);
}

void JpegDecoder::ConvertYuvAt(const YuvPicture& picture, const PictureArea& area, std::uint8_t* corner, int pitch,
                               PixelOrder order) {
  if (area.Empty()) return;
  std::array<const unsigned char*, 3> planes{};
  std::array<int, 3> strides{};
  for (int k = 0; k < picture.PlaneCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Chroma planes start at the sample that covers the area's corner.
    const int across = picture.PlaneWidth[0] / picture.PlaneWidth[i];
    const int down = picture.PlaneHeight[0] / picture.PlaneHeight[i];
    planes[i] = picture.Plane(k) +
                static_cast<std::size_t>(area.Y / down) * static_cast<std::size_t>(picture.PlaneWidth[i]) +
                static_cast<std::size_t>(area.X / across);
    strides[i] = picture.PlaneWidth[i];
  }
  if (tjDecodeYUVPlanes(handle_, planes.data(), strides.data(), picture.Subsampling, corner, area.Width,
                        pitch, area.Height, TurboPixelFormat(order), 0) != 0) {
    throw JpegError("cannot turn a frame into pixels: " + Reason(handle_));
  }
}

}  // namespace velmo
