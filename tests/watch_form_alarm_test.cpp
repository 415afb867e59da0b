// The main window's alarm reaction: the status indicator, the event list, the balloon, the
// alarm count, the change-rate bar and the greeting muted from the tray, driven by the
// watch control's events.
#include <QMenu>

#include <functional>
#include <thread>

#include "AlertSounds.h"

#include "WatchControl.h"
#include "detection_core_probe.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;
using namespace qelvane::testing;

namespace {

class AlarmFormTest : public WatchFormFixture {
 protected:
  // Starts without a camera, then stops StatusTimer, so status ticks happen only when a test calls
  // Fire.
  void SetUp() override {
    WatchFormFixture::SetUp();
    StartWithoutCamera();
    form->StatusTimer->SetEnabled(false);  // the test counts its ticks itself
    control = form->VW;
    ASSERT_NE(control, nullptr);
    // The indicator as each handler leaves it.
    const TStateEvent change = control->OnAlterChange;
    // Each wrapper runs the form's own handler first, then records the indicator. Looks thus gets
    // one entry per event, in the order raised. The wrappers must be installed after start-up so
    // that the captured handler is the form's.
    control->OnAlterChange = [this, change](int State) {
      change(State);
      Looks << Look();
    };
    const TNotifyEvent alter = control->OnVideoAlter;
    control->OnVideoAlter = [this, alter](QObject* Sender) {
      alter(Sender);
      Looks << Look();
    };
  }
  QString Look() const {
    // Gives, for example, "clRed 警报": the panel's brush colour name, a space, then the label
    // caption.
    return GetProperty(form->AlterStatePanel, "Brush.Color").toString() + " " + form->AlterStateLabel->Caption();
  }
  // Raises the events on another thread, as the streaming thread does, at the given rate.
  void Raise(std::initializer_list<int> Events, double Rate = 7.26) {
    // Sets the frame difference the core reports. The alarm line, the balloon and the rate bar
    // read it as the change rate.
    TDetectionCoreProbe(form->VW->Core()).FrameDifference = Rate;
    // Each entry is either kVideoAlter or a TAlterState value cast from int. join, then
    // processEvents, lets whatever the handlers queued for the GUI thread run before the test
    // asserts.
    std::thread streaming([this, Events] {
      for (int e : Events) {
        if (e == kVideoAlter) control->FVideoAlterEvent(control->Core());
        else control->FAlterChangeEvent(static_cast<TAlterState>(e));
      }
    });
    streaming.join();
    QCoreApplication::processEvents();
  }
  // Marks a video-alter event in Raise's list. Every other value is passed on as an alter state.
  static constexpr int kVideoAlter = -1;
  TWatchControl* control = nullptr;
  QStringList Looks;
};

// 7.26 is logged as 7.3%. The alarm line (row 2) alone gets image 0, and its caption "2" is its
// row number. The count goes from 41 to 42, and firing AlterStateTimer after the end turns the
// indicator back to green.
TEST_F(AlarmFormTest, FullCycleColoursTheIndicatorWritesTheListAndCounts) {
  form->OnlyShowAlarmCheckBox->setChecked(false);
  form->AlarmCountLabel->SetCaption("41");
  Raise({asBegin, asAlter, kVideoAlter, asLocked, asEnd});
  EXPECT_EQ(Looks, (QStringList{"clFuchsia 发现异动", "clRed 警报", "clRed 警报", "clFuchsia 锁定", "clLime 警报结束"}));
  EXPECT_EQ(LogTexts(), (QStringList{"程序启动", "发现异动", "*警报!7.3%", "锁定", "警报结束"}));
  EXPECT_EQ(form->EventListView->ItemImageIndex(2), 0);
  EXPECT_EQ(form->EventListView->ItemImageIndex(3), -1);
  EXPECT_EQ(form->EventListView->ItemCaption(2), "2");
  EXPECT_EQ(form->AlarmCountLabel->Caption(), "42");
  EXPECT_TRUE(form->AlterStateTimer->Enabled());
  form->AlterStateTimer->Fire();
  EXPECT_EQ(Look(), "clGreen 正在监控");
}

TEST_F(AlarmFormTest, OnlyAlarmLinesWhileOnlyAlarmsAreShown) {
  ASSERT_TRUE(form->OnlyShowAlarmCheckBox->isChecked());
  // With only alarms shown, just the alarm line joins the start line, while the indicator still
  // passes through every state.
  Raise({asBegin, asAlter, kVideoAlter, asLocked, asEnd});
  EXPECT_EQ(LogTexts(), (QStringList{"程序启动", "*警报!7.3%"}));
  EXPECT_EQ(Looks.last(), "clLime 警报结束");
}

TEST_F(AlarmFormTest, CancelledTriggerTurnsLimeThenGreen) {
  form->OnlyShowAlarmCheckBox->setChecked(false);
  Raise({asBegin, asCancel});
  EXPECT_EQ(Looks, (QStringList{"clFuchsia 发现异动", "clLime 异动解除"}));
  EXPECT_EQ(LogTexts().mid(1), (QStringList{"发现异动", "异动解除"}));
  form->AlterStateTimer->Fire();
  EXPECT_EQ(Look(), "clGreen 正在监控");
}

TEST_F(AlarmFormTest, AlarmLineShowsTheRateWithOneDecimal) {
  // One decimal is kept, with rounding: 7.26 gives 7.3, 12 gives 12.0 and 0.04 gives 0.0.
  const std::pair<double, const char*> cases[] = {{7.26, "*警报!7.3%"}, {12, "*警报!12.0%"}, {0.04, "*警报!0.0%"}};
  for (const auto& [rate, text] : cases) {
    Raise({kVideoAlter}, rate);
    EXPECT_EQ(LogTexts().last(), text) << rate;
  }
}

// With a door direction the line and the balloon say which way the visitor went; a way not
// known leaves both as they are without a direction.
TEST_F(AlarmFormTest, AlarmLineAndBalloonSayInOrOut) {
  const struct {
    TDoorPassage passage;
    const char* line;
  } cases[] = {{TDoorPassage::In, "*警报!7.3%（进门）"},
               {TDoorPassage::Out, "*警报!7.3%（出门）"},
               {TDoorPassage::Unknown, "*警报!7.3%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(DoorPassageName(c.passage));
    // The passage is set on the core before each raise and read back through AlterPassage, so line
    // and balloon are checked against the same value.
    TDetectionCoreProbe(form->VW->Core()).Passage = c.passage;
    Raise({kVideoAlter});
    EXPECT_EQ(control->AlterPassage(), c.passage);
    EXPECT_EQ(LogTexts().last(), c.line);
    ASSERT_TRUE(form->TrayIcon->BalloonShown());
    // The balloon's last line is the alarm line without its "*警报!" prefix, for example "7.3%（进门）".
    EXPECT_EQ(form->TrayIcon->BalloonText().split('\r').last(), QString(c.line).mid(QString("*警报!").size()));
  }
}

TEST_F(AlarmFormTest, BalloonShowsTheAlarmAndHidesAfterFiftyTicks) {
  form->TrayHintCheckBox->setChecked(true);
  Raise({kVideoAlter}, 12);
  ASSERT_TRUE(form->TrayIcon->BalloonShown());
  EXPECT_EQ(form->TrayIcon->BalloonTitle(), form->Message(TMessageText::TrayTitle));
  // The three balloon lines are the alarm message, the time and the rate, joined by carriage
  // returns.
  const QStringList lines = form->TrayIcon->BalloonText().split('\r');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], form->Message(TMessageText::AlarmBalloon));
  EXPECT_TRUE(QDateTime::fromString(lines[1], "yyyy-M-d H:mm:ss").isValid()) << lines[1].toStdString();
  EXPECT_EQ(lines[2], "12.0%");
  EXPECT_EQ(form->HideTrayHintTime, 50);
  // HideTrayHintTime starts at 50, so the balloon lasts through 49 ticks and goes on the 50th.
  for (int tick = 0; tick < 49; ++tick) form->StatusTimer->Fire();
  EXPECT_TRUE(form->TrayIcon->BalloonShown());
  form->StatusTimer->Fire();
  EXPECT_FALSE(form->TrayIcon->BalloonShown());

