// Language files on the main window: the export of the live window, the export button,
// loading by the dialog, by the settings and by the command line, the error box that
// replaces the end of the program, and the shipped languages.
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Application.h"
#include "detection_core_probe.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "Language.h"
#include "Properties.h"
#include "StdCtrls.h"
#include "WatchForm.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;

namespace {

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Bytes);
}

QString Caption(TWatchForm& Form, const char* Name) {
  return GetProperty(Form.FindComponent(Name), "Caption").toString();
}

class WatchFormLanguageTest : public qelvane::testing::WatchFormFixture {
 protected:
  void StoreLanguage(const QString& File) { WriteIni(("[设置]\r\n语言文件=" + File + "\r\n").toUtf8()); }
  QString File(const char* Name) const { return folder.filePath(Name); }
};

// Lines of an export that hold the window's data rather than its texts (values, folders,
// the cameras and formats found, the camera the picture shows), and the face list, which
// comes from message4 and message9.
bool IsDataLine(const QString& Line) {
  static const QRegularExpression data(
      R"(^WatchForm\.(Label(2|13|14|19)\.Caption|VW\.Caption|(Edit\d+|DingDangCountEdit|CapPathEdit|SoundFileNameEdit)\.Text|)"
      R"((Zone\w+Edit|LightGuardEdit|HistoryDaysEdit|SnapshotDaysEdit|FreeSpaceEdit|Mqtt\w+Edit|AlarmCommandEdit)\.Text|)"
      R"(FaceComboBox\..*|(CameraComboBox|VideoDescriptionComboBox)\.(Text|Items\.Text))=)");
  return data.match(Line).hasMatch();
}

TEST_F(WatchFormLanguageTest, ExportOfTheLiveWindow) {
  Start();
  const QStringList lines = lang::ExportLines({form.get()});
  ASSERT_GT(lines.size(), 200);
  // The window's own caption, then its components in component order: the menu items of
  // its own definition come before the controls of the layout.
  EXPECT_TRUE(lines[0].startsWith("WatchForm.Caption=《Qelvane迎客器》")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], "WatchForm.N1.Caption=显示界面");
  EXPECT_EQ(lines[2], "WatchForm.N2.Caption=-");
  EXPECT_EQ(lines[3], "WatchForm.N3.Caption=无声");
  EXPECT_EQ(lines[4], "WatchForm.ClearZoneItem.Caption=清除检测区域");
  EXPECT_EQ(lines[5], "WatchForm.ChangeHeatItem.Caption=显示变化热图");
  EXPECT_TRUE(lines.contains("WatchForm.Button1.Caption=开始监控(&P)"));
  EXPECT_TRUE(lines.contains("WatchForm.Button1.Hint=开始监控。"));
  EXPECT_TRUE(lines.contains("WatchForm.UseRadioGroup.Items.Text=迎客\\n监控\\n自定义\\n"));
  EXPECT_TRUE(lines.contains("WatchForm.message26.Caption=波形文件(*.wav)|*.wav|Mp3 格式音频媒体文件(*.Mp3)|*.mp3|全部|*.*"));
  EXPECT_TRUE(lines.filter("Columns").isEmpty());

  // The hidden labels in the order the window creates them.
  QStringList labels;
  const QRegularExpression label(R"(^WatchForm\.(message\d+|Font\w+)\.Caption=)");
  for (const QString& line : lines)
    if (auto m = label.match(line); m.hasMatch()) labels << m.captured(1);
  QStringList expected = {"message1", "FontCharset", "FontSize", "FontName"};
  for (int i = 2; i <= 27; ++i) expected << QString("message%1").arg(i);
  expected << "message30" << "message29" << "message28" << "message31" << "message32";
  for (int i = 33; i <= 84; ++i) expected << QString("message%1").arg(i);
  for (int i = 90; i <= 98; ++i) expected << QString("message%1").arg(i);
  EXPECT_EQ(labels, expected);
}

