/*
 * Wraps a TurboJPEG decompressor that reads a picture's size and decodes it into B, G, R, X pixels
 * in a buffer the caller provides. DecodeBgrx reads the header first, through ReadSize, so it can
 * check the buffer before decoding.
 */
#include "viewer/jpeg_decoder.h"

#include <turbojpeg.h>

namespace velmo {
namespace {

std::string Reason(void* handle) { return tjGetErrorStr2(handle); }

}  // namespace

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {
  // With no handle, tjGetErrorStr2 reports the library's last global error.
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
  // The buffer must hold Height rows of `pitch` bytes, each at least Width * 4; 640x480 with a
  // pitch of 2560 needs 1,228,800 bytes.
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

}  // namespace velmo
