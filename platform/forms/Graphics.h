// Bitmaps and canvases: a bitmap in the screen's own format (32 bits a
// pixel) and the rectangle copy that fills it from a window.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/Object.h"
#include "platform/winapi/Types.h"

struct TRect {
  int Left, Top, Right, Bottom;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }

class TBitmap;
namespace platform {
struct Window;
}

// Drawing surface of a window's client area or of a bitmap.
class TCanvas {
 public:
  // The client area of a form's window, made on first use.
  explicit TCanvas(platform::Window* window) : window_(window) {}
  explicit TCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}

  // The whole surface.
  TRect ClipRect() const;
  // A pixel of a bitmap's surface as a colour 0x00BBGGRR; setting one
  // outside the surface does nothing.
  std::uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, std::uint32_t color);
  // Copies (stretching where the sizes differ) a rectangle of another
  // canvas into a rectangle of this one. Only bitmaps can be drawn into.
  void CopyRect(const TRect& destination, TCanvas& source, const TRect& sourceRect);

 private:
  platform::Window* window_ = nullptr;
  TBitmap* bitmap_ = nullptr;
};

class TBitmap : public TObject {
 public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int width);
  void SetHeight(int height);
  TCanvas* Canvas() { return &canvas_; }
  HBITMAP Handle() const { return handle_; }

 private:
  HBITMAP handle_;
  int width_ = 0, height_ = 0;
  TCanvas canvas_;
};
