// The main window: built from the packed layout, its two-stage start-up, the close
// paths, the About page's height and the application-wide error handler.
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <utility>

#include "Application.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "Properties.h"
#include "StdCtrls.h"
#include "TrayIcon.h"
#include "VideoWatchWindow.h"
#include "WatchControl.h"
#include "WatchForm.h"
#include "tray_presence.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;

namespace {

// The window as designed, watching nothing.
class WatchFormTest : public qelvane::testing::WatchFormFixture {
 protected:
  // Runs the fixture's own set-up before starting the window, so every test below begins from a
  // form that has been built and started without a camera.
  void SetUp() override {
    WatchFormFixture::SetUp();
    StartWithoutCamera();
  }
  // Lookup goes through the form by component name, so the names used below are those the layout
  // gives.
  TComponent* Find(const char* name) const { return form->FindComponent(name); }
  // A missing name, or a component that is no TControl, yields nullptr rather than a widget.
  QWidget* Widget(const char* name) const {
    auto* c = dynamic_cast<TControl*>(Find(name));
    return c ? c->Widget() : nullptr;
  }
};

// One expected control; a null parent, caption or hint leaves that property unchecked, and the tab
// sheets pass a null parent.
struct ControlCase {
  const char* name;
  const char* className;
  const char* parent;
  QRect geometry;  // empty: not checked
  const char* caption;
  const char* hint;
};

TEST_F(WatchFormTest, DirectChildrenAndPagesStandAsDesigned) {
  const ControlCase cases[] = {
      {"VW", "TVideoWatchWindow", "WatchForm", {12, 16, 297, 217}, nullptr, "监控画面。"},
      {"Label1", "TLabel", "WatchForm", {9, 251, 48, 12}, "变化率：", "视频变化率。"},
      {"AlterStatePanel", "TShape", "WatchForm", {143, 248, 62, 21}, nullptr, "状态指示器。"},
      {"AlterStateLabel", "TLabel", "WatchForm", {146, 250, 55, 15}, "----", "状态指示器。"},
      {"FaceComboBox", "TComboBox", "WatchForm", {256, 248, 53, 20}, nullptr, nullptr},
      {"ListView1", "TListView", "WatchForm", {12, 279, 297, 115}, nullptr, "警报记录。"},
      {"Panel1", "TPanel", "WatchForm", {}, nullptr, nullptr},
      {"Button1", "TButton", "Panel1", {}, "开始监控(&P)", "开始监控。"},
      {"Button4", "TButton", "Panel1", {}, "退出(&X)", "退出。"},
      {"Bevel1", "TBevel", "WatchForm", {318, 16, 2, 415}, nullptr, nullptr},
      {"PageControl1", "TPageControl", "WatchForm", {}, nullptr, nullptr},
      {"SaveButton", "TButton", "WatchForm", {510, 408, 75, 21}, "保存设置(&S)", "保存设置。"},
      {"ShortcutTabSheet", "TTabSheet", nullptr, {}, "快捷选择", nullptr},
      {"AnalyseTabSheet", "TTabSheet", nullptr, {}, "警报逻辑", nullptr},
      {"SensitiveTabSheet", "TTabSheet", nullptr, {}, "采样分析", nullptr},
      {"WaveTabSheet", "TTabSheet", nullptr, {}, "警报设置", nullptr},
      {"ReportTabSheet", "TTabSheet", nullptr, {}, "统计报告", "统计数据。"},
      {"ExtendTabSheet", "TTabSheet", nullptr, {}, "扩展设置", "检测区域、光线突变保护和营业时间。"},
      {"AboutTabSheet", "TTabSheet", nullptr, {}, "关于软件", nullptr},
      {"CameraComboBox", "TComboBox", "ShortcutTabSheet", {}, nullptr, "选择摄像头。"},
      {"Edit6", "TEdit", "AnalyseTabSheet", {}, nullptr, nullptr},
      {"GroupBox7", "TGroupBox", "SensitiveTabSheet", {}, "图像参数", nullptr},
      {"message1", "TLabel", "WatchForm", {}, nullptr, nullptr},
  };
  // An ASSERT failing inside this loop ends the whole test, so the cases after a missing component
  // go unchecked; SCOPED_TRACE tells which case failed.
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    TComponent* component = Find(c.name);
    ASSERT_TRUE(component);
    EXPECT_EQ(component->ClassName(), c.className);
    // The owner is the form itself, even for controls placed inside Panel1 or a tab sheet:
    // ownership is flat while the parent widget varies.
    EXPECT_EQ(component->Owner(), form.get());
    QWidget* w = Widget(c.name);
    ASSERT_TRUE(w);
    if (c.parent) {
      // The parent is matched by name through AsComponent, so the direct parent widget must itself
      // be a component, not a bare Qt container between them.
      TComponent* parent = AsComponent(w->parentWidget());
      ASSERT_TRUE(parent);
      EXPECT_EQ(parent->Name(), c.parent);
    }
    // A default-constructed QRect is empty, so the cases written with {} skip the geometry check.
    if (!c.geometry.isEmpty()) {
      // Labels size themselves to their text in the font at hand: their place is binding.
      if (component->ClassName() == "TLabel") EXPECT_EQ(w->pos(), c.geometry.topLeft());
      else EXPECT_EQ(w->geometry(), c.geometry);
    }
    if (c.caption) {
      EXPECT_EQ(GetProperty(component, "Caption").toString(), QString::fromUtf8(c.caption));
    }
    if (c.hint) {
      EXPECT_EQ(GetProperty(component, "Hint").toString(), QString::fromUtf8(c.hint));
    }
  }
  EXPECT_EQ(form->Message(TMessageText::ProgramStarted), "程序启动");
  EXPECT_EQ(form->Message(TMessageText::QuestionTitle), "询问");
  // isVisibleTo judges against the form, so message1 counts as hidden even while the form itself
  // is shown.
  EXPECT_FALSE(Widget("message1")->isVisibleTo(form.get()));
}

