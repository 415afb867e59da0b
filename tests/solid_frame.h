#pragma once
// A 640×480 frame of one colour, in the frame bitmap's own layout, for the preview's tests.
#include <QColor>

#include <memory>
#include <vector>

#include "CaptureGraph.h"

struct TSolidFrame {
  std::vector<uint8_t> Pixels;
  qelvane::TFramePtr Frame;

  explicit TSolidFrame(QRgb colour) : Pixels(640 * 480 * 3) {
    for (size_t i = 0; i < Pixels.size(); i += 3) {
      Pixels[i] = static_cast<uint8_t>(qBlue(colour));
      Pixels[i + 1] = static_cast<uint8_t>(qGreen(colour));
      Pixels[i + 2] = static_cast<uint8_t>(qRed(colour));
    }
    auto frame = std::make_shared<qelvane::TVideoFrame>();
    frame->Data = Pixels.data();
    frame->Length = Pixels.size();
    frame->Format = qelvane::TFrameFormat{640, 480, 640 * 3};
    Frame = frame;
  }
};
