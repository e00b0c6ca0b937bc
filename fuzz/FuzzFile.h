// The loaders read files: each input is written to a file of this process
// in shared memory first.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string FuzzFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = "/dev/shm/fuzz_" + std::to_string(getpid()) + "_" + name;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return path;
}
