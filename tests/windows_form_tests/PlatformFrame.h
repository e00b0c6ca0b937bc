// A frame of a recording as the platform's AVI file services read it, in
// this process (Windows only). Apart from the program's code, whose own AVI
// names are not the platform's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Frame n of a 320 x 240 recording in R, G, B bytes, top row first; empty
// when the services cannot read it.
std::vector<std::uint8_t> PlatformFrame(const std::string& path, int n);

}  // namespace testing_support
