// The window's neighbours: the MQTT settings in "[扩展]" (the password kept in a file made
// its owner's alone when no secret service takes it), and the window on a broker of the
// test's own: discovery under the camera's id, the switches that pause, start and mute, a
// prefix refused where it is typed, the greeting's outcome as the player reports it,
// qelvane-watch beside it, and a broker host that never answers; and the command on each
// alarm as the window closes.
#include <sys/stat.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "ExtensionSettings.h"
#include "IniFile.h"
#include "Language.h"
#include "NumberText.h"
#include "VisitExport.h"
#include "VisitStore.h"
#include "mqtt_broker_fixture.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::testing;
using namespace mqtt_test;
using namespace std::chrono_literals;

namespace {

TEST(MqttSettingsFile, EveryKeyReadsBackAndAPasswordInTheFileIsKnown) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no secret service: the file keeps the password
  TExtensionSettings s;
  s.Mqtt = {true, "broker.lan", 8883, true, "/etc/ca.pem", "greeter", "s3cret", "shop", "door-pc", "", true};
  s.AlarmCommand = "/usr/bin/lamp \"on now\"";
  TIniFile ini;
  WriteExtensionSettings(ini, s);
  EXPECT_NE(ini.Text().find("MQTT服务器=broker.lan\nMQTT端口=8883\nMQTT加密=1\n"), std::string::npos) << ini.Text();
  EXPECT_TRUE(SettingsHoldPassword(ini));
  EXPECT_EQ(ReadExtensionSettings(TIniFile::FromBytes(ini.Text())), s);

  s.Mqtt.Password.clear();
  TIniFile without;
  WriteExtensionSettings(without, s);
  EXPECT_FALSE(SettingsHoldPassword(without));
  // An empty prefix and a port that is none read as their defaults.
  const TExtensionSettings odd = ReadExtensionSettings(TIniFile::FromBytes("[扩展]\nMQTT主题前缀=\nMQTT端口=0\n"));
  EXPECT_EQ(odd.Mqtt.Prefix, "qelvane");
  EXPECT_EQ(odd.Mqtt.Port, 1883);
  // A prefix no topic can begin with, written by hand, reads as the default too.
  EXPECT_EQ(ReadExtensionSettings(TIniFile::FromBytes("[扩展]\nMQTT主题前缀=shop/#\n")).Mqtt.Prefix, "qelvane");
}

// Paint events of a widget, counted.
class TPaints : public QObject {
 public:
  explicit TPaints(QWidget* widget) { widget->installEventFilter(this); }
  int Count() const { return FCount; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++FCount;
    return false;
  }

 private:
  int FCount = 0;
};

class WatchFormMqtt : public WatchFormFixture {
 protected:
  void SetUp() override {
    WatchFormFixture::SetUp();
    ASSERT_TRUE(broker.Start());
  }
  QByteArray Settings(const std::string& extra = "", int port = 0, bool camera = true) const {
    return QByteArray::fromStdString(
        (camera ? "[设置]\n摄像头=Qelvane虚拟摄像头\n摄像头编号=0\n分辨率=0\n允许拍照=1\n" : "") +
        std::string("[扩展]\nMQTT推送=1\nMQTT服务器=127.0.0.1\nMQTT端口=") + std::to_string(port ? port : broker.Port()) +
        "\nMQTT主题前缀=shop\n" + extra);
  }
  TBroker broker;
};

