#pragma once
// The notification-area icon: hides and shows the main window, raises OnClick, and shows
// balloons that code can take down before their time-out.
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>

#include "Component.h"

class QWidget;

namespace qelvane::toolkit {

class TPopupMenu;

enum class TBalloonHintIcon { bitNone, bitInfo, bitWarning, bitError };

class TTrayIcon : public QObject, public TComponent {
  Q_OBJECT
  Q_PROPERTY(bool IconVisible READ IconVisible WRITE SetIconVisible)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(bool MinimizeToTray MEMBER FMinimizeToTray)

 public:
  // MainForm is the window it hides and shows.
  TTrayIcon(TComponent* AOwner, QWidget* MainForm);
  ~TTrayIcon() override;
  QObject* Object() override { return this; }

  bool IconVisible() const { return FIconVisible; }
  void SetIconVisible(bool Value);
  QString Hint() const { return FIcon.toolTip(); }
  void SetHint(const QString& Value) { FIcon.setToolTip(Value); }
  void SetIcon(const QIcon& Value) { FIcon.setIcon(Value); }
  // Hides the main window into the notification area. A desktop without one (a bare X
  // server, GNOME as shipped, a kiosk) gets it minimised to the task bar instead: hidden,
  // nothing could bring it back. Asked each time, so a tray that appears later is used.
  void HideMainForm();
  void ShowMainForm();
  // Whether the desktop has a notification area now; tests put their own answer here.
  static std::function<bool()> SystemTrayAvailable;

  // Shows a balloon for TimeoutSeconds; a new one replaces the one shown. Neither call
  // waits for the desktop's notification service: a hung one must not freeze the window.
  void ShowBalloonHint(const QString& Title, const QString& Text, TBalloonHintIcon Icon, int TimeoutSeconds);
  void HideBalloonHint();
  bool BalloonShown() const { return FBalloonShown; }
  QString BalloonTitle() const { return FBalloonTitle; }
  QString BalloonText() const { return FBalloonText; }

  // The menu the icon opens on a right click; it stays owned by its own owner.
  void SetPopupMenu(TPopupMenu* Menu);

  // A click on the icon.
  TNotifyEvent OnClick;
  void Click() { Notify(OnClick); }

 protected:
  // With MinimizeToTray, minimising the main window hides it into the notification area.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QWidget* FMainForm;
  QSystemTrayIcon FIcon;
  bool FIconVisible = false;
  bool FMinimizeToTray = false;
  bool FBalloonShown = false;
  QString FBalloonTitle, FBalloonText;
  // The shown notification's id once the service has told it; 0 while unknown.
  uint FNotificationId = 0;
  // Counts shows and hides: a reply to an older show is for a balloon already gone.
  quint64 FBalloonSerial = 0;
  QTimer FBalloonTimer;
  void ShowTrayMessage(const QString& Title, const QString& Lines, TBalloonHintIcon Icon, int TimeoutMs);
};

}  // namespace qelvane::toolkit
