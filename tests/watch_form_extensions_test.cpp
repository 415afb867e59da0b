// The page "扩展设置": the detection zone, the light-switch guard and the opening hours, in
// the settings file's section "[扩展]", on the page, and in the window's reaction to alarms
// and light changes.
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>

#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "AlertSounds.h"
#include "Language.h"
#include "VideoWindow.h"
#include "ZoneSuggestion.h"
#include "detection_core_probe.h"
#include "ExtensionSettings.h"
#include "IniFile.h"
#include "heat_builder.h"
#include "scene_alarms.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;
using namespace qelvane::testing;

namespace {

// Every value away from its default.
TExtensionSettings Unusual() {
  TExtensionSettings s;
  s.Zone = TDetectionZone{0.25, 0.1, 0.5, 0.8};
  s.LightGuard = 60;
  s.EntryDirection = TEntryDirection::Left;
  s.LeaveSound = TLeaveSound::Custom;
  s.LeaveSoundFile = "/srv/sounds/bye.wav";
  s.Hours.Enabled = true;
  s.Hours.FromMinutes = 22 * 60;
  s.Hours.ToMinutes = 6 * 60 + 30;
  s.Hours.Days = 0x1F;  // Monday to Friday
  s.HistoryDays = 30;
  s.SnapshotDays = 7;
  s.KeepFreeGB = 2;
  s.ShowHeat = true;
  return s;
}

constexpr char kUnusualSection[] =
    "[扩展]\n检测区域=0.25,0.1,0.5,0.8\n光线突变保护=60\n进门方向=left\n离开时=custom\n离开时声音文件=/srv/sounds/bye.wav\n营业时间=1\n营业开始=22:00\n营业结束=06:30\n营业日=31\n"
    "访客记录保留天数=30\n照片保留天数=7\n最少空闲空间=2\n"
    "MQTT推送=0\nMQTT服务器=\nMQTT端口=1883\nMQTT加密=0\nMQTT证书=\nMQTT用户=\nMQTT密码=\nMQTT主题前缀=qelvane\n"
    "MQTT客户端标识=\n报警命令=\n显示变化热图=1\n";

// ---- The section in the file ----

TEST(ExtensionSettingsFile, DefaultsWriteNoSectionAndRemoveAnOldOne) {
  TIniFile ini = TIniFile::FromBytes("[设置]\n阈值=12\n[扩展]\n光线突变保护=40\n");
  WriteExtensionSettings(ini, TExtensionSettings());
  EXPECT_EQ(ini.Text(), "[设置]\n阈值=12\n");
  EXPECT_EQ(ReadExtensionSettings(ini), TExtensionSettings());
}

TEST(ExtensionSettingsFile, WrittenWholeInKeyOrderAndReadBackEqual) {
  TIniFile ini = TIniFile::FromBytes("[扩展]\n营业日=3\n");
  WriteExtensionSettings(ini, Unusual());
  EXPECT_EQ(ini.Text(), kUnusualSection);
  EXPECT_EQ(ReadExtensionSettings(TIniFile::FromBytes(ini.Text())), Unusual());
}

TEST(ExtensionSettingsFile, ZoneTextKeepsFourDecimals) {
  const struct {
    TDetectionZone zone;
    const char* text;
  } cases[] = {{{0, 0, 1, 1}, "0,0,1,1"},
               {{0.123449, 0.5, 0.25, 0.3333333}, "0.1234,0.5,0.25,0.3333"},
               {{0.99996, 0, 0.00004, 1}, "1,0,0,1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ZoneText(c.zone), c.text);
    // What the file gives back is what StoredZone makes of the zone.
    TDetectionZone back;
    if (CheckZone(StoredZone(c.zone), 1000, 1000, 1, 1) == TZoneCheck::Ok) {
      ASSERT_TRUE(ParseStoredZone(c.text, back)) << c.text;
      EXPECT_EQ(back, StoredZone(c.zone)) << c.text;
    }
  }
}

TEST(ExtensionSettingsFile, AValueThatCannotBeReadGivesItsDefault) {
  using TReset = void (*)(TExtensionSettings&);
  const TReset zone = [](TExtensionSettings& s) { s.Zone.reset(); };
  const TReset guard = [](TExtensionSettings& s) { s.LightGuard = 0; };
  const TReset hours = [](TExtensionSettings& s) { s.Hours.Enabled = false; };
  const TReset direction = [](TExtensionSettings& s) { s.EntryDirection = TEntryDirection::None; };
  const TReset from = [](TExtensionSettings& s) { s.Hours.FromMinutes = TOpeningHours().FromMinutes; };
  const TReset to = [](TExtensionSettings& s) { s.Hours.ToMinutes = TOpeningHours().ToMinutes; };
  const TReset days = [](TExtensionSettings& s) { s.Hours.Days = TOpeningHours().Days; };
  const struct {
    const char* name;
    const char* key;
    const char* value;
    TReset reset;  // nullptr: the value is read
  } cases[] = {
      {"zone of three numbers", "检测区域", "0.1,0.2,0.3", zone},
      {"zone of five numbers", "检测区域", "0.1,0.2,0.3,0.4,0.5", zone},
      {"zone beyond the right edge", "检测区域", "0.5,0,0.6,1", zone},
      {"zone in per cent", "检测区域", "10,20,30,40", zone},
      {"zone of zero width", "检测区域", "0.1,0.1,0,0.5", zone},
      {"zone of words", "检测区域", "left,top,width,height", zone},
      {"zone not a number", "检测区域", "0.1,nan,0.2,0.2", zone},
      {"zone empty: none", "检测区域", "", zone},
      {"zone with blanks", "检测区域", " 0.25, 0.1 ,0.5,0.8 ", nullptr},
      {"guard above 100", "光线突变保护", "101", guard},
      {"guard below 0", "光线突变保护", "-1", guard},
      {"guard a word", "光线突变保护", "high", guard},
      {"guard in hexadecimal", "光线突变保护", "0x3C", nullptr},
      {"direction in Chinese", "进门方向", "向左", direction},
      {"direction in capitals", "进门方向", "LEFT", direction},
      {"direction right", "进门方向", "right", [](TExtensionSettings& s) { s.EntryDirection = TEntryDirection::Right; }},
      {"leaving in capitals", "离开时", "NONE", [](TExtensionSettings& s) { s.LeaveSound = TLeaveSound::Thanks; }},
      {"leaving silent", "离开时", "none", [](TExtensionSettings& s) { s.LeaveSound = TLeaveSound::None; }},
      {"hours switch a word", "营业时间", "yes", hours},
      {"opening at 24:00", "营业开始", "24:00", from},
      {"opening without a colon", "营业开始", "2200", from},
      {"closing at 06:60", "营业结束", "06:60", to},
      {"days beyond the week", "营业日", "128", days},
      {"days negative", "营业日", "-1", days},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIniFile ini;
    WriteExtensionSettings(ini, Unusual());
    ini.WriteString("扩展", c.key, c.value);
    TExtensionSettings expected = Unusual();
    if (c.reset) c.reset(expected);
    EXPECT_EQ(ReadExtensionSettings(ini), expected);
  }
}

// ---- The window ----

std::time_t LocalTime(int Year, int Month, int Day, int Hour, int Minute) {
  std::tm tm{};
  tm.tm_year = Year - 1900;
  tm.tm_mon = Month - 1;
  tm.tm_mday = Day;
  tm.tm_hour = Hour;
  tm.tm_min = Minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class ExtensionsFormTest : public WatchFormFixture {
 protected:
  void TearDown() override {
    WatchFormFixture::TearDown();
    TWatchForm::Clock = [] { return std::time(nullptr); };
  }
  // The user finished a drag on the picture, as the watch control reports it.
  void Draw(const TDetectionZone& Zone) {
    ASSERT_TRUE(form->VW->OnDetectionZoneDrawn);
    form->VW->OnDetectionZoneDrawn(Zone);
  }
  QStringList ZoneNumbers() const {
    return {form->ZoneLeftEdit->text(), form->ZoneTopEdit->text(), form->ZoneWidthEdit->text(),
            form->ZoneHeightEdit->text()};
  }
  // Watching the virtual camera, with frames analysed (their size is known).
  void Watch() {
    PickCamera(kVirtualCameraName);
    ASSERT_EQ(form->VW->WatchState(), wsWatch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->VW->Core().AnalysedFrames() > 2; }, 10000));
  }
  // A click into a time picker's text, before its character At ("09:00": 0 the hours, 3
  // the minutes), with the page shown and the window active.
  void ClickInto(TDateTimePicker* Picker, int At) {
    form->MainPageControl->SetActivePage(form->ExtendTabSheet);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* text = Picker->findChild<QLineEdit*>();
    ASSERT_TRUE(text);
    text->setCursorPosition(At);
    const QRect cursor = text->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(cursor.center().x() + 1, text->height() / 2));
  }
  // The lines of the section "[扩展]" in the file, with its head.
  QString SectionOfFile() const {
    const QString text = QString::fromUtf8(ReadIni());
    const qsizetype at = text.indexOf("[扩展]\n");
    if (at < 0) return QString();
    const qsizetype next = text.indexOf("\n[", at);
    return text.mid(at, next < 0 ? -1 : next - at + 1).trimmed() + "\n";
  }
};