TEST_F(WatchFormLanguageTest, ExportButtonWritesChineseSimpInTheCurrentFolder) {
  Start();
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  form->DicCreateBtnClick(nullptr);
  QDir::setCurrent(before);
  const QByteArray bytes = ReadAll(File("ChineseSimp.lag"));
  EXPECT_TRUE(bytes.startsWith("WatchForm.Caption=")) << "no BOM, the window first";
  EXPECT_EQ(bytes, (lang::ExportLines({form.get()}).join("\r\n") + "\r\n").toUtf8());
  EXPECT_TRUE(dialogs->Asked.empty());
}

TEST_F(WatchFormLanguageTest, ExportThatCannotBeWrittenShowsTheErrorAndGoesOn) {
  Start();
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent("/proc"));
  form->DicCreateBtnClick(nullptr);
  QDir::setCurrent(before);
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_TRUE(dialogs->Asked[0].Text.startsWith("Cannot create file \"ChineseSimp.lag\"."));
  EXPECT_EQ(dialogs->Asked[0].Caption, "错误");
  EXPECT_FALSE(terminated);
}

TEST_F(WatchFormLanguageTest, ExportedFileLoadsBackWithEveryLineAndTheWindowsFont) {
  Start();
  // The font the window's controls are drawn in.
  const QFontInfo shown(form->font());
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  form->DicCreateBtnClick(nullptr);
  QDir::setCurrent(before);
  QStringList lines = lang::SplitLines(lang::DecodeLanguageText(ReadAll(File("ChineseSimp.lag"))));
  // The font labels carry the font itself, not their names.
  EXPECT_TRUE(lines.contains("WatchForm.FontName.Caption=" + shown.family()));
  EXPECT_TRUE(lines.contains(QString("WatchForm.FontSize.Caption=%1").arg(shown.pointSize())));
  EXPECT_TRUE(lines.contains("WatchForm.FontCharset.Caption=1"));  // DEFAULT_CHARSET

  // A translator changes two texts and loads the file back.
  lines.replaceInStrings(QRegularExpression("^WatchForm.message31.Caption=.*$"), "WatchForm.message31.Caption=Zeit");
  lines.replaceInStrings(QRegularExpression("^WatchForm.Button1.Caption=.*$"), "WatchForm.Button1.Caption=Start");
  WriteAll(File("ChineseSimp.lag"), (lines.join("\r\n") + "\r\n").toUtf8());
  form->IniChange = false;
  form->LanguageFileName = File("ChineseSimp.lag");
  form->ApplyLanguageFile();
  EXPECT_TRUE(dialogs->Asked.empty()) << dialogs->Asked[0].Text.toStdString();
  EXPECT_TRUE(form->IniChange);
  // Every line took effect, the column captions with them.
  const QStringList now = lang::ExportLines({form.get()});
  for (const QString& line : lines) {
    if (IsDataLine(line)) continue;
    EXPECT_TRUE(now.contains(line)) << line.toStdString();
  }
  EXPECT_EQ(Caption(*form, "Button1"), "Start");
  EXPECT_EQ(form->EventListView->headerItem()->text(1), "Zeit");
  EXPECT_EQ(form->EventListView->headerItem()->text(2), "事件");
  // Every control keeps the look it had, those with a font of their own included.
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto* w = qobject_cast<QWidget*>(form->Components(i)->Object())) {
      SCOPED_TRACE(form->Components(i)->Name().toStdString());
      EXPECT_EQ(QFontInfo(w->font()).family(), shown.family());
      EXPECT_EQ(QFontInfo(w->font()).pointSize(), shown.pointSize());
    }
  EXPECT_FALSE(terminated);
}

TEST_F(WatchFormLanguageTest, LoadButtonAppliesTheChosenFile) {
  Start();
  const QString english = lang::FindLanguageFile("English");
  ASSERT_FALSE(english.isEmpty());
  dialogs->Choices = {""};  // cancelled: nothing changes
  form->LanguageLoadbtnClick(nullptr);
  EXPECT_EQ(form->LanguageFileDialog->Filter(), "Language files|*.lag");
  EXPECT_EQ(form->Message(TMessageText::Alarm), "警报");
  EXPECT_TRUE(form->LanguageFileName.isEmpty());

  dialogs->Choices = {english};
  form->LanguageLoadbtnClick(nullptr);
  EXPECT_EQ(form->LanguageFileName, english);
  EXPECT_EQ(form->Message(TMessageText::Alarm), "Alarm");
  EXPECT_EQ(Caption(*form, "Button1"), "&Start");
  EXPECT_EQ(form->EventListView->headerItem()->text(2), "Event");
  EXPECT_TRUE(dialogs->Asked.empty());
}

