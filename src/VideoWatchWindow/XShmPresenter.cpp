#include "XShmPresenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace qelvane {

// One shared memory segment known to the server, and the reply that tells when the
// server has done with the last picture put from it.
struct TXShmPresenter::TSegment {
  xcb_connection_t* Connection = nullptr;
  xcb_shm_seg_t Seg = 0;
  uint8_t* Memory = nullptr;
  size_t Size = 0;
  int Width = 0, Height = 0;
  bool Pending = false;
  xcb_get_input_focus_cookie_t Done{};

  ~TSegment() {
    if (Pending) std::free(xcb_get_input_focus_reply(Connection, Done, nullptr));
    if (Seg) xcb_shm_detach(Connection, Seg);
    if (Memory) shmdt(Memory);
  }

  // Attaches a new segment of `size` bytes; false when the system or the server refuses.
  bool Attach(size_t size) {
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(Connection);
    xcb_generic_error_t* error = xcb_request_check(Connection, xcb_shm_attach_checked(Connection, seg, id, 0));
    // Marked for removal now: it goes when both sides have detached, even after a crash.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
      std::free(error);
      shmdt(memory);
      return false;
    }
    Memory = static_cast<uint8_t*>(memory);
    Seg = seg;
    Size = size;
    return true;
  }
};

namespace {

// Whether pixels of the window's visual are 32 bits of x, red, green, blue from high to
// low byte, as the pictures are drawn.
bool HasBgrxVisual(xcb_connection_t* c, uint32_t window) {
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  if (!attributes) return false;
  const xcb_visualid_t visual = attributes->visual;
  std::free(attributes);
  const xcb_setup_t* setup = xcb_get_setup(c);
  bool fourBytes = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == 24) fourBytes = f.data->bits_per_pixel == 32;
  if (!fourBytes || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == visual)
          return d.data->depth == 24 && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                 v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
  return false;
}

}  // namespace

TXShmPresenter::TXShmPresenter(xcb_connection_t* connection, uint32_t window)
    : FConnection(connection), FWindow(window), FGc(xcb_generate_id(connection)) {
  const uint32_t noExposures = 0;
  xcb_create_gc(FConnection, FGc, FWindow, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

std::unique_ptr<TXShmPresenter> TXShmPresenter::Create(xcb_connection_t* c, uint32_t window) {
  if (!c || !window) return nullptr;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (!shm || !shm->present || !HasBgrxVisual(c, window)) return nullptr;
  std::unique_ptr<TXShmPresenter> presenter(new TXShmPresenter(c, window));
  // A first segment proves that the server can reach this process's shared memory (it
  // cannot across machines or some sandboxes).
  if (!presenter->Next(1, 1)) return nullptr;
  return presenter;
}

TXShmPresenter::~TXShmPresenter() {
  xcb_free_gc(FConnection, FGc);
  for (auto& segment : FSegments) segment.reset();
  xcb_flush(FConnection);
}

void TXShmPresenter::Wait(TSegment& segment) {
  if (!segment.Pending) return;
  // Usually long answered: the reply was asked for a frame ago.
  std::free(xcb_get_input_focus_reply(FConnection, segment.Done, nullptr));
  segment.Pending = false;
}

uint8_t* TXShmPresenter::Next(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  FCurrent ^= 1;
  std::unique_ptr<TSegment>& segment = FSegments[FCurrent];
  const size_t size = static_cast<size_t>(width) * height * 4;
  if (segment) Wait(*segment);
  if (!segment || segment->Size < size) {
    segment = std::make_unique<TSegment>();
    segment->Connection = FConnection;
    if (!segment->Attach(size)) {
      segment.reset();
      return nullptr;
    }
  }
  segment->Width = width;
  segment->Height = height;
  return segment->Memory;
}

void TXShmPresenter::Put() {
  TSegment* segment = FSegments[FCurrent].get();
  if (!segment) return;
  const auto w = static_cast<uint16_t>(segment->Width), h = static_cast<uint16_t>(segment->Height);
  xcb_shm_put_image(FConnection, FWindow, FGc, w, h, 0, 0, w, h, 0, 0, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment->Seg, 0);
  // Answered once the server has read the picture: requests are handled in order.
  segment->Done = xcb_get_input_focus(FConnection);
  segment->Pending = true;
  xcb_flush(FConnection);
}

}  // namespace qelvane