TEST_F(WatchFormTest, StartsInTwoStages) {
  EXPECT_EQ(form->size(), QSize(597, 441));
  EXPECT_EQ(form->pos(), QPoint(275, 138));
  ASSERT_TRUE(form->VW && form->EventListView && form->MainPageControl && form->ScaleShape && form->StartTimeLabel);
  // The rate bar starts with no width before any change rate has been measured.
  EXPECT_EQ(form->ScaleShape->width(), 0);
  EXPECT_EQ(form->MainPageControl->ActivePage(), form->ShortcutTabSheet);
  EXPECT_EQ(form->VW->TakeCount(), 1);
  EXPECT_EQ(form->VW->TakeTime(), 1);
  // The label holds year-month-day, then hours:minutes:seconds:milliseconds; month, day and hour
  // may have one digit, and milliseconds follow a colon, not a dot.
  EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d\d:\d\d:\d{3}$)")
                  .match(form->StartTimeLabel->text())
                  .hasMatch())
      << form->StartTimeLabel->text().toStdString();
  // The start-up line: "0", the start time, "程序启动", and no icon.
  ASSERT_EQ(form->EventListView->topLevelItemCount(), 1);
  EXPECT_EQ(form->EventListView->ItemCaption(0), "0");
  const QStringList sub = form->EventListView->SubItems(0);
  ASSERT_EQ(sub.size(), 2);
  // The list's time column must be a leading part of the label followed by a colon, which ties
  // both to the same start time.
  EXPECT_TRUE(form->StartTimeLabel->text().startsWith(sub[0] + ":")) << sub[0].toStdString();
  EXPECT_EQ(sub[1], "程序启动");
  // Not watching: the window stays visible even with the start-minimised option.
  EXPECT_TRUE(form->isVisible());
  // The title must no longer carry the start-up marker, so the second stage has finished.
  EXPECT_FALSE(form->windowTitle().contains("初始化中"));
}

// A readable field reaches the component the layout and the language files name; a field
// bound to a neighbour of its class (UpDown1 for UpDown2) would still open the window.
TEST_F(WatchFormTest, ReadableFieldsReachTheLayoutsControls) {
  const std::pair<TComponent*, const char*> cases[] = {
      {form->MainPageControl, "PageControl1"},
      {form->DividerBevel, "Bevel1"},
      {form->RateBarBevel, "Bevel2"},
      {form->ButtonPanel, "Panel1"},
      {form->StartButton, "Button1"},
      {form->PauseButton, "Button3"},
      {form->ChangeRateLabel, "Label2"},
      {form->StartTimeLabel, "Label13"},
      {form->WatchDurationLabel, "Label14"},
      {form->AlarmCountCaptionLabel, "Label15"},
      {form->AlarmCountLabel, "Label19"},
      {form->EventListView, "ListView1"},
      {form->CameraImageGroupBox, "GroupBox7"},
      {form->BrightnessUpDown, "UpDown1"},
      {form->ContrastUpDown, "UpDown2"},
      {form->HueUpDown, "UpDown3"},
      {form->SaturationUpDown, "UpDown4"},
      {form->SharpnessUpDown, "UpDown5"},
      {form->GammaUpDown, "UpDown6"},
      {form->CustomSoundPlayer, "MediaPlayer1"},
      {form->LogoImage, "erioewry"},
      {form->OpenFromLabel, "Label53"},
      {form->OpenToLabel, "Label54"},
      // The components the window makes itself, named as the layout and language files know them.
      {form->StatusTimer, "Timer1"},
      {form->SoundTimer, "Timer2"},
      {form->TabImageList, "ImageList1"},
      {form->EventImageList, "ImageList2"},
      {form->TrayIcon, "TrayIcon1"},
      {form->SoundFileDialog, "OpenDialog1"},
      {form->LanguageFileDialog, "OpenDialog2"},
      {form->TrayMenu, "PopupMenu1"},
      {form->ZoneMenu, "PopupMenu2"},
  };
  // Each pair is copied; the pointers are what get compared.
  for (auto [field, name] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(field);
    // Pointer identity, not class: a field bound to UpDown1 instead of UpDown2 fails here even
    // though both are the same kind of control.
    EXPECT_EQ(field, Find(name));
  }
}