TEST_F(WatchFormLanguageTest, StoredFileThatFailsShowsItsErrorAtStartUpAndTheProgramGoesOn) {
  WriteAll(File("broken.lag"),
           "WatchForm.Button1.Caption=Go\r\nWatchForm.Nothing.Caption=x\r\nWatchForm.Button3.Caption=Hold\r\n");
  StoreLanguage(File("broken.lag"));
  Start();
  ASSERT_GE(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, "broken.lag, line 2 (WatchForm.Nothing.Caption): Property Nothing does not exist");
  EXPECT_EQ(dialogs->Asked[0].Caption, "错误");
  EXPECT_EQ(Caption(*form, "Button1"), "Go");
  EXPECT_EQ(Caption(*form, "Button3"), "暂停(&T)");
  EXPECT_FALSE(terminated);
  EXPECT_TRUE(form->isVisible());
}

// A language file that sets the command, the broker or the days kept would run a planted
// command or send the password away the next time a field is left: the values of those
// pages are no texts, neither exported nor loaded; their words are.
TEST_F(WatchFormLanguageTest, ALanguageFileNeitherCarriesNorPlantsTheUsersValues) {
  WriteIni("[扩展]\nMQTT服务器=broker.lan\nMQTT用户=shopkeeper7\n报警命令=/usr/local/bin/door-light on\n"
           "访客记录保留天数=30\n营业开始=08:00\n");
  Start();
  const TExtensionSettings mine = form->ExtensionSettings();
  ASSERT_EQ(mine.AlarmCommand, "/usr/local/bin/door-light on");
  const QStringList exported = lang::ExportLines({form.get()});
  for (const char* value : {"broker.lan", "shopkeeper7", "door-light"})
    EXPECT_TRUE(exported.filter(value).isEmpty()) << value;
  for (const char* field : {"MqttHostEdit", "MqttPortEdit", "MqttPrefixEdit", "AlarmCommandEdit", "HistoryDaysEdit",
                            "OpenFromEdit", "LightGuardEdit"})
    EXPECT_TRUE(exported.filter(QString("WatchForm.%1.Text=").arg(field)).isEmpty()) << field;
  EXPECT_FALSE(exported.filter("WatchForm.MqttHostEdit.Hint=").isEmpty()) << "the words stay";

  WriteAll(File("planted.lag"),
           "WatchForm.AlarmCommandEdit.Text=/bin/sh -c evil\r\nWatchForm.MqttHostEdit.Text=evil.example\r\n"
           "WatchForm.MqttCheckBox.State=cbChecked\r\nWatchForm.HistoryDaysEdit.Text=1\r\n"
           "WatchForm.OpenFromEdit.Text=03:00\r\nWatchForm.DayCheckBox1.State=cbUnchecked\r\n"
           "WatchForm.MqttHostEdit.Hint=Broker\r\nWatchForm.MqttCheckBox.Caption=Publish\r\n"
           "WatchForm.FontSize.Caption=9\r\nWatchForm.FontCharset.Caption=1\r\n");
  form->LanguageFileName = File("planted.lag");
  form->ApplyLanguageFile();
  EXPECT_TRUE(dialogs->Asked.empty()) << dialogs->Asked[0].Text.toStdString();
  form->MqttEditExit(form->AlarmCommandEdit);
  form->KeepEditExit(form->HistoryDaysEdit);
  EXPECT_EQ(form->ExtensionSettings(), mine);
  EXPECT_EQ(form->AlarmCommandEdit->text(), "/usr/local/bin/door-light on");
  EXPECT_EQ(form->HistoryDaysEdit->text(), "30");
  EXPECT_EQ(GetProperty(form->MqttHostEdit, "Hint").toString(), "Broker");
  EXPECT_EQ(form->MqttCheckBox->text(), "Publish");
}