TEST_F(WatchFormMqtt, WindowAppearsThroughDiscoveryAndFollowsTheSwitches) {
  TSubscriber remote(broker.Port(), {"shop/#", "homeassistant/#"});
  ASSERT_TRUE(remote.WaitSubscribed());
  WriteIni(Settings());
  Start();
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  const std::string id = TopicSafe("Qelvane虚拟摄像头");
  const std::string base = "shop/" + id + "/";
  ASSERT_GE(remote.WaitFor(Is("shop/available", "online")), 0);
  const int config = remote.WaitFor(Is("homeassistant/switch/shop_" + id + "/watch/config"));
  ASSERT_GE(config, 0);
  const QJsonObject watch = QJsonDocument::fromJson(QByteArray::fromStdString(remote.Messages()[config].Payload)).object();
  EXPECT_EQ(watch["command_topic"].toString().toStdString(), base + "watch/set");
  EXPECT_EQ(watch["device"].toObject()["name"].toString(), "Qelvane迎客器 Qelvane虚拟摄像头");
  EXPECT_GE(remote.WaitFor(Is(base + "watch/state", "ON")), 0);
  EXPECT_GE(remote.WaitFor(Is(base + "rate")), 0) << "the rate once a second while watching";

  // Paused and started as the buttons do, each answered.
  size_t before = remote.Messages().size();
  remote.Publish(base + "watch/set", "OFF");
  EXPECT_GE(remote.WaitFor(Is(base + "watch/state", "OFF"), before), 0);
  EXPECT_NE(form->VW->WatchState(), wsWatch);
  before = remote.Messages().size();
  remote.Publish(base + "watch/set", "ON");
  EXPECT_GE(remote.WaitFor(Is(base + "watch/state", "ON"), before), 0);
  EXPECT_EQ(form->VW->WatchState(), wsWatch);

  // Muted: the scripted visitor's alarm plays no greeting.
  before = remote.Messages().size();
  remote.Publish(base + "greet/set", "OFF");
  EXPECT_GE(remote.WaitFor(Is(base + "greet/state", "OFF"), before), 0);
  const int greeted = remote.WaitFor(
      [](const TReceived& m) { return m.Topic == "shop/events" && m.Payload.find("\"greeted\":\"pending\"") == std::string::npos; },
      before, 40s);
  ASSERT_GE(greeted, 0);
  EXPECT_NE(remote.Messages()[greeted].Payload.find("\"greeted\":\"silent\""), std::string::npos)
      << remote.Messages()[greeted].Payload;

  // The window goes: "offline".
  before = remote.Messages().size();
  form.reset();
  EXPECT_GE(remote.WaitFor(Is("shop/available", "offline"), before), 0);
}

// One visit on the virtual camera through a door zone where the visitor walks, seen in the
// three places that give its rates: the event list's alarm line, the MQTT end event and the
// exported CSV row. The rate at the alarm reads the same in all three, and so does the
// visit's peak in the two that give it; being the zone's rate, the alarm's figure has
// reached the alarm threshold.
TEST_F(WatchFormMqtt, OneVisitGivesOneRateAtTheAlarmAndOnePeakInTheListTheEventsAndTheCsv) {
  const auto savedHistory = TWatchForm::HistoryFile;
  const QString history = folder.filePath("history.sqlite");
  TWatchForm::HistoryFile = [history] { return history; };
  struct TRestore {
    std::function<QString()> Saved;
    ~TRestore() { TWatchForm::HistoryFile = Saved; }
  } restore{savedHistory};
  TSubscriber remote(broker.Port(), {"shop/events"});
  ASSERT_TRUE(remote.WaitSubscribed());
  WriteIni(Settings("检测区域=0,0.1,0.6,0.9\n"));
  Start();
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  ASSERT_TRUE(form->VW->DetectionZone());
  const int ended = remote.WaitFor(
      [](const TReceived& m) {
        const QJsonObject e = QJsonDocument::fromJson(QByteArray::fromStdString(m.Payload)).object();
        return e["type"] == "end" && !e["alarm_time"].isNull();
      },
      0, 45s);
  ASSERT_GE(ended, 0) << "no visit in 45 s";
  const QJsonObject end = QJsonDocument::fromJson(QByteArray::fromStdString(remote.Messages()[ended].Payload)).object();

  // The list: the visit's alarm line is the first.
  const QString alarmWord = form->Message(TMessageText::AlarmLine);
  const QStringList alarms = LogTexts().filter(alarmWord);
  ASSERT_FALSE(alarms.isEmpty()) << LogTexts().join(" | ").toStdString();
  const QString listed = alarms.first().mid(alarmWord.size()).section('%', 0, 0);

  // The CSV of today, once the window counts the visit as written.
  form->StatisticsButton->Click();
  TStatisticsWindow* window = form->StatisticsWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Shown().DayTotal >= 1; }, 10000));
  const QString csv = folder.filePath("visits.csv");
  window->ExportTo(csv);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Exporting(); }, 10000));
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << window->StatusText().toStdString();
  const QStringList rows = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_GE(rows.size(), 2);
  const QStringList head = rows[0].mid(1).split(',');  // after the byte-order mark
  const QString alarmTime = QString::fromStdString(IsoLocalTime(end["alarm_time"].toDouble()));
  QStringList row;
  for (const QString& r : rows.mid(1))
    if (r.split(',').value(head.indexOf("alarm")) == alarmTime) row = r.split(',');
  ASSERT_EQ(row.size(), head.size()) << "no row of the visit alarmed at " << alarmTime.toStdString();
  const auto cell = [&](const char* column) { return row.value(head.indexOf(column)); };

  ASSERT_TRUE(end["alarm_rate"].isDouble()) << remote.Messages()[ended].Payload;
  const QString alarmRate = QString::fromStdString(FixedText(end["alarm_rate"].toDouble(), 1));
  const QString peakRate = QString::fromStdString(FixedText(end["peak_rate"].toDouble(), 1));
  EXPECT_EQ(listed, alarmRate);
  EXPECT_EQ(cell("alarm_rate_percent"), alarmRate);
  EXPECT_EQ(cell("peak_rate_percent"), peakRate);
  EXPECT_GE(end["peak_rate"].toDouble(), end["alarm_rate"].toDouble());
  EXPECT_GE(listed.toDouble(), form->VideoAlterLimenUpDown->Position()) << "the zone's rate crossed the threshold";
  EXPECT_EQ(end["zone"], QJsonValue(true));
  EXPECT_EQ(cell("zone"), "1");
}

