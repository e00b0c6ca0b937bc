/*
 * Describes GLX frame-buffer configurations in two ways that fill the same structure through one
 * table, kFields, so both give the same set of fields. AskConfigAttributes queries one
 * configuration through GLX, a call per table entry. ServerConfigs sends a request for the whole
 * screen over the XCB connection beneath the Xlib display, and its first Read waits for the reply
 * and parses it into a map that later calls return. FieldIndex serves the parser by turning an
 * attribute number from the reply into its place in kFields.
 */
#include "platform/x11/ConfigAttributes.h"

#include <X11/Xlib-xcb.h>
#include <xcb/glx.h>

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace platform::x11 {
namespace {

// The field each attribute fills, in the order the one-at-a-time form asks.
constexpr std::pair<int, int ConfigAttributes::*> kFields[] = {
    {GLX_DRAWABLE_TYPE, &ConfigAttributes::drawableType}, {GLX_RENDER_TYPE, &ConfigAttributes::renderType},
    {GLX_DOUBLEBUFFER, &ConfigAttributes::doubleBuffer},  {GLX_RED_SIZE, &ConfigAttributes::red},
    {GLX_GREEN_SIZE, &ConfigAttributes::green},           {GLX_BLUE_SIZE, &ConfigAttributes::blue},
    {GLX_ALPHA_SIZE, &ConfigAttributes::alpha},           {GLX_BUFFER_SIZE, &ConfigAttributes::bufferSize},
    {GLX_ACCUM_RED_SIZE, &ConfigAttributes::accumRed},    {GLX_ACCUM_GREEN_SIZE, &ConfigAttributes::accumGreen},
    {GLX_ACCUM_BLUE_SIZE, &ConfigAttributes::accumBlue},  {GLX_ACCUM_ALPHA_SIZE, &ConfigAttributes::accumAlpha},
    {GLX_DEPTH_SIZE, &ConfigAttributes::depth},           {GLX_STENCIL_SIZE, &ConfigAttributes::stencil},
    {GLX_AUX_BUFFERS, &ConfigAttributes::auxBuffers},     {GLX_VISUAL_ID, &ConfigAttributes::visualId},
};
constexpr std::size_t kFieldCount = std::size(kFields);

// Each attribute's place in kFields, looked up in one step: GLX's attribute
// numbers lie below 0x20 (GLX 1.0) or from 0x8000 up (GLX 1.3).
class FieldIndex {
 public:
  static constexpr int kNone = -1;
  constexpr FieldIndex() {
    for (auto& place : places_) place = kNone;
    // An attribute of kFields outside both ranges would index one past the end of places_, which
    // stops the build because kFieldIndex is a constant expression.
    for (std::size_t f = 0; f < kFieldCount; ++f) places_[Slot(kFields[f].first)] = static_cast<int>(f);
  }
  constexpr int operator()(std::uint32_t attribute) const {
    const std::size_t slot = Slot(attribute);
    return slot < kSlots ? places_[slot] : kNone;
  }

 private:
  static constexpr std::size_t kSpan = 0x20, kSlots = 2 * kSpan;
  // Folds the two ranges into one table: 0x05 stays slot 5, 0x8010 becomes 0x20 + 0x10 = 48, and
  // anything else gets kSlots, which the lookup turns into kNone.
  static constexpr std::size_t Slot(std::uint32_t attribute) {
    if (attribute < kSpan) return attribute;
    if (attribute >= 0x8000 && attribute < 0x8000 + kSpan) return kSpan + attribute - 0x8000;
    return kSlots;
  }
  int places_[kSlots]{};
};
constexpr FieldIndex kFieldIndex;

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

// The reply's pairs: for each configuration, `pairs` attribute-value pairs.
std::map<int, ConfigAttributes> ParseReply(const std::uint32_t* pair, std::uint32_t configs, std::uint32_t pairs) {
  std::map<int, ConfigAttributes> described;
  for (std::uint32_t c = 0; c < configs; ++c) {
    ConfigAttributes attributes;
    std::optional<int> id;
    // One bit for each field, so an attribute given twice cannot stand in for one that is absent.
    std::bitset<kFieldCount> found;
    // `pair` is never reset between configurations: their pairs lie one after another in the
    // reply.
    for (std::uint32_t p = 0; p < pairs; ++p, pair += 2) {
      const int attribute = static_cast<int>(pair[0]), value = static_cast<int>(pair[1]);
      if (attribute == GLX_FBCONFIG_ID) id = value;
      if (const int f = kFieldIndex(pair[0]); f != FieldIndex::kNone) {
        attributes.*kFields[f].second = value;
        found.set(static_cast<std::size_t>(f));
      }
    }
    // A configuration the reply describes in part is asked about instead.
    if (id && found.all()) described.emplace(*id, attributes);
  }
  return described;
}

}  // namespace

ConfigAttributes AskConfigAttributes(Display* display, GLXFBConfig config) {
  ConfigAttributes attributes;
  for (const auto& [attribute, field] : kFields) glXGetFBConfigAttrib(display, config, attribute, &(attributes.*field));
  return attributes;
}

ServerConfigs::ServerConfigs(Display* display, int screen)
    : display_(display),
      sequence_(xcb_glx_get_fb_configs(XGetXCBConnection(display), static_cast<std::uint32_t>(screen)).sequence) {
  // XCB only queues the request; without the flush the server might not see it until something
  // else flushed the connection.
  xcb_flush(XGetXCBConnection(display_));
}

ServerConfigs::~ServerConfigs() {
  // Once Read has run, the reply has been taken and there is nothing left to discard.
  if (!configs_) xcb_discard_reply(XGetXCBConnection(display_), sequence_);
}

const std::map<int, ConfigAttributes>& ServerConfigs::Read() {
  if (configs_) return *configs_;
  xcb_generic_error_t* error = nullptr;
  const std::unique_ptr<xcb_glx_get_fb_configs_reply_t, FreeReply> reply(
      xcb_glx_get_fb_configs_reply(XGetXCBConnection(display_), {sequence_}, &error));
  std::free(error);
  // Set before the checks, so a failed read counts as done too: the reply can be collected only
  // once, and later calls return the empty map.
  configs_.emplace();
  if (!reply) return *configs_;
  // ParseReply walks by these two counts, so they must match the list's length in 32-bit words:
  // 100 configurations of 20 pairs need 2 * 100 * 20 = 4000.
  const std::uint64_t words = std::uint64_t{2} * reply->num_FB_configs * reply->num_properties;
  if (words != static_cast<std::uint64_t>(xcb_glx_get_fb_configs_property_list_length(reply.get()))) return *configs_;
  *configs_ =
      ParseReply(xcb_glx_get_fb_configs_property_list(reply.get()), reply->num_FB_configs, reply->num_properties);
  return *configs_;
}

}  // namespace platform::x11