TEST_F(ExtensionsFormTest, NothingSetChangesNothing) {
  Start();
  EXPECT_EQ(form->ExtensionSettings(), TExtensionSettings());
  EXPECT_FALSE(form->VW->DetectionZone());
  EXPECT_EQ(form->VW->LightGuard(), 0);
  EXPECT_EQ(ZoneNumbers(), (QStringList{"", "", "", ""}));
  EXPECT_FALSE(form->ClearZoneButton->isEnabled());
  EXPECT_FALSE(form->ClearZoneItem->Enabled());
  EXPECT_EQ(form->OpenFromEdit->text(), "09:00");
  EXPECT_EQ(form->OpenToEdit->text(), "21:00");
  EXPECT_FALSE(form->OpenFromEdit->isEnabled());
  for (const char* name : {"DayCheckBox1", "DayCheckBox7"}) {
    auto* day = dynamic_cast<TCheckBox*>(form->FindComponent(name));
    ASSERT_TRUE(day);
    EXPECT_TRUE(day->isChecked()) << name;
    EXPECT_FALSE(day->isEnabled()) << name;
  }
  PickCamera(kVirtualCameraName);
  form->SaveButton->Click();
  EXPECT_FALSE(ReadIni().contains("[扩展]")) << ReadIni().toStdString();
  Restart();
  EXPECT_EQ(form->ExtensionSettings(), TExtensionSettings());
  EXPECT_FALSE(form->IniChange);
}

TEST_F(ExtensionsFormTest, SavedRestoredAtStartUpBeforeWatchingAndShownOnThePage) {
  Start();
  Watch();
  Draw(Unusual().Zone.value());
  EXPECT_EQ(form->VW->DetectionZone(), Unusual().Zone);
  EXPECT_EQ(ZoneNumbers(), (QStringList{"25.0%", "10.0%", "50.0%", "80.0%"}));
  form->ShowExtensionSettings(Unusual());
  form->SaveButton->Click();

  // "设置" keeps its 42 keys in their order; the rest (23 keys) has its own section.
  EXPECT_EQ(IniKeys().size(), 42 + 23);
  EXPECT_EQ(IniKeys().mid(39, 3), (QStringList{"界面", "左", "上"}));
  EXPECT_EQ(SectionOfFile(), kUnusualSection);

  Restart();
  EXPECT_EQ(form->VW->WatchState(), wsWatch);
  EXPECT_EQ(form->ExtensionSettings(), Unusual());
  EXPECT_EQ(form->VW->DetectionZone(), Unusual().Zone);
  EXPECT_EQ(form->VW->LightGuard(), 60);
  EXPECT_EQ(form->VW->EntryDirection(), TEntryDirection::Left);
  EXPECT_EQ(form->VW->Core().EntryDirection(), TEntryDirection::Left);
  EXPECT_EQ(form->EntryDirectionComboBox->currentText(), "向左");
  EXPECT_TRUE(form->EntryDirectionComboBox->isEnabled());
  EXPECT_EQ(form->LeaveSoundComboBox->currentText(), "自定义");
  EXPECT_TRUE(form->LeaveSoundFileButton->isEnabled());
  EXPECT_EQ(ZoneNumbers(), (QStringList{"25.0%", "10.0%", "50.0%", "80.0%"}));
  EXPECT_TRUE(form->ClearZoneButton->isEnabled());
  EXPECT_EQ(form->LightGuardEdit->text(), "60");
  EXPECT_EQ(form->OpenFromEdit->text(), "22:00");
  EXPECT_EQ(form->OpenToEdit->text(), "06:30");
  EXPECT_TRUE(form->OpenFromEdit->isEnabled());
  EXPECT_EQ(form->HistoryDaysEdit->text(), "30");
  EXPECT_EQ(form->SnapshotJanitor()->Rules().KeepDays, 7);
  EXPECT_EQ(form->SnapshotJanitor()->Rules().KeepFreeGB, 2);
  EXPECT_TRUE(form->VW->ShowChangeHeat());
  EXPECT_TRUE(form->ChangeHeatItem->Checked());
  EXPECT_FALSE(form->IniChange);
}

// The door's direction needs a zone: without one it is disabled, with the hint beside it;
// a zone drawn enables it, a direction picked goes to the watch control and into the file;
// the zone cleared disables it again and the preview's arrow goes with the zone.
TEST_F(ExtensionsFormTest, DirectionIsChosenOnlyWithAZone) {
  Start();
  EXPECT_FALSE(form->EntryDirectionComboBox->isEnabled());
  EXPECT_FALSE(form->EntryDirectionHintLabel->isHidden());
  EXPECT_EQ(form->EntryDirectionComboBox->currentText(), "不区分");
  EXPECT_EQ(form->EntryDirectionHintLabel->Caption(), "先画出检测区域");

  Draw({0.2, 0.2, 0.5, 0.5});
  EXPECT_TRUE(form->EntryDirectionComboBox->isEnabled());
  EXPECT_TRUE(form->EntryDirectionHintLabel->isHidden());
  form->IniChange = false;
  form->EntryDirectionComboBox->setCurrentIndex(2);  // 向下
  form->EntryDirectionComboBoxChange(form->EntryDirectionComboBox);
  EXPECT_EQ(form->VW->EntryDirection(), TEntryDirection::Down);
  EXPECT_EQ(form->VW->FVideoWindow->ZoneArrowDirection(), TEntryDirection::Down);
  EXPECT_TRUE(form->IniChange);
  form->SaveButton->Click();
  EXPECT_TRUE(SectionOfFile().contains("进门方向=down\n")) << SectionOfFile().toStdString();

  form->ClearZoneButtonClick(nullptr);
  EXPECT_FALSE(form->EntryDirectionComboBox->isEnabled());
  EXPECT_FALSE(form->EntryDirectionHintLabel->isHidden());
  EXPECT_EQ(form->VW->FVideoWindow->ZoneArrowDirection(), TEntryDirection::None);
  // The direction is kept for the next zone, in the file too (qelvane-watch takes such a
  // file as without a direction).
  form->SaveButton->Click();
  EXPECT_TRUE(SectionOfFile().contains("检测区域=\n")) << SectionOfFile().toStdString();
  EXPECT_TRUE(SectionOfFile().contains("进门方向=down\n")) << SectionOfFile().toStdString();
}

