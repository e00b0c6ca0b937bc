// The icon the window shows in task bars and window switchers, at the sizes
// they ask for most: the icon files' drawing, drawn by the build
// (tools/make_window_icon.cpp).
#pragma once

#include <array>
#include <cstdint>

struct WindowIconImage {
  int size;
  const std::uint32_t* pixels;  // size x size of 0xAARRGGBB, top row first
};

extern const std::array<WindowIconImage, 4> kWindowIcon;
