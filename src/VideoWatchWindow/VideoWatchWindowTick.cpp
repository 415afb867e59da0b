// The control's 100 ms clock and its painting: the overlay once a second, the alter
// counts, burst pacing, the timed end of a recording, and the back picture while stopped.
#include <QDateTime>
#include <QLocale>
#include <QPainter>

#include "VideoWatchWindow.h"

namespace qelvane {

namespace {

const QColor clSilver(0xC0, 0xC0, 0xC0);
const QColor clYellow(0xFF, 0xFF, 0x00);
const QColor clWhite(0xFF, 0xFF, 0xFF);

// Bold "宋体" at the given size; the font name maps to an installed CJK font.
QFont OverlayFont(int points) {
  QFont font("宋体");
  font.setPointSize(points);
  font.setBold(true);
  // Plain edges: smoothed ones would mix with the transparent key colour.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

}  // namespace

int TVideoWatchWindow::FontSizeForWidth() const {
  if (width() > 320) return 12;
  if (width() <= 120) return 6;
  return 9;
}

void TVideoWatchWindow::DrawOverlay() {
  // The video window covers the whole client area: its size is the control's.
  QImage& canvas = FVMRBitmap.LoadEmptyBitmap(width(), height(), clSilver);
  FVMRBitmap.SetColorKey(clSilver);
  if (FDisplayText && WatchState() != wsPlayFile) {
    QPainter painter(&canvas);
    painter.setPen(IsSelect ? clYellow : clWhite);
    painter.setFont(OverlayFont(FontSizeForWidth()));
    painter.drawText(QPoint(3, 3 + painter.fontMetrics().ascent()), Text());
  }
  FVMRBitmap.DrawTo(*FVideoWindow, 0.8);
}

void TVideoWatchWindow::TimerTick() {
  // The text shows whole seconds: within the same second of the clock it cannot differ,
  // so the local time is looked up and formatted once a second, not at every tick.
  const qint64 second = QDateTime::currentSecsSinceEpoch();
  if (second != FOverlaySecond) {
    FOverlaySecond = second;
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    const QString stamp =
        locale.toString(now.date(), QLocale::ShortFormat) + " " + locale.toString(now.time(), QLocale::LongFormat);
    if (stamp != OldDateTime) {
      OldDateTime = stamp;
      DrawOverlay();
    }
  }

  FSession.Tick();

  if (WatchState() == wsRecord && FRecordTimeEnabled) {
    Core().SetTimeTick(Core().TimeTick() + 1);
    if (Core().TimeTick() * 100 > FRecordTime * 1000) {
      Core().SetTimeTick(0);
      Stop();
      if (OldWatchState == wsWatch) {
        Play(false);
        SetCaption(Text() + " 监控中");
      } else {
        SetCaption(Text());
      }
    }
  }

  if (WatchState() == wsPlayFile) CheckPlaybackEnd();
}

void TVideoWatchWindow::VideoWindowPaint(QPainter& painter) {
  if (FSession.Graph().Running() || FPicture.isNull()) return;
  {
    const TBitmap& shown = Core().FrameBufferA();
    std::lock_guard<std::mutex> canvas(shown.CanvasLock());
    if (!shown.Empty()) {
      const QImage picture(shown.Row(0), shown.Width(), shown.Height(), shown.Stride(),
                           QImage::Format_BGR888);
      painter.drawImage(rect(), picture);
    }
  }
  painter.setPen(IsSelect ? clYellow : clWhite);
  painter.setFont(OverlayFont(FontSizeForWidth()));
  painter.drawText(QPoint(3, 3 + painter.fontMetrics().ascent()), Text());
}

}  // namespace qelvane