// A zone drawn with more decimals than the file keeps is taken as the file keeps it.
TEST_F(ExtensionsFormTest, ZoneIsWatchedAsItWillBeRestored) {
  Start();
  Draw({0.123456, 0.2, 0.5, 0.654321});
  const TDetectionZone stored{0.1235, 0.2, 0.5, 0.6543};
  EXPECT_EQ(form->VW->DetectionZone(), stored);
  form->SaveButton->Click();
  Restart();
  EXPECT_EQ(form->VW->DetectionZone(), stored);
}

TEST_F(ExtensionsFormTest, ValuesThatCannotBeReadFallBackToTheirDefaults) {
  WriteIni("[设置]\n阈值=12\n[扩展]\n检测区域=0.5,0.5,0.9,0.9\n光线突变保护=abc\n营业时间=1\n营业开始=25:00\n"
           "营业结束=07:15\n营业日=999\n");
  Start();
  EXPECT_FALSE(terminated);
  EXPECT_TRUE(dialogs->Asked.empty());
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), 12);
  TExtensionSettings expected;
  expected.Hours.Enabled = true;
  expected.Hours.ToMinutes = 7 * 60 + 15;
  EXPECT_EQ(form->ExtensionSettings(), expected);
  EXPECT_FALSE(form->VW->DetectionZone());
}

// The defaults are the detection's: the zone, the guard and the opening hours go; the
// broker, the command and how long visits and pictures are kept are the user's and stay.
TEST_F(ExtensionsFormTest, DefaultsButtonClearsTheDetectionsExtrasAndKeepsTheUsersOwn) {
  TExtensionSettings mine = Unusual();
  mine.Mqtt.Host = "broker.lan";
  mine.Mqtt.User = "greeter";
  mine.Mqtt.Prefix = "shop";
  mine.AlarmCommand = "/usr/local/bin/door-light on";
  TExtensionSettings reset = mine;
  reset.Zone.reset();
  reset.LightGuard = 0;
  reset.Hours = TOpeningHours();
  reset.EntryDirection = TEntryDirection::None;
  reset.LeaveSound = TLeaveSound::Thanks;  // the file stays, as the greeting's does
  Start();
  form->ShowExtensionSettings(mine);
  form->SaveButton->Click();
  ASSERT_FALSE(SectionOfFile().isEmpty());
  form->IniChange = false;
  dialogs->Asked.clear();
  dialogs->Answers = {TModalResult::Yes};
  auto* defaults = dynamic_cast<TButton*>(form->FindComponent("Button5"));
  ASSERT_TRUE(defaults);
  defaults->Click();
  EXPECT_EQ(dialogs->Asked.size(), 1u);  // the defaults' own question, no other
  EXPECT_EQ(form->ExtensionSettings(), reset);
  EXPECT_FALSE(form->VW->DetectionZone());
  EXPECT_EQ(form->VW->LightGuard(), 0);
  EXPECT_EQ(form->VW->EntryDirection(), TEntryDirection::None);
  EXPECT_EQ(form->EntryDirectionComboBox->currentIndex(), 0);
  EXPECT_FALSE(form->EntryDirectionComboBox->isEnabled());
  EXPECT_EQ(form->LeaveSoundComboBox->currentIndex(), 0);
  EXPECT_EQ(ZoneNumbers(), (QStringList{"", "", "", ""}));
  EXPECT_EQ(form->SnapshotJanitor()->Rules().KeepDays, 7);
  EXPECT_TRUE(form->IniChange);
  dialogs->Answers = {TModalResult::Yes};
  form->Button4Click(nullptr);
  TIniFile saved = TIniFile::FromBytes(ReadIni().toStdString());
  EXPECT_EQ(ReadExtensionSettings(saved), reset) << ReadIni().toStdString();
}

// Each change on the page, made by the user, is asked about on closing and saved; what
// changes nothing asks nothing.
TEST_F(ExtensionsFormTest, ChangesOnThePageAreMarkedAndSavedOnClosing) {
  const auto day = [&](int Number) { return dynamic_cast<TCheckBox*>(form->FindComponent(QString("DayCheckBox%1").arg(Number))); };
  // The times are typed with the hours switched on, as the page allows it.
  const QByteArray hoursOn = "[扩展]\n营业时间=1\n";
  const struct {
    const char* name;
    QByteArray file;
    std::function<void()> change;
    const char* stored;  // nullptr: nothing changed, nothing asked
  } cases[] = {
      {"zone drawn", {}, [&] { Draw({0.5, 0, 0.5, 1}); }, "检测区域=0.5,0,0.5,1\n"},
      {"guard stepped", {}, [&] { QTest::mouseClick(form->LightGuardUpDown->UpButton(), Qt::LeftButton); },
       "光线突变保护=1\n"},
      {"guard typed", {}, [&] { Type(form->LightGuardEdit, "35"); }, "光线突变保护=35\n"},
      {"guard typed that is no number", {}, [&] { Type(form->LightGuardEdit, "x"); }, nullptr},
      {"hours switched on", {}, [&] { form->OpeningHoursCheckBox->click(); }, "营业时间=1\n"},
      {"Sunday left out", hoursOn, [&] { day(7)->click(); }, "营业日=63\n"},
      {"opening time typed", hoursOn, [&] { Type(form->OpenFromEdit, "8:30"); Leave(form->OpenFromEdit); },
       "营业开始=08:30\n"},
      {"same time typed", hoursOn, [&] { Type(form->OpenToEdit, "21:00"); Leave(form->OpenToEdit); }, nullptr},
      {"no time typed", hoursOn, [&] { Type(form->OpenToEdit, "pm"); Leave(form->OpenToEdit); }, nullptr},
      {"closing time stepped", hoursOn, [&] { ClickInto(form->OpenToEdit, 0); QTest::keyClick(form->OpenToEdit, Qt::Key_Up); },
       "营业结束=22:00\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(IniPath());
    if (!c.file.isEmpty()) WriteIni(c.file);
    Restart();
    dialogs->Asked.clear();
    c.change();
    EXPECT_EQ(form->IniChange, c.stored != nullptr);
    dialogs->Answers = {TModalResult::Yes};
    form->Button4Click(nullptr);
    if (!c.stored) {
      EXPECT_TRUE(dialogs->Asked.empty());
      EXPECT_EQ(SectionOfFile().toUtf8(), c.file);
      continue;
    }
    ASSERT_EQ(dialogs->Asked.size(), 1u);
    EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::AskSaveChangedSettings));
    EXPECT_TRUE(SectionOfFile().contains(c.stored)) << ReadIni().toStdString();
  }
}