// The day's entries and exits on the broker at start are the record's, and no 0 comes
// before them: a retained 0 would stand in Home Assistant for the real count until the next
// visit. The window reads them once the writer has opened the record, without waiting.
TEST_F(WatchFormMqtt, DoorCountsAtStartAreTheRecordsWithNoZeroBeforeThem) {
  const auto savedHistory = TWatchForm::HistoryFile;
  const QString history = folder.filePath("history.sqlite");
  TWatchForm::HistoryFile = [history] { return history; };
  struct TRestore {
    std::function<QString()> Saved;
    ~TRestore() { TWatchForm::HistoryFile = Saved; }
  } restore{savedHistory};
  {
    TVisitStore store(history.toStdString());
    const double now = static_cast<double>(std::time(nullptr));
    const TDoorPassage passages[] = {TDoorPassage::In, TDoorPassage::In, TDoorPassage::In, TDoorPassage::Out};
    int i = 0;
    for (TDoorPassage passage : passages) {
      TVisit visit;
      visit.Cycle = "c" + std::to_string(i);
      visit.Camera = "Qelvane虚拟摄像头";
      visit.Found = visit.Alarm = now - 4 + i++;  // moments ago: today, after midnight's opening
      visit.Zone = true;
      visit.Passage = passage;
      store.Add(visit);
    }
  }
  TSubscriber remote(broker.Port(), {"shop/+/entries_today", "shop/+/occupancy"});
  ASSERT_TRUE(remote.WaitSubscribed());
  // The scripted visitor comes 5 s into the scene, long after the first counts are sent.
  WriteIni(Settings("检测区域=0.5,0,0.5,1\n进门方向=left\n"));
  Start();
  const int entries = remote.WaitFor([](const TReceived& m) { return m.Topic.ends_with("/entries_today"); });
  const int inside = remote.WaitFor([](const TReceived& m) { return m.Topic.ends_with("/occupancy"); });
  ASSERT_GE(entries, 0);
  ASSERT_GE(inside, 0);
  EXPECT_EQ(remote.Messages()[entries].Payload, "3");
  EXPECT_EQ(remote.Messages()[inside].Payload, "2");
}

