// Records a series of bitmaps as the frames of one uncompressed video stream
// in a new AVI file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/VFW.h"
#include "platform/base/Object.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/Graphics.h"

class EAVIFileOpenError : public Exception {
 public:
  using Exception::Exception;
};
class EAVICreateStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EAVISetFormatError : public Exception {
 public:
  using Exception::Exception;
};
class EAVIAddFrameError : public Exception {
 public:
  using Exception::Exception;
};

class TGLRenderToVideo : public TObject {
 public:
  TGLRenderToVideo();
  TGLRenderToVideo(const TGLRenderToVideo&) = delete;
  TGLRenderToVideo& operator=(const TGLRenderToVideo&) = delete;

  // Chooses the colours of the frames: 2, 16, 256, 65536 or 16777216 for
  // the indexes 0 to 4; a larger index is kept and changes nothing else.
  void SetColorDepth(std::uint8_t depth);
  // Creates the file (replacing one of that name), the stream and its
  // format, and writes the bitmap as frame 0.
  void StartCapture(TBitmap& bitmap);
  // Appends the bitmap as the next frame.
  void AddFrame(TBitmap& bitmap);
  // Releases the stream and the file, which completes it.
  void StopCapture();

  std::string FileName;
  std::int32_t FrameRate = 0;
  PAVIFILE AviFile = nullptr;
  AVISTREAMINFOA StreamInfo{};
  PAVISTREAM AviStream = nullptr;
  std::uint8_t ColorDepth = 0;
  std::int32_t ColorCount = 0;
  std::int32_t FrameCount = 0;
  // The header block and the pixel block of a recording, zero-filled when made.
  std::unique_ptr<std::uint8_t[]> BitmapInfo;
  std::unique_ptr<std::uint8_t[]> Bits;
  std::uint32_t BitsSize = 0;

 private:
  bool LibraryInitialised = false;      // an AVIFileInit that StopCapture balances
  int FrameWidth = 0, FrameHeight = 0;  // of the recording's bitmaps
};
