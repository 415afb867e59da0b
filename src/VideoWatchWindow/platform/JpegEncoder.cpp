// libjpeg reports fatal errors through a callback that must not return: it jumps back to
// Encode, whose frame holds nothing that needs destroying. The output goes straight into
// the caller's memory; whatever overflows it is thrown away and the picture reported as
// not encoded.
#include "JpegEncoder.h"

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
};

struct TMemorySink {
  jpeg_destination_mgr Manager{};
  size_t Capacity = 0;
  bool Overflow = false;
  JOCTET Spill[4096]{};
};

[[noreturn]] void JumpOnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<TErrorJump*>(info->err);
  std::longjmp(errors->Jump, 1);
}

void KeepQuiet(j_common_ptr, int) {}

void InitSink(j_compress_ptr) {}

// Called only when the caller's memory is full.
boolean SpillOver(j_compress_ptr info) {
  auto* sink = reinterpret_cast<TMemorySink*>(info->dest);
  sink->Overflow = true;
  sink->Manager.next_output_byte = sink->Spill;
  sink->Manager.free_in_buffer = sizeof sink->Spill;
  return TRUE;
}

void TermSink(j_compress_ptr) {}

}  // namespace

struct TJpegEncoder::TState {
  jpeg_compress_struct Info{};
  TErrorJump Errors;
  TMemorySink Sink;
};

TJpegEncoder::TJpegEncoder(int quality, bool optimizeCoding)
    : F(std::make_unique<TState>()), FQuality(quality), FOptimizeCoding(optimizeCoding) {
  F->Info.err = jpeg_std_error(&F->Errors.Manager);
  F->Errors.Manager.error_exit = JumpOnError;
  F->Errors.Manager.emit_message = KeepQuiet;
  jpeg_create_compress(&F->Info);
  F->Sink.Manager.init_destination = InitSink;
  F->Sink.Manager.empty_output_buffer = SpillOver;
  F->Sink.Manager.term_destination = TermSink;
  F->Info.dest = &F->Sink.Manager;
}

TJpegEncoder::~TJpegEncoder() { jpeg_destroy_compress(&F->Info); }

size_t TJpegEncoder::Capacity(int width, int height) {
  // Far above what quality 75 needs for camera pictures, plus room for the headers.
  return static_cast<size_t>(width) * height * 3 / 2 + 4096;
}

size_t TJpegEncoder::Encode(const uint8_t* bgr, int width, int height, int stride, uint8_t* out, size_t capacity) {
  if (!bgr || !out || width <= 0 || height <= 0) return 0;
  jpeg_compress_struct& info = F->Info;
  TMemorySink& sink = F->Sink;
  sink.Manager.next_output_byte = out;
  sink.Manager.free_in_buffer = capacity;
  sink.Capacity = capacity;
  sink.Overflow = false;

  if (setjmp(F->Errors.Jump)) {
    jpeg_abort_compress(&info);
    return 0;
  }
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, FQuality, TRUE);
  info.optimize_coding = FOptimizeCoding ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bgr + static_cast<size_t>(info.next_scanline) * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  if (sink.Overflow) return 0;
  return sink.Capacity - sink.Manager.free_in_buffer;
}

}  // namespace qelvane
