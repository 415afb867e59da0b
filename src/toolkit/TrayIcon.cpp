/*
 * Puts the program's icon in the notification area and, when MinimizeToTray is set, hides the main
 * window there on minimise. Balloon hints go through the desktop's D-Bus notification service.
 * They fall back to QSystemTrayIcon messages when the session bus is not connected or the service
 * is unknown. Each balloon is tied to FBalloonSerial, and HideBalloonHint bumps the serial, so a
 * reply for an older balloon closes its notification instead of being kept. A single-shot timer
 * ends a balloon after its timeout.
 */
#include "TrayIcon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QWidget>

#include "Menus.h"

namespace qelvane::toolkit {

namespace {

// The desktop's notification service can take a balloon down early; Qt's own cannot.
QDBusMessage NotificationCall(const QString& Method, const QVariantList& Arguments) {
  // The service name doubles as the interface name; the object path is fixed.
  const QString service = QStringLiteral("org.freedesktop.Notifications");
  QDBusMessage call =
      QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"), service, Method);
  call.setArguments(Arguments);
  return call;
}

// Nobody waits for the answer.
void CloseNotification(uint Id) {
  QDBusConnection::sessionBus().send(NotificationCall(QStringLiteral("CloseNotification"), {Id}));
}

}  // namespace

// Static and assignable, so the availability check can be swapped for another function.
std::function<bool()> TTrayIcon::SystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

TTrayIcon::TTrayIcon(TComponent* AOwner, QWidget* MainForm) : TComponent(AOwner), FMainForm(MainForm) {
  DefineEvent(QStringLiteral("OnClick"), &OnClick);
  connect(&FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
    // Only a plain activation (Trigger) counts as a click; context-menu and double-click
    // activations do not.
    if (Reason == QSystemTrayIcon::Trigger) Click();
  });
  // Watching the main window's events is how minimising is caught.
  if (FMainForm) FMainForm->installEventFilter(this);
  FBalloonTimer.setSingleShot(true);
  // The balloon ends on the timer even if the desktop would keep showing it.
  connect(&FBalloonTimer, &QTimer::timeout, this, &TTrayIcon::HideBalloonHint);
}

// Closes any outstanding notification so it does not outlive the icon.
TTrayIcon::~TTrayIcon() { HideBalloonHint(); }

bool TTrayIcon::eventFilter(QObject* Watched, QEvent* Event) {
  // Without a notification area the window stays minimised in the task bar.
  if (FMinimizeToTray && Watched == FMainForm && Event->type() == QEvent::WindowStateChange &&
      FMainForm->isMinimized() && SystemTrayAvailable()) {
    // Hidden later: hiding inside the state change would be undone by it.
    QMetaObject::invokeMethod(
        this,
        [this] {
          HideMainForm();
          SetIconVisible(true);
        },
        Qt::QueuedConnection);
  }
  // The event is never consumed, so the window still handles its own state change.
  return false;
}

void TTrayIcon::SetPopupMenu(TPopupMenu* Menu) { FIcon.setContextMenu(Menu ? Menu->Menu() : nullptr); }

void TTrayIcon::SetIconVisible(bool Value) {
  FIconVisible = Value;
  FIcon.setVisible(Value);
}

void TTrayIcon::HideMainForm() {
  if (!FMainForm) return;
  // Without a tray, hiding would leave no way to get the window back, so it is minimised instead.
  if (SystemTrayAvailable()) FMainForm->hide();
  else FMainForm->showMinimized();
}

void TTrayIcon::ShowMainForm() {
  if (!FMainForm) return;
  // showNormal restores the window from hidden or minimised, and raise and activateWindow bring it
  // to the front.
  FMainForm->showNormal();
  FMainForm->raise();
  FMainForm->activateWindow();
}

void TTrayIcon::ShowBalloonHint(const QString& Title, const QString& Text, TBalloonHintIcon Icon,
                                int TimeoutSeconds) {
  // Closes any earlier balloon and bumps its serial first.
  HideBalloonHint();
  FBalloonShown = true;
  FBalloonTitle = Title;
  FBalloonText = Text;
  // For example, 5 seconds becomes 5000 ms; zero or less starts no timer and is passed on
  // unchanged.
  const int timeoutMs = TimeoutSeconds * 1000;
  // Balloon texts break lines with carriage returns; desktops break them at line feeds.
  const QString lines = QString(Text).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (timeoutMs > 0) FBalloonTimer.start(timeoutMs);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return ShowTrayMessage(Title, lines, Icon, timeoutMs);

  // Indexed by the TBalloonHintIcon value, so the entries follow its order; the same holds for the
  // tray icons below.
  static const char* icons[] = {"", "dialog-information", "dialog-warning", "dialog-error"};
  const QString icon = QString::fromLatin1(icons[static_cast<int>(Icon)]);
  const QDBusMessage notify =
      NotificationCall(QStringLiteral("Notify"), {QCoreApplication::applicationName(), 0u, icon, Title, lines,
                                                  QStringList(), QVariantMap(), timeoutMs});
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
  // Captured so that, when the reply comes, the code can tell whether this balloon is still the
  // current one.
  const quint64 serial = FBalloonSerial;
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, serial, Title, lines, Icon, timeoutMs](QDBusPendingCallWatcher* Call) {
            // Deleted later, not inside its own finished signal.
            Call->deleteLater();
            const QDBusPendingReply<uint> id = *Call;
            const bool current = serial == FBalloonSerial;
            if (id.isError()) {
              // No notification service on this desktop: the tray's own balloon, if still wanted.
              if (current && id.error().type() == QDBusError::ServiceUnknown)
                ShowTrayMessage(Title, lines, Icon, timeoutMs);
              return;
            }
            // Hidden or replaced while the id was on its way: it goes now.
            if (current) FNotificationId = id.value();
            else CloseNotification(id.value());
          });
}

void TTrayIcon::ShowTrayMessage(const QString& Title, const QString& Lines, TBalloonHintIcon Icon, int TimeoutMs) {
  static const QSystemTrayIcon::MessageIcon icons[] = {QSystemTrayIcon::NoIcon, QSystemTrayIcon::Information,
                                                       QSystemTrayIcon::Warning, QSystemTrayIcon::Critical};
  FIcon.showMessage(Title, Lines, icons[static_cast<int>(Icon)], TimeoutMs);
}

void TTrayIcon::HideBalloonHint() {
  FBalloonTimer.stop();
  // Bumping the serial marks any pending reply as stale, so its callback closes that notification.
  ++FBalloonSerial;
  // An id of 0 means no notification id is known yet.
  if (FNotificationId != 0) CloseNotification(FNotificationId);
  FNotificationId = 0;
  FBalloonShown = false;
}

}  // namespace qelvane::toolkit
