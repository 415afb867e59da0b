// The watch control as one object: creation, destruction, the back picture, the size
// query, caption, forwarded input events and the alter sound.
#include "VideoWatchWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include "Logging.h"

namespace qelvane {

const QEvent::Type kPlayAlterSoundEvent = static_cast<QEvent::Type>(QEvent::registerEventType(5441));

TVideoWatchWindow::TVideoWatchWindow(QWidget* Sender)
    : QWidget(Sender), FAlterChangeEvent(Core().FAlterChangeEvent), FVideoAlterEvent(Core().FVideoAlterEvent) {
  FVideoWindow = new TVideoWindow(this);
  FVideoWindow->setGeometry(rect());
  FVideoWindow->OnMouseDown = [this](QMouseEvent* e) { ForwardMouse(OnMouseDown, e); };
  FVideoWindow->OnMouseUp = [this](QMouseEvent* e) { ForwardMouse(OnMouseUp, e); };
  FVideoWindow->OnMouseMove = [this](QMouseEvent* e) {
    if (OnMouseMove) OnMouseMove(this, e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
  };
  FVideoWindow->OnClick = [this] {
    if (OnClick) OnClick(this);
  };
  FVideoWindow->OnDblClick = [this] {
    if (OnDblClick)
      OnDblClick(this);
    else
      FVideoWindow->SetFullScreen(false);
  };
  FVideoWindow->OnResize = [this] {
    if (OnResize) OnResize(this);
  };
  FVideoWindow->OnPaint = [this](QPainter& painter) { VideoWindowPaint(painter); };
  HookZoneDrawing();
  resize(384, 288);
  FVideoWindow->setGeometry(rect());

  FSession.SetEvents(this);

  FTimer.setInterval(100);
  connect(&FTimer, &QTimer::timeout, this, &TVideoWatchWindow::TimerTick);

  Confirm = [this](const QString& caption, const QString& text) {
    return QMessageBox::question(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  };
  Notice = [this](const QString& caption, const QString& text) {
    QMessageBox::question(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel);
  };
}

TVideoWatchWindow::~TVideoWatchWindow() {
  // The graph goes first, so no frame reaches a half-destroyed control.
  Stop();
}

// The preview is the session's tap on its frames.
void TVideoWatchWindow::SessionFrame(const TFramePtr& frame) { FVideoWindow->PresentFrame(frame); }

void TVideoWatchWindow::SetBackPicture(const QImage& Value) {
  FPicture = Value;
  if (FPicture.isNull()) return;
  // Frame buffer A doubles as the picture shown while no graph runs.
  TBitmap& shown = Core().FrameBufferA();
  std::lock_guard<std::mutex> canvas(shown.CanvasLock());
  const QImage scaled = FPicture.convertToFormat(QImage::Format_BGR888);
  shown.CopyFrom(scaled.constBits(), static_cast<size_t>(scaled.sizeInBytes()), scaled.width(), scaled.height(),
                 static_cast<int>(scaled.bytesPerLine()));
  FVideoWindow->update();
}

QImage TVideoWatchWindow::GetVideoBitmap() const {
  const TBitmap& newest = Core().FrameBufferA();
  std::lock_guard<std::mutex> canvas(newest.CanvasLock());
  if (newest.Empty()) return {};
  return QImage(newest.Row(0), newest.Width(), newest.Height(), newest.Stride(), QImage::Format_BGR888).copy();
}

void TVideoWatchWindow::SetKeepAspectRatio(bool Value) {
  FKeepAspectRatio = Value;
  FVideoWindow->SetKeepAspectRatio(Value);
}

QSize TVideoWatchWindow::GetSize() {
  const QSize frames = FrameSize();
  return frames.isEmpty() ? size() : frames;
}

void TVideoWatchWindow::ForwardMouse(const TMouseEvent& handler, QMouseEvent* e) {
  if (!handler) return;
  const QPoint at = e->position().toPoint();
  handler(this, e->button(), e->modifiers(), at.x(), at.y());
}

bool TVideoWatchWindow::event(QEvent* e) {
  if (e->type() == kPlayAlterSoundEvent) {
    PlayAlterSound();
    return true;
  }
  if (HandleFrameReport(e)) return true;
  if (e->type() == QEvent::Resize) FVideoWindow->setGeometry(rect());
  return QWidget::event(e);
}

// The alarm step runs on the streaming thread; the sound is played on this one.
void TVideoWatchWindow::SessionAlterSound() {
  QCoreApplication::postEvent(this, new QEvent(kPlayAlterSoundEvent));
}

void TVideoWatchWindow::PlayAlterSound() {
  if (!QFileInfo(FAlterSoundFileName).isFile()) {
    if (!FAlterSoundFileName.isEmpty())
      qCWarning(lcSound).noquote() << "alter sound file not found:" << FAlterSoundFileName;
    return;
  }
  if (!FSoundPlayer.Play(FAlterSoundFileName.toStdString()))
    qCWarning(lcSound).noquote() << "cannot play the alter sound file" << FAlterSoundFileName;
}

}  // namespace qelvane
