#include "texture/JpegReader.h"

#include <csetjmp>
#include <cstdio>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/base/SysUtils.h"

struct JpegReader::State {
  struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
  };

  std::vector<std::uint8_t> bytes;
  jpeg_decompress_struct info{};
  Errors errors{};
  bool headerRead = false;

  // A fatal error returns to the setjmp of the call that is running.
  static void Fail(j_common_ptr common) { std::longjmp(reinterpret_cast<Errors*>(common->err)->jump, 1); }
  static void Ignore(j_common_ptr, int) {}
  static void Quiet(j_common_ptr) {}

  int LastError() const { return errors.manager.msg_code; }

  // A Huffman-coded picture spends at least one bit on every 8 x 8 block of
  // every component (the code of its DC difference), so a file of fewer bits
  // cannot hold the picture its header claims. An arithmetic coder can spend
  // far less than a bit on a block: no such bound holds there.
  bool DataCanHoldPicture() const {
    if (info.arith_code) return true;
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
      blocks += std::uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
    return 8 * static_cast<std::uint64_t>(bytes.size()) >= blocks;
  }

  // Prepares the output colours once the header is known.
  void ChooseOutput() {
    info.out_color_space =
        info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK ? JCS_CMYK : JCS_EXT_RGBA;
  }
};

namespace {

// Four inks to R, G, B, 255; Adobe's files store the inks inverted.
void InksToRgba(const std::uint8_t* inks, std::size_t width, bool inverted, std::uint8_t* target) {
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint8_t* ink = &inks[4 * x];
    const unsigned k = inverted ? ink[3] : 255u - ink[3];
    for (int c = 0; c < 3; ++c)
      target[4 * x + c] = static_cast<std::uint8_t>((inverted ? ink[c] : 255u - ink[c]) * k / 255u);
    target[4 * x + 3] = 255;
  }
}

}  // namespace

JpegReader::JpegReader(std::vector<std::uint8_t> bytes) : state_(std::make_unique<State>()) {
  state_->bytes = std::move(bytes);
  state_->info.err = jpeg_std_error(&state_->errors.manager);
  state_->errors.manager.error_exit = &State::Fail;
  state_->errors.manager.emit_message = &State::Ignore;
  state_->errors.manager.output_message = &State::Quiet;
  jpeg_create_decompress(&state_->info);
}

JpegReader::~JpegReader() { jpeg_destroy_decompress(&state_->info); }

std::uint32_t JpegReader::Width() const { return state_->headerRead ? state_->info.image_width : 0; }
std::uint32_t JpegReader::Height() const { return state_->headerRead ? state_->info.image_height : 0; }

bool JpegReader::ReadHeader(std::uint64_t maxPixels) {
  State& s = *state_;
  if (s.bytes.empty()) return true;
  if (setjmp(s.errors.jump)) return false;
  jpeg_mem_src(&s.info, s.bytes.data(), static_cast<unsigned long>(s.bytes.size()));
  jpeg_read_header(&s.info, TRUE);
  s.headerRead = true;
  return static_cast<std::uint64_t>(s.info.image_width) * s.info.image_height <= maxPixels && s.DataCanHoldPicture();
}

void JpegReader::DecodeTo(ByteArray& rgba) {
  State& s = *state_;
  ByteArray decoded;
  std::vector<JSAMPROW> rows;
  std::vector<std::uint8_t> cmykRow;
  if (setjmp(s.errors.jump)) {
    jpeg_abort_decompress(&s.info);
    char message[32];
    std::snprintf(message, sizeof message, "JPEG error #%d", s.LastError());
    throw Exception(message);
  }
  if (!s.headerRead) {
    jpeg_mem_src(&s.info, s.bytes.data(), static_cast<unsigned long>(s.bytes.size()));
    jpeg_read_header(&s.info, TRUE);
    s.headerRead = true;
  }
  s.ChooseOutput();
  jpeg_start_decompress(&s.info);
  const std::size_t width = s.info.output_width, height = s.info.output_height, stride = width * 4;
  decoded.Resize(stride * height);
  // Rows arrive top row first and go to the bottom-up buffer from its end.
  rows.resize(height);
  for (std::size_t row = 0; row < height; ++row) rows[row] = decoded.data() + (height - 1 - row) * stride;
  if (s.info.out_color_space != JCS_CMYK) {
    // All rows asked for at once: libjpeg fills as many as each call can.
    while (s.info.output_scanline < height)
      jpeg_read_scanlines(&s.info, rows.data() + s.info.output_scanline,
                          static_cast<JDIMENSION>(height - s.info.output_scanline));
  } else {
    cmykRow.resize(stride);
    while (s.info.output_scanline < height) {
      std::uint8_t* target = rows[s.info.output_scanline];
      JSAMPROW ink = cmykRow.data();
      jpeg_read_scanlines(&s.info, &ink, 1);
      InksToRgba(cmykRow.data(), width, s.info.saw_Adobe_marker, target);
    }
  }
  jpeg_finish_decompress(&s.info);
  rgba = std::move(decoded);
}
