// Program entry. Until the main window lands, the program shows the watch control on the
// first camera with its live change rate and the alarm events.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "SingleInstance.h"
#include "VideoWatchWindow.h"

using namespace qelvane;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Qelvane迎客器");
  // A second start leaves at once, without a window or a message.
  TSingleInstance instance("Qelvane迎客器");
  if (!instance.Acquire()) return 0;
  // The layout's font name for Chinese text, mapped to the CJK font the set-up installs.
  QFont::insertSubstitutions("宋体", {"WenQuanYi Micro Hei", "Noto Sans CJK SC"});

  QWidget window;
  window.setWindowTitle("Qelvane迎客器");
  auto* layout = new QVBoxLayout(&window);
  auto* VW = new TVideoWatchWindow(&window);
  VW->setMinimumSize(640, 480);
  auto* status = new QLabel(&window);
  auto* events = new QListWidget(&window);
  events->setMaximumHeight(120);
  layout->addWidget(VW);
  layout->addWidget(status);
  layout->addWidget(events);

  VW->SetSamplingDistanceX(16);
  VW->SetSamplingDistanceY(16);
  VW->SetSamplingFrameDistance(2);
  VW->SetVideoAlterLimen(8);
  VW->SetAlterTriggerTime(15);
  VW->SetAlterDistanceTime(30);
  VW->SetAlterLockedTime(10);
  // The alarm events come on the streaming thread; the list changes on this one.
  VW->FAlterChangeEvent = [VW, events](TAlterState s) {
    const QString line = QTime::currentTime().toString("hh:mm:ss ") + AlterStateName(s) +
                         QString(" %1%").arg(VW->FrameDifference(), 0, 'f', 1);
    QMetaObject::invokeMethod(events, [events, line] { events->insertItem(0, line); }, Qt::QueuedConnection);
  };

  QStringList cameras;
  if (VW->GetVideoInputDeviceList(&cameras) > 0) {
    VW->SetVideoInputDeviceIndex(0);
    VW->SetEnabledWatch(true);
    VW->Play(false);
  }
  QTimer refresh;
  QObject::connect(&refresh, &QTimer::timeout, [&] {
    status->setText(cameras.isEmpty() ? QString("没有摄像头") :
                    QString("%1  %2  %3%").arg(cameras.value(VW->VideoInputDeviceIndex()),
                                               WatchStateName(VW->WatchState()))
                        .arg(std::max(0.0, VW->FrameDifference()), 0, 'f', 1));
  });
  refresh.start(50);
  window.show();
  return QApplication::exec();
}