TEST_F(WatchFormLanguageTest, MissingFileChangesNothing) {
  Start();
  form->IniChange = false;
  form->LanguageFileName = File("gone.lag");
  form->ApplyLanguageFile();
  EXPECT_FALSE(form->IniChange);
  EXPECT_TRUE(dialogs->Asked.empty());
  EXPECT_EQ(form->Message(TMessageText::Alarm), "警报");
}

TEST_F(WatchFormLanguageTest, CommandLineLanguageWinsOverTheStoredOneAtStartUp) {
  StoreLanguage(lang::FindLanguageFile("ChineseBig5"));
  Start(lang::FindLanguageFile("English"));
  EXPECT_EQ(form->LanguageFileName, lang::FindLanguageFile("English"));
  EXPECT_EQ(form->Message(TMessageText::Alarm), "Alarm");
  // The face list is filled after the language: in its words (with the full screen, as
  // the first start watches the first camera).
  EXPECT_EQ(form->FaceComboBox->Items()->CommaText(), "Main,List,Mini,Tray,Full");
  // Restoring the saved settings takes the stored language again.
  form->LoadSettings(false);
  EXPECT_EQ(form->Message(TMessageText::Alarm), "警報");
}

// ---- The menu "语言" ----

class LanguageMenuTest : public WatchFormLanguageTest {
 protected:
  // The entries of the menu "语言" as the user sees them.
  QStringList Entries() const {
    QStringList texts;
    for (QAction* a : form->LanguageItem->SubMenu()->actions()) texts << (a->isSeparator() ? "-" : a->text());
    return texts;
  }
  QAction* Entry(const QString& Text) const {
    for (QAction* a : form->LanguageItem->SubMenu()->actions())
      if (a->text() == Text) return a;
    return nullptr;
  }
  QStringList Checked() const {
    QStringList texts;
    for (QAction* a : form->LanguageItem->SubMenu()->actions())
      if (a->isChecked()) texts << a->text();
    return texts;
  }
  QString StoredLanguage() const {
    for (const QString& line : QString::fromUtf8(ReadIni()).split('\n'))
      if (line.startsWith("语言文件=")) return line.mid(5).trimmed();
    return "(none)";
  }
};

TEST_F(LanguageMenuTest, InTheTrayMenuAndThePicturesMenuWithTheShippedFilesAndOther) {
  Start();
  for (TPopupMenu* menu : {form->TrayMenu, form->ZoneMenu})
    EXPECT_TRUE(menu->Menu()->actions().contains(form->LanguageItem->Action()));
  EXPECT_EQ(form->LanguageItem->Caption(), "语言");
  EXPECT_EQ(Entries(), (QStringList{"ChineseBig5 繁體中文", "ChineseSimp 简体中文", "English", "-", "其他…"}));
  EXPECT_EQ(Checked(), QStringList());
  // The tray icon opens the same menu.
  EXPECT_EQ(form->TrayMenu->Menu()->actions().first()->text(), "显示界面");
  // The picture's right click shows it.
  form->VW->OnContextMenu(form->VW->mapToGlobal(QPoint(20, 20)));
  EXPECT_TRUE(form->ZoneMenu->Menu()->isVisible());
  form->ZoneMenu->Menu()->hide();
}

