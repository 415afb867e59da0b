// The door zone on the preview: drawn by a drag on the live picture, checked and handed
// to the detection core, outlined on the screen, with the change heat and a zone proposed
// from it; and the core's reports of light changes and of a zone left without a sample
// point, carried from the frame thread to the user-interface thread.
#include <QCoreApplication>
#include <QEvent>

#include "Logging.h"
#include "VideoWatchWindow.h"

namespace qelvane {

namespace {

// A report the core raised on the frame thread (a light change, a zone left without a
// point), on its way to the user-interface thread with the watch run it belongs to.
class TFrameReport : public QEvent {
 public:
  static QEvent::Type Kind() {
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  TFrameReport(uint64_t run, std::function<void()> deliver) : QEvent(Kind()), Run(run), Deliver(std::move(deliver)) {}
  const uint64_t Run;
  const std::function<void()> Deliver;
};

// Frames of a size where a zone holds a sample point whenever its values are sound: used
// while no frames come, so that only the zone's own values are checked.
constexpr int kAnyFrameSize = 1 << 20;

TDetectionZone ZoneOf(const QRectF& fractions) {
  return TDetectionZone{fractions.x(), fractions.y(), fractions.width(), fractions.height()};
}

}  // namespace

void TVideoWatchWindow::HookZoneDrawing() {
  FVideoWindow->CanDrawZone = [this] { return CanDrawZone(); };
  FVideoWindow->OnZoneDrawn = [this](const QRectF& fractions) {
    if (OnDetectionZoneDrawn) OnDetectionZoneDrawn(ZoneOf(fractions));
  };
  FVideoWindow->OnContextMenu = [this](const QPoint& at) {
    if (OnContextMenu) OnContextMenu(at);
  };
  FHeatTimer.setInterval(kHeatRefreshMs);
  connect(&FHeatTimer, &QTimer::timeout, this, &TVideoWatchWindow::RefreshHeat);
  // The frame thread does the least: the values and the run go with a posted event.
  Core().FLightChangeEvent = [this](double rawRate) {
    QCoreApplication::postEvent(this, new TFrameReport(WatchRun(), [this, rawRate] {
      qCInfo(lcWatch).noquote() << "light change taken up, raw rate" << rawRate;
      if (OnLightChange) OnLightChange(rawRate);
    }));
  };
  Core().FZoneWithoutPointEvent = [this](int W, int H, int X, int Y) {
    QCoreApplication::postEvent(this, new TFrameReport(WatchRun(), [this, W, H, X, Y] {
      qCWarning(lcWatch).noquote() << "the detection zone holds no sample point on" << W << "x" << H
                                   << "frames sampled" << X << "x" << Y << "px";
      if (OnZoneWithoutPoint) OnZoneWithoutPoint();
    }));
  };
}

// Watching, a burst of snapshots, or recording: the picture shown is the camera's now. A
// played file or the back picture is not what the analysis will see.
bool TVideoWatchWindow::CanDrawZone() const {
  const TWatchState state = WatchState();
  return (state == wsWatch || state == wsTake || state == wsRecord) && FSession.Graph().Running();
}

QSize TVideoWatchWindow::FrameSize() const {
  if (!FSession.Graph().Built() || FSession.Graph().VideoWidth() <= 0 || FSession.Graph().VideoHeight() <= 0) return {};
  return QSize(FSession.Graph().VideoWidth(), FSession.Graph().VideoHeight());
}

long long TVideoWatchWindow::ZoneSamplePoints(const TDetectionZone& zone) const {
  const QSize frames = FrameSize();
  if (frames.isEmpty() || CheckZone(zone, frames.width(), frames.height(), 1, 1) == TZoneCheck::Malformed) return -1;
  return qelvane::ZoneSamplePoints(zone, frames.width(), frames.height(), SamplingDistanceX(), SamplingDistanceY());
}

TZoneCheck TVideoWatchWindow::SetDetectionZone(const TDetectionZone& zone) {
  const QSize frames = FrameSize();
  TZoneCheck check = TZoneCheck::Ok;
  if (!frames.isEmpty()) {
    check = CheckZone(zone, frames.width(), frames.height(), SamplingDistanceX(), SamplingDistanceY());
  } else if (CheckZone(zone, kAnyFrameSize, kAnyFrameSize, 1, 1) == TZoneCheck::Malformed) {
    check = TZoneCheck::Malformed;
  }
  if (check != TZoneCheck::Ok) {
    qCInfo(lcWatch).noquote() << "detection zone refused:" << ZoneCheckText(check);
    return check;
  }
  Core().SetDetectionZone(zone);
  ShowZoneOutline();
  return check;
}

void TVideoWatchWindow::ClearDetectionZone() {
  Core().ClearDetectionZone();
  ShowZoneOutline();
}

void TVideoWatchWindow::SetEntryDirection(TEntryDirection direction) {
  Core().SetEntryDirection(direction);
  ShowZoneOutline();
}

void TVideoWatchWindow::ShowZoneOutline() {
  const std::optional<TDetectionZone> zone = DetectionZone();
  FVideoWindow->SetZoneOutline(zone ? std::optional<QRectF>(QRectF(zone->Left, zone->Top, zone->Width, zone->Height))
                                    : std::nullopt);
  FVideoWindow->SetZoneArrow(zone ? EntryDirection() : TEntryDirection::None);
}

void TVideoWatchWindow::SetShowChangeHeat(bool Value) {
  if (Value == ShowChangeHeat()) return;
  if (!Value) {
    FHeatTimer.stop();
    FVideoWindow->SetHeat({});
    return;
  }
  FHeatTimer.start();
  RefreshHeat();
}

void TVideoWatchWindow::RefreshHeat() { FVideoWindow->SetHeat(HeatCells(Core().ChangeHeatPicture())); }

void TVideoWatchWindow::ShowProposedZone(const TDetectionZone& zone, const QString& caption) {
  FVideoWindow->SetProposedZone(QRectF(zone.Left, zone.Top, zone.Width, zone.Height), caption);
}

void TVideoWatchWindow::ClearProposedZone() { FVideoWindow->SetProposedZone(std::nullopt); }

std::optional<TDetectionZone> TVideoWatchWindow::ProposedZone() const {
  const std::optional<QRectF> shown = FVideoWindow->ProposedZone();
  return shown ? std::optional(ZoneOf(*shown)) : std::nullopt;
}

// Reports of a run that has ended since (Stop, a new Play) are dropped, as the alarm
// events are.
bool TVideoWatchWindow::HandleFrameReport(QEvent* e) {
  if (e->type() != TFrameReport::Kind()) return false;
  const auto* report = static_cast<TFrameReport*>(e);
  if (report->Run == WatchRun()) report->Deliver();
  return true;
}

}  // namespace qelvane