// The opening hours' pickers read what is typed into them as hours and minutes; a key
// they cannot take leaves them as they were and shows how a time is typed.
TEST_F(ExtensionsFormTest, TimePickersReadTypedTimesAndHintAtKeysTheyRefuse) {
  WriteIni("[扩展]\n营业时间=1\n");
  Start();
  const struct {
    const char* name;
    int clickAt;  // into the text, before this character of "09:00"; -1: all selected
    const char* typed;
    const char* time;  // in the picker, and taken, once it is left
    bool hint;
  } cases[] = {
      {"four digits", 0, "2130", "21:30", false},
      {"with a colon", 0, "21:30", "21:30", false},
      {"over the whole time", -1, "2130", "21:30", false},
      {"one digit of the hours", 0, "835", "08:35", false},
      {"into the minutes", 3, "45", "09:45", false},
      {"an hour of 25: the 5 is refused", 0, "25", "02:00", true},
      {"a minute of 61: the 1 is refused", 3, "61", "09:06", true},
      {"letters", 0, "pm", "09:00", true},
      {"a point for the colon", 0, "21.30", "21:30", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form->ShowExtensionSettings(ReadExtensionSettings(TIniFile::FromBytes("[扩展]\n营业时间=1\n")));
    QToolTip::hideText();
    if (c.clickAt < 0) {
      Type(form->OpenFromEdit, c.typed);
    } else {
      ClickInto(form->OpenFromEdit, c.clickAt);
      QTest::keyClicks(form->OpenFromEdit, c.typed);
    }
    EXPECT_EQ(QToolTip::isVisible(), c.hint);
    if (c.hint) {
      EXPECT_EQ(QToolTip::text(), form->Message(TMessageText::TimeFormatHint));
    }
    form->OpenToEdit->setFocus();
    EXPECT_EQ(form->OpenFromEdit->text(), c.time);
    EXPECT_EQ(QString::fromStdString(ClockText(form->OpeningHours().FromMinutes)), c.time);
  }
  EXPECT_EQ(form->Message(TMessageText::TimeFormatHint), "请按“时:分”输入时间，例如 21:30。");
}

// Up and Down step the section at the cursor round the clock, and the step counts at once.
TEST_F(ExtensionsFormTest, TimePickersStepWithTheArrowKeys) {
  WriteIni("[扩展]\n营业时间=1\n营业开始=23:59\n");
  Start();
  const struct {
    int clickAt;
    Qt::Key key;
    const char* time;
  } steps[] = {{0, Qt::Key_Up, "00:59"}, {0, Qt::Key_Down, "23:59"}, {3, Qt::Key_Up, "23:00"},
               {3, Qt::Key_Down, "23:59"}, {3, Qt::Key_Down, "23:58"}};
  for (const auto& step : steps) {
    ClickInto(form->OpenFromEdit, step.clickAt);
    QTest::keyClick(form->OpenFromEdit, step.key);
    EXPECT_EQ(QString::fromStdString(ClockText(form->OpeningHours().FromMinutes)), step.time);
  }
  EXPECT_TRUE(form->IniChange);
}

// "从：" and "到：" name their pickers: a click on the label puts the focus there, with the
// hours ready to be typed over; a click between the times and the week days lands nowhere.
TEST_F(ExtensionsFormTest, TimeLabelsAreBoundToTheirPickers) {
  WriteIni("[扩展]\n营业时间=1\n");
  Start();
  form->MainPageControl->SetActivePage(form->ExtendTabSheet);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  for (auto [label, picker] : {std::pair{form->OpenFromLabel, form->OpenFromEdit}, {form->OpenToLabel, form->OpenToEdit}}) {
    SCOPED_TRACE(label->Caption().toStdString());
    EXPECT_EQ(label->buddy(), picker);
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, label->height() / 2));
    EXPECT_TRUE(picker->hasFocus());
    QTest::keyClicks(picker, "0715");
    form->DayCheckBox1->setFocus();
    EXPECT_EQ(picker->text(), "07:15");
  }
  // Beside each picker, and in the gap below the row, from one end of the row to the other.
  const auto days = [&] {
    QString checked;
    for (int day = 1; day <= 7; ++day)
      checked += static_cast<TCheckBox*>(form->FindComponent(QString("DayCheckBox%1").arg(day)))->isChecked() ? 'x' : '-';
    return checked;
  };
  QWidget* group = form->OpenFromEdit->parentWidget();
  const QRect row = form->OpenFromLabel->geometry().united(form->OpenToEdit->geometry());
  for (int x = row.left(); x <= row.right(); x += 4)
    for (int y : {row.bottom() + 2, row.center().y()}) {
      QWidget* hit = group->childAt(x, y);
      if (!hit) continue;
      QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(group, QPoint(x, y)));
      ASSERT_EQ(days(), "xxxxxxx") << x << "," << y << " " << hit->metaObject()->className();
    }
}

TEST_F(ExtensionsFormTest, ZoneThatHoldsNoSamplePointIsRefusedWithAWord) {
  Start();
  Watch();
  form->IniChange = false;
  // 16-pixel grid: a zone a few pixels across between two grid lines holds none.
  Draw({0.51, 0.51, 0.005, 0.005});
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::ZoneTooSmall));
  EXPECT_EQ(dialogs->Asked[0].Caption, form->Message(TMessageText::NoticeTitle));
  EXPECT_EQ(dialogs->Asked[0].Icon, TMsgIcon::Warning);
  EXPECT_FALSE(form->VW->DetectionZone());
  EXPECT_FALSE(form->IniChange);
  EXPECT_EQ(ZoneNumbers(), (QStringList{"", "", "", ""}));

  // A zone reaching beyond the picture is no zone.
  Draw({0.5, 0.5, 0.8, 0.2});
  ASSERT_EQ(dialogs->Asked.size(), 2u);
  EXPECT_EQ(dialogs->Asked[1].Text, form->Message(TMessageText::ZoneInvalid));
  EXPECT_FALSE(form->VW->DetectionZone());
  EXPECT_FALSE(form->IniChange);
}

// A drag holding only a few sample points (a wobble of the hand on the picture) is asked
// about before it replaces what is watched; four points or more are taken at once.
TEST_F(ExtensionsFormTest, AZoneOfOnlyAFewPointsIsAskedAboutBeforeItIsTaken) {
  Start();
  Watch();
  // 640 x 480 sampled every 16 px: [320, 333) x [240, 250) holds the point (320, 240).
  ASSERT_EQ(form->VW->FrameSize(), QSize(640, 480));
  ASSERT_EQ(form->VW->SamplingDistanceX(), 16);
  ASSERT_EQ(form->VW->SamplingDistanceY(), 16);
  const TDetectionZone door{0.2, 0.1, 0.5, 0.8};
  const struct {
    const char* name;
    TDetectionZone zone;
    TModalResult answer;
    bool asked, taken;
  } cases[] = {
      {"one point, answered no", {0.5, 0.5, 0.02, 0.02}, TModalResult::No, true, false},
      {"three points, answered no", {0.5, 0.5, 0.06, 0.02}, TModalResult::No, true, false},
      {"one point, answered yes", {0.5, 0.5, 0.02, 0.02}, TModalResult::Yes, true, true},
      {"four points", {0.5, 0.5, 0.04, 0.04}, TModalResult::No, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Draw(door);
    ASSERT_EQ(form->VW->DetectionZone(), door);
    form->IniChange = false;
    dialogs->Asked.clear();
    dialogs->Answers = {c.answer};
    Draw(c.zone);
    ASSERT_EQ(dialogs->Asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::AskFewZonePoints));
      EXPECT_EQ(dialogs->Asked[0].Caption, form->Message(TMessageText::QuestionTitle));
      EXPECT_EQ(dialogs->Asked[0].Buttons, TMsgButtons::YesNo);
    }
    EXPECT_EQ(form->VW->DetectionZone(), c.taken ? c.zone : door);
    EXPECT_EQ(form->IniChange, c.taken);
  }
}

