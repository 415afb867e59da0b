// Balloons through the desktop's notification service, on a session bus that the test
// starts with its own configuration. The service here answers only when the test lets it,
// as a hung one would: showing and hiding must not wait for it, and a balloon hidden before
// its id came back is still taken down once the id is there.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "TrayIcon.h"
#include "session_bus_fixture.h"

using namespace qelvane::toolkit;

namespace {

// The notification service, holding back its answers to Notify until Answer.
class HeldNotifications : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct TShown {
    QString Summary, Body;
    int TimeoutMs;
  };
  std::vector<TShown> Shown;
  std::vector<QDBusMessage> Unanswered;
  std::vector<uint> Closed;

  // Answers every Notify held back, each with a new id (the first is 1).
  void Answer() {
    for (const QDBusMessage& call : Unanswered) FBus.send(call.createReply(QVariant::fromValue(++FLastId)));
    Unanswered.clear();
  }
  QDBusConnection Bus() const { return FBus; }
  void SetBus(const QDBusConnection& Bus) { FBus = Bus; }

 public slots:
  uint Notify(const QString&, uint, const QString&, const QString& Summary, const QString& Body, const QStringList&,
              const QVariantMap&, int TimeoutMs) {
    Shown.push_back({Summary, Body, TimeoutMs});
    setDelayedReply(true);
    Unanswered.push_back(message());
    return 0;
  }
  void CloseNotification(uint Id) { Closed.push_back(Id); }

 private:
  QDBusConnection FBus{QString()};
  uint FLastId = 0;
};

QString BusAddress;

class TrayBalloonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(BusAddress.isEmpty()) << "no session bus";
    QDBusConnection bus = QDBusConnection::connectToBus(BusAddress, "notification-service");
    ASSERT_TRUE(bus.isConnected());
    service.SetBus(bus);
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));
    // The tray's connection is the session bus, which must be the test's own.
    ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications"));
  }
  void TearDown() override {
    QDBusConnection bus = service.Bus();
    bus.unregisterService("org.freedesktop.Notifications");
    bus.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("notification-service");
  }
  // Waits for the service to have been told something (the calls cross the bus).
  static bool Until(const std::function<bool()>& Done) { return QTest::qWaitFor(Done, 10000); }

  HeldNotifications service;
  TTrayIcon tray{nullptr, nullptr};
};

// The service answers only after show and hide have returned: a show that waited for it
// would have given up before the answer and never learnt the id to take down.
TEST_F(TrayBalloonTest, HiddenBeforeTheServiceAnsweredIsTakenDownOnceItHas) {
  tray.ShowBalloonHint("提示", "第一行\r第二行", TBalloonHintIcon::bitInfo, 10);
  EXPECT_TRUE(tray.BalloonShown());
  tray.HideBalloonHint();
  EXPECT_FALSE(tray.BalloonShown());
  ASSERT_TRUE(Until([&] { return service.Unanswered.size() == 1; }));
  EXPECT_TRUE(service.Closed.empty());
  ASSERT_EQ(service.Shown.size(), 1u);
  EXPECT_EQ(service.Shown[0].Summary, "提示");
  EXPECT_EQ(service.Shown[0].Body, "第一行\n第二行");
  EXPECT_EQ(service.Shown[0].TimeoutMs, 10000);

  service.Answer();
  ASSERT_TRUE(Until([&] { return !service.Closed.empty(); }));
  EXPECT_EQ(service.Closed, std::vector<uint>{1});
}

// A service that never answers: the window goes on, and nothing is taken down that was
// never known.
TEST_F(TrayBalloonTest, AServiceThatNeverAnswersHoldsNothingUp) {
  for (int i = 0; i < 3; ++i) tray.ShowBalloonHint("提示", QString::number(i), TBalloonHintIcon::bitWarning, 10);
  EXPECT_EQ(tray.BalloonText(), "2");
  tray.HideBalloonHint();
  ASSERT_TRUE(Until([&] { return service.Unanswered.size() == 3; }));
  QTest::qWait(100);  // room for a wrong close to arrive
  EXPECT_TRUE(service.Closed.empty());
}

// A new balloon replaces the one shown, and a hide takes the one shown down, whether its
// id came back before or after.
TEST_F(TrayBalloonTest, ReplacedAndHiddenBalloonsAreClosedByTheirIds) {
  tray.ShowBalloonHint("提示", "a", TBalloonHintIcon::bitInfo, 10);
  ASSERT_TRUE(Until([&] { return service.Unanswered.size() == 1; }));
  service.Answer();
  tray.ShowBalloonHint("提示", "b", TBalloonHintIcon::bitInfo, 10);
  ASSERT_TRUE(Until([&] { return service.Unanswered.size() == 1 && service.Closed.size() == 1; }));
  EXPECT_EQ(service.Closed, std::vector<uint>{1});
  service.Answer();
  tray.HideBalloonHint();
  ASSERT_TRUE(Until([&] { return service.Closed.size() == 2; }));
  EXPECT_EQ(service.Closed, (std::vector<uint>{1, 2}));
}

// The balloon's own time-out takes it down too.
TEST_F(TrayBalloonTest, TimeOutTakesTheBalloonDown) {
  tray.ShowBalloonHint("提示", "a", TBalloonHintIcon::bitInfo, 1);
  ASSERT_TRUE(Until([&] { return service.Unanswered.size() == 1; }));
  service.Answer();
  ASSERT_TRUE(Until([&] { return !tray.BalloonShown(); }));
  ASSERT_TRUE(Until([&] { return service.Closed.size() == 1; }));
  EXPECT_EQ(service.Closed, std::vector<uint>{1});
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Before the first use of the session bus, which connects to the address given here.
  qelvane::test::TSessionBus bus;
  BusAddress = bus.Start();
  if (!BusAddress.isEmpty()) setenv("DBUS_SESSION_BUS_ADDRESS", BusAddress.toUtf8().constData(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "tray_balloon_test.moc"
