#include "VideoWindow.h"

#include <QScreen>

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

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
  FOverlay = QImage();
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
  } else {
    setParent(FHomeParent, Qt::Widget);
    setGeometry(FHomeGeometry);
    show();
  }
}

void TVideoWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TFramePtr frame;
  uint64_t number = 0;
  {
    std::lock_guard<std::mutex> lock(FFrameLock);
    frame = FFrame;
    number = FFrameNumber;
  }
  if (!frame) {
    painter.fillRect(rect(), Qt::black);
    if (OnPaint) OnPaint(painter);
    return;
  }
  // Converted once per frame shown, straight at the size it is shown (nearest pixel, as
  // an unfiltered scaled drawing would pick): only the rows on screen are converted and
  // the painter copies the picture as it is. 32-bit pixels are the raster engine's own.
  const TFrameFormat& format = frame->Format;
  const QRect target = VideoRect(QSize(format.Width, format.Height));
  // Only the bars beside the picture are filled: the picture covers the rest.
  for (const QRect& bar : QRegion(rect()).subtracted(target)) painter.fillRect(bar, Qt::black);
  if (target.isEmpty()) return;
  if (number != FPictureNumber || FPicture.size() != target.size()) {
    if (FPicture.size() != target.size()) FPicture = QImage(target.size(), QImage::Format_RGB32);
    if (FrameFits(frame->Data, frame->Length, format))
      ConvertFrameScaled(frame->Data, format, FPicture.bits(), static_cast<int>(FPicture.bytesPerLine()),
                         FPicture.width(), FPicture.height(), FSourceRow);
    else
      FPicture.fill(Qt::black);
    FPictureNumber = number;
  }
  painter.drawImage(target.topLeft(), FPicture);
  if (!FOverlay.isNull()) {
    painter.setOpacity(FOverlayAlpha);
    painter.drawImage(rect(), FOverlay);
  }
}

void TVideoWindow::mousePressEvent(QMouseEvent* e) {
  FPressed = true;
  if (OnMouseDown) OnMouseDown(e);
}

void TVideoWindow::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) OnMouseMove(e);
}

void TVideoWindow::mouseReleaseEvent(QMouseEvent* e) {
  if (OnMouseUp) OnMouseUp(e);
  // A click is a press and a release inside the window.
  if (FPressed && rect().contains(e->position().toPoint()) && OnClick) OnClick();
  FPressed = false;
}

void TVideoWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  FPressed = false;
  if (OnMouseDown) OnMouseDown(e);
  if (OnDblClick) OnDblClick();
}

void TVideoWindow::resizeEvent(QResizeEvent*) {
  if (OnResize) OnResize();
}

}  // namespace qelvane