// A zone is checked where it is drawn; a stored zone on the camera's frames, or a wider
// spacing later, can leave it without a point. The list says so each time, and the zone
// stays as it is.
TEST_F(ExtensionsFormTest, AZoneLeftWithoutAPointIsToldInTheList) {
  const auto told = [&] { return LogTexts().count(form->Message(TMessageText::ZoneWithoutPoint)); };
  WriteIni("[扩展]\n检测区域=0.51,0.51,0.005,0.005\n");
  Start();
  ASSERT_TRUE(form->VW->DetectionZone()) << "no frames to check it on yet";
  EXPECT_EQ(told(), 0);
  Watch();
  ASSERT_TRUE(QTest::qWaitFor([&] { return told() == 1; }, 5000)) << LogTexts().join("\n").toStdString();
  const uint64_t analysed = form->VW->Core().AnalysedFrames();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->VW->Core().AnalysedFrames() > analysed + 3; }, 5000));
  QTest::qWait(50);
  EXPECT_EQ(told(), 1) << "once for the run";
  EXPECT_TRUE(form->VW->DetectionZone());

  // One point at 16 px, none at 24.
  dialogs->Answers = {TModalResult::Yes};
  Draw({0.5, 0.5, 0.02, 0.02});
  ASSERT_EQ(form->VW->DetectionZone(), (TDetectionZone{0.5, 0.5, 0.02, 0.02}));
  const uint64_t drawn = form->VW->Core().AnalysedFrames();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->VW->Core().AnalysedFrames() > drawn + 3; }, 5000));
  QTest::qWait(50);
  EXPECT_EQ(told(), 1);
  form->SamplingDistanceXUpDown->SetPosition(24);
  ASSERT_EQ(form->VW->SamplingDistanceX(), 24);
  EXPECT_TRUE(QTest::qWaitFor([&] { return told() == 2; }, 5000));
}

// The full-screen picture is a frameless window that stays on top: a box about the zone
// drawn on it belongs to it, or it would open behind it.
TEST_F(ExtensionsFormTest, BoxesAboutADrawnZoneShowOverTheFaceInUse) {
  Start();
  Watch();
  form->FaceComboBox->SetItemIndex(4);
  form->FaceComboBoxCloseUp(form->FaceComboBox);
  TVideoWindow* picture = form->VW->FVideoWindow;
  ASSERT_TRUE(picture->FullScreen());
  ASSERT_TRUE(picture->isWindow());
  dialogs->Answers = {TModalResult::No};
  Draw({0.5, 0.5, 0.02, 0.02});      // a few points: asked
  Draw({0.51, 0.51, 0.005, 0.005});  // none: refused
  ASSERT_EQ(dialogs->Asked.size(), 2u);
  EXPECT_EQ(dialogs->Asked[0].Parent, picture);
  EXPECT_EQ(dialogs->Asked[1].Parent, picture);

  picture->SetFullScreen(false);
  Draw({0.51, 0.51, 0.005, 0.005});
  ASSERT_EQ(dialogs->Asked.size(), 3u);
  EXPECT_EQ(dialogs->Asked[2].Parent, form.get());
}

TEST_F(ExtensionsFormTest, ContextMenuAndClearButtonClearTheZone) {
  Start();
  Draw({0.2, 0.2, 0.6, 0.6});
  ASSERT_TRUE(form->VW->OnContextMenu);
  form->VW->OnContextMenu(form->VW->mapToGlobal(QPoint(20, 20)));
  QMenu* menu = form->ZoneMenu->Menu();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(form->ClearZoneItem->Caption(), "清除检测区域");
  EXPECT_TRUE(form->ClearZoneItem->Enabled());
  form->IniChange = false;
  form->ClearZoneItem->Action()->trigger();
  menu->hide();
  EXPECT_FALSE(form->VW->DetectionZone());
  EXPECT_TRUE(form->IniChange);
  EXPECT_EQ(ZoneNumbers(), (QStringList{"", "", "", ""}));
  EXPECT_FALSE(form->ClearZoneItem->Enabled());
  EXPECT_FALSE(form->ClearZoneButton->isEnabled());

  Draw({0.2, 0.2, 0.6, 0.6});
  form->IniChange = false;
  form->ClearZoneButton->Click();
  EXPECT_FALSE(form->VW->DetectionZone());
  EXPECT_TRUE(form->IniChange);
}

// ---- The change heat and the zone suggested from it ----

// The menu item shows the heat over the picture and is written into the file at once, as
// the language is; the zone drawn meanwhile still waits to be saved.
TEST_F(ExtensionsFormTest, HeatMapItemShowsTheHeatAndIsKeptAtOnce) {
  StartWithoutCamera();  // no frames of its own, whose grid would replace the heat given
  const QList<QAction*> items = form->ZoneMenu->Menu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0], form->ClearZoneItem->Action());
  EXPECT_EQ(items[1], form->ChangeHeatItem->Action());
  EXPECT_EQ(items[2], form->LanguageItem->Action());
  EXPECT_EQ(form->ChangeHeatItem->Caption(), "显示变化热图");
  EXPECT_TRUE(items[1]->isCheckable());
  EXPECT_FALSE(items[1]->isChecked());
  EXPECT_FALSE(form->VW->ShowChangeHeat());

  constexpr THeatGrid grid{640, 480, 16, 16, 0, 0, 40, 30};
  TDetectionCoreProbe(form->VW->Core()).SetHeat(test::THeatBuilder(grid).Visit({30, 5, 36, 25}).Heat());
  Draw({0.2, 0.2, 0.5, 0.5});
  ASSERT_TRUE(form->IniChange);
  items[1]->trigger();
  EXPECT_TRUE(form->VW->ShowChangeHeat());
  EXPECT_TRUE(items[1]->isChecked());
  const THeatCells& shown = form->VW->FVideoWindow->Heat();
  ASSERT_FALSE(shown.Empty());
  EXPECT_EQ(shown.Cells.size(), QSize(40, 30));
  EXPECT_NE(qAlpha(shown.Cells.pixel(32, 10)), 0);  // where the visit was
  EXPECT_EQ(qAlpha(shown.Cells.pixel(5, 10)), 0);
  EXPECT_TRUE(SectionOfFile().endsWith("显示变化热图=1\n")) << SectionOfFile().toStdString();
  EXPECT_TRUE(SectionOfFile().contains("检测区域=\n")) << "the zone is not saved with it";
  EXPECT_TRUE(form->IniChange);

  // Taken again about once a second, not only when switched on.
  TDetectionCoreProbe(form->VW->Core()).SetHeat(test::THeatBuilder(grid).Visit({2, 5, 8, 25}).Heat());
  EXPECT_TRUE(QTest::qWaitFor([&] { return qAlpha(form->VW->FVideoWindow->Heat().Cells.pixel(5, 10)) != 0; },
                              TVideoWatchWindow::kHeatRefreshMs * 3));

  Restart();
  EXPECT_TRUE(form->VW->ShowChangeHeat());
  EXPECT_TRUE(form->ChangeHeatItem->Checked());
  EXPECT_FALSE(form->VW->DetectionZone());
  form->ChangeHeatItem->Action()->trigger();
  EXPECT_FALSE(form->VW->ShowChangeHeat());
  EXPECT_FALSE(form->ChangeHeatItem->Checked());
  EXPECT_TRUE(form->VW->FVideoWindow->Heat().Empty());
  EXPECT_FALSE(ReadIni().contains("[扩展]")) << "nothing else set: no section";
  Restart();
  EXPECT_FALSE(form->VW->ShowChangeHeat());
}

// The grid of 640 x 480 frames at the designed spacing (16 px): 40 x 30 points. The door is
// on the right of the picture; a monitor in the top left corner flickers all day.
class ZoneSuggestionFormTest : public ExtensionsFormTest {
 protected:
  static constexpr THeatGrid kGrid{640, 480, 16, 16, 0, 0, 40, 30};
  static constexpr TGridRect kDoor{28, 4, 36, 26}, kMonitor{0, 0, 6, 5};

