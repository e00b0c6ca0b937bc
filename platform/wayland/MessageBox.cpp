// The message box on Wayland: a top-level window of its own, its text laid
// out by Pango (any language, wrapped to the output's width) and drawn with
// Cairo into a shared-memory buffer, above a centred OK button. Return,
// Space, Escape, a click on OK or the compositor's close request dismiss it;
// the forms' windows take no input meanwhile.
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/linux/WindowSystemCalls.h"
#include "platform/wayland/BoxLibraries.h"
#include "platform/wayland/FormWindow.h"
#include "platform/wayland/ShmBuffer.h"
#include "platform/wayland/State.h"

namespace platform::wayland {

TEXTURE_DEMO_WINDOW_SYSTEM_DECLARATIONS()

namespace {

constexpr int kMargin = 16, kButtonWidth = 80, kButtonHeight = 24;

// Pango's and Cairo's calls, once Box has found them bound.
const BoxCalls& Text() { return *BoxLibraries(); }
constexpr const char* kFont = "Sans 10";

struct CairoDeleter {
  void operator()(cairo_t* cairo) const { Text().cairo_destroy(cairo); }
  void operator()(cairo_surface_t* surface) const { Text().cairo_surface_destroy(surface); }
};
struct GObjectDeleter {
  void operator()(void* object) const { Text().g_object_unref(object); }
};

// The text's layout, wrapped at `width` pixels.
std::unique_ptr<PangoLayout, GObjectDeleter> LayOut(cairo_t* cairo, const std::string& text, int width) {
  std::unique_ptr<PangoLayout, GObjectDeleter> layout(Text().pango_cairo_create_layout(cairo));
  PangoFontDescription* font = Text().pango_font_description_from_string(kFont);
  Text().pango_layout_set_font_description(layout.get(), font);
  Text().pango_font_description_free(font);
  Text().pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  Text().pango_layout_set_width(layout.get(), width * PANGO_SCALE);
  Text().pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return layout;
}

class Box final : public InputTarget {
 public:
  Box(const std::string& text, const std::string& caption, Toplevel* parent) {
    if (!BoxLibraries()) return;
    State& state = W();
    const int outputWidth = state.outputWidth > 0 ? state.outputWidth : 1024;
    const int outputHeight = state.outputHeight > 0 ? state.outputHeight : 768;
    // Measured on a scratch surface, then drawn at the size found.
    std::unique_ptr<cairo_surface_t, CairoDeleter> scratch(Text().cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    std::unique_ptr<cairo_t, CairoDeleter> measure(Text().cairo_create(scratch.get()));
    const int wrapWidth = outputWidth - 4 * kMargin;
    int textWidth = 0, textHeight = 0;
    Text().pango_layout_get_pixel_size(LayOut(measure.get(), text, wrapWidth).get(), &textWidth, &textHeight);
    width_ = std::min(std::max(textWidth, kButtonWidth) + 2 * kMargin, outputWidth);
    height_ = std::min(kMargin + textHeight + kMargin + kButtonHeight + kMargin, outputHeight);
    buffer_ = std::make_unique<ShmBuffer>(width_, height_);
    if (!buffer_->Pixels() || !buffer_->Buffer()) return;
    Paint(text, wrapWidth);
    surface_ = wl_compositor_create_surface(state.compositor);
    state.targets.emplace_back(surface_, this);
    toplevel_ = std::make_unique<Toplevel>(surface_, Toplevel::Settings{.title = caption,
                                                                        .width = width_,
                                                                        .height = height_,
                                                                        .fixed = true,
                                                                        .minimize = false,
                                                                        .parent = parent,
                                                                        .close = [this] { dismissed_ = true; }});
    wl_surface_attach(surface_, buffer_->Buffer(), 0, 0);
    wl_surface_damage(surface_, 0, 0, width_, height_);
    wl_surface_commit(surface_);
    FlushRequests();
  }

  ~Box() {
    if (!surface_) return;
    State& state = W();
    toplevel_.reset();
    std::erase_if(state.targets, [this](const auto& target) { return target.first == surface_; });
    if (state.keyboardFocus == surface_) state.keyboardFocus = nullptr;
    if (state.pointerFocus == surface_) state.pointerFocus = nullptr;
    wl_surface_destroy(surface_);
    FlushRequests();
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  // Whether the box could be made (Pango and Cairo, its buffer and its window).
  bool Made() const { return surface_ != nullptr; }

  // Shows the box until it is dismissed or the program ends, in the
  // application's loop where there is one: timers tick and close signals act
  // meanwhile.
  void RunModal() {
    if (!surface_) return;
    State& state = W();
    struct Counted {
      State& state;
      explicit Counted(State& s) : state(s) { ++state.boxes; }
      ~Counted() { --state.boxes; }
    } counted{state};
    if (state.modalLoop) return state.modalLoop([this] { return dismissed_; });
    while (!dismissed_ && !state.lost) {
      FlushRequests();
      if (wl_display_dispatch(state.display) < 0) break;
    }
  }

  void Key(xkb_keysym_t sym, KeyModifiers) override {
    dismissed_ =
        dismissed_ || sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter || sym == XKB_KEY_space || sym == XKB_KEY_Escape;
  }

  void Click(double x, double y) override {
    const int bx = (width_ - kButtonWidth) / 2, by = height_ - kMargin - kButtonHeight;
    dismissed_ = dismissed_ || (x >= bx && x < bx + kButtonWidth && y >= by && y < by + kButtonHeight);
  }

 private:
  // Draws the text wrapped as it was measured, and the button.
  void Paint(const std::string& text, int wrapWidth) {
    std::unique_ptr<cairo_surface_t, CairoDeleter> image(Text().cairo_image_surface_create_for_data(
        buffer_->Pixels(), CAIRO_FORMAT_RGB24, width_, height_, buffer_->Stride()));
    std::unique_ptr<cairo_t, CairoDeleter> cairo(Text().cairo_create(image.get()));
    Text().cairo_set_source_rgb(cairo.get(), 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
    Text().cairo_paint(cairo.get());
    Text().cairo_set_source_rgb(cairo.get(), 0, 0, 0);
    Text().cairo_move_to(cairo.get(), kMargin, kMargin);
    Text().pango_cairo_show_layout(cairo.get(), LayOut(cairo.get(), text, wrapWidth).get());
    const int bx = (width_ - kButtonWidth) / 2, by = height_ - kMargin - kButtonHeight;
    Text().cairo_set_line_width(cairo.get(), 1);
    Text().cairo_rectangle(cairo.get(), bx + 0.5, by + 0.5, kButtonWidth - 1, kButtonHeight - 1);
    Text().cairo_stroke(cairo.get());
    auto ok = LayOut(cairo.get(), "OK", kButtonWidth);
    int okWidth = 0, okHeight = 0;
    Text().pango_layout_get_pixel_size(ok.get(), &okWidth, &okHeight);
    Text().cairo_move_to(cairo.get(), bx + (kButtonWidth - okWidth) / 2.0, by + (kButtonHeight - okHeight) / 2.0);
    Text().pango_cairo_show_layout(cairo.get(), ok.get());
    Text().cairo_surface_flush(image.get());
  }

  std::unique_ptr<ShmBuffer> buffer_;
  wl_surface* surface_ = nullptr;
  std::unique_ptr<Toplevel> toplevel_;
  int width_ = 0, height_ = 0;
  bool dismissed_ = false;
};

}  // namespace

void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption) {
  State& state = W();
  if (!state.display) return;
  // A box without an owner is the application's: it stays above its main
  // window, the first form window made, where there is one shown.
  Window* parent = owner ? Own(owner) : (state.windows.empty() ? nullptr : state.windows.front());
  Box box(text, caption, parent ? parent->toplevel.get() : nullptr);
  // A box that cannot be drawn still says what it had to say.
  if (!box.Made()) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  box.RunModal();
}

}  // namespace platform::wayland
