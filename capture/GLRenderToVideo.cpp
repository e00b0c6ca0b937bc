#include "capture/GLRenderToVideo.h"

#include <cstring>

#include "capture/DIBitmap.h"

namespace {
// The program's table of localisable strings.
constexpr const char* SAVIFileOpenError = "Could not open/create AVI file %s";
constexpr const char* SAVICreateStreamError = "Could not create AVI stream";
constexpr const char* SAVISetFormatError = "Could not set format";
constexpr const char* SAVIAddFrameError = "Could not add frame";

std::string Format(const char* text, const std::string& argument) {
  std::string message = text;
  message.replace(message.find("%s"), 2, argument);
  return message;
}

// A block of `size` zero bytes (one at least, so that it is never null).
std::unique_ptr<std::uint8_t[]> ZeroedBlock(std::size_t size) {
  return std::make_unique<std::uint8_t[]>(size ? size : 1);
}
}  // namespace

TGLRenderToVideo::TGLRenderToVideo() {
  FileName.clear();
  SetColorDepth(3);
}

void TGLRenderToVideo::SetColorDepth(std::uint8_t depth) {
  ColorDepth = depth;
  switch (depth) {
    case 0: ColorCount = 2; break;
    case 1: ColorCount = 16; break;
    case 2: ColorCount = 256; break;
    case 3: ColorCount = 65536; break;
    case 4: ColorCount = 16777216; break;
    default: break;
  }
}

void TGLRenderToVideo::StartCapture(TBitmap& bitmap) {
  AVIFileInit();
  LibraryInitialised = true;
  if (AVIFileOpenA(&AviFile, FileName.c_str(), OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK)
    throw EAVIFileOpenError(Format(SAVIFileOpenError, FileName));

  StreamInfo = AVISTREAMINFOA{};
  StreamInfo.fccType = streamtypeVIDEO;
  StreamInfo.fccHandler = 0;
  StreamInfo.dwScale = 1;
  StreamInfo.dwRate = static_cast<DWORD>(FrameRate);

  std::int32_t formatSize = 0;
  GetDIBBufferSizes(bitmap.Handle(), formatSize, BitsSize, ColorCount);
  FrameWidth = bitmap.Width();
  FrameHeight = bitmap.Height();
  BitmapInfo = ZeroedBlock(static_cast<std::size_t>(formatSize));
  Bits = ZeroedBlock(BitsSize);

  // A failed fetch is not reported: the frame holds what the blocks hold.
  static_cast<void>(FetchDIB(bitmap.Handle(), nullptr, BitmapInfo.get(), Bits.get(), ColorCount));
  BITMAPINFOHEADER header;
  std::memcpy(&header, BitmapInfo.get(), sizeof header);
  StreamInfo.dwSuggestedBufferSize = header.biSizeImage;
  StreamInfo.rcFrame.right = header.biWidth;
  StreamInfo.rcFrame.bottom = header.biHeight;

  if (AVIFileCreateStreamA(AviFile, &AviStream, &StreamInfo) != AVIERR_OK)
    throw EAVICreateStreamError(SAVICreateStreamError);
  static_cast<void>(FetchDIB(bitmap.Handle(), nullptr, BitmapInfo.get(), Bits.get(), ColorCount));
  if (AVIStreamSetFormat(AviStream, 0, BitmapInfo.get(), formatSize) != AVIERR_OK)
    throw EAVISetFormatError(SAVISetFormatError);
  FrameCount = 0;
  // A first frame that cannot be written ends the recording here: the
  // ticks that follow have nothing to add to, and raise nothing more.
  try {
    AddFrame(bitmap);
  } catch (...) {
    StopCapture();
    throw;
  }
}

void TGLRenderToVideo::AddFrame(TBitmap& bitmap) {
  // Without a stream (a start that failed, or after the stop) there is
  // nothing to write into.
  if (!AviStream || !Bits || !BitmapInfo) return;
  // The blocks and the stream format were made for the first bitmap's size.
  if (bitmap.Width() != FrameWidth || bitmap.Height() != FrameHeight) throw EAVIAddFrameError(SAVIAddFrameError);
  static_cast<void>(FetchDIB(bitmap.Handle(), nullptr, BitmapInfo.get(), Bits.get(), ColorCount));
  LONG written = 0;
  if (AVIStreamWrite(AviStream, FrameCount, 1, Bits.get(), static_cast<LONG>(BitsSize), AVIIF_KEYFRAME, &written,
                     &written) != AVIERR_OK)
    throw EAVIAddFrameError(SAVIAddFrameError);
  ++FrameCount;
}

void TGLRenderToVideo::StopCapture() {
  BitmapInfo.reset();
  Bits.reset();
  // What is released is forgotten, so nothing is released twice. The
  // releases' results are not examined: the file is complete either way.
  if (AviStream) static_cast<void>(AVIStreamRelease(AviStream));
  AviStream = nullptr;
  if (AviFile) static_cast<void>(AVIFileRelease(AviFile));
  AviFile = nullptr;
  if (LibraryInitialised) AVIFileExit();
  LibraryInitialised = false;
}