  // Three visits through the door and 20 s of the empty room.
  static TChangeHeat DoorHeat() {
    test::THeatBuilder heat(kGrid);
    for (int i = 0; i < 3; ++i) heat.Visit(kDoor, kMonitor).Quiet(8, kMonitor);
    return heat.Quiet(4, kMonitor).Heat();
  }
  void SetHeat(const TChangeHeat& Heat) { TDetectionCoreProbe(form->VW->Core()).SetHeat(Heat); }
  void Suggest(const TChangeHeat& Heat) {
    SetHeat(Heat);
    form->MainPageControl->SetActivePage(form->ExtendTabSheet);
    form->SuggestZoneButton->Click();
  }
  // What the page and the preview show now.
  QString Line() const { return form->ZoneSuggestionLabel->isHidden() ? QString() : form->ZoneSuggestionLabel->Caption(); }
  bool Pending() const {
    return form->TakeZoneButton->isEnabled() && form->DropZoneButton->isEnabled() && form->VW->ProposedZone();
  }
  void ExpectNothingPending() const {
    EXPECT_FALSE(form->TakeZoneButton->isEnabled());
    EXPECT_FALSE(form->DropZoneButton->isEnabled());
    EXPECT_FALSE(form->VW->ProposedZone());
    EXPECT_FALSE(form->ZoneProposalPending());
  }
};

// Not a dead end: how many visits and how many seconds of the empty scene it still needs.
TEST_F(ZoneSuggestionFormTest, TooLittleSeenSaysHowLongToWait) {
  StartWithoutCamera();
  const struct {
    const char* name;
    int visits;
    double quiet;
    const char* line;
  } cases[] = {
      {"nothing seen", 0, 0, "还要看到 3 次有人经过、10 秒无人的画面，请稍后再试。"},
      {"one visit, the empty room long enough", 1, 20, "还要看到 2 次有人经过，请稍后再试。"},
      {"every visit, 5.2 s of the empty room", 3, 5.2, "还要看到 5 秒无人的画面，请稍后再试。"},
      {"two visits, 9.8 s", 2, 9.8, "还要看到 1 次有人经过、1 秒无人的画面，请稍后再试。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::THeatBuilder heat(kGrid);
    for (int i = 0; i < c.visits; ++i) heat.Visit(kDoor);
    heat.Quiet(c.quiet);
    Suggest(heat.Heat());
    ASSERT_TRUE(form->ZoneSuggestion());
    EXPECT_EQ(form->ZoneSuggestion()->Status, TZoneSuggestion::TStatus::TooLittleSeen);
    EXPECT_EQ(Line(), c.line);
    EXPECT_TRUE(form->ZoneDrawLabel->isHidden());
    ExpectNothingPending();
  }
  EXPECT_FALSE(form->VW->DetectionZone());
  EXPECT_FALSE(form->IniChange);
}

TEST_F(ZoneSuggestionFormTest, ChangesThatGatheredNowhereLeaveTheZoneToTheHand) {
  StartWithoutCamera();
  // Every change was where the picture changes all the time.
  test::THeatBuilder heat(kGrid);
  for (int i = 0; i < 3; ++i) heat.Visit(kMonitor).Quiet(8, kMonitor);
  Suggest(heat.Heat());
  ASSERT_TRUE(form->ZoneSuggestion());
  EXPECT_EQ(form->ZoneSuggestion()->Status, TZoneSuggestion::TStatus::NothingGathered);
  EXPECT_EQ(Line(), "变化没有集中在哪一处，无法建议区域；请在监控画面上拖出区域。");
  ExpectNothingPending();
}

// "采用" takes zone and threshold in one click, as a zone drawn and a threshold typed: both
// marked for saving and saved, the outline in place of the dashes, the door's direction
// stored before now shown and choosable.
TEST_F(ZoneSuggestionFormTest, TakingTheProposalSetsTheZoneAndThresholdAsDrawnAndTyped) {
  WriteIni("[扩展]\n进门方向=left\n");
  StartWithoutCamera();
  ASSERT_FALSE(form->EntryDirectionComboBox->isEnabled());
  const TZoneSuggestion expected = SuggestZone(DoorHeat());
  ASSERT_EQ(expected.Status, TZoneSuggestion::TStatus::Ready);
  ASSERT_TRUE(expected.Separated);
  ASSERT_NE(expected.Threshold, form->VideoAlterLimenUpDown->Position());
  // Round the door and clear of the monitor.
  EXPECT_LE(expected.Zone.Left, 28.0 / 40);
  EXPECT_GE(expected.Zone.Left + expected.Zone.Width, 35.0 / 40);
  EXPECT_GT(expected.Zone.Left, 6.0 / 40);

  Suggest(DoorHeat());
  ASSERT_TRUE(Pending());
  EXPECT_EQ(form->VW->ProposedZone(), expected.Zone);
  const QString threshold = QString::number(expected.Threshold);
  EXPECT_EQ(Line(), QString("建议的区域已用虚线标出：阈值 %1%（无人时 %2，有人时 %3）。")
                        .arg(threshold, FormatRate(expected.QuietRate), FormatRate(expected.VisitRate)));
  EXPECT_EQ(form->VW->FVideoWindow->ProposedZoneCaption(),
            QString("阈值 %1%  无人 %2  有人 %3").arg(threshold, FormatRate(expected.QuietRate), FormatRate(expected.VisitRate)));
  EXPECT_FALSE(form->VW->DetectionZone()) << "nothing taken yet";
  EXPECT_FALSE(form->IniChange);

  form->TakeZoneButton->Click();
  const TDetectionZone zone = StoredZone(expected.Zone);
  EXPECT_EQ(form->VW->DetectionZone(), zone);
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), expected.Threshold);
  EXPECT_EQ(form->VW->VideoAlterLimen(), expected.Threshold);
  EXPECT_TRUE(form->IniChange);
  EXPECT_EQ(form->VW->FVideoWindow->ZoneOutline(), QRectF(zone.Left, zone.Top, zone.Width, zone.Height));
  EXPECT_EQ(form->VW->FVideoWindow->ZoneArrowDirection(), TEntryDirection::Left);
  EXPECT_TRUE(form->EntryDirectionComboBox->isEnabled());
  EXPECT_TRUE(form->EntryDirectionHintLabel->isHidden());
  EXPECT_FALSE(ZoneNumbers()[0].isEmpty());
  ExpectNothingPending();
  EXPECT_EQ(Line(), QString("已采用建议的区域，阈值改为 %1%。").arg(expected.Threshold));

  form->SaveButton->Click();
  const TIniFile saved = TIniFile::FromBytes(ReadIni().toStdString());
  EXPECT_EQ(saved.ReadInteger("设置", "阈值"), expected.Threshold);
  EXPECT_EQ(saved.ReadString("扩展", "检测区域"), ZoneText(zone));
  Restart();
  EXPECT_EQ(form->VW->DetectionZone(), zone);
  EXPECT_EQ(form->VW->VideoAlterLimen(), expected.Threshold);
  EXPECT_EQ(Line(), "") << "a new start has nothing suggested";
  EXPECT_FALSE(form->ZoneDrawLabel->isHidden());
}

