#include "VideoWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstring>

#include "ZoneGeometry.h"

namespace qelvane {

QImage& TVMRBitmap::LoadEmptyBitmap(int width, int height, QColor color) {
  FImage = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB888);
  FImage.fill(color);
  FUseColorKey = false;
  return FImage;
}

QImage ColorKeyed(const QImage& picture, QRgb key) {
  QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
  key |= 0xff000000u;
  for (int y = 0; y < keyed.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  return keyed;
}

void TVMRBitmap::DrawTo(TVideoWindow& window, double alpha) {
  window.SetOverlay(FUseColorKey ? ColorKeyed(FImage, FColorKey.rgb()) : FImage.convertToFormat(QImage::Format_ARGB32),
                    alpha);
}

TVideoWindow::TVideoWindow(QWidget* parent) : QWidget(parent), FHomeParent(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // A window of its own on X, which frames can be put into directly (UsePresenter); not
  // when Qt itself is told to keep off shared memory.
  if (QGuiApplication::platformName() == "xcb" && qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM")) {
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
  }
}

void TVideoWindow::PresentFrame(const TFramePtr& frame) {
  {
    std::lock_guard<std::mutex> lock(FFrameLock);
    FFrame = frame;
    ++FFrameNumber;
  }
  if (!FRepaintQueued.exchange(true))
    QMetaObject::invokeMethod(this, [this] {
      FRepaintQueued = false;
      update();
    }, Qt::QueuedConnection);
}

void TVideoWindow::ClearFrame() {
  {
    std::lock_guard<std::mutex> lock(FFrameLock);
    FFrame.reset();
  }
  EndDrag();  // the picture it was drawn on is gone
  FOverlay = QImage();
  FOverlayShows = false;
  update();
}

bool TVideoWindow::HasFrame() const {
  std::lock_guard<std::mutex> lock(FFrameLock);
  return FFrame != nullptr;
}

void TVideoWindow::SetOverlay(QImage keyed, double alpha) {
  // Premultiplied once here: the raster engine would do it on every paint otherwise.
  FOverlay = std::move(keyed).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  FOverlayAlpha = alpha;
  // Without text the keyed overlay is all transparent: blending it would change nothing.
  FOverlayShows = false;
  for (int y = 0; y < FOverlay.height() && !FOverlayShows; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(FOverlay.constScanLine(y));
    FOverlayShows = std::any_of(line, line + FOverlay.width(), [](QRgb p) { return qAlpha(p) != 0; });
  }
}

void TVideoWindow::SetKeepAspectRatio(bool keep) {
  FKeepAspectRatio = keep;
  update();
}

QRect TVideoWindow::VideoRect(QSize video) const {
  if (!FKeepAspectRatio || video.isEmpty()) return rect();
  const QSize fitted = video.scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRect TVideoWindow::PictureRect() const {
  std::lock_guard<std::mutex> lock(FFrameLock);
  return FFrame ? VideoRect(QSize(FFrame->Format.Width, FFrame->Format.Height)) : QRect();
}

void TVideoWindow::SetZoneOutline(std::optional<QRectF> fractions) {
  FZoneOutline = fractions;
  update();
}

void TVideoWindow::SetZoneArrow(TEntryDirection direction) {
  FZoneArrow = direction;
  update();
}

void TVideoWindow::SetHeat(THeatCells heat) {
  FHeat = std::move(heat);
  update();
}

void TVideoWindow::SetProposedZone(std::optional<QRectF> fractions, const QString& caption) {
  FProposedZone = fractions;
  FProposedCaption = fractions ? caption : QString();
  update();
}

QRect TVideoWindow::RubberBand() const {
  if (!FDragging) return {};
  const QRect picture = PictureRect();
  const QRectF band = PictureFractions(picture, *FDragFrom, FDragTo);
  return band.isEmpty() ? QRect() : FractionsToPixels(picture, band);
}

void TVideoWindow::SetFullScreen(bool on) {
  if (on == FFullScreen) return;
  FFullScreen = on;
  if (on) {
    FHomeParent = parentWidget();
    FHomeGeometry = geometry();
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (FTopMost) flags |= Qt::WindowStaysOnTopHint;
    // The screen the window was on, covered whole: a desktop without a window manager
    // ignores the full-screen request alone.
    QScreen* screen = FHomeParent ? FHomeParent->screen() : nullptr;
    setParent(nullptr, flags);
    if (screen) setGeometry(screen->geometry());
    showFullScreen();
    activateWindow();  // for its Esc
  } else {
    setParent(FHomeParent, Qt::Widget);
    setGeometry(FHomeGeometry);
    show();
  }
}

void TVideoWindow::paintEvent(QPaintEvent*) {
  TFramePtr frame;
  uint64_t number = 0;
  {
    std::lock_guard<std::mutex> lock(FFrameLock);
    frame = FFrame;
    number = FFrameNumber;
  }
  const QRect target = frame ? VideoRect(QSize(frame->Format.Width, frame->Format.Height)) : QRect();
  if (FPresenter) {
    const bool sameWindow = FPresenter->Window() == winId();
    uint8_t* memory = sameWindow ? FPresenter->Next(width(), height()) : nullptr;
    if (!memory) {
      // Qt paints again: for good when no shared memory could be had for this size (trying
      // again would repaint without end), until it is checked when the native window is
      // a new one (full screen and back).
      DropPresenter(!sameWindow);
      return;
    }
    // Converted straight into the memory the X server reads, then put into the window.
    QImage screen(memory, width(), height(), width() * 4, QImage::Format_RGB32);
    if (frame && !target.isEmpty()) {
      uint8_t* topLeft = memory + static_cast<size_t>(target.y()) * screen.bytesPerLine() + target.x() * 4;
      ConvertShownFrame(*frame, topLeft, static_cast<int>(screen.bytesPerLine()), target.size());
    }
    QPainter painter(&screen);
    PaintAround(painter, frame != nullptr, target);
    painter.end();
    FPresenter->Put();
    return;
  }
  QPainter painter(this);
  if (frame && !target.isEmpty()) {
    // Converted once per frame shown, straight at the size it is shown: the painter then
    // copies the picture as it is. 32-bit pixels are the raster engine's own.
    if (number != FPictureNumber || FPicture.size() != target.size()) {
      if (FPicture.size() != target.size()) FPicture = QImage(target.size(), QImage::Format_RGB32);
      ConvertShownFrame(*frame, FPicture.bits(), static_cast<int>(FPicture.bytesPerLine()), target.size());
      FPictureNumber = number;
    }
    painter.drawImage(target.topLeft(), FPicture);
  }
  PaintAround(painter, frame != nullptr, target);
  if (!FPresenterTried) UsePresenter();
}

// Nearest pixel, as an unfiltered scaled drawing would pick: only the rows on screen are
// converted.
void TVideoWindow::ConvertShownFrame(const TVideoFrame& frame, uint8_t* dst, int dstStride, QSize size) {
  if (FrameFits(frame.Data, frame.Length, frame.Format)) {
    ConvertFrameScaled(frame.Data, frame.Format, dst, dstStride, size.width(), size.height(), FSourceRow);
    return;
  }
  for (int y = 0; y < size.height(); ++y) std::memset(dst + static_cast<size_t>(y) * dstStride, 0, size.width() * 4);
}

// Everything but the picture: with a frame, the bars beside it and the overlay over the
// whole window; without one, black and what the owner paints.
void TVideoWindow::PaintAround(QPainter& painter, bool hasFrame, const QRect& target) {
  if (!hasFrame) {
    painter.fillRect(rect(), Qt::black);
    if (OnPaint) OnPaint(painter);
    return;
  }
  // Only the bars beside the picture are filled: the picture covers the rest.
  for (const QRect& bar : QRegion(rect()).subtracted(target)) painter.fillRect(bar, Qt::black);
  if (!target.isEmpty() && FOverlayShows) {
    painter.setOpacity(FOverlayAlpha);
    painter.drawImage(rect(), FOverlay);
    painter.setOpacity(1.0);
  }
  if (target.isEmpty()) return;
  PaintHeat(painter, target);
  PaintZone(painter, target);
}

// Each cell scaled up from its pixel without smoothing, so that it stays a block with the
// sample point in its middle; the cells at the edges are cut at the picture.
void TVideoWindow::PaintHeat(QPainter& painter, const QRect& target) {
  if (FHeat.Empty()) return;
  const QRectF& f = FHeat.Fractions;
  const QRectF cells(target.x() + f.x() * target.width(), target.y() + f.y() * target.height(),
                     f.width() * target.width(), f.height() * target.height());
  painter.save();
  painter.setClipRect(target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(cells, FHeat.Cells);
  painter.restore();
}

QRect TVideoWindow::ProposedCaptionRect(const QRect& zone, const QRect& picture) const {
  const QFontMetrics metrics(font());
  const int height = metrics.height() + 2;
  const int width = std::min(metrics.horizontalAdvance(FProposedCaption) + 6, picture.width());
  const int top = zone.top() - height >= picture.top() ? zone.top() - height : zone.top() + 1;
  const int left = std::clamp(zone.left(), picture.left(), std::max(picture.left(), picture.right() + 1 - width));
  return QRect(left, top, width, height);
}

// Dashes in the proposal's colour over a dark line, so that they show on any picture; the
// caption on a dark ground, cut short with an ellipsis where the picture is too narrow.
void TVideoWindow::PaintProposedZone(QPainter& painter, const QRect& target) {
  if (!FProposedZone) return;
  const QRect zone = FractionsToPixels(target, *FProposedZone).adjusted(0, 0, -1, -1);
  const QColor colour = QColor::fromRgb(kProposedZoneColour);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(zone);
  painter.setPen(QPen(colour, 1, Qt::DashLine));
  painter.drawRect(zone);
  if (FProposedCaption.isEmpty()) return;
  const QRect box = ProposedCaptionRect(zone, target);
  painter.fillRect(box, QColor(0, 0, 0, 170));
  painter.setFont(font());  // the direct path paints on an image, whose painter has the default font
  painter.setPen(colour);
  const QString shown = painter.fontMetrics().elidedText(FProposedCaption, Qt::ElideRight, box.width() - 6);
  painter.drawText(box.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// The zone as a one-pixel line in its colour, with a dark line outside it so that it shows
// on a bright picture as well; the rubber band of a drag as a dashed line.
void TVideoWindow::PaintZone(QPainter& painter, const QRect& target) {
  if (FZoneOutline) {
    const QRect zone = FractionsToPixels(target, *FZoneOutline);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(zone.adjusted(-1, -1, 1, 1).intersected(target.adjusted(0, 0, -1, -1)));
    painter.setPen(QPen(QColor::fromRgb(kZoneOutlineColour), 1));
    painter.drawRect(zone.adjusted(0, 0, -1, -1));
    PaintZoneArrow(painter, zone);
  }
  PaintProposedZone(painter, target);
  const QRect band = RubberBand();
  if (band.isEmpty()) return;
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(band.adjusted(0, 0, -1, -1));
  painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
  painter.drawRect(band.adjusted(0, 0, -1, -1));
}

// In the outline's colours: a dark edge round a light shaft and head.
void TVideoWindow::PaintZoneArrow(QPainter& painter, const QRect& zone) {
  const std::optional<TZoneArrow> arrow = ZoneArrow(zone, FZoneArrow);
  if (!arrow) return;
  const QColor light = QColor::fromRgb(kZoneOutlineColour);
  const QPointF base = (arrow->Head[1] + arrow->Head[2]) / 2;
  painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(arrow->Tail, base);
  painter.setPen(QPen(light, 2, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(arrow->Tail, base);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(light);
  painter.drawPolygon(arrow->Head);
  painter.setBrush(Qt::NoBrush);
}

// On an X server that shares memory with this process, later frames go straight to the
// window (XShmPresenter.h); Qt no longer paints it.
void TVideoWindow::UsePresenter() {
  FPresenterTried = true;
  if (!testAttribute(Qt::WA_NativeWindow) || devicePixelRatioF() != 1.0) return;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return;
  FPresenter = TXShmPresenter::Create(x11->connection(), static_cast<uint32_t>(winId()));
  if (!FPresenter) return;
  setAttribute(Qt::WA_PaintOnScreen);
  update();
}

void TVideoWindow::DropPresenter(bool tryAgain) {
  FPresenter.reset();
  FPresenterTried = !tryAgain;
  setAttribute(Qt::WA_PaintOnScreen, false);
  update();
}

QPaintEngine* TVideoWindow::paintEngine() const { return FPresenter ? nullptr : QWidget::paintEngine(); }

// A left press on a live picture may become a zone: whether it does is known only once
// the pointer has gone further than a click allows. Until then, and for every other
// button, a press, a release and a click are what they always were.
void TVideoWindow::mousePressEvent(QMouseEvent* e) {
  FPressed = true;
  EndDrag();
  if (e->button() == Qt::LeftButton && CanDrawZone && CanDrawZone() && HasFrame()) {
    FDragFrom = e->position();
    FDragTo = e->position();
  }
  if (OnMouseDown) OnMouseDown(e);
}

void TVideoWindow::mouseMoveEvent(QMouseEvent* e) {
  if (FDragFrom && (e->buttons() & Qt::LeftButton)) {
    FDragTo = e->position();
    FDragging = FDragging || !IsClickDistance(*FDragFrom, FDragTo);
    if (FDragging) update();
  }
  if (OnMouseMove) OnMouseMove(e);
}

// A drag that comes back to where it began is taken back: neither a zone nor a click.
void TVideoWindow::mouseReleaseEvent(QMouseEvent* e) {
  if (OnMouseUp) OnMouseUp(e);
  const bool dragged = FDragging && e->button() == Qt::LeftButton;
  if (dragged) {
    const QPointF from = *FDragFrom;
    const QRect picture = PictureRect();
    EndDrag();
    FPressed = false;
    const QRectF zone = PictureFractions(picture, from, e->position());
    if (!IsClickDistance(from, e->position()) && !zone.isEmpty() && CanDrawZone && CanDrawZone() && OnZoneDrawn)
      OnZoneDrawn(zone);
    return;
  }
  if (e->button() == Qt::LeftButton) EndDrag();
  // A click is a press and a release inside the window.
  if (FPressed && rect().contains(e->position().toPoint()) && OnClick) OnClick();
  FPressed = false;
}

void TVideoWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  FPressed = false;
  EndDrag();
  if (OnMouseDown) OnMouseDown(e);
  DoubleClick();
}

void TVideoWindow::EndDrag() {
  if (FDragging) update();
  FDragFrom.reset();
  FDragging = false;
}

void TVideoWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && FDragging) {  // a drag is given up before full screen is left
    EndDrag();
    FPressed = false;
    return;
  }
  if (e->key() == Qt::Key_Escape && FFullScreen) return DoubleClick();
  QWidget::keyPressEvent(e);
}

void TVideoWindow::contextMenuEvent(QContextMenuEvent* e) {
  if (!OnContextMenu) return QWidget::contextMenuEvent(e);
  OnContextMenu(e->globalPos());
  e->accept();
}

void TVideoWindow::DoubleClick() {
  const bool leaving = FFullScreen;
  if (OnDblClick) OnDblClick();
  if (leaving) SetFullScreen(false);
}

void TVideoWindow::resizeEvent(QResizeEvent*) {
  if (OnResize) OnResize();
}

}  // namespace qelvane