// Without a secret service the file keeps the password, and only its owner may read it.
// The people inside as the broker hears them, counted from the record as the window starts:
// at 2:00 with opening hours from 22:00 to 6:00 they count from the evening's opening the day
// before; opening hours changed on the page count them again by the new hours.
TEST_F(WatchFormMqtt, OccupancyCountsFromTheOpeningTheMomentBelongsTo) {
  const auto savedHistory = TWatchForm::HistoryFile;
  const auto savedClock = TWatchForm::Clock;
  const QString history = folder.filePath("history.sqlite");
  TWatchForm::HistoryFile = [history] { return history; };
  const QDate day(2026, 12, 13);
  const std::time_t now = QDateTime(day, QTime(2, 0)).toSecsSinceEpoch();
  TWatchForm::Clock = [now] { return now; };
  struct TRestore {
    std::function<QString()> History;
    std::function<std::time_t()> Clock;
    ~TRestore() {
      TWatchForm::HistoryFile = History;
      TWatchForm::Clock = Clock;
    }
  } restore{savedHistory, savedClock};
  {
    TVisitStore store(history.toStdString());
    const std::tuple<QDate, int, int, TDoorPassage> visits[] = {{day.addDays(-1), 22, 10, TDoorPassage::In},
                                                                {day.addDays(-1), 23, 0, TDoorPassage::In},
                                                                {day, 0, 30, TDoorPassage::Out},
                                                                {day, 1, 0, TDoorPassage::In}};
    for (const auto& [date, hour, minute, passage] : visits) {
      TVisit visit;
      visit.Cycle = std::to_string(hour * 60 + minute);
      visit.Camera = "Qelvane虚拟摄像头";
      visit.Found = visit.Alarm = static_cast<double>(QDateTime(date, QTime(hour, minute)).toSecsSinceEpoch());
      visit.Zone = true;
      visit.Greeting = "played";
      visit.Passage = passage;
      store.Add(visit);
    }
  }
  TSubscriber remote(broker.Port(), {"shop/#"});
  ASSERT_TRUE(remote.WaitSubscribed());
  // The scene's visitor raises no alarm of the window's own: the change is timed a minute.
  WriteIni(QByteArray::fromStdString("[设置]\n摄像头=Qelvane虚拟摄像头\n摄像头编号=0\n分辨率=0\n确认时间=60000\n"
                                     "[扩展]\n检测区域=0.55,0.05,0.45,0.95\n进门方向=left\n营业时间=1\n营业开始=22:00\n"
                                     "营业结束=06:00\nMQTT推送=1\nMQTT服务器=127.0.0.1\nMQTT端口=" +
                                     std::to_string(broker.Port()) + "\nMQTT主题前缀=shop\n"));
  Start();
  const std::string base = "shop/" + TopicSafe("Qelvane虚拟摄像头") + "/";
  EXPECT_GE(remote.WaitFor(Is(base + "entries_today", "1")), 0);
  // Two came in the evening, one left, one came after midnight.
  EXPECT_GE(remote.WaitFor(Is(base + "occupancy", "2")), 0);

  // Without opening hours the count runs from midnight: one left, one came.
  const size_t before = remote.Messages().size();
  form->OpeningHoursCheckBox->setChecked(false);
  EXPECT_GE(remote.WaitFor(Is(base + "occupancy", "1"), before), 0);
}