// "取消" leaves everything as it was: the zone drawn before, the threshold, nothing to save.
TEST_F(ZoneSuggestionFormTest, DroppingTheProposalChangesNothing) {
  StartWithoutCamera();
  const TDetectionZone mine{0.1, 0.1, 0.4, 0.8};
  Draw(mine);
  form->IniChange = false;
  const int threshold = form->VideoAlterLimenUpDown->Position(), watched = form->VW->VideoAlterLimen();
  Suggest(DoorHeat());
  ASSERT_TRUE(Pending());
  ASSERT_NE(form->ZoneSuggestion()->Threshold, threshold);
  form->DropZoneButton->Click();
  EXPECT_EQ(form->VW->DetectionZone(), mine);
  EXPECT_EQ(form->VW->FVideoWindow->ZoneOutline(), QRectF(mine.Left, mine.Top, mine.Width, mine.Height));
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), threshold);
  EXPECT_EQ(form->VW->VideoAlterLimen(), watched);
  EXPECT_FALSE(form->IniChange);
  ExpectNothingPending();
  EXPECT_EQ(Line(), "");
  EXPECT_FALSE(form->ZoneDrawLabel->isHidden());
  EXPECT_FALSE(form->ZoneSuggestion());
}

// A proposal waits only until the picture or the zone it was made for changes.
TEST_F(ZoneSuggestionFormTest, APendingProposalIsDroppedByANewClickAZoneDrawnOrAnotherCamera) {
  Start();
  Watch();
  ASSERT_EQ(form->VW->Core().ChangeHeat().Grid(), kGrid) << "the designed spacing on the virtual camera";
  const struct {
    const char* name;
    std::function<void()> action;
  } cases[] = {
      {"a zone drawn", [&] { Draw({0.1, 0.1, 0.3, 0.3}); }},
      {"the zone cleared", [&] { form->ClearZoneButton->Click(); }},
      {"another camera", [&] { PickCamera(kVirtualCameraName); }},
      {"another format", [&] { Pick(form->VideoDescriptionComboBox, 2); }},
      {"a new click that finds too little", [&] { Suggest(test::THeatBuilder(kGrid).Heat()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Draw({0, 0, 1, 1});  // a zone to clear; on these frames its grid is the whole picture's
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->VW->Core().ChangeHeat().Grid() == kGrid; }, 5000));
    Suggest(DoorHeat());
    ASSERT_TRUE(Pending());
    c.action();
    EXPECT_FALSE(form->VW->ProposedZone());
    EXPECT_FALSE(form->TakeZoneButton->isEnabled());
    EXPECT_FALSE(form->ZoneProposalPending());
    Pick(form->VideoDescriptionComboBox, 0);
  }
}

// Changes that hardly stand out from the empty scene (a shadow over the door now and then)
// still give a zone, with a word that its threshold rests on little.
TEST_F(ZoneSuggestionFormTest, AProposalThatHardlyStandsOutSaysSo) {
  StartWithoutCamera();
  test::THeatBuilder heat(kGrid);
  for (int i = 0; i < 3; ++i) heat.Visit(kDoor).Quiet(8, {}, kDoor, 50);
  Suggest(heat.Heat());
  ASSERT_TRUE(form->ZoneSuggestion());
  const TZoneSuggestion& s = *form->ZoneSuggestion();
  ASSERT_EQ(s.Status, TZoneSuggestion::TStatus::Ready);
  EXPECT_FALSE(s.Separated);
  EXPECT_TRUE(Pending());
  const QString threshold = QString::number(std::min(s.Threshold, form->VideoAlterLimenUpDown->Max()));
  EXPECT_EQ(Line(), QString("已用虚线标出，但区域里的变化与无人时差别很小：阈值 %1%（无人时 %2）。")
                        .arg(threshold, FormatRate(s.QuietRate)));
  EXPECT_EQ(form->VW->FVideoWindow->ProposedZoneCaption(),
            QString("阈值 %1%  无人 %2  有人不明显").arg(threshold, FormatRate(s.QuietRate)));
}

// A language chosen while a proposal waits: the page's line and the preview's caption in
// its words.
TEST_F(ZoneSuggestionFormTest, ThePendingProposalSpeaksTheLanguageChosenMeanwhile) {
  StartWithoutCamera();
  Suggest(DoorHeat());
  ASSERT_TRUE(Pending());
  form->ChooseLanguage(lang::FindLanguageFile("English"));
  EXPECT_TRUE(Line().startsWith("Suggested zone dashed on the picture: threshold ")) << Line().toStdString();
  EXPECT_TRUE(form->VW->FVideoWindow->ProposedZoneCaption().startsWith("Threshold "));
  EXPECT_TRUE(form->ZoneDrawLabel->isHidden());
  EXPECT_TRUE(Pending());
}

// The line after "采用" tells what was taken: a threshold typed afterwards does not turn up
// in it when another language is chosen.
TEST_F(ZoneSuggestionFormTest, TheTakenLineKeepsTheTakenThresholdInAnotherLanguage) {
  StartWithoutCamera();
  Suggest(DoorHeat());
  ASSERT_TRUE(Pending());
  form->TakeZoneButton->Click();
  const int taken = form->VideoAlterLimenUpDown->Position();
  ASSERT_EQ(Line(), QString("已采用建议的区域，阈值改为 %1%。").arg(taken));
  form->VideoAlterLimenUpDown->SetPosition(taken + 5);
  form->ChooseLanguage(lang::FindLanguageFile("English"));
  EXPECT_EQ(Line(), QString("Zone taken; the threshold is now %1%.").arg(taken));
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), taken + 5) << "the typed threshold stays";
}

// What the feature is for: on the virtual camera, the suggestion taken with one click
// greets its visitors. A minute of watching is the camera's scripted scene played into a
// core of the test's own at the window's options, its heat handed to the window's core;
// then the window watches the camera's own visitor come, through the zone and with the
// threshold taken.
TEST_F(ZoneSuggestionFormTest, TheSuggestionTakenWithOneClickGreetsTheVirtualCamerasVisitors) {
  struct TGreetings : IAlarmCycleListener {
    void CycleGreeted(const TAlarmCycle& Cycle) override { Cycles.push_back(Cycle); }
    std::vector<TAlarmCycle> Cycles;
  } greetings;
  Start();
  Watch();
  ASSERT_EQ(form->VW->Core().ChangeHeat().Grid(), kGrid);
  form->AlarmCycles().AddListener(&greetings);

  TSceneAlarms seen;
  TDetectionCore& core = seen.Core();
  const TWatchCore& window = form->VW->Core();
  core.SetSamplingFrameDistance(window.SamplingFrameDistance());
  core.SetSamplingDistanceX(window.SamplingDistanceX());
  core.SetSamplingDistanceY(window.SamplingDistanceY());
  core.SetSamplingColorFluctuate(window.SamplingColorFluctuate());
  core.SetVideoAlterLimen(window.VideoAlterLimen());
  core.SetAlterTriggerTime(window.AlterTriggerTime());
  core.SetAlterDistanceTime(window.AlterDistanceTime());
  core.SetAlterLockedTime(window.AlterLockedTime());
  core.SetEnabledLearn(window.EnabledLearn());
  TScriptedScene scene;
  std::vector<uint8_t> frame(640 * 480 * 3);
  const double seconds = 3 * kSceneCycleSeconds + kVisitEnterSeconds - 1;  // three visits and the room after them
  for (long n = 0; n < seconds * TSceneAlarms::kFramesPerSecond; ++n) {
    scene.Render(static_cast<double>(n) / TSceneAlarms::kFramesPerSecond, frame.data(), 640, 480, 640 * 3);
    seen.Frame(n, frame.data(), frame.size(), TFrameFormat{640, 480, 640 * 3});
  }
  ASSERT_EQ(core.ChangeHeat().Grid(), kGrid);
  SetHeat(core.ChangeHeat());
  form->SuggestZoneButton->Click();
  ASSERT_TRUE(Pending()) << Line().toStdString();
  const TZoneSuggestion s = *form->ZoneSuggestion();
  EXPECT_TRUE(s.Separated);
  form->TakeZoneButton->Click();
  ASSERT_EQ(form->VW->DetectionZone(), StoredZone(s.Zone));
  ASSERT_EQ(form->VW->VideoAlterLimen(), s.Threshold);

  // The visitor comes once in every 20 s of the camera's scene.
  greetings.Cycles.clear();
  const auto greeted = [&] {
    for (const TAlarmCycle& cycle : greetings.Cycles)
      if (cycle.Zone && cycle.Greeting == TGreetingOutcome::Played) return true;
    return false;
  };
  EXPECT_TRUE(QTest::qWaitFor(greeted, static_cast<int>((kSceneCycleSeconds + kVisitSeconds) * 1000)))
      << greetings.Cycles.size() << " alarms, zone " << ZoneText(s.Zone) << ", threshold " << s.Threshold;
  EXPECT_TRUE(LogTexts().last().startsWith(form->Message(TMessageText::AlarmLine))) << LogTexts().last().toStdString();
  form->AlarmCycles().RemoveListener(&greetings);
}

