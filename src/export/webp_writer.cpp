// Animated WebP through libwebp's animation encoder, lossless.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "export/export_format.h"

namespace {

constexpr int kLargestSide = WEBP_MAX_DIMENSION;

bool encode(const ExportFrames& frames, WebPAnimEncoder* encoder, WebPData& data, std::string& message) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    message = "the WebP library does not match its headers";
    return false;
  }
  config.lossless = 1;
  picture.use_argb = 1;
  picture.width = frames.width;
  picture.height = frames.height;
  picture.argb_stride = frames.stride;
  for (int i = 0; i < frames.frameCount; ++i) {
    // The encoder copies the frame, so the picture may simply view the pixels.
    picture.argb = const_cast<std::uint32_t*>(frameRow(frames, i, 0));
    const int start = i == 0 ? 0 : static_cast<int>(frameEnd(frames, i - 1, 1000));
    if (!WebPAnimEncoderAdd(encoder, &picture, start, &config)) {
      message = WebPAnimEncoderGetError(encoder);
      return false;
    }
  }
  const int end = static_cast<int>(frameEnd(frames, frames.frameCount - 1, 1000));
  if (!WebPAnimEncoderAdd(encoder, nullptr, end, nullptr) || !WebPAnimEncoderAssemble(encoder, &data)) {
    message = WebPAnimEncoderGetError(encoder);
    return false;
  }
  return true;
}

}  // namespace

int writeWebp(const ExportFrames& frames, const char* path, std::string& message) {
  if (!framesFit(frames, kLargestSide, "WebP", message)) return 1;
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) {
    message = "the WebP library does not match its headers";
    return 1;
  }
  options.anim_params.loop_count = frames.once ? 1 : 0;
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames.width, frames.height, &options);
  if (!encoder) {
    message = "not enough memory for the WebP encoder";
    return 1;
  }
  WebPData data;
  WebPDataInit(&data);
  int result = encode(frames, encoder, data, message) ? 0 : 1;
  WebPAnimEncoderDelete(encoder);
  if (result == 0) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
      message = std::strerror(errno);
      result = 1;
    } else {
      // A short write leaves the file's error indicator set.
      std::fwrite(data.bytes, 1, data.size, file);
      result = finishFile(file, 0, message);
    }
  }
  WebPDataClear(&data);
  return result;
}
