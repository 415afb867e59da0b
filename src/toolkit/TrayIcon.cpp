#include "TrayIcon.h"

#include <QCoreApplication>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QEvent>
#include <QWidget>

namespace qelvane::toolkit {

namespace {

// The desktop's notification service can take a balloon down early; Qt's own cannot.
QDBusInterface* Notifications() {
  static QDBusInterface* service = [] {
    auto* i = new QDBusInterface(QStringLiteral("org.freedesktop.Notifications"),
                                 QStringLiteral("/org/freedesktop/Notifications"),
                                 QStringLiteral("org.freedesktop.Notifications"), QDBusConnection::sessionBus());
    return i;
  }();
  return service->isValid() ? service : nullptr;
}

}  // namespace

TTrayIcon::TTrayIcon(TComponent* AOwner, QWidget* MainForm) : TComponent(AOwner), FMainForm(MainForm) {
  DefineEvent(QStringLiteral("OnClick"), &OnClick);
  connect(&FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
    if (Reason == QSystemTrayIcon::Trigger) Click();
  });
  if (FMainForm) FMainForm->installEventFilter(this);
  FBalloonTimer.setSingleShot(true);
  connect(&FBalloonTimer, &QTimer::timeout, this, &TTrayIcon::HideBalloonHint);
}

TTrayIcon::~TTrayIcon() { HideBalloonHint(); }

bool TTrayIcon::eventFilter(QObject* Watched, QEvent* Event) {
  if (FMinimizeToTray && Watched == FMainForm && Event->type() == QEvent::WindowStateChange &&
      FMainForm->isMinimized()) {
    // Hidden later: hiding inside the state change would be undone by it.
    QMetaObject::invokeMethod(
        this,
        [this] {
          HideMainForm();
          SetIconVisible(true);
        },
        Qt::QueuedConnection);
  }
  return false;
}

void TTrayIcon::SetIconVisible(bool Value) {
  FIconVisible = Value;
  FIcon.setVisible(Value);
}

void TTrayIcon::HideMainForm() {
  if (FMainForm) FMainForm->hide();
}

void TTrayIcon::ShowMainForm() {
  if (!FMainForm) return;
  FMainForm->showNormal();
  FMainForm->raise();
  FMainForm->activateWindow();
}

void TTrayIcon::ShowBalloonHint(const QString& Title, const QString& Text, TBalloonHintIcon Icon,
                                int TimeoutSeconds) {
  HideBalloonHint();
  FBalloonShown = true;
  FBalloonTitle = Title;
  FBalloonText = Text;
  const int timeoutMs = TimeoutSeconds * 1000;
  // Balloon texts break lines with carriage returns; desktops break them at line feeds.
  const QString lines = QString(Text).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (QDBusInterface* service = Notifications()) {
    static const char* icons[] = {"", "dialog-information", "dialog-warning", "dialog-error"};
    QDBusReply<uint> id = service->call(QStringLiteral("Notify"), QCoreApplication::applicationName(), 0u,
                                        QString::fromLatin1(icons[static_cast<int>(Icon)]), Title, lines,
                                        QStringList(), QVariantMap(), timeoutMs);
    if (id.isValid()) FNotificationId = id.value();
  } else {
    static const QSystemTrayIcon::MessageIcon icons[] = {QSystemTrayIcon::NoIcon, QSystemTrayIcon::Information,
                                                         QSystemTrayIcon::Warning, QSystemTrayIcon::Critical};
    FIcon.showMessage(Title, lines, icons[static_cast<int>(Icon)], timeoutMs);
  }
  if (timeoutMs > 0) FBalloonTimer.start(timeoutMs);
}

void TTrayIcon::HideBalloonHint() {
  FBalloonTimer.stop();
  if (FNotificationId != 0)
    if (QDBusInterface* service = Notifications()) service->call(QStringLiteral("CloseNotification"), FNotificationId);
  FNotificationId = 0;
  FBalloonShown = false;
}

}  // namespace qelvane::toolkit