// ---- The alarm and the opening hours ----

class OpeningHoursFormTest : public ExtensionsFormTest {
 protected:
  void SetUp() override {
    ExtensionsFormTest::SetUp();
    // No camera of its own: its frames would move the rate the alarm is raised with.
    StartWithoutCamera();
    form->StatusTimer->SetEnabled(false);
    form->SoundTimer->Fire();  // the first tick after start-up sets the sound controls
  }
  // An alarm at local time Now, raised on another thread as the streaming thread does, and
  // the greeting's start it posts.
  void AlarmAt(std::time_t Now) {
    TWatchForm::Clock = [Now] { return Now; };
    TDetectionCoreProbe(form->VW->Core()).FrameDifference = 7.26;
    std::thread streaming([this] { form->VW->FVideoAlterEvent(form->VW->Core()); });
    streaming.join();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
};

TEST_F(OpeningHoursFormTest, OutsideTheHoursNoGreetingAndTheLineSaysSo) {
  TExtensionSettings settings;
  settings.Hours = {true, 22 * 60, 6 * 60, 0x1F};  // 22:00 to 06:00, Monday to Friday
  form->ShowExtensionSettings(settings);
  // 2026-12-14 is a Monday.
  const struct {
    const char* name;
    std::time_t at;
    bool greets;
  } cases[] = {
      {"Monday 21:59", LocalTime(2026, 12, 14, 21, 59), false},
      {"Monday 22:00", LocalTime(2026, 12, 14, 22, 0), true},
      {"Tuesday 05:59, Monday's night", LocalTime(2026, 12, 15, 5, 59), true},
      {"Tuesday 06:00", LocalTime(2026, 12, 15, 6, 0), false},
      {"Tuesday 12:00", LocalTime(2026, 12, 15, 12, 0), false},
      {"Friday 23:30", LocalTime(2026, 12, 18, 23, 30), true},
      {"Saturday 03:00, Friday's night", LocalTime(2026, 12, 19, 3, 0), true},
      {"Saturday 23:00, Saturday is off", LocalTime(2026, 12, 19, 23, 0), false},
      {"Sunday 03:00, Saturday's night", LocalTime(2026, 12, 20, 3, 0), false},
      {"Monday 01:00, Sunday's night", LocalTime(2026, 12, 21, 1, 0), false},
  };
  int alarms = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form->StopSoundButton->Click();
    form->TrayIcon->HideBalloonHint();
    AlarmAt(c.at);
    ++alarms;
    EXPECT_EQ(LogTexts().last(), c.greets ? QString("*警报!7.3%") : "*警报!打烊 7.3%");
    // Wider than its column, the line shows whole as a tip.
    EXPECT_EQ(form->EventListView->topLevelItem(form->EventListView->ItemCount() - 1)->toolTip(2), LogTexts().last());
    EXPECT_EQ(form->EventListView->ItemImageIndex(form->EventListView->ItemCount() - 1), 0);
    // The greeting starts, or nothing is asked of the sound output at all.
    EXPECT_EQ(form->StopSoundButton->isEnabled(), c.greets);
    EXPECT_EQ(form->Sounds().Playing(), c.greets);
    // The rest of the alarm is the same inside and outside the hours.
    EXPECT_TRUE(form->TrayIcon->BalloonShown());
    EXPECT_EQ(form->AlarmCountLabel->Caption(), QString::number(alarms));
  }
}

TEST_F(OpeningHoursFormTest, WithoutHoursEveryAlarmGreets) {
  for (std::time_t at : {LocalTime(2026, 12, 19, 23, 0), LocalTime(2026, 12, 20, 3, 0)}) {
    form->StopSoundButton->Click();
    AlarmAt(at);
    EXPECT_EQ(LogTexts().last(), "*警报!7.3%");
    EXPECT_TRUE(form->StopSoundButton->isEnabled());
  }
}

// ---- The light-switch guard ----

// A frame of one grey level in the analysis's own layout.
struct TGreyFrame {
  explicit TGreyFrame(uint8_t Level) : Pixels(kWidth * kHeight * 3, Level) {}
  static constexpr int kWidth = 64, kHeight = 48;
  std::vector<uint8_t> Pixels;
};

class LightGuardFormTest : public ExtensionsFormTest {
 protected:
  void SetUp() override {
    ExtensionsFormTest::SetUp();
    StartWithoutCamera();  // only the frames shown here
    form->SamplingFrameDistanceUpDown->SetPosition(1);  // every frame analysed
    form->VW->SetWatchState(wsWatch);
    form->VW->SetEnabledWatch(true);
  }
  void TearDown() override {
    form->VW->SetWatchState(wsStop);
    ExtensionsFormTest::TearDown();
  }
  // Frames of these grey levels, delivered on another thread as the streaming thread does.
  void Show(std::initializer_list<uint8_t> Levels) {
    std::thread streaming([this, Levels] {
      for (uint8_t level : Levels) {
        const TGreyFrame frame(level);
        form->VW->Core().AnalyseFrame(0.0, frame.Pixels.data(), frame.Pixels.size(),
                               TFrameFormat{TGreyFrame::kWidth, TGreyFrame::kHeight, TGreyFrame::kWidth * 3});
      }
    });
    streaming.join();
    QTest::qWait(50);
  }
  QStringList LightLines() const { return LogTexts().filter(form->Message(TMessageText::LightChange)); }
};

TEST_F(LightGuardFormTest, ALampSwitchedOnAndOffGivesOneLineEach) {
  ASSERT_TRUE(form->OnlyShowAlarmCheckBox->isChecked());  // the lines show all the same
  form->LightGuardUpDown->SetPosition(50);
  EXPECT_EQ(form->VW->LightGuard(), 50);
  Show({30, 30, 30, 200, 200, 200, 200});
  for (int tick = 0; tick < 10; ++tick) form->VW->Core().TickAlterCounts();  // a second later
  Show({30, 30, 30});
  EXPECT_EQ(LightLines(), (QStringList{form->Message(TMessageText::LightChange) + "100.0%", form->Message(TMessageText::LightChange) + "100.0%"}));
  EXPECT_TRUE(LogTexts().filter(form->Message(TMessageText::AlarmLine)).isEmpty());
}

TEST_F(LightGuardFormTest, OffItWritesNothing) {
  Show({30, 30, 30, 200, 200, 200, 200, 30, 30, 30});
  EXPECT_TRUE(LightLines().isEmpty());
}

}  // namespace
