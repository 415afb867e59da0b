// The watch control as a toolkit component (TWatchControl, "TVideoWatchWindow" in layouts):
// its entry in the class table, its stored properties by name, and its alarm events on the
// user-interface thread: in the order raised, with the rate of their moment, and none from
// a watch run that has ended.
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <thread>

#include "Dialogs.h"
#include "detection_core_probe.h"
#include "Properties.h"
#include "Registry.h"
#include "WatchControl.h"
#include "wav_file.h"

using namespace qelvane;
using namespace qelvane::toolkit;

namespace {

// A window whose handlers are found by name, as the layout binds them; each handler notes
// what it saw, the watch control's alarm rate included.
class TAlarmHandlers : public TForm {
  Q_OBJECT

 public:
  TWatchControl* VW = nullptr;
  QStringList Calls;
  Q_INVOKABLE void VWVideoAlter(QObject* Sender) {
    Calls << QStringLiteral("VWVideoAlter %1 %2").arg(Sender->objectName()).arg(VW->AlterRate());
  }
  Q_INVOKABLE void VWAlterChange(int AlterState) {
    Calls << QStringLiteral("VWAlterChange %1 %2").arg(AlterState).arg(VW->AlterRate());
  }
};

class WatchComponentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterWatchControl(); }
  void SetUp() override {
    form.VW = dynamic_cast<TWatchControl*>(CreateComponent("TVideoWatchWindow", &form, &form));
    ASSERT_NE(form.VW, nullptr);
    form.VW->SetName("VW");
    ASSERT_EQ(BindEvent(form.VW, "OnVideoAlter", &form, "VWVideoAlter"), TBindStatus::Ok);
    ASSERT_EQ(BindEvent(form.VW, "OnAlterChange", &form, "VWAlterChange"), TBindStatus::Ok);
  }
  // What the streaming thread does at an alarm: the rate is set, then the events go out.
  void RaiseFromAnotherThread(std::initializer_list<std::pair<double, int>> events) {
    TWatchControl* vw = form.VW;
    std::thread streaming([vw, events] {
      for (const auto& [rate, state] : events) {
        TDetectionCoreProbe(vw->Core()).FrameDifference = rate;
        if (state < 0)
          vw->FVideoAlterEvent(vw->Core());
        else
          vw->FAlterChangeEvent(static_cast<TAlterState>(state));
      }
      TDetectionCoreProbe(vw->Core()).FrameDifference = 0.5;  // the rate moves on before the window gets to the events
    });
    streaming.join();
  }

  TAlarmHandlers form;
};

constexpr int kVideoAlter = -1;

TEST_F(WatchComponentTest, RegisteredByTheProgramUnderItsLayoutName) {
  EXPECT_EQ(form.VW->ClassName(), "TVideoWatchWindow");
  EXPECT_EQ(form.VW->Owner(), &form);
  EXPECT_EQ(form.VW->parentWidget(), &form);
  RegisterWatchControl();  // a second time changes nothing
  EXPECT_EQ(RegisteredClasses().count("TVideoWatchWindow"), 1);
}

TEST_F(WatchComponentTest, StoredPropertiesByName) {
  const std::pair<const char*, QVariant> cases[] = {
      {"WatchState", "wsStop"},         {"DisplayText", true},           {"CompressionQuality", 77},
      {"TakeCount", 3},                 {"VideoRecDescriptionIndex", 0}, {"AudioInputLineIndex", 0},
      {"Left", 12},                     {"Hint", "监控画面。"},          {"Tag", 99}};
  for (const auto& [path, value] : cases) {
    EXPECT_EQ(SetProperty(form.VW, path, value), TPropStatus::Ok) << path;
    EXPECT_EQ(GetProperty(form.VW, path), value) << path;
  }
  EXPECT_EQ(SetProperty(form.VW, "WatchState", "wsTake"), TPropStatus::Ok);
  EXPECT_EQ(form.VW->WatchState(), wsTake);
}

