// Frames of a recording as readers nobody here wrote decode them, in R, G, B
// bytes, top row first, rows without filler; empty when the reader fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

std::vector<std::uint8_t> FfmpegFrame(const std::string& path, int n);
// GStreamer's avidemux goes by the file's OpenDML indexes where ffmpeg does not.
std::vector<std::uint8_t> GStreamerFrame(const std::string& path, int n, int width, int height);
// Every frame as ffmpeg decodes it, one after the other.
std::vector<std::uint8_t> FfmpegFrames(const std::string& path);
// How many frames ffmpeg decodes; -1 when it reads none.
int FfmpegFrameCount(const std::string& path);
// How many frames each reader takes from the file without decoding them:
// ffprobe's packets, and the buffers GStreamer's avidemux passes on; -1 when
// it prints no count or runs past two minutes.
int FfprobePacketCount(const std::string& path);
int GStreamerPacketCount(const std::string& path);

// Pixels that are not black.
int LitPixels(const std::vector<std::uint8_t>& rgb);
// The share of the lit pixels whose colour is within `tolerance` of (r, g, b);
// `lit` is their count.
double ShareOf(const std::vector<std::uint8_t>& rgb, std::uint8_t r, std::uint8_t g, std::uint8_t b, int tolerance,
               int& lit);

// Waits until the recording being written at `path` holds `more` frames
// more than when called; false after ten seconds.
bool WaitForMoreFrames(const std::string& path, int more);

}  // namespace testing_support
