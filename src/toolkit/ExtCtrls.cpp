/*
 * Implements painted controls that repaint whenever their brush, pen, shape or picture changes, a
 * media player that drives a replaceable backend through its modes, a timer built on QTimer whose
 * first event can come early, and an image list read by index. Each widget control registers the
 * input events it handles through InitControl in its constructor. The player needs a backend
 * before Open or Play do anything. A play counter, compared when a queued notification runs, drops
 * any notification left from an earlier play.
 */
#include "ExtCtrls.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <stdexcept>

namespace qelvane::toolkit {

// ---- TShape ----

TShape::TShape(TComponent* AOwner, QWidget* Parent)
    : QWidget(Parent), TControl(AOwner), FBrush(new TBrush(this)), FPen(new TPen(this)) {
  InitControl(this, ieClick | ieDblClick | ieMouseDown);
  // Brush, pen and shape changes only schedule a repaint, and paintEvent reads the current values
  // each time. ShapeChanged is raised when Shape is written through the property system.
  connect(FBrush, &TBrush::Changed, this, qOverload<>(&QWidget::update));
  connect(FPen, &TPen::Changed, this, qOverload<>(&QWidget::update));
  connect(this, &TShape::ShapeChanged, this, qOverload<>(&QWidget::update));
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool noPen = FPen->Style() == QLatin1String("psClear");
  painter.setPen(noPen ? QPen(Qt::NoPen) : QPen(FPen->QtColor(), FPen->Width()));
  painter.setBrush(FBrush->Style() == QLatin1String("bsClear") ? QBrush(Qt::NoBrush) : QBrush(FBrush->QtColor()));
  // The outline is kept inside the widget by trimming the right and bottom edges by the pen width:
  // a 2-pixel pen on a 50×30 shape draws into 48×28. Without a pen nothing is trimmed.
  const int inset = noPen ? 0 : FPen->Width();
  const QRect r = rect().adjusted(0, 0, -inset, -inset);
  // Circle and square variants fill the whole rectangle just as ellipse and rounded rectangle do.
  // Any other identifier, stRectangle included, draws a plain rectangle.
  if (FShape == QLatin1String("stEllipse") || FShape == QLatin1String("stCircle")) painter.drawEllipse(r);
  else if (FShape == QLatin1String("stRoundRect") || FShape == QLatin1String("stRoundSquare"))
    painter.drawRoundedRect(r, 4, 4);
  else painter.drawRect(r);
}

// ---- TBevel ----

TBevel::TBevel(TComponent* AOwner, QWidget* Parent) : QFrame(Parent), TControl(AOwner) {
  InitControl(this, ieNone);
  // Mouse input passes through the bevel, which matches its registering no input events.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Applies the default style at once, before any setter runs.
  UpdateFrame();
}

void TBevel::SetShape(const QString& Value) {
  FShape = Value;
  UpdateFrame();
}

void TBevel::SetStyle(const QString& Value) {
  FStyle = Value;
  UpdateFrame();
}

void TBevel::UpdateFrame() {
  // Only bsRaised gives a raised frame. bsLowered and any other value give a sunken one.
  setFrameStyle(QFrame::Box | (FStyle == QLatin1String("bsRaised") ? QFrame::Raised : QFrame::Sunken));
}

// ---- TImage ----

TImage::TImage(TComponent* AOwner, QWidget* Parent)
    : QWidget(Parent), TControl(AOwner), FPicture(new TPicture(true, this)) {
  InitControl(this, ieClick | ieDblClick | ieMouseDown);
  connect(FPicture, &TPicture::Changed, this, [this] {
    // With AutoSize, each picture change resizes the control to the image. An empty picture keeps
    // the current size.
    if (FAutoSize && !FPicture->Image().isNull()) resize(FPicture->Image().size());
    update();
  });
}

void TImage::paintEvent(QPaintEvent*) {
  if (FPicture->Image().isNull()) return;
  QPainter painter(this);
  // Stretch scales the image to the whole widget, aspect ratio aside.
  if (FStretch) return painter.drawImage(rect(), FPicture->Image());
  const QSize s = FPicture->Image().size();
  // A 40×20 image centred in a 100×60 control is drawn at (30, 20). A larger image gets a negative
  // offset and is cropped evenly on both sides.
  const QPoint at = FCenter ? QPoint((width() - s.width()) / 2, (height() - s.height()) / 2) : QPoint();
  painter.drawImage(at, FPicture->Image());
}

// ---- TMediaPlayer ----

TMediaPlayer::TMediaPlayer(TComponent* AOwner, QWidget* Parent) : QWidget(Parent), TControl(AOwner) {
  InitControl(this, ieClick);
  DefineEvent(QStringLiteral("OnNotify"), &OnNotify);
}

void TMediaPlayer::SetBackend(std::unique_ptr<TMediaBackend> Backend) {
  FBackend = std::move(Backend);
  // Finished ends a play only while the mode is still mpPlaying, so a finish that arrives after
  // Stop or Close changes nothing. Replacing the backend destroys the previous one.
  if (FBackend)
    FBackend->Finished = [this] {
      if (FMode == mpPlaying) Ended(mpStopped);
    };
}

void TMediaPlayer::Open() {
  if (!FBackend) throw std::runtime_error("No media player is available");
  // Opening during a play ends that play and notifies it, as Close does.
  if (FMode == mpPlaying) Ended(mpNotReady);
  // Set before the backend call, so an Open that throws leaves the player not ready.
  FMode = mpNotReady;
  const QString error = FBackend->Open(FFileName);
  if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
  FMode = mpOpen;
}

void TMediaPlayer::Play() {
  if (!FBackend || FMode == mpNotReady) return;
  // Counted before the play starts, so a notification still queued from the previous play no
  // longer matches FPlays and is dropped.
  ++FPlays;
  FBackend->Play();
  FMode = mpPlaying;
}

void TMediaPlayer::Stop() {
  if (FMode != mpPlaying) return;
  FBackend->Stop();
  Ended(mpStopped);
}

void TMediaPlayer::Close() {
  if (FBackend && FMode != mpNotReady) FBackend->Close();
  if (FMode == mpPlaying) Ended(mpNotReady);
  FMode = mpNotReady;
}

void TMediaPlayer::Ended(TMPModes NewMode) {
  // The mode is set before the notification is queued, so Mode already shows the end when the call
  // returns. Trace: play 3 is stopped and queues a notification tagged 3; if Play runs before the
  // event loop, FPlays becomes 4 and the notification is skipped. The player is the call's context
  // object, so Qt drops the call if the player is destroyed first.
  FMode = NewMode;
  if (!FNotify) return;
  // Queued: the handler may well stop, close or open this player again.
  QMetaObject::invokeMethod(
      this,
      [this, play = FPlays] {
        if (play == FPlays) TComponent::Notify(OnNotify);
      },
      Qt::QueuedConnection);
}

// ---- TTimer ----

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  DefineEvent(QStringLiteral("OnTimer"), &OnTimer);
  connect(&FTimer, &QTimer::timeout, this, &TTimer::Tick);
  // Enabled by default with a 1000 ms interval, so a new timer is already running.
  Restart();
}

