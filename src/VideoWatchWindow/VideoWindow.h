#pragma once
// The inner video window of the watch control: shows the frames the graph delivers,
// letter-boxed when the aspect ratio is kept, with the overlay bitmap blended over them;
// switches to full screen and back; hands its mouse, click, double-click, resize and
// paint events to its owner. In full screen Esc counts as a double-click, and both always
// leave it: the picture covers the screen and offers no other way out.
// A drag with the left button on a live picture draws a zone (a rubber band follows the
// pointer); the owner's zone shows as a thin outline, with the door's direction as an arrow
// inside it; the change heat as translucent cells over the picture, and a zone proposed
// from it as a dashed outline with its numbers. All are drawn on the screen only,
// never into the frames, so snapshots and recordings stay whole pictures.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "CaptureGraph.h"
#include "DoorPassage.h"
#include "HeatOverlay.h"
#include "XShmPresenter.h"

namespace qelvane {

// The picture as 32-bit ARGB with every pixel of the colour `key` made transparent.
QImage ColorKeyed(const QImage& picture, QRgb key);

// The overlay bitmap mixed over the video: pixels of the colour key are transparent,
// the rest is blended at the given alpha over the whole video area.
class TVMRBitmap {
 public:
  // Starts an empty bitmap of the given size filled with `color`; returns its canvas.
  QImage& LoadEmptyBitmap(int width, int height, QColor color);
  QImage& Canvas() { return FImage; }
  void SetColorKey(QColor key) { FColorKey = key; FUseColorKey = true; }
  QColor ColorKey() const { return FColorKey; }
  // Prepares the keyed picture that the video window blends at `alpha`.
  void DrawTo(class TVideoWindow& window, double alpha);

 private:
  QImage FImage;
  QColor FColorKey;
  bool FUseColorKey = false;
};

// The colour of the zone's outline on the preview.
constexpr QRgb kZoneOutlineColour = 0xFFFFFF00;
// The colour of a proposed zone's dashes and caption.
constexpr QRgb kProposedZoneColour = 0xFF00E0FF;

class TVideoWindow : public QWidget {
 public:
  explicit TVideoWindow(QWidget* parent);

  // Streaming thread: publishes the newest frame; at most one repaint is queued.
  void PresentFrame(const TFramePtr& frame);
  // Forgets the frame shown (the graph stopped).
  void ClearFrame();
  bool HasFrame() const;
  // Whether frames go straight into the window's X window (XShmPresenter.h).
  bool PaintsDirectly() const { return FPresenter != nullptr; }

  void SetOverlay(QImage keyed, double alpha);
  const QImage& Overlay() const { return FOverlay; }
  double OverlayAlpha() const { return FOverlayAlpha; }

  bool KeepAspectRatio() const { return FKeepAspectRatio; }
  void SetKeepAspectRatio(bool keep);
  bool FullScreen() const { return FFullScreen; }
  void SetFullScreen(bool on);
  bool FullScreenTopMost() const { return FTopMost; }
  void SetFullScreenTopMost(bool on) { FTopMost = on; }
  // Where the picture lands inside the window (letter-boxed or the whole window).
  QRect VideoRect(QSize video) const;
  // Where the frame shown lands; empty while none is shown.
  QRect PictureRect() const;

  // The zone outlined on the picture, as fractions of it; none: no outline.
  void SetZoneOutline(std::optional<QRectF> fractions);
  std::optional<QRectF> ZoneOutline() const { return FZoneOutline; }
  // The door's direction, drawn as an arrow inside the outline; None: no arrow.
  void SetZoneArrow(TEntryDirection direction);
  TEntryDirection ZoneArrowDirection() const { return FZoneArrow; }
  // The rubber band of a drag in progress, in window pixels; empty when none.
  QRect RubberBand() const;
  // The change heat painted over the picture; empty: none.
  void SetHeat(THeatCells heat);
  const THeatCells& Heat() const { return FHeat; }
  // A zone proposed to the user: a dashed outline, with its caption (one line) beside it;
  // none: nothing proposed.
  void SetProposedZone(std::optional<QRectF> fractions, const QString& caption = QString());
  std::optional<QRectF> ProposedZone() const { return FProposedZone; }
  QString ProposedZoneCaption() const { return FProposedCaption; }
  // Where the caption of a zone proposed at `zone` (window pixels) goes on `picture`: above
  // the zone where there is room, else inside its top; never beyond the picture's sides.
  QRect ProposedCaptionRect(const QRect& zone, const QRect& picture) const;

  // Events handed to the owner (coordinates are the window's own).
  std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
  std::function<void()> OnClick, OnDblClick, OnResize;
  // Paints the window while no frame is shown.
  std::function<void(QPainter&)> OnPaint;
  // Asked when the left button goes down: whether a drag may draw a zone now. Unset: never.
  std::function<bool()> CanDrawZone;
  // A drag on the picture ended: the rectangle as fractions of the picture. A press and
  // release within a few pixels stay a click and raise this not.
  std::function<void(const QRectF& Fractions)> OnZoneDrawn;
  // The context menu was asked for (right button, menu key): where it goes, on the screen.
  std::function<void(const QPoint& GlobalPos)> OnContextMenu;

 protected:
  QPaintEngine* paintEngine() const override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;

 private:
  void DoubleClick();
  void EndDrag();
  void PaintZone(QPainter& painter, const QRect& target);
  void PaintHeat(QPainter& painter, const QRect& target);
  void PaintProposedZone(QPainter& painter, const QRect& target);
  void PaintZoneArrow(QPainter& painter, const QRect& zone);
  void ConvertShownFrame(const TVideoFrame& frame, uint8_t* dst, int dstStride, QSize size);
  void PaintAround(QPainter& painter, bool hasFrame, const QRect& target);
  void UsePresenter();
  void DropPresenter(bool tryAgain);

  mutable std::mutex FFrameLock;
  TFramePtr FFrame;
  uint64_t FFrameNumber = 0;  // counts presented frames; under FFrameLock
  // The shown frame at the size it is shown, converted when it is first painted
  // (user-interface thread), and the scratch row of that conversion.
  QImage FPicture;
  std::vector<uint8_t> FSourceRow;
  uint64_t FPictureNumber = 0;
  std::unique_ptr<TXShmPresenter> FPresenter;  // set when frames go straight to X
  bool FPresenterTried = false;
  std::atomic<bool> FRepaintQueued{false};
  QImage FOverlay;
  double FOverlayAlpha = 0.0;
  bool FOverlayShows = false;  // some pixel of the overlay is not transparent
  bool FKeepAspectRatio = true;
  bool FFullScreen = false;
  bool FTopMost = false;
  bool FPressed = false;
  // A left press that may become a zone: where it began and where the pointer is now;
  // FDragging once it has gone further than a click would.
  std::optional<QPointF> FDragFrom;
  QPointF FDragTo;
  bool FDragging = false;
  std::optional<QRectF> FZoneOutline;
  TEntryDirection FZoneArrow = TEntryDirection::None;
  THeatCells FHeat;
  std::optional<QRectF> FProposedZone;
  QString FProposedCaption;
  QWidget* FHomeParent = nullptr;
  QRect FHomeGeometry;
};

}  // namespace qelvane