  // With tray hints off, an alarm shows no balloon and leaves the countdown at 0.
  form->TrayHintCheckBox->setChecked(false);
  Raise({kVideoAlter});
  EXPECT_FALSE(form->TrayIcon->BalloonShown());
  EXPECT_EQ(form->HideTrayHintTime, 0);
}

TEST_F(AlarmFormTest, BarAndRateTextFollowTheChangeRateWhileWatching) {
  struct {
    const char* name;
    int bevel;
    double rate;
    int width;
    const char* text;
  } const cases[] = {
      {"over 100", 55, 150.0, 53, "100.0%"},
      {"just under half", 55, 49.9, 25, "49.9%"},
      {"no rate yet", 55, -1.0, 25, "49.9%"},
      {"same width, the number follows", 55, 49.2, 25, "49.2%"},
      {"a small rate", 55, 2.0, 1, "2.0%"},
      {"falls to nothing: an empty bar says 0", 55, 0.0, 0, "0.0%"},
      {"a rate under one bar pixel is told", 55, 1.4, 0, "1.4%"},
  };
  // Cases run in order against the same form, so each one starts from what the previous one left.
  // A rate of -1 leaves both the bar and the text as 49.9 set them.
  form->VW->SetWatchState(wsWatch);
  for (const auto& c : cases) {
    form->RateBarBevel->resize(c.bevel, form->RateBarBevel->height());
    TDetectionCoreProbe(form->VW->Core()).FrameDifference = c.rate;
    // Rates 0.0 and 1.4 both give an empty bar but different texts, so the text does not follow
    // from the bar width.
    form->StatusTimer->Fire();
    EXPECT_EQ(form->ScaleShape->width(), c.width) << c.name;
    EXPECT_EQ(form->ChangeRateLabel->Caption(), c.text) << c.name;
  }
  // Not watching: nothing moves.
  form->VW->SetWatchState(wsTake);
  TDetectionCoreProbe(form->VW->Core()).FrameDifference = 10.0;
  form->StatusTimer->Fire();
  EXPECT_EQ(form->ScaleShape->width(), 0);
  // Outside wsWatch a tick changes nothing: the width and the "1.4%" text are still those of the
  // last case.
  EXPECT_EQ(form->ChangeRateLabel->Caption(), "1.4%");
  form->VW->SetWatchState(wsStop);
}