void TTimer::Tick() {
  // Trace: with a 1000 ms interval, EnableSince(300) starts a 700 ms countdown. Its first timeout
  // restarts the timer at 1000, and later timeouts leave it as it is.
  if (FTimer.interval() != FInterval) FTimer.start(FInterval);  // after a first event of EnableSince
  Fire();
}

void TTimer::EnableSince(int AgoMs) {
  FEnabled = true;
  FTimer.stop();
  // A negative AgoMs counts as 0, and an AgoMs of the interval or more fires at the next event
  // loop pass. An interval of 0 or less leaves the timer enabled but stopped.
  if (FInterval > 0) FTimer.start(std::max(0, FInterval - std::max(0, AgoMs)));
}

void TTimer::SetInterval(int Value) {
  FInterval = Value;
  Restart();
}

// Enabling a timer that already runs leaves its countdown as it is.
void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Restart();
}

void TTimer::Restart() {
  FTimer.stop();
  // A non-positive interval keeps the timer stopped even while it is enabled.
  if (FEnabled && FInterval > 0) FTimer.start(FInterval);
}

// ---- TImageList ----

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

int TImageList::Add(const QImage& Image) {
  FImages << Image;
  // The index of the new image, so the first Add returns 0.
  return Count() - 1;
}

QIcon TImageList::Icon(int Index) const {
  // An index out of range gives an empty icon rather than failing.
  if (Index < 0 || Index >= Count()) return {};
  return QIcon(QPixmap::fromImage(FImages.at(Index)));
}

}  // namespace qelvane::toolkit
