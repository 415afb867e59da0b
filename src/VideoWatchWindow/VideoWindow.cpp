#include "VideoWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstring>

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
  }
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
  DoubleClick();
}

void TVideoWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && FFullScreen) return DoubleClick();
  QWidget::keyPressEvent(e);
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
