// The door zone on the preview: drawn by a drag on the live picture, checked and handed
// to the detection core, outlined on the screen; and the light-switch guard's reports,
// carried from the frame thread to the user-interface thread.
#include <QCoreApplication>
#include <QEvent>

#include "Logging.h"
#include "VideoWatchWindow.h"

namespace qelvane {

namespace {

// A light change the guard reported on the frame thread, on its way to the user-interface
// thread, with the watch run it belongs to.
class TLightChangeEvent : public QEvent {
 public:
  static QEvent::Type Kind() {
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  TLightChangeEvent(double rawRate, uint64_t run) : QEvent(Kind()), RawRate(rawRate), Run(run) {}
  const double RawRate;
  const uint64_t Run;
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
  // The frame thread does the least: the rate and the run go with a posted event.
  Core().FLightChangeEvent = [this](double rawRate) {
    QCoreApplication::postEvent(this, new TLightChangeEvent(rawRate, WatchRun()));
  };
}

// Watching, a burst of snapshots, or recording: the picture shown is the camera's now. A
// played file or the back picture is not what the analysis will see.
bool TVideoWatchWindow::CanDrawZone() const {
  const TWatchState state = WatchState();
  return (state == wsWatch || state == wsTake || state == wsRecord) && FSession.Graph().Running();
}

TZoneCheck TVideoWatchWindow::SetDetectionZone(const TDetectionZone& zone) {
  const int width = FSession.Graph().Built() ? FSession.Graph().VideoWidth() : 0;
  const int height = FSession.Graph().Built() ? FSession.Graph().VideoHeight() : 0;
  TZoneCheck check = TZoneCheck::Ok;
  if (width > 0 && height > 0) {
    check = CheckZone(zone, width, height, SamplingDistanceX(), SamplingDistanceY());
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

void TVideoWatchWindow::ShowZoneOutline() {
  const std::optional<TDetectionZone> zone = DetectionZone();
  FVideoWindow->SetZoneOutline(zone ? std::optional<QRectF>(QRectF(zone->Left, zone->Top, zone->Width, zone->Height))
                                    : std::nullopt);
}

// Reports of a run that has ended since (Stop, a new Play) are dropped, as the alarm
// events are.
void TVideoWatchWindow::DeliverLightChange(double rawRate, uint64_t run) {
  if (run != WatchRun()) return;
  qCInfo(lcWatch).noquote() << "light change taken up, raw rate" << rawRate;
  if (OnLightChange) OnLightChange(rawRate);
}

bool TVideoWatchWindow::HandleLightChange(QEvent* e) {
  if (e->type() != TLightChangeEvent::Kind()) return false;
  const auto* light = static_cast<TLightChangeEvent*>(e);
  DeliverLightChange(light->RawRate, light->Run);
  return true;
}

}  // namespace qelvane