// Whole days go into the day field; a duration has no calendar, so year and month stay 0.
TEST(WatchDurationText, CountsWholeDays) {
  // Milliseconds in a day. 3723004 is 3600000 + 120000 + 3000 + 4, that is 01:02:03:004, and 400
  // days stay in the day field.
  constexpr qint64 kDay = 86400000;
  const struct {
    qint64 ms;
    const char* text;
  } cases[] = {
      {0, "0000-0-0 00:00:00:000"},
      {3723004, "0000-0-0 01:02:03:004"},
      {kDay - 1, "0000-0-0 23:59:59:999"},
      {kDay, "0000-0-1 00:00:00:000"},
      {kDay + 61000, "0000-0-1 00:01:01:000"},
      {31 * kDay + 3723004, "0000-0-31 01:02:03:004"},
      {400 * kDay + 23 * 3600000 + 5, "0000-0-400 23:00:00:005"},
      {-5000, "0000-0-0 00:00:00:000"},  // the clock set back after the start
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.ms), c.text) << c.ms;
}

TEST_F(AlarmFormTest, WatchDurationOnTheReportPage) {
  form->VW->SetWatchState(wsWatch);
  // LongDateTime counts in days: 1/24 moves the start back an hour, and 2 below moves it back two
  // more days, giving "0000-0-2 01:00:".
  form->LongDateTime -= 1.0 / 24;  // started an hour ago
  form->StatusTimer->Fire();
  EXPECT_EQ(form->WatchDurationLabel->Caption(), "0");  // another page is shown
  form->MainPageControl->SetActivePage(form->ReportTabSheet);
  form->StatusTimer->Fire();
  EXPECT_TRUE(form->WatchDurationLabel->Caption().startsWith("0000-0-0 01:00:")) << form->WatchDurationLabel->Caption().toStdString();
  form->LongDateTime -= 2;  // two days more
  form->StatusTimer->Fire();
  EXPECT_TRUE(form->WatchDurationLabel->Caption().startsWith("0000-0-2 01:00:")) << form->WatchDurationLabel->Caption().toStdString();
  form->VW->SetWatchState(wsStop);
}

