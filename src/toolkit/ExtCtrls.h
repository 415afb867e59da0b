#pragma once
// Painted controls (shape, bevel, image), the media player, timers and image lists.
#include <QFrame>
#include <QIcon>
#include <QTimer>

#include <memory>

#include "Controls.h"
#include "Persistent.h"

namespace qelvane::toolkit {

class TShape : public QWidget, public TControl {
  Q_OBJECT
  Q_PROPERTY(QObject* Brush READ Brush)
  Q_PROPERTY(QObject* Pen READ Pen)
  Q_PROPERTY(QString Shape MEMBER FShape NOTIFY ShapeChanged)

 public:
  TShape(TComponent* AOwner, QWidget* Parent);
  bool IsGraphicControl() const override { return true; }
  TBrush* Brush() const { return FBrush; }
  TPen* Pen() const { return FPen; }

 signals:
  void ShapeChanged();

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TBrush* FBrush;
  TPen* FPen;
  QString FShape = QStringLiteral("stRectangle");
};

class TBevel : public QFrame, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Shape READ Shape WRITE SetShape)
  Q_PROPERTY(QString Style READ Style WRITE SetStyle)

 public:
  TBevel(TComponent* AOwner, QWidget* Parent);
  bool IsGraphicControl() const override { return true; }
  QString Shape() const { return FShape; }
  void SetShape(const QString& Value);
  QString Style() const { return FStyle; }
  void SetStyle(const QString& Value);

 private:
  void UpdateFrame();
  QString FShape = QStringLiteral("bsBox"), FStyle = QStringLiteral("bsLowered");
};

class TImage : public QWidget, public TControl {
  Q_OBJECT
  Q_PROPERTY(QObject* Picture READ Picture)
  Q_PROPERTY(bool AutoSize MEMBER FAutoSize)
  Q_PROPERTY(bool Stretch MEMBER FStretch)
  Q_PROPERTY(bool Transparent MEMBER FTransparent)
  Q_PROPERTY(bool Center MEMBER FCenter)

 public:
  TImage(TComponent* AOwner, QWidget* Parent);
  bool IsGraphicControl() const override { return true; }
  TPicture* Picture() const { return FPicture; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TPicture* FPicture;
  bool FAutoSize = false, FStretch = false, FTransparent = false, FCenter = false;
};

// What plays a media player's file. Play, Stop and Close return at once; Open may wait for
// the file to be ready. The backend calls Finished on the UI thread when the play in
// progress reaches the end of the file by itself (never for a play stopped or closed by a
// call), and never from inside one of its own calls.
class TMediaBackend {
 public:
  virtual ~TMediaBackend() = default;
  // An empty text on success, otherwise the media system's error text.
  virtual QString Open(const QString& FileName) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  std::function<void()> Finished;
};

class TMediaPlayer : public QWidget, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString FileName MEMBER FFileName)
  Q_PROPERTY(bool Notify MEMBER FNotify)
  Q_PROPERTY(bool AutoOpen MEMBER FAutoOpen)

 public:
  enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpOpen };
  TMediaPlayer(TComponent* AOwner, QWidget* Parent);
  void SetBackend(std::unique_ptr<TMediaBackend> Backend);
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& Value) { FFileName = Value; }
  TMPModes Mode() const { return FMode; }
  // Throws std::runtime_error with the media system's text when the file cannot be opened.
  void Open();
  // Returns at once. A play ends at the end of the file, or by Stop, Close or Open; each end
  // raises OnNotify once, later, from the event loop: never inside the call that ended it.
  // A notification still queued when the next play starts is dropped.
  void Play();
  void Stop();
  void Close();

  TNotifyEvent OnNotify;

 private:
  void Ended(TMPModes NewMode);
  std::unique_ptr<TMediaBackend> FBackend;
  QString FFileName;
  bool FNotify = true, FAutoOpen = false;
  TMPModes FMode = mpNotReady;
  unsigned FPlays = 0;  // plays started, to know a notification of an earlier one
};

// A non-visual timer. Tests run its handler through Fire without waiting.
class TTimer : public QObject, public TComponent {
  Q_OBJECT
  Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

 public:
  explicit TTimer(TComponent* AOwner);
  QObject* Object() override { return this; }
  int Interval() const { return FInterval; }
  void SetInterval(int Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  void Fire() { Notify(OnTimer); }
  // Milliseconds until it fires; -1 while it does not run.
  int RemainingMs() const { return FTimer.remainingTime(); }
  // Enables the timer as if that had been done AgoMs ago: the first event comes AgoMs
  // sooner, the later ones an interval apart.
  void EnableSince(int AgoMs);
  // To the millisecond, where it times something heard; by default Qt may move an event by
  // up to 5 % of the interval to save wake-ups.
  void SetPrecise(bool Precise) { FTimer.setTimerType(Precise ? Qt::PreciseTimer : Qt::CoarseTimer); }

  TNotifyEvent OnTimer;

 private:
  void Restart();
  void Tick();
  QTimer FTimer;
  int FInterval = 1000;
  bool FEnabled = true;
};

// Images of one size, by index.
class TImageList : public QObject, public TComponent {
  Q_OBJECT
  Q_PROPERTY(int Width MEMBER FWidth)
  Q_PROPERTY(int Height MEMBER FHeight)
  Q_PROPERTY(int Count READ Count)

 public:
  explicit TImageList(TComponent* AOwner);
  QObject* Object() override { return this; }
  int Count() const { return static_cast<int>(FImages.size()); }
  int Add(const QImage& Image);
  QIcon Icon(int Index) const;

 private:
  int FWidth = 16, FHeight = 16;
  QList<QImage> FImages;
};

}  // namespace qelvane::toolkit
