/*
 * Hands out opaque file and stream handles and turns calls on them into calls on an AviWriter that
 * writes to a RecordingFile. Objects live in two registries, and each call looks its handle up
 * there first, so one that is not found gets an error or a zero count. The order is open, create
 * the stream, set its format, then write frames from position 0. File and stream handles may be
 * released in either order, as the file is completed only when both are gone.
 */
#include "capture/VFW.h"

#include <memory>

#include "capture/AviWriter.h"
#include "capture/RecordingFile.h"
#include "platform/base/HandleRegistry.h"

namespace capture {

// A file being written, with its count of references; the last release
// completes and closes it.
class AviFile {
 public:
  explicit AviFile(std::unique_ptr<AviWriter> writer) : writer_(std::move(writer)) {}
  void AddRef() { ++references_; }
  ULONG Release() { return --references_; }
  AviWriter& Writer() { return *writer_; }
  bool hasStream = false;

 private:
  // Starts at 1 for the handle the opener gets; the stream makes it 2.
  ULONG references_ = 1;
  std::unique_ptr<AviWriter> writer_;
};

// The file's one video stream; it holds a reference to the file.
class AviStream {
 public:
  explicit AviStream(AviFile* owner) : file(owner) { owner->AddRef(); }
  ULONG Release() { return --references_; }
  // Stays valid for the stream's whole life through the reference taken in the constructor.
  AviFile* const file;
  bool formatSet = false;

 private:
  ULONG references_ = 1;
};

namespace {

// Only the two calls below use this count; opening a file does not consult it.
int initialisations = 0;

platform::HandleRegistry<AviFile>& Files() {
  static platform::HandleRegistry<AviFile> files;
  return files;
}

platform::HandleRegistry<AviStream>& Streams() {
  static platform::HandleRegistry<AviStream> streams;
  return streams;
}

ULONG ReleaseFile(AviFile* file) {
  const ULONG left = file->Release();
  if (left == 0) Files().Remove(file);  // completes the file on disk
  return left;
}

}  // namespace
}  // namespace capture

using capture::AviFile;
using capture::AviStream;

void AVIFileInit() { ++capture::initialisations; }

void AVIFileExit() {
  if (capture::initialisations > 0) --capture::initialisations;
}

HRESULT AVIFileOpenA(PAVIFILE* file, const char* fileName, UINT mode, void*) {
  if (!file) return AVIERR_BADPARAM;
  *file = nullptr;
  // Both bits are required and others ignored: 0x1011 passes, 0x1000 alone does not.
  if (!fileName || (mode & (OF_CREATE | OF_WRITE)) != (OF_CREATE | OF_WRITE)) return AVIERR_UNSUPPORTED;
  std::unique_ptr<capture::RecordingFile> recording = capture::RecordingFile::Open(fileName);
  if (!recording) return AVIERR_FILEOPEN;
  *file = capture::Files().Add(std::make_unique<AviFile>(std::make_unique<capture::AviWriter>(std::move(recording))));
  return AVIERR_OK;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info) {
  if (!stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  AviFile* live = capture::Files().Find(file);
  if (!live || !info) return AVIERR_BADHANDLE;
  // The mark is never cleared, so a file takes no second stream even after its first is released.
  if (live->hasStream || info->fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  live->hasStream = true;
  // Capabilities, length, edit and format-change counts and the name are not passed on.
  live->Writer().SetStreamHeader(
      {.type = info->fccType,
       .handler = info->fccHandler,
       .flags = info->dwFlags,
       .priority = info->wPriority,
       .language = info->wLanguage,
       .initialFrames = info->dwInitialFrames,
       .scale = info->dwScale,
       .rate = info->dwRate,
       .start = info->dwStart,
       .suggestedBufferSize = info->dwSuggestedBufferSize,
       .quality = info->dwQuality,
       .sampleSize = info->dwSampleSize,
       .frame = {info->rcFrame.left, info->rcFrame.top, info->rcFrame.right, info->rcFrame.bottom}});
  *stream = capture::Streams().Add(std::make_unique<AviStream>(live));
  return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, const void* format, LONG formatSize) {
  AviStream* live = capture::Streams().Find(stream);
  if (!live) return AVIERR_BADHANDLE;
  // The cast keeps the comparison signed: a size of -1 is refused here instead of becoming a huge
  // unsigned number.
  if (position != 0 || live->formatSet || !format || formatSize < static_cast<LONG>(sizeof(BITMAPINFOHEADER)))
    return AVIERR_BADFORMAT;
  if (!live->file->Writer().SetFormat(format, static_cast<std::uint32_t>(formatSize))) return AVIERR_FILEWRITE;
  // Set only on success, so a failed call leaves the format unset and frames still refused.
  live->formatSet = true;
  return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, const void* buffer, LONG bufferSize, DWORD,
                       LONG* samplesWritten, LONG* bytesWritten) {
  AviStream* live = capture::Streams().Find(stream);
  if (!live) return AVIERR_BADHANDLE;
  capture::AviWriter& writer = live->file->Writer();
  // Frames are stored in order, one a call.
  if (!live->formatSet || samples != 1 || !buffer || bufferSize < 0 || start != static_cast<LONG>(writer.FrameCount()))
    return AVIERR_BADPARAM;
  // With three frames stored only start 3 gets here. The size is not negative, so the cast keeps
  // its value; zero is let through.
  if (!writer.WriteFrame(buffer, static_cast<std::uint32_t>(bufferSize))) return AVIERR_FILEWRITE;
  // Both counts are optional, and left untouched when the call fails.
  if (samplesWritten) *samplesWritten = 1;
  if (bytesWritten) *bytesWritten = bufferSize;
  return AVIERR_OK;
}

ULONG AVIStreamRelease(PAVISTREAM stream) {
  AviStream* live = capture::Streams().Find(stream);
  if (!live) return 0;
  const ULONG left = live->Release();
  if (left == 0) {
    // Read before Remove, which ends the stream that holds the pointer.
    AviFile* file = live->file;
    capture::Streams().Remove(live);
    capture::ReleaseFile(file);
  }
  // Zero means either the last release or an unknown handle.
  return left;
}

ULONG AVIFileRelease(PAVIFILE file) {
  AviFile* live = capture::Files().Find(file);
  return live ? capture::ReleaseFile(live) : 0;
}
