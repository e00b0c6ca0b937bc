// A growable array of bytes for pixel data. Growth leaves new bytes
// uninitialised; large arrays come straight from the kernel as transparent
// huge pages, so that filling them costs a few page faults instead of
// thousands.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteArray {
 public:
  ByteArray() = default;
  ~ByteArray();
  ByteArray(ByteArray&& other) noexcept;
  ByteArray& operator=(ByteArray&& other) noexcept;
  ByteArray(const ByteArray&) = delete;
  ByteArray& operator=(const ByteArray&) = delete;

  // Keeps the first min(old, new) bytes; raises std::bad_alloc when out of memory.
  void Resize(std::size_t size);
  void Clear();

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t& operator[](std::size_t i) { return data_[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return data_[i]; }

  // The largest array allocated since the last reset, in bytes.
  static std::size_t LargestAllocation();
  static void ResetLargestAllocation();

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
};