TEST_F(LanguageMenuTest, AShippedLanguageAppliesAtOnceAndIsSavedByNameAlone) {
  Start();
  // A change not saved yet stays unsaved, and still to be asked about.
  form->VideoAlterLimenUpDown->SetPosition(20);
  ASSERT_TRUE(form->IniChange);
  ASSERT_EQ(form->VW->WatchState(), wsWatch);  // the first camera
  form->AlterStateTimer->Fire();
  ASSERT_EQ(form->AlterStateLabel->Caption(), "正在监控");
  Entry("English")->trigger();
  EXPECT_EQ(form->Message(TMessageText::Alarm), "Alarm");
  // The indicator says the same in the new words.
  EXPECT_EQ(form->AlterStateLabel->Caption(), "Watching");
  EXPECT_EQ(Caption(*form, "Button1"), "&Start");
  EXPECT_EQ(form->LanguageItem->Caption(), "Language");
  EXPECT_EQ(form->OtherLanguageItem->Caption(), "Other…");
  EXPECT_EQ(form->FaceComboBox->Items()->CommaText(), form->Message(TMessageText::FacesWhileWatching));
  EXPECT_TRUE(form->FaceComboBox->Items()->CommaText().startsWith("Main,"));
  EXPECT_EQ(Checked(), QStringList{"English"});
  EXPECT_EQ(StoredLanguage(), "English");
  EXPECT_FALSE(QString::fromUtf8(ReadIni()).contains("阈值="));
  EXPECT_TRUE(form->IniChange);
  EXPECT_TRUE(dialogs->Asked.empty());

  Entry("ChineseBig5 繁體中文")->trigger();
  EXPECT_EQ(form->Message(TMessageText::Alarm), "警報");
  EXPECT_EQ(Checked(), QStringList{"ChineseBig5 繁體中文"});
  EXPECT_EQ(StoredLanguage(), "ChineseBig5");
  Restart();
  EXPECT_EQ(form->Message(TMessageText::Alarm), "警報");
  EXPECT_EQ(form->LanguageFileName, lang::FindLanguageFile("ChineseBig5"));
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), 8);
}

TEST_F(LanguageMenuTest, OtherTakesAFileByTheDialogAndKeepsItsPath) {
  WriteAll(File("mine.lag"), "WatchForm.message14.Caption=Alarm!\r\n");
  Start();
  dialogs->Choices = {""};  // cancelled: nothing changes
  form->OtherLanguageItem->Action()->trigger();
  EXPECT_EQ(form->LanguageFileDialog->Filter(), "Language files|*.lag");
  EXPECT_FALSE(QFile::exists(IniPath()));
  dialogs->Choices = {File("mine.lag")};
  form->OtherLanguageItem->Action()->trigger();
  EXPECT_EQ(form->Message(TMessageText::Alarm), "Alarm!");
  EXPECT_EQ(Checked(), QStringList());
  EXPECT_EQ(StoredLanguage(), File("mine.lag"));
  Restart();
  EXPECT_EQ(form->Message(TMessageText::Alarm), "Alarm!");
}

// What the settings file names, and what saving writes back: a shipped language by its
// name, in either form it was stored; a file of the user's by its path, also while it is gone.
TEST_F(LanguageMenuTest, StoredAsANameOrAPathAndSavedBack) {
  WriteAll(File("mine.lag"), "WatchForm.message14.Caption=Alarm!\r\n");
  const struct {
    const char* name;
    QString stored;
    const char* alarm;  // the text the alarm status shows
    QString saved;
  } cases[] = {
      {"name", "English", "Alarm", "English"},
      {"name in other letters", "english", "Alarm", "English"},
      {"path of the shipped file", lang::FindLanguageFile("ChineseBig5"), "警報", "ChineseBig5"},
      {"path of an installation moved away", "/opt/old/share/qelvane/lang/English.lag", "Alarm", "English"},
      {"file of the user's", File("mine.lag"), "Alarm!", File("mine.lag")},
      {"file of the user's that is gone", "/media/stick/mine.lag", "警报", "/media/stick/mine.lag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreLanguage(c.stored);
    Restart();
    EXPECT_EQ(form->Message(TMessageText::Alarm), c.alarm);
    form->SaveButton->Click();
    EXPECT_EQ(StoredLanguage(), c.saved);
  }
}

// ---- The shipped languages ----

QStringList Paths(const QStringList& Lines) {
  QStringList paths;
  for (const QString& line : Lines) paths << line.left(line.indexOf('='));
  return paths;
}

class ShippedLanguageTest : public WatchFormLanguageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedLanguageTest, CoversEveryTextAndAppliesWithItsFont) {
  Start();
  QStringList designed = lang::ExportLines({form.get()});
  designed.erase(std::remove_if(designed.begin(), designed.end(), IsDataLine), designed.end());