TEST_F(WatchFormMqtt, PasswordInTheFileMakesItTheOwnersAlone) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  WriteIni(Settings("MQTT用户=greeter\nMQTT密码=s3cret\n"));
  QFile(IniPath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  Start();
  dialogs->Answers.push_back(TModalResult::Ok);
  form->SaveButton->Click();
  struct stat info {};
  ASSERT_EQ(stat(QFile::encodeName(IniPath()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(ReadIni().contains("MQTT密码=s3cret"));
  // The page hides it, and an exported language file holds none of it.
  EXPECT_EQ(form->MqttPasswordEdit->text(), "s3cret");
  EXPECT_EQ(form->MqttPasswordEdit->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(lang::ExportLines({form.get()}).filter("s3cret").isEmpty());
}

// The page: what the user types takes effect when the field is left, the switch at once,
// and is what the file keeps.
TEST_F(WatchFormMqtt, PageEditsApplyAndAreSaved) {
  TSubscriber remote(broker.Port(), {"page/available"});
  ASSERT_TRUE(remote.WaitSubscribed());
  WriteIni(Settings());
  Start();
  form->MqttPrefixEdit->setText("page");
  form->MqttEditExit(form->MqttPrefixEdit);
  EXPECT_GE(remote.WaitFor(Is("page/available", "online")), 0) << "the publisher was remade with the new prefix";
  const size_t before = remote.Messages().size();
  form->MqttCheckBox->click();
  EXPECT_FALSE(form->MqttCheckBox->isChecked());
  EXPECT_GE(remote.WaitFor(Is("page/available", "offline"), before), 0);
  EXPECT_FALSE(form->MqttHostEdit->isEnabled());
  form->SaveButton->Click();
  EXPECT_TRUE(ReadIni().contains("MQTT推送=0"));
  EXPECT_TRUE(ReadIni().contains("MQTT主题前缀=page"));
}

// A prefix that cannot begin a topic is refused as the field is left: the notice names it,
// and the prefix in effect is back in the field and on the broker.
TEST_F(WatchFormMqtt, PrefixThatCannotBeginATopicIsRefusedWhereItIsTyped) {
  TSubscriber remote(broker.Port(), {"#"});
  ASSERT_TRUE(remote.WaitSubscribed());
  WriteIni(Settings("", 0, false));
  Start();
  ASSERT_GE(remote.WaitFor(Is("shop/available", "online")), 0);
  const size_t before = remote.Messages().size();
  size_t asked = dialogs->Asked.size();
  for (const QString bad : {"shop/+", "#", "shop//door", "/shop", "$SYS"}) {
    dialogs->Answers.push_back(TModalResult::Ok);
    form->MqttPrefixEdit->setText(bad);
    form->MqttEditExit(form->MqttPrefixEdit);
    EXPECT_EQ(form->MqttPrefixEdit->text(), "shop") << bad.toStdString();
    ASSERT_EQ(dialogs->Asked.size(), ++asked) << bad.toStdString();
    EXPECT_EQ(dialogs->Asked.back().Text, form->Message(TMessageText::MqttPrefixRefused) + bad);
  }
  EXPECT_FALSE(form->Message(TMessageText::MqttPrefixRefused).isEmpty());
  // The publisher was never remade: no "offline" went out.
  form->SaveButton->Click();
  EXPECT_TRUE(ReadIni().contains("MQTT主题前缀=shop\n"));
  EXPECT_LT(remote.Find(Is("shop/available", "offline"), before), 0);
}

// The greeting is recorded as its player reports it: "played" once it plays, "failed" with
// the sound system's reason when it cannot.
TEST_F(WatchFormMqtt, GreetingOutcomeIsWhatThePlayerReports) {
  struct TCase {
    const char* Sink;
    const char* Greeted;
    bool Error;
  };
  for (const TCase& c : {TCase{"fakesink", "played", false}, TCase{"no-such-sink-element", "failed", true}}) {
    SCOPED_TRACE(c.Sink);
    TWatchForm::SoundSink = c.Sink;
    TSubscriber remote(broker.Port(), {"shop/events"});
    ASSERT_TRUE(remote.WaitSubscribed());
    WriteIni(Settings("", 0, false));
    Restart();
    ASSERT_TRUE(form->WelcomeButton->isChecked()) << "the greeting is the sound of the designed state";
    form->VWAlterChange(asBegin);
    form->VWAlterChange(asAlter);
    form->VWVideoAlter(form->VW);
    // The update that tells the greeting (the last window's cycle may still send its end).
    const int greeted = remote.WaitFor([](const TReceived& m) {
      return m.Payload.find("\"type\":\"update\"") != std::string::npos &&
             m.Payload.find("\"greeted\":\"pending\"") == std::string::npos;
    });
    ASSERT_GE(greeted, 0);
    const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(remote.Messages()[greeted].Payload)).object();
    EXPECT_EQ(event["greeted"].toString(), c.Greeted);
    EXPECT_EQ(event["greeting_error"].isString(), c.Error) << remote.Messages()[greeted].Payload;
    form->VWAlterChange(asEnd);
  }
}

// qelvane-watch beside the window on one broker: it says "online" and "offline" on a topic
// of its own, and the window's entities stay available when it ends.
TEST_F(WatchFormMqtt, CompanionOnTheSameBrokerLeavesTheWindowAvailable) {
  TSubscriber remote(broker.Port(), {"shop/#"});
  ASSERT_TRUE(remote.WaitSubscribed());
  WriteIni(Settings("", 0, false));
  Start();
  ASSERT_GE(remote.WaitFor(Is("shop/available", "online")), 0);
  QProcess watch;
  watch.start(QELVANE_WATCH, {"--mqtt", "127.0.0.1:" + QString::number(broker.Port()), "--mqtt-prefix", "shop"});
  ASSERT_TRUE(watch.waitForFinished(120000));
  EXPECT_EQ(watch.exitCode(), 0) << watch.readAllStandardError().toStdString();
  EXPECT_GE(remote.WaitFor(Is("shop/qelvane-watch/available", "online")), 0);
  EXPECT_GE(remote.WaitFor(Is("shop/qelvane-watch/available", "offline")), 0);
  EXPECT_GE(remote.WaitFor(Is("shop/events")), 0) << "its visits are published";
  EXPECT_LT(remote.Find(Is("shop/available", "offline")), 0);
  TSubscriber late(broker.Port(), {"shop/available"});
  EXPECT_GE(late.WaitFor(Is("shop/available", "online", false)), 0);
}

// A broker host that never answers (it lets go after a minute, should anything wait for
// it): a field changed and left, and the window closed, while the publisher's connect waits
// for that host, leave the window painting before the host lets go.
TEST_F(WatchFormMqtt, HostThatNeverAnswersLeavesTheWindowPainting) {
  TSwallowingHost host;
  host.ReleaseAfter(60s);
  TSubscriber remote(broker.Port(), {"shop/available"});
  ASSERT_TRUE(remote.WaitSubscribed());
  WriteIni(Settings("", host.Port(), false));
  Start();
  ASSERT_TRUE(form->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return host.ConnectWaiting(); })) << "the publisher's connect is under way";
  TPaints paints(form.get());
  form->MqttPortEdit->setText(QString::number(broker.Port()));
  form->MqttEditExit(form->MqttPortEdit);
  form->update();
  ASSERT_TRUE(WaitUntil([&] { return paints.Count() > 0; }));
  EXPECT_FALSE(host.Released()) << "the window waited for the host";
  EXPECT_GE(remote.WaitFor(Is("shop/available", "online")), 0) << "the new publisher is on the broker";

  // Back to the silent host, and the window closes.
  ASSERT_TRUE(WaitUntil([&] { return !host.ConnectWaiting(); })) << "the old publisher is gone";
  form->MqttPortEdit->setText(QString::number(host.Port()));
  form->MqttEditExit(form->MqttPortEdit);
  ASSERT_TRUE(WaitUntil([&] { return host.ConnectWaiting(); }));
  form.reset();
  EXPECT_TRUE(TMqttPublisher::WaitRetired(50s));
  EXPECT_FALSE(host.Released()) << "the end waited for the host";
}

std::vector<std::string> g_hook;
void CaptureHook(QtMsgType, const QMessageLogContext& context, const QString& text) {
  if (QByteArray(context.category) == "qelvane.hook") g_hook.push_back(text.toStdString());
}

using WatchFormNeighbours = WatchFormFixture;

// Closing ends the cycle still open; the alarm command waiting for that cycle's picture
// starts nothing then.
TEST_F(WatchFormNeighbours, ClosingStartsNoAlarmCommand) {
  const QString script = folder.filePath("hook.sh");
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\ntouch \"$0.ran\"\n");
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  WriteIni(("[设置]\n允许拍照=1\n[扩展]\n报警命令=" + script + "\n").toUtf8());
  Start();
  form->AlarmCommand()->SetSnapshots(true);
  g_hook.clear();
  const QtMessageHandler before = qInstallMessageHandler(CaptureHook);
  form->AlarmCycles().AlterChanged(asBegin, 10);
  form->AlarmCycles().AlterChanged(asAlter, 30);
  EXPECT_FALSE(form->AlarmCommand()->Running()) << "it waits for the picture";
  dialogs->Answers = {TModalResult::No};
  form->Button4Click(nullptr);
  qInstallMessageHandler(before);
  EXPECT_FALSE(form->AlarmCommand()->Running());
  for (const std::string& line : g_hook) EXPECT_EQ(line.find(" runs "), std::string::npos) << line;
  form.reset();
  EXPECT_FALSE(QFile::exists(script + ".ran"));
}

}  // namespace
