// libjpeg reports fatal errors through a callback that must not return: it jumps back to
// Encode, whose frame holds nothing that needs destroying. The destination is the caller's
// vector, doubled whenever libjpeg has filled it.
#include "JpegEncoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace qelvane {

namespace {

// Each manager comes first in its struct, so libjpeg's pointer to it is also one to the
// whole struct.
struct TErrorJump {
  jpeg_error_mgr Manager{};
  std::jmp_buf Jump{};
  char Message[JMSG_LENGTH_MAX]{};
};

struct TGrowingSink {
  jpeg_destination_mgr Manager{};
  std::vector<uint8_t>* Out = nullptr;
};

[[noreturn]] void JumpOnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<TErrorJump*>(info->err);
  (*info->err->format_message)(info, errors->Message);
  std::longjmp(errors->Jump, 1);
}

void KeepQuiet(j_common_ptr, int) {}

void InitSink(j_compress_ptr) {}

// libjpeg has filled the whole vector: double it and go on behind what is there.
boolean Grow(j_compress_ptr info) {
  auto* sink = reinterpret_cast<TGrowingSink*>(info->dest);
  std::vector<uint8_t>& out = *sink->Out;
  const size_t used = out.size();
  out.resize(used * 2);
  sink->Manager.next_output_byte = out.data() + used;
  sink->Manager.free_in_buffer = out.size() - used;
  return TRUE;
}

void TermSink(j_compress_ptr info) {
  auto* sink = reinterpret_cast<TGrowingSink*>(info->dest);
  sink->Out->resize(sink->Out->size() - sink->Manager.free_in_buffer);
}

}  // namespace

struct TJpegEncoder::TState {
  jpeg_compress_struct Info{};
  TErrorJump Errors;
  TGrowingSink Sink;
};

TJpegEncoder::TJpegEncoder(int quality, bool optimizeCoding)
    : F(std::make_unique<TState>()), FQuality(std::clamp(quality, 1, 100)), FOptimizeCoding(optimizeCoding) {
  F->Info.err = jpeg_std_error(&F->Errors.Manager);
  F->Errors.Manager.error_exit = JumpOnError;
  F->Errors.Manager.emit_message = KeepQuiet;
  jpeg_create_compress(&F->Info);
  F->Sink.Manager.init_destination = InitSink;
  F->Sink.Manager.empty_output_buffer = Grow;
  F->Sink.Manager.term_destination = TermSink;
  F->Info.dest = &F->Sink.Manager;
}

TJpegEncoder::~TJpegEncoder() { jpeg_destroy_compress(&F->Info); }

void TJpegEncoder::SetQuality(int quality) { FQuality = std::clamp(quality, 1, 100); }

bool TJpegEncoder::Encode(const uint8_t* bgr, int width, int height, int stride, std::vector<uint8_t>& out,
                          std::string& error) {
  if (!bgr || width <= 0 || height <= 0) {
    error = "no picture to encode";
    return false;
  }
  jpeg_compress_struct& info = F->Info;
  // Room for a typical picture from the start; the vector keeps what it grew to.
  out.resize(std::max(out.capacity(), static_cast<size_t>(width) * height / 2 + 4096));
  F->Sink.Out = &out;
  F->Sink.Manager.next_output_byte = out.data();
  F->Sink.Manager.free_in_buffer = out.size();

  if (setjmp(F->Errors.Jump)) {
    jpeg_abort_compress(&info);
    error = F->Errors.Message;
    out.clear();
    return false;
  }
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;  // the frame's own byte order
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, FQuality, TRUE);
  info.optimize_coding = FOptimizeCoding ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bgr + static_cast<size_t>(info.next_scanline) * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace qelvane