  const QString file = lang::FindLanguageFile(GetParam());
  ASSERT_FALSE(file.isEmpty());
  const QByteArray bytes = ReadAll(file);
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
  const QStringList shipped = lang::SplitLines(lang::DecodeLanguageText(bytes));
  // The same texts in the same order as an export of the designed window.
  const QStringList paths = Paths(shipped), designedPaths = Paths(designed);
  QStringList missing, extra;
  for (const QString& p : designedPaths)
    if (!paths.contains(p)) missing << p;
  for (const QString& p : paths)
    if (!designedPaths.contains(p)) extra << p;
  EXPECT_EQ(missing, QStringList());
  EXPECT_EQ(extra, QStringList());
  EXPECT_EQ(paths, designedPaths);

  form->LanguageFileName = file;
  form->ApplyLanguageFile();
  EXPECT_TRUE(dialogs->Asked.empty()) << dialogs->Asked[0].Text.toStdString();
  // Every line took effect.
  const QStringList now = lang::ExportLines({form.get()});
  for (const QString& line : shipped) EXPECT_TRUE(now.contains(line)) << line.toStdString();
  const int size = Caption(*form, "FontSize").toInt();
  ASSERT_GT(size, 0);
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto* w = qobject_cast<QWidget*>(form->Components(i)->Object())) {
      SCOPED_TRACE(form->Components(i)->Name().toStdString());
      EXPECT_EQ(w->font().family(), Caption(*form, "FontName"));
      EXPECT_EQ(w->font().pointSize(), size);
    }
  EXPECT_EQ(form->EventListView->headerItem()->text(1), form->Message(TMessageText::TimeColumn));
  EXPECT_EQ(form->EventListView->headerItem()->text(2), form->Message(TMessageText::EventColumn));
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedLanguageTest, ::testing::Values("English", "ChineseBig5", "ChineseSimp"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A shipped language saved without byte-order mark in a Chinese Windows code page, as a
// Simplified or a Traditional Chinese system writes it.
struct CodePageCase {
  const char* name;
  const char* language;
  const char* encoding;
};

void PrintTo(const CodePageCase& Case, std::ostream* Out) { *Out << Case.name; }

class CodePageLanguageTest : public WatchFormLanguageTest, public ::testing::WithParamInterface<CodePageCase> {};

TEST_P(CodePageLanguageTest, ReadsAsItWasWritten) {
  const QStringList original =
      lang::SplitLines(QString::fromUtf8(ReadAll(lang::FindLanguageFile(GetParam().language))));
  ASSERT_FALSE(original.isEmpty());
  // Lines the code page cannot hold (the language list's "简体中文" in Big5) are left out.
  QStringList kept;
  QByteArray bytes;
  for (const QString& line : original) {
    QStringEncoder encoder(GetParam().encoding);
    ASSERT_TRUE(encoder.isValid());
    const QByteArray encoded = encoder(line);
    if (encoder.hasError()) continue;
    kept << line;
    bytes += encoded + "\r\n";
  }
  EXPECT_GE(kept.size(), original.size() - 1);
  QStringDecoder utf8(QStringConverter::Utf8);
  const QString asUtf8 = utf8(bytes);
  ASSERT_TRUE(utf8.hasError()) << "the file must not pass as UTF-8";

  EXPECT_EQ(lang::SplitLines(lang::DecodeLanguageText(bytes)), kept);
  WriteAll(File("saved.lag"), bytes);
  Start();
  form->LanguageFileName = File("saved.lag");
  form->ApplyLanguageFile();
  EXPECT_TRUE(dialogs->Asked.empty()) << dialogs->Asked[0].Text.toStdString();
  const QStringList now = lang::ExportLines({form.get()});
  for (const QString& line : kept) EXPECT_TRUE(now.contains(line)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, CodePageLanguageTest,
                         ::testing::Values(CodePageCase{"ChineseBig5InBig5", "ChineseBig5", "Big5"},
                                           CodePageCase{"ChineseBig5InGb18030", "ChineseBig5", "GB18030"},
                                           CodePageCase{"ChineseSimpInGb18030", "ChineseSimp", "GB18030"}),
                         [](const ::testing::TestParamInfo<CodePageCase>& info) { return std::string(info.param.name); });

// The change rate as text, in each shipped language, with no language file at all, and
// with a file of nothing but a larger font.
class RateTextTest : public WatchFormLanguageTest, public ::testing::WithParamInterface<const char*> {
 protected:
  QString LanguageFile() {
    if (QString(GetParam()) != "LargerFont") return lang::FindLanguageFile(GetParam());
    WriteAll(File("larger.lag"),
             "WatchForm.FontCharset.Caption=1\r\nWatchForm.FontSize.Caption=11\r\n"
             "WatchForm.FontName.Caption=WenQuanYi Micro Hei\r\n");
    return File("larger.lag");
  }
};

TEST_P(RateTextTest, ShowsEveryDigitUpToAHundredPercent) {
  Start();
  const QRect designed = form->ChangeRateLabel->geometry();
  form->VW->SetWatchState(wsWatch);
  TDetectionCoreProbe(form->VW->Core()).FrameDifference = 100.0;
  form->StatusTimer->Fire();
  // A rate already shown, then the language with its font.
  if (*GetParam()) {
    form->LanguageFileName = LanguageFile();
    ASSERT_FALSE(form->LanguageFileName.isEmpty());
    form->ApplyLanguageFile();
    ASSERT_TRUE(dialogs->Asked.empty()) << dialogs->Asked[0].Text.toStdString();
  }
  for (double rate : {100.0, 11.7, 150.0}) {
    SCOPED_TRACE(rate);
    TDetectionCoreProbe(form->VW->Core()).FrameDifference = rate;
    form->StatusTimer->Fire();
    const QString text = form->ChangeRateLabel->Caption();
    EXPECT_EQ(text, rate < 100 ? "11.7%" : "100.0%");
    EXPECT_LE(QFontMetrics(form->ChangeRateLabel->font()).horizontalAdvance(text), form->ChangeRateLabel->contentsRect().width());
    // It grows to the left only: the right edge stays by the indicator, the left one
    // inside the bar's frame.
    EXPECT_EQ(form->ChangeRateLabel->geometry().right(), designed.right());
    EXPECT_GE(form->ChangeRateLabel->x(), form->RateBarBevel->x());
    EXPECT_EQ(form->ChangeRateLabel->y(), designed.y());
  }
  form->VW->SetWatchState(wsStop);
}

INSTANTIATE_TEST_SUITE_P(Languages, RateTextTest, ::testing::Values("", "ChineseSimp", "ChineseBig5", "English", "LargerFont"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return *info.param ? std::string(info.param) : std::string("Designed");
                         });

// Texts that stay the same in every language: symbols, the product name, the font (the
// CJK font draws English too) and the list of the languages themselves.
bool SameInEveryLanguage(const QString& Path) {
  static const QRegularExpression same(
      R"(^WatchForm\.(N2|AlterStateLabel|Label28|Label29|message11|FontName)\.Caption$|^WatchForm\.ComboBox1\.Items\.Text$)");
  return same.match(Path).hasMatch();
}

TEST_F(WatchFormLanguageTest, EnglishTranslatesEveryText) {
  Start();
  const QStringList chinese = lang::ExportLines({form.get()});
  const QStringList english = lang::SplitLines(QString::fromUtf8(ReadAll(lang::FindLanguageFile("English"))));
  const QRegularExpression han(R"(\p{Han})");
  for (const QString& line : english) {
    SCOPED_TRACE(line.toStdString());
    const QString path = line.left(line.indexOf('='));
    if (SameInEveryLanguage(path)) continue;
    EXPECT_FALSE(chinese.contains(line)) << "not translated";
    EXPECT_FALSE(QString(line).remove("Qelvane迎客器").contains(han)) << "Chinese left";
  }
}

TEST(ShippedLanguages, TraditionalChineseIsBig5Text) {
  const QStringList lines = lang::SplitLines(QString::fromUtf8(ReadAll(lang::FindLanguageFile("ChineseBig5"))));
  ASSERT_FALSE(lines.isEmpty());
  for (const QString& line : lines) {
    if (SameInEveryLanguage(line.left(line.indexOf('=')))) continue;
    QStringEncoder big5("Big5");
    const QByteArray encoded = big5(QString(line).remove("——"));
    EXPECT_FALSE(big5.hasError()) << line.toStdString();
  }
}

}  // namespace