TEST_F(WatchComponentTest, BackPictureFromStoredData) {
  QImage image(QSize(32, 24), QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray file;
  QBuffer buffer(&file);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  const QByteArray kind = "TJPEGImage";
  const quint32 n = static_cast<quint32>(file.size());
  const QByteArray data = char(kind.size()) + kind + QByteArray(reinterpret_cast<const char*>(&n), 4) + file;
  ASSERT_EQ(SetProperty(form.VW, "BackPicture.Data", data), TPropStatus::Ok);
  EXPECT_EQ(form.VW->BackPicture().size(), QSize(32, 24));
}

TEST_F(WatchComponentTest, AlarmEventsRunHereInTheOrderRaisedWithTheRateOfTheirMoment) {
  RaiseFromAnotherThread({{12.5, asBegin}, {30.25, asAlter}, {30.25, kVideoAlter}, {4, asLocked}});
  EXPECT_TRUE(form.Calls.isEmpty()) << "nothing runs on the streaming thread";
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Calls, (QStringList{"VWAlterChange 1 12.5", "VWAlterChange 2 30.25", "VWVideoAlter VW 30.25",
                                     "VWAlterChange 5 4"}));
  EXPECT_EQ(form.VW->AlterRate(), 4.0) << "the rate of the last event delivered";
}

TEST_F(WatchComponentTest, EventsOfAnEndedWatchRunAreDropped) {
  RaiseFromAnotherThread({{40, asAlter}, {40, kVideoAlter}});
  form.VW->Stop();  // the pause button: queued before, delivered after
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.Calls.isEmpty()) << form.Calls.join(", ").toStdString();
  // Events of the run that follows are delivered.
  RaiseFromAnotherThread({{11, asBegin}});
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Calls, (QStringList{"VWAlterChange 1 11"}));
}

TEST_F(WatchComponentTest, WithoutAHandlerTheAlarmPlaysTheControlsSoundFile) {
  const QString file = QDir::temp().filePath(QStringLiteral("qelvane-alter-%1.wav").arg(QCoreApplication::applicationPid()));
  {
    const std::vector<std::uint8_t> tone = test::ToneWav(8000, 200, 440);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(tone.data()), static_cast<qint64>(tone.size()));
  }
  form.VW->SetAlterSoundFileName(file);
  RaiseFromAnotherThread({{20, kVideoAlter}});  // bound: the handler runs instead
  QCoreApplication::processEvents();
  EXPECT_EQ(form.VW->AlterSoundOutcome().State, TWaveOutcome::None);
  form.VW->OnVideoAlter = nullptr;
  RaiseFromAnotherThread({{20, kVideoAlter}});
  QCoreApplication::processEvents();
  EXPECT_NE(form.VW->AlterSoundOutcome().State, TWaveOutcome::None);
  form.VW->Stop();
  QFile::remove(file);
}

TEST_F(WatchComponentTest, TextAndCaptionByName) {
  ASSERT_EQ(SetProperty(form.VW, "Text", QString("门口")), TPropStatus::Ok);
  ASSERT_EQ(SetProperty(form.VW, "caption", QString("门口 监控中")), TPropStatus::Ok);
  EXPECT_EQ(form.VW->Text(), "门口");
  EXPECT_EQ(GetProperty(form.VW, "Caption"), "门口 监控中");
}

TEST_F(WatchComponentTest, QuestionsGoThroughTheDialogSeam) {
  auto scripted = std::make_unique<TScriptedDialogs>();
  TScriptedDialogs* dialogs = scripted.get();
  dialogs->Answers = {TModalResult::Cancel, TModalResult::Ok};
  auto previous = SetDialogs(std::move(scripted));
  EXPECT_FALSE(form.VW->Confirm("结束录制提示", "continue?"));
  EXPECT_TRUE(form.VW->Confirm("结束录制提示", "continue?"));
  ASSERT_EQ(dialogs->Asked.size(), 2u);
  EXPECT_EQ(dialogs->Asked[0].Caption, "结束录制提示");
  EXPECT_EQ(dialogs->Asked[0].Buttons, TMsgButtons::OkCancel);
  SetDialogs(std::move(previous));
}

}  // namespace

#include "watch_component_test.moc"
