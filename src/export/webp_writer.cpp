// Animated WebP through libwebp's animation encoder, lossless.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdio>

#include "export/export_format.h"

namespace {

constexpr int kLargestSide = WEBP_MAX_DIMENSION;

// Feeds every frame to encoder and assembles the file into data. The caller owns both, so the
// early returns free nothing; picture owns no pixels either, as it only points into frames.
Status encode(const ExportFrames& frames, WebPAnimEncoder* encoder, WebPData& data) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    return Status::failure("the WebP library does not match its headers");
  }
  config.lossless = 1;
  // Makes the encoder read the ARGB pixels rather than YUV planes, which would not keep colours
  // exactly.
  picture.use_argb = 1;
  picture.width = frames.width;
  picture.height = frames.height;
  picture.argb_stride = frames.stride;
  for (int i = 0; i < frames.frameCount; ++i) {
    // The encoder copies the frame, so the picture may simply view the pixels.
    picture.argb = const_cast<std::uint32_t*>(frameRow(frames, i, 0));
    // Times are in milliseconds, each frame starting where the one before ends.
    const int start = i == 0 ? 0 : static_cast<int>(frameEnd(frames, i - 1, 1000));
    if (!WebPAnimEncoderAdd(encoder, &picture, start, &config)) {
      return Status::failure(WebPAnimEncoderGetError(encoder));
    }
  }
  // The call without a picture gives the last frame its length: if frames end at 100 and 250, they
  // start at 0 and 100, and 250 closes the second.
  const int end = static_cast<int>(frameEnd(frames, frames.frameCount - 1, 1000));
  if (!WebPAnimEncoderAdd(encoder, nullptr, end, nullptr) || !WebPAnimEncoderAssemble(encoder, &data)) {
    return Status::failure(WebPAnimEncoderGetError(encoder));
  }
  return Status::success();
}

}  // namespace

Status writeWebp(const ExportFrames& frames, std::FILE* file) {
  const Status fits = framesFit(frames, kLargestSide, "WebP");
  if (!fits.ok()) return fits;
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) return Status::failure("the WebP library does not match its headers");
  // To WebP a loop count of 0 means forever.
  options.anim_params.loop_count = frames.once ? 1 : 0;
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames.width, frames.height, &options);
  if (!encoder) return Status::failure("not enough memory for the WebP encoder");
  WebPData data;
  // Lets the clearing at the end run even when encode fails before assembling anything.
  WebPDataInit(&data);
  const Status result = encode(frames, encoder, data);
  WebPAnimEncoderDelete(encoder);
  // A short write leaves the file's error indicator set, for the closing to report.
  if (result.ok()) std::fwrite(data.bytes, 1, data.size, file);
  WebPDataClear(&data);
  return result;
}
