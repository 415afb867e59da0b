#pragma once
// Puts 32-bit pictures straight into an X window through shared memory (MIT-SHM), past
// the toolkit's backing store. That store makes each repaint of a widget wait for the X
// server (a round trip, as it draws into memory the server may still be reading) and then
// flush the whole window's changes; a video shown thirty times a second pays that on
// every frame. Here two buffers take turns: the server reads one while the next frame is
// drawn into the other, and a buffer is only waited for when it comes round again.
#include <cstddef>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace qelvane {

class TXShmPresenter {
 public:
  // A presenter for one window. Null when the X server offers no shared memory, or the
  // window's visual is not 24-bit true colour with blue, green, red in the low, middle and
  // high bytes of a pixel.
  static std::unique_ptr<TXShmPresenter> Create(xcb_connection_t* connection, uint32_t window);
  ~TXShmPresenter();
  TXShmPresenter(const TXShmPresenter&) = delete;
  TXShmPresenter& operator=(const TXShmPresenter&) = delete;

  uint32_t Window() const { return FWindow; }
  // The buffer to draw the next picture into: `width` × `height` pixels of 4 bytes (blue,
  // green, red, unused), rows `width` × 4 bytes apart. Null when no memory could be had.
  uint8_t* Next(int width, int height);
  // Puts the picture drawn into the buffer Next gave into the window, at its top left corner.
  void Put();

 private:
  struct TSegment;
  TXShmPresenter(xcb_connection_t* connection, uint32_t window);
  void Wait(TSegment& segment);

  xcb_connection_t* FConnection;
  std::unique_ptr<TSegment> FSegments[2];
  int FCurrent = 0;
  uint32_t FWindow, FGc;
};

}  // namespace qelvane