TEST_F(AlarmFormTest, EventListLimitAndClearing) {
  form->OnlyShowAlarmCheckBox->setChecked(false);
  while (form->EventListView->ItemCount() < 10000) form->EventListView->InsertItem(-1, "x", {"t", "e"});
  // At 10000 rows one more line still fits, numbered 10000. The next line clears the list and
  // starts again from 0.
  form->AddLogLine("a");
  EXPECT_EQ(form->EventListView->ItemCount(), 10001);
  EXPECT_EQ(form->EventListView->ItemCaption(10000), "10000");
  form->AddLogLine("b");
  ASSERT_EQ(form->EventListView->ItemCount(), 1);
  EXPECT_EQ(form->EventListView->ItemCaption(0), "0");
  EXPECT_EQ(LogTexts(), QStringList{"b"});

  form->AlarmCountLabel->SetCaption("5");
  // Button7 empties the list and resets the alarm count, so the next alarm is row 0 and count 1.
  dynamic_cast<TButton*>(form->FindComponent("Button7"))->Click();
  EXPECT_EQ(form->EventListView->ItemCount(), 0);
  EXPECT_EQ(form->AlarmCountLabel->Caption(), "0");
  Raise({kVideoAlter});
  EXPECT_EQ(form->EventListView->ItemCaption(0), "0");
  EXPECT_EQ(form->AlarmCountLabel->Caption(), "1");
}

// While only alarms are shown (as designed), the lines that are written keep the list
// within its limit too.
TEST_F(AlarmFormTest, EveryLineWrittenKeepsTheListWithinItsLimit) {
  ASSERT_TRUE(form->OnlyShowAlarmCheckBox->isChecked());
  const struct {
    const char* name;
    std::function<void()> write;
  } lines[] = {
      {"alarm line", [&] { Raise({kVideoAlter}); }},
      {"failure line", [&] { form->AddErrorLine("camera gone"); }},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.name);
    // Each kind of line starts from the same list of 10000 rows.
    form->EventListView->ClearItems();
    while (form->EventListView->ItemCount() < 10000) form->EventListView->InsertItem(-1, "x", {"t", "e"});
    line.write();
    ASSERT_EQ(form->EventListView->ItemCount(), 10001);
    EXPECT_EQ(form->EventListView->ItemCaption(10000), "10000");
    line.write();
    ASSERT_EQ(form->EventListView->ItemCount(), 1);
    EXPECT_EQ(form->EventListView->ItemCaption(0), "0");
  }
}

// The tray icon's menu: "显示界面" shows the window; "无声" mutes the greeting until it is
// clicked again, and shows a check while it does.
TEST_F(AlarmFormTest, TrayMenuShowsTheWindowAndMutesTheGreeting) {
  QMenu* menu = form->TrayMenu->Menu();
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0]->text(), "显示界面");
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text(), "无声");
  EXPECT_EQ(items[3], form->LanguageItem->Action());
  form->hide();
  items[0]->trigger();
  EXPECT_TRUE(form->isVisible());

  form->SoundTimer->Fire();  // the first tick after start-up sets the sound controls
  // Stops any sound, raises the events, then reports whether a greeting is playing.
  const auto greets = [&](std::initializer_list<int> Events) {
    form->StopSoundButton->Click();
    Raise(Events);
    QCoreApplication::processEvents();
    return form->Sounds().Playing();
  };
  items[2]->trigger();
  // The check mark is read after aboutToShow, so the menu's state is refreshed the way it is
  // before the user sees it.
  emit menu->aboutToShow();
  EXPECT_TRUE(items[2]->isChecked());
  EXPECT_FALSE(greets({asBegin, asAlter, kVideoAlter}));
  items[2]->trigger();
  emit menu->aboutToShow();
  EXPECT_FALSE(items[2]->isChecked());
  EXPECT_TRUE(greets({asEnd, asBegin, asAlter, kVideoAlter}));
}

}  // namespace