TEST_F(WatchFormTest, ExitButtonClosesWithoutTheTrayQuestion) {
  // With the tray option on, this shows that the exit button's path skips the tray question
  // anyway.
  ASSERT_TRUE(form->MinTrayCheckBox->isChecked());
  form->Button4Click(nullptr);
  EXPECT_TRUE(dialogs->Asked.empty());
  // DirectnessClose records that the close came from the exit path rather than the close box.
  EXPECT_TRUE(form->DirectnessClose);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->CameraImageGroupBox->isEnabled());
}

TEST_F(WatchFormTest, CloseBoxAsksAndYesKeepsItInTheTray) {
  qelvane::testing::TrayPresence tray(true);  // without one the window is minimised instead (faces tests)
  // The list is filled with the faces used while watching, including full screen, so the test can
  // see whether closing trims it.
  form->FaceComboBox->Items()->SetCommaText(form->Message(TMessageText::FacesWhileWatching));
  // The fake dialogs hand out queued answers in order; the one Yes answers the tray question.
  dialogs->Answers = {TModalResult::Yes};
  form->close();
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, "要最小化到托盘吗？");
  EXPECT_EQ(dialogs->Asked[0].Caption, "询问");
  EXPECT_EQ(dialogs->Asked[0].Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(dialogs->Asked[0].Icon, TMsgIcon::Question);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->TrayIcon->IconVisible());
  // Kept in the tray, the window goes on as it was: the face list keeps its full screen.
  EXPECT_EQ(form->FaceComboBox->Items()->CommaText(), "常用,列表,小型,托盘,全屏");
}

// No tray presence is set up here; the No answer closes the window outright.
TEST_F(WatchFormTest, CloseBoxAnsweredNoCloses) {
  dialogs->Answers = {TModalResult::No};
  form->close();
  EXPECT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->TrayIcon->IconVisible());
  // A real close stops watching, unlike the tray case.
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  EXPECT_FALSE(form->CameraImageGroupBox->isEnabled());
  // Four faces remain, against five when the window is only kept in the tray: the full-screen face
  // is dropped on closing.
  EXPECT_EQ(form->FaceComboBox->Items()->CommaText(), "常用,列表,小型,托盘");
}

TEST_F(WatchFormTest, AboutPageReachesOverTheButtonsAndOtherPagesKeepAGap) {
  // The bottom edge of the save button, which the About page must reach.
  const int bottom = form->SaveButton->y() + form->SaveButton->height();
  // The user picks the About page in the rows of tabs, then the first page again.
  const auto& tabs = form->MainPageControl->RowButtons();
  // tabs[7] is taken as the About page's tab and tabs[0] as the first page's.
  ASSERT_EQ(tabs.size(), 8u);
  QTest::mouseClick(tabs[7], Qt::LeftButton);
  EXPECT_EQ(form->MainPageControl->ActivePage(), form->AboutTabSheet);
  // On the About page the page control's bottom edge meets SaveButton's bottom, so the page
  // reaches over the button row.
  EXPECT_EQ(form->MainPageControl->y() + form->MainPageControl->height(), bottom);
  QTest::mouseClick(tabs[0], Qt::LeftButton);
  EXPECT_EQ(form->MainPageControl->ActivePage(), form->ShortcutTabSheet);
  // Every other page ends 8 px above the save button's top edge.
  EXPECT_EQ(form->SaveButton->y() - (form->MainPageControl->y() + form->MainPageControl->height()), 8);
}

TEST_F(WatchFormTest, ErrorInAHandlerShowsTheFixedTextAndEnds) {
  bool ended = false;
  // Terminate is replaced so that the handler's end of the program only sets a flag instead of
  // ending the test process.
  Application()->Terminate = [&] { ended = true; };
  // Queued, the throwing call runs later inside event processing, so the exception reaches the
  // application-wide handler rather than this test's stack.
  QMetaObject::invokeMethod(form.get(), [] { throw std::runtime_error("坏了"); }, Qt::QueuedConnection);
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  // The shown text is the fixed message, a carriage return, then the exception's own what() text.
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::UnexpectedError) + QChar('\r') + "坏了");
  EXPECT_TRUE(dialogs->Asked[0].Text.startsWith("程序运行出现异常情况"));
  EXPECT_TRUE(ended);
  // The handler also stops the status timer, so no further ticks run while the program ends.
  EXPECT_FALSE(form->StatusTimer->Enabled());
}

}  // namespace

