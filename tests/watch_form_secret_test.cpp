// The MQTT password in the desktop's secret service, on a session bus and a keyring of the
// test's own: handed over as the settings are saved (the file keeps none), given back at
// the next start, cleared there when emptied; a locked keyring refuses it and the file
// keeps it. A service that answers nothing, as one stuck behind a prompt, holds up neither
// the start nor a save, and the file keeps the password it has not taken by closing.
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <QDBusVirtualObject>

#include <memory>
#include <optional>

#include "SecretPassword.h"
#include "secret_service_fixture.h"
#include "session_bus_fixture.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::testing;
using namespace qelvane::test;
using namespace std::chrono_literals;

namespace {

QString g_bus;

// One bus for the run: the process's first use of the session bus connects to it.
class BusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    FBus = std::make_unique<TSessionBus>();
    g_bus = FBus->Start();
    ASSERT_FALSE(g_bus.isEmpty()) << "no session bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", g_bus.toUtf8().constData(), 1);
  }
  void TearDown() override { FBus.reset(); }

 private:
  std::unique_ptr<TSessionBus> FBus;
};
[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

// A secret service that takes every call and answers none.
class THungSecretService : public QDBusVirtualObject {
 public:
  bool Start(const QString& BusAddress) {
    FBus = QDBusConnection::connectToBus(BusAddress, "hung-secrets");
    return FBus.registerVirtualObject("/org/freedesktop/secrets", this, QDBusConnection::SubPath) &&
           FBus.registerService(TKeyring::kService);
  }
  ~THungSecretService() override {
    FBus.unregisterService(TKeyring::kService);
    FBus.unregisterObject("/org/freedesktop/secrets", QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus("hung-secrets");
  }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }

 private:
  QDBusConnection FBus{QString()};
};

class SecretPasswordForm : public WatchFormFixture {
 protected:
  void SetUp() override {
    WatchFormFixture::SetUp();
    ASSERT_FALSE(g_bus.isEmpty()) << "no session bus";
    ASSERT_EQ(keyring.Start(g_bus).toStdString(), "");
  }
  void TearDown() override {
    WatchFormFixture::TearDown();
    TWatchForm::SecretServiceWait = FSavedWait;
    secret_service_disconnect();  // the next test's service is another
  }
  // Nothing listens on the broker's port: the publisher only has to exist.
  void WriteSettings(const char* Password) {
    WriteIni(QByteArray("[扩展]\nMQTT推送=1\nMQTT服务器=127.0.0.1\nMQTT端口=9\nMQTT用户=greeter\nMQTT密码=") + Password +
             "\n");
  }
  void Save() {
    dialogs->Answers.push_back(TModalResult::Ok);
    form->SaveButton->Click();
  }
  static bool StoresDone() {
    return QTest::qWaitFor([] { return PendingSecretStores() == 0; }, 10000);
  }
  // What the service keeps, asked the program's way.
  static std::optional<std::string> Kept() {
    bool answered = false;
    std::optional<std::string> found;
    LookupSecretPassword("127.0.0.1", "greeter", [&](std::optional<std::string> password) {
      found = std::move(password);
      answered = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000)) << "the service did not answer";
    return found;
  }
  mode_t FileMode() const {
    struct stat info {};
    EXPECT_EQ(stat(QFile::encodeName(IniPath()).constData(), &info), 0);
    return info.st_mode & 0777;
  }

  TKeyring keyring;
  std::chrono::milliseconds FSavedWait = TWatchForm::SecretServiceWait;
};

TEST_F(SecretPasswordForm, SavedPasswordLeavesTheFileAndComesBackAtTheNextStart) {
  WriteSettings("s3cret");
  Start();
  EXPECT_EQ(form->MqttPasswordEdit->text(), "s3cret");
  Save();
  ASSERT_TRUE(StoresDone());
  EXPECT_TRUE(ReadIni().contains("MQTT密码=\n")) << ReadIni().toStdString();
  EXPECT_FALSE(ReadIni().contains("s3cret"));
  EXPECT_EQ(Kept(), "s3cret");

  Restart();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->MqttPasswordEdit->text() == "s3cret"; }, 10000));
  EXPECT_NE(form->MqttPublisher(), nullptr) << "the publisher starts with the password given";
  EXPECT_FALSE(form->IniChange);
}

// An emptied password is cleared from the service, or it would come back at the next start.
TEST_F(SecretPasswordForm, EmptiedPasswordIsClearedFromTheService) {
  WriteSettings("s3cret");
  Start();
  Save();
  ASSERT_TRUE(StoresDone());
  ASSERT_EQ(Kept(), "s3cret");
  form->MqttPasswordEdit->setText("");
  Save();
  ASSERT_TRUE(StoresDone());
  EXPECT_EQ(Kept(), std::nullopt);

  Restart();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->MqttPublisher() != nullptr; }, 10000))
      << "the publisher waits for an answer that does not come";
  EXPECT_EQ(form->MqttPasswordEdit->text(), "");
}

// A locked keyring takes nothing: the file keeps the password, readable by its owner only.
TEST_F(SecretPasswordForm, LockedKeyringLeavesThePasswordInTheFile) {
  ASSERT_TRUE(keyring.Lock());
  WriteSettings("s3cret");
  Start();
  Save();
  ASSERT_TRUE(StoresDone());
  EXPECT_TRUE(ReadIni().contains("MQTT密码=s3cret")) << ReadIni().toStdString();
  EXPECT_EQ(FileMode(), 0600u);
  Restart();
  EXPECT_EQ(form->MqttPasswordEdit->text(), "s3cret");
}

class HungSecretServiceForm : public SecretPasswordForm {
 protected:
  void SetUp() override {
    WatchFormFixture::SetUp();
    ASSERT_FALSE(g_bus.isEmpty()) << "no session bus";
    ASSERT_TRUE(service.Start(g_bus));
  }
  THungSecretService service;
};

// Asked at the start, the service does not answer: the window is up all the same, and
// the publisher waits for the password rather than start without it.
TEST_F(HungSecretServiceForm, StartGoesOnWithoutTheAnswer) {
  WriteSettings("");
  Start();
  QTest::qWait(200);
  EXPECT_EQ(form->MqttPasswordEdit->text(), "");
  EXPECT_EQ(form->MqttPublisher(), nullptr);
  form->MqttPasswordEdit->setText("typed");
  form->MqttEditExit(form->MqttPasswordEdit);
  EXPECT_NE(form->MqttPublisher(), nullptr) << "a password typed meanwhile is used";
}

// Saved, the password is on its way and the file holds none; closing gives the service a
// while, then the file keeps it, readable by its owner only.
TEST_F(HungSecretServiceForm, ClosingKeepsThePasswordTheServiceHasNotTaken) {
  WriteSettings("s3cret");
  Start();
  Save();
  EXPECT_EQ(PendingSecretStores(), 1);
  EXPECT_FALSE(ReadIni().contains("s3cret"));
  TWatchForm::SecretServiceWait = 300ms;
  dialogs->Answers = {TModalResult::No};
  form->Button4Click(nullptr);
  EXPECT_TRUE(ReadIni().contains("MQTT密码=s3cret")) << ReadIni().toStdString();
  EXPECT_EQ(FileMode(), 0600u);
}

}  // namespace
