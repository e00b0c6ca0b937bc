// Video-file services: the AVIFile operations the recorder uses, on this
// project's own RIFF AVI writer (OpenDML past 1 GiB) on both systems: the
// platform's own services write no OpenDML and are not safe to kill.
#pragma once

#include <cstdint>

#include "capture/RiffBuilder.h"
#include "platform/winapi/Types.h"

namespace capture {
class AviFile;
class AviStream;
}  // namespace capture

using PAVIFILE = capture::AviFile*;
using PAVISTREAM = capture::AviStream*;

#ifndef _WIN32  // the system's own there
struct RECT {
  LONG left, top, right, bottom;
};
#endif

constexpr DWORD MakeFourCC(char a, char b, char c, char d) { return capture::FourCC(a, b, c, d); }

constexpr DWORD streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');

// The stream header as the caller hands it over (the file stores a shorter form).
struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};

#ifndef _WIN32  // the system's own there
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_CREATE = 0x1000;
#endif
constexpr DWORD AVIIF_KEYFRAME = 0x10;

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_UNSUPPORTED = static_cast<HRESULT>(0x80044065);
constexpr HRESULT AVIERR_BADFORMAT = static_cast<HRESULT>(0x80044066);
constexpr HRESULT AVIERR_BADPARAM = static_cast<HRESULT>(0x8004406A);
constexpr HRESULT AVIERR_BADHANDLE = static_cast<HRESULT>(0x8004406C);
constexpr HRESULT AVIERR_FILEWRITE = static_cast<HRESULT>(0x8004406E);
constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x8004406F);

// Counts the users of the library; nothing else to prepare.
void AVIFileInit();
void AVIFileExit();
// Opens the file for writing, to be replaced by the new recording once its
// frame 0 is on disk (RecordingFile.h); mode must hold OF_CREATE and OF_WRITE.
HRESULT AVIFileOpenA(PAVIFILE* file, const char* fileName, UINT mode, void* handler);
// Adds the one video stream of the file.
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info);
// Sets the frame format (a BITMAPINFOHEADER and its colour table), once, at position 0.
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, const void* format, LONG formatSize);
// Appends one frame at the next position; the frame is on disk when it returns.
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, const void* buffer, LONG bufferSize, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten);
// Releasing the last reference to a file completes it on disk.
ULONG AVIStreamRelease(PAVISTREAM stream);
ULONG AVIFileRelease(PAVIFILE file);
