/*
 * Runs ffmpeg, ffprobe and GStreamer as shell commands on a recording and turns what they print
 * into pixels or counts. The frame functions return packed RGB bytes, which LitPixels and ShareOf
 * then measure three at a time. WaitForMoreFrames starts no reader: it polls the frame count in
 * the file's own header while the recording grows.
 */
#include "tests/support/DecodedFrames.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/Program.h"

namespace testing_support {

std::vector<std::uint8_t> FfmpegFrame(const std::string& path, int n) {
  // The backslash reaches ffmpeg because of the single quotes; without it the comma would end the
  // filter instead of parting eq's arguments. Frames count from 0.
  return CommandBytes("ffmpeg -v error -i " + ShellWord(path) + " -vf 'select=eq(n\\," + std::to_string(n) +
                      ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
}

std::vector<std::uint8_t> GStreamerFrame(const std::string& path, int n, int width, int height) {
  const std::vector<std::uint8_t> all = CommandBytes("gst-launch-1.0 -q filesrc location=" + ShellWord(path) +
                                                     " ! avidemux ! videoconvert ! video/x-raw,format=RGB"
                                                     " ! fdsink fd=1 2>/dev/null");
  // GStreamer pads each row to four bytes.
  const std::size_t row = static_cast<std::size_t>(width) * 3, stride = (row + 3) / 4 * 4;
  // The pipeline delivers all frames, so frame n starts after n padded ones. At width 5 a row has
  // 15 bytes and a stride of 16.
  const std::size_t frame = stride * static_cast<std::size_t>(height), first = frame * static_cast<std::size_t>(n);
  if (all.size() < first + frame) return {};
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    const auto from = all.begin() + static_cast<std::ptrdiff_t>(first + stride * static_cast<std::size_t>(y));
    rgb.insert(rgb.end(), from, from + static_cast<std::ptrdiff_t>(row));
  }
  return rgb;
}

std::vector<std::uint8_t> FfmpegFrames(const std::string& path) {
  return CommandBytes("ffmpeg -v error -i " + ShellWord(path) + " -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
}

int FfmpegFrameCount(const std::string& path) {
  const std::string count = CommandOutput(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames -of csv=p=0 " +
      ShellWord(path) + " 2>/dev/null");
  return count.empty() ? -1 : std::stoi(count);
}

namespace {

// A count a reader printed; -1 for anything else.
int CountIn(const std::string& text) {
  // The first character is tested because stoi throws on text without a number; it stops at the
  // newline after the digits.
  return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) ? std::stoi(text) : -1;
}

}  // namespace

int FfprobePacketCount(const std::string& path) {
  // timeout sends SIGTERM after 120 seconds and SIGKILL 5 seconds later, so a hanging reader can't
  // hang the test.
  return CountIn(
      CommandOutput("timeout -k 5 120 ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                    "stream=nb_read_packets -of csv=p=0 " +
                    ShellWord(path) + " 2>/dev/null"));
}

int GStreamerPacketCount(const std::string& path) {
  // With -v, a fakesink that is not silent prints a line with "chain" for each buffer, and grep
  // counts those lines.
  return CountIn(CommandOutput("timeout -k 5 120 gst-launch-1.0 -v filesrc location=" + ShellWord(path) +
                               " ! avidemux ! fakesink silent=false 2>&1 | grep -c 'chain'"));
}

bool WaitForMoreFrames(const std::string& path, int more) {
  // The frames the main header counts ('avih' dwTotalFrames), which the
  // writer keeps up to date with every frame; the file's size runs ahead.
  const auto frames = [&]() -> std::uint64_t {
    std::ifstream in(path, std::ios::binary);
    std::uint8_t field[4] = {};
    // 12 bytes of RIFF header, 12 of the 'hdrl' list's, 8 of the 'avih' chunk's and 16 of fields
    // before the count make 48.
    in.seekg(48);
    // A file not there yet, or still too short, counts as 0 frames.
    if (!in.read(reinterpret_cast<char*>(field), sizeof field)) return 0;
    // The top byte is widened first, as shifting it by 24 could overflow an int.
    return field[0] | field[1] << 8 | field[2] << 16 | std::uint64_t{field[3]} << 24;
  };
  const std::uint64_t until = frames() + static_cast<std::uint64_t>(more);
  return WaitUntil([&] { return frames() >= until; });
}

int LitPixels(const std::vector<std::uint8_t>& rgb) {
  int lit = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) lit += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
  return lit;
}

double ShareOf(const std::vector<std::uint8_t>& rgb, std::uint8_t r, std::uint8_t g, std::uint8_t b, int tolerance,
               int& lit) {
  int near = 0;
  lit = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    // Black pixels are left out, so the background does not lower the share: 150 near of 200 lit
    // gives 0.75 at any picture size.
    if ((rgb[i] | rgb[i + 1] | rgb[i + 2]) == 0) continue;
    ++lit;
    near += std::abs(rgb[i] - r) <= tolerance && std::abs(rgb[i + 1] - g) <= tolerance &&
            std::abs(rgb[i + 2] - b) <= tolerance;
  }
  return lit ? static_cast<double>(near) / lit : 0;
}

}  // namespace testing_support
