#pragma once
// The notification-area icon: hides and shows the main window, raises OnClick, and shows
// balloons that code can take down before their time-out.
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "Component.h"

class QWidget;

namespace qelvane::toolkit {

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
  void HideMainForm();
  void ShowMainForm();

  // Shows a balloon for TimeoutSeconds; a new one replaces the one shown.
  void ShowBalloonHint(const QString& Title, const QString& Text, TBalloonHintIcon Icon, int TimeoutSeconds);
  void HideBalloonHint();
  bool BalloonShown() const { return FBalloonShown; }
  QString BalloonTitle() const { return FBalloonTitle; }
  QString BalloonText() const { return FBalloonText; }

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
  uint FNotificationId = 0;
  QTimer FBalloonTimer;
};

}  // namespace qelvane::toolkit
