// Recordings read through the platform's own AVI file services: Wine's,
// driven by a small Windows program built against them (tools/vfw_read.c),
// used only as a reader, as ffmpeg is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/RiffReader.h"

namespace testing_support {

// Reads the recording at `path` (an absolute path) through those services
// and checks what they give against the file: the stream length its header
// declares, `framesToRead` frames read in order, and the first and the last
// of them byte for byte as the file holds them. That reader goes by 'idx1'
// alone, so in a file past 1 GiB it reaches the first RIFF part's frames;
// without it (a recording cut short) it walks the first 'movi' list.
// Skips, with a note, where the build found no cross compiler or Wine.
void ExpectReadByPlatformAviServices(const std::string& path, std::uint32_t framesToRead,
                                     RiffEnd end = RiffEnd::kWhole);

// What those services make of the file at `path` when its first
// `framesToRead` frames are read: "length L read N" (the stream's length as
// they report it, the frames read) or the call that failed, with the first
// and the last frame read in `frames`. Nothing where the build found no
// cross compiler or Wine.
std::optional<std::string> ReadThroughPlatformAviServices(const std::string& path, std::uint32_t framesToRead,
                                                          std::vector<std::uint8_t>& frames);

}  // namespace testing_support
