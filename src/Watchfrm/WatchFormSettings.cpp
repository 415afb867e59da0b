// The settings file: reading it into the controls (and, at start-up, reopening the stored
// camera), writing the controls back, and the three settings buttons.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <variant>

#include "IniFile.h"
#include "Logging.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

const std::string kSection = "设置";
const QString kIniName = QStringLiteral("Qelvane迎客器.ini");

// Whether a file can be made in Folder (access rights alone don't tell for root).
bool CanWriteIn(const QString& Folder) {
  QTemporaryFile probe(QDir(Folder).filePath(QStringLiteral("qelvane-probe-XXXXXX")));
  return probe.open();
}

// Leading and trailing blanks and control characters removed.
QString TrimControls(const QString& Text) {
  qsizetype begin = 0, end = Text.size();
  while (begin < end && Text[begin] <= QLatin1Char(' ')) ++begin;
  while (end > begin && Text[end - 1] <= QLatin1Char(' ')) --end;
  return Text.mid(begin, end - begin);
}

// Reads keys of the settings section; a missing or unreadable value keeps the current one.
class TSettingsReader {
 public:
  explicit TSettingsReader(const TIniFile& Ini) : FIni(Ini) {}
  int Int(const char* Key, int Current) const { return FIni.ReadInteger(kSection, Key).value_or(Current); }
  bool Bool(const char* Key, bool Current) const { return FIni.ReadBool(kSection, Key).value_or(Current); }
  QString Str(const char* Key, const QString& Current) const {
    const auto value = FIni.ReadString(kSection, Key);
    return value ? QString::fromStdString(*value) : Current;
  }

 private:
  const TIniFile& FIni;
};

using TSettingValue = std::variant<int, bool, QString>;

}  // namespace

std::function<QString()> TWatchForm::ExecutableFolder = [] { return QCoreApplication::applicationDirPath(); };

// A program installed with the system's programs keeps no files beside itself, even when
// run by root, who could write there.
static bool IsSystemFolder(const QString& Folder) {
  const QString path = QDir(Folder).canonicalPath();
  for (const char* prefix : {"/usr/", "/bin", "/sbin", "/opt/"})
    if (path.startsWith(QLatin1String(prefix))) return true;
  return false;
}

static bool KeepsFilesBeside(const QString& Folder) { return !IsSystemFolder(Folder) && CanWriteIn(Folder); }

// A file whose mode lets nobody write it is read-only, for root too, who could.
static bool IsWritableFile(const QString& Path) {
  const QFileInfo file(Path);
  return file.isWritable() && (file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

static QString BesideIniName() { return QDir(TWatchForm::ExecutableFolder()).filePath(kIniName); }

QString TWatchForm::IniFileName() const {
  const QString beside = BesideIniName();
  if (KeepsFilesBeside(ExecutableFolder()) && (!QFileInfo::exists(beside) || IsWritableFile(beside))) return beside;
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(kIniName);
}

// The user's own file once there is one; before that, a file beside the program that the
// program may not write (a shop's prepared settings) is where the settings come from.
QString TWatchForm::IniFileToRead() const {
  const QString own = IniFileName();
  if (QFileInfo::exists(own)) return own;
  const QString beside = BesideIniName();
  return QFileInfo::exists(beside) ? beside : own;
}

// Snapshots go beside the executable; an installed copy, which cannot write there, uses
// the user's pictures folder.
static QString DefaultSnapshotFolder(const QString& ExeFolder) {
  if (KeepsFilesBeside(ExeFolder)) return ExeFolder;
  return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

void TWatchForm::LoadSettings(bool StartUp) {
  RememberNormalSize();
  const QString path = IniFileToRead();
  const TIniFile ini = TIniFile::Read(path.toStdString()).value_or(TIniFile());
  qCInfo(lcSettings) << "reading settings from" << path;
  const TSettingsReader read(ini);

  LanguageFileName = StartUp && !LanguageOption.isEmpty() ? LanguageOption : read.Str("语言文件", LanguageFileName);
  ApplyLanguageFile();

  ShowFaceList(false);
  FaceComboBox->SetItemIndex(read.Int("界面", FaceComboBox->currentIndex()));
  FaceComboBoxCloseUp(FaceComboBox);

  move(read.Int("左", x()), read.Int("上", y()));
  repaint();

  AutorunCheckBox->setChecked(IsAutorunRegistered());
  AutominCheckBox->setChecked(read.Bool("启动时最小化到托盘", AutominCheckBox->isChecked()));
  MinTrayCheckBox->setChecked(read.Bool("关闭时最小化到托盘", MinTrayCheckBox->isChecked()));

  for (auto [key, upDown] : {std::pair{"确认时间", AlterTriggerTimeUpDown}, {"保持时间", AlterDistanceTimeUpDown},
                             {"锁定时间", AlterLockedTimeUpDown}, {"X采样", SamplingDistanceXUpDown},
                             {"Y采样", SamplingDistanceYUpDown}, {"帧间隔", SamplingFrameDistanceUpDown},
                             {"底噪", SamplingColorFluctuateUpDown}, {"阈值", VideoAlterLimenUpDown}})
    upDown->SetPosition(read.Int(key, upDown->Position()));

  LearnCheckBox->setChecked(read.Bool("图像学习", LearnCheckBox->isChecked()));

  // A button read as set unchecks its siblings; one read as unset leaves none checked.
  for (auto [key, button] : {std::pair{"无声", NotSoundRadioButton}, {"欢迎光临", WelcomeButton},
                             {"门铃", DingdangButton}, {"音乐", MusicButton}, {"操作系统默认", SysSoundButtun},
                             {"自定义", CustomSoundButton}})
    button->SetChecked(read.Bool(key, button->isChecked()));
  WelcomeCheckBox->setChecked(read.Bool("欢迎光临粤语版", WelcomeCheckBox->isChecked()));
  PreludeCheckBox->setChecked(read.Bool("使用音乐作前奏", PreludeCheckBox->isChecked()));
  DingDangCountUpDown->SetPosition(read.Int("叮铛次数", DingDangCountUpDown->Position()));

  SoundFileNameEdit->setEnabled(CustomSoundButton->isChecked());
  CustomSoundFileButton->setEnabled(CustomSoundButton->isChecked());

  OnlyShowAlarmCheckBox->setChecked(read.Bool("只显示警报信息", OnlyShowAlarmCheckBox->isChecked()));
  SoundFileNameEdit->setText(read.Str("声音文件", SoundFileNameEdit->text()));
  TrayHintCheckBox->setChecked(read.Bool("在托盘提示", TrayHintCheckBox->isChecked()));

  // Loaded after the editors: a group whose selection changes applies its preset over them.
  UseRadioGroup->SetItemIndex(read.Int("用途", UseRadioGroup->ItemIndex()));
  SensitiveRadioGroup->SetItemIndex(read.Int("灵敏度", SensitiveRadioGroup->ItemIndex()));
  SoundRadioGroup->SetItemIndex(read.Int("声音", SoundRadioGroup->ItemIndex()));

  EnCapCheckBox->setChecked(read.Bool("允许拍照", EnCapCheckBox->isChecked()));

  const QString snapshots = read.Str("拍照路径", DefaultSnapshotFolder(ExecutableFolder()));
  SetSnapshotFolder(snapshots.isEmpty() ? ExecutableFolder() : snapshots);
  EnableSnapshotFolder();

  EnableWelcomeOptions();

  // Before the camera starts, so that its first frames are analysed with the stored zone.
  ShowExtensionSettings(ReadExtensionSettings(ini));

  if (StartUp) RestoreCamera(ini);

  GroupBox7->setEnabled(VW->WatchState() == wsWatch);
  IniChange = false;
}

// Reopens the camera of the last session when it is still where it was in the list.
void TWatchForm::RestoreCamera(const TIniFile& Ini) {
  const TSettingsReader read(Ini);
  VW->Stop();
  QStringList cameras;
  VW->GetVideoInputDeviceList(&cameras);
  CameraComboBox->Items()->Assign(cameras);

  const QString stored = TrimControls(read.Str("摄像头", QString()));
  int found = -1;
  for (int i = static_cast<int>(cameras.size()) - 1; i >= 0 && found < 0; --i)
    if (TrimControls(cameras[i]) == stored) found = i;
  const int number = read.Int("摄像头编号", CameraComboBox->currentIndex());
  if (found < 0 || found != number) {
    qCInfo(lcSettings) << "stored camera" << stored << "not found at position" << number;
    // Not plugged in yet (a late USB camera, a media server starting after us): wait for it.
    if (found < 0 && !stored.isEmpty()) AwaitStoredCamera(Ini, stored);
    return;
  }
  StopAwaitingCamera();

  CameraComboBox->SetItemIndex(found);
  VW->SetVideoInputDeviceIndex(found);
  ApplyOptions();
  AlterStateLabel->raise();
  AlterStateLabel->SetCaption(Message(TMessageText::OpeningDevice));
  AlterStateLabel->repaint();
  PlayCamera();
  if (VW->WatchState() == wsWatch) {
    ShowFaceList(true);
    AlterStateLabel->SetCaption(Message(TMessageText::Watching));
  } else {
    WatchStartFailed();
  }

  QStringList formats;
  VW->GetVideoDescription(&formats);
  VideoDescriptionComboBox->Items()->Assign(formats);
  const int count = static_cast<int>(formats.size());
  int format = read.Int("分辨率", VideoDescriptionComboBox->currentIndex());
  if (format >= count) format = count - 1;
  VideoDescriptionComboBox->SetItemIndex(format);
  SelectVideoFormat(format);

  FLock = true;
  LoadCameraRanges(false);
  for (auto [key, upDown] : {std::pair{"亮度", UpDown1}, {"对比度", UpDown2}, {"色度", UpDown3},
                             {"饱和度", UpDown4}, {"锐度", UpDown5}, {"伽玛值", UpDown6}})
    upDown->SetPosition(read.Int(key, upDown->Position()));
  ApplyCameraValues();
  GroupBox7->setEnabled(true);
  FLock = false;
}

bool TWatchForm::SaveSettings(bool Explicit) {
  // What else the file read holds (other sections) goes on into the file written.
  const QString path = IniFileName();
  TIniFile ini = TIniFile::Read(IniFileToRead().toStdString()).value_or(TIniFile());
  std::vector<std::pair<const char*, TSettingValue>> values;
  bool write = false;
  if (IniChange || Explicit) {
    write = Explicit || Dialogs().MessageBox(this, Message(TMessageText::AskSaveChangedSettings), Message(TMessageText::QuestionTitle), TMsgButtons::YesNo, TMsgIcon::Question) ==
                            TModalResult::Yes;
    if (write) {
      values = {{"摄像头", CameraComboBox->Text()},
                {"摄像头编号", CameraComboBox->currentIndex()},
                {"分辨率", VideoDescriptionComboBox->currentIndex()},
                {"用途", UseRadioGroup->ItemIndex()},
                {"灵敏度", SensitiveRadioGroup->ItemIndex()},
                {"声音", SoundRadioGroup->ItemIndex()},
                {"随系统启动", AutorunCheckBox->isChecked()},
                {"启动时最小化到托盘", AutominCheckBox->isChecked()},
                {"关闭时最小化到托盘", MinTrayCheckBox->isChecked()},
                {"确认时间", AlterTriggerTimeUpDown->Position()},
                {"保持时间", AlterDistanceTimeUpDown->Position()},
                {"锁定时间", AlterLockedTimeUpDown->Position()},
                {"X采样", SamplingDistanceXUpDown->Position()},
                {"Y采样", SamplingDistanceYUpDown->Position()},
                {"帧间隔", SamplingFrameDistanceUpDown->Position()},
                {"底噪", SamplingColorFluctuateUpDown->Position()},
                {"阈值", VideoAlterLimenUpDown->Position()},
                {"无声", NotSoundRadioButton->isChecked()},
                {"欢迎光临", WelcomeButton->isChecked()},
                {"欢迎光临粤语版", WelcomeCheckBox->isChecked()},
                {"使用音乐作前奏", PreludeCheckBox->isChecked()},
                {"门铃", DingdangButton->isChecked()},
                {"音乐", MusicButton->isChecked()},
                {"叮铛次数", DingDangCountUpDown->Position()},
                {"操作系统默认", SysSoundButtun->isChecked()},
                {"自定义", CustomSoundButton->isChecked()},
                {"图像学习", LearnCheckBox->isChecked()},
                {"只显示警报信息", OnlyShowAlarmCheckBox->isChecked()},
                {"声音文件", SoundFileNameEdit->text()},
                {"在托盘提示", TrayHintCheckBox->isChecked()},
                {"允许拍照", EnCapCheckBox->isChecked()},
                {"拍照路径", VW->RecordFile()},
                {"语言文件", LanguageFileName},
                {"亮度", UpDown1->Position()},
                {"对比度", UpDown2->Position()},
                {"色度", UpDown3->Position()},
                {"饱和度", UpDown4->Position()},
                {"锐度", UpDown5->Position()},
                {"伽玛值", UpDown6->Position()}};
    }
  }
  values.insert(values.end(), {{"界面", FaceComboBox->currentIndex()}, {"左", x()}, {"上", y()}});
  for (const auto& [key, value] : values) {
    if (auto* n = std::get_if<int>(&value)) ini.WriteInteger(kSection, key, *n);
    else if (auto* b = std::get_if<bool>(&value)) ini.WriteBool(kSection, key, *b);
    else ini.WriteString(kSection, key, std::get<QString>(value).toStdString());
  }
  ini.OrderKeys(kSection, SettingsKeyOrder());
  if (write) WriteExtensionSettings(ini, ExtensionSettings());
  const bool written = WriteSettingsFile(path, ini);

  if (!AutorunCheckBox->isChecked()) UnregisterAutorun();
  else if (!IsAutorunRegistered()) RegisterAutorun();
  return written;
}

// The keys in the order the file lists them.
const std::vector<std::string>& TWatchForm::SettingsKeyOrder() {
  static const std::vector<std::string> keys{
      "摄像头", "摄像头编号", "分辨率", "用途", "灵敏度", "声音", "随系统启动", "启动时最小化到托盘",
      "关闭时最小化到托盘", "确认时间", "保持时间", "锁定时间", "X采样", "Y采样", "帧间隔", "底噪", "阈值",
      "无声", "欢迎光临", "欢迎光临粤语版", "使用音乐作前奏", "门铃", "音乐", "叮铛次数", "操作系统默认",
      "自定义", "图像学习", "只显示警报信息", "声音文件", "在托盘提示", "允许拍照", "拍照路径", "语言文件",
      "亮度", "对比度", "色度", "饱和度", "锐度", "伽玛值", "界面", "左", "上"};
  return keys;
}

// Whole or not at all: a temporary file beside the old one replaces it only when complete.
bool TWatchForm::WriteSettingsFile(const QString& Path, const TIniFile& Ini) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QSaveFile file(Path);
  const std::string text = Ini.Text();
  if (file.open(QIODevice::WriteOnly) &&
      file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
      file.commit()) {
    qCInfo(lcSettings) << "settings written to" << Path;
    return true;
  }
  qCWarning(lcSettings) << "cannot write settings to" << Path << ":" << file.errorString();
  Dialogs().MessageBox(this, QStringLiteral("Unable to write to ") + QFileInfo(Path).absoluteFilePath(), Message(TMessageText::ErrorTitle),
                       TMsgButtons::Ok, TMsgIcon::Error);
  return false;
}

void TWatchForm::SaveButtonClick(QObject*) {
  if (!SaveSettings(true)) return;
  IniChange = false;
  Dialogs().MessageBox(nullptr, Message(TMessageText::SettingsSaved), Message(TMessageText::NoticeTitle), TMsgButtons::Ok, TMsgIcon::Information);
}

void TWatchForm::Button6Click(QObject*) {
  if (Dialogs().MessageBox(this, Message(TMessageText::AskRestoreSaved), Message(TMessageText::QuestionTitle), TMsgButtons::YesNo, TMsgIcon::Question) ==
      TModalResult::No)
    return;
  LoadSettings(false);
}

void TWatchForm::Button5Click(QObject*) {
  if (Dialogs().MessageBox(this, Message(TMessageText::AskRestoreDefaults), Message(TMessageText::QuestionTitle), TMsgButtons::YesNo, TMsgIcon::Question) ==
      TModalResult::No)
    return;
  for (TRadioGroup* group : {UseRadioGroup, SensitiveRadioGroup, SoundRadioGroup}) group->SetItemIndex(0);
  AutorunCheckBox->setChecked(true);
  AutominCheckBox->setChecked(false);
  MinTrayCheckBox->setChecked(true);
  TestSoundButton->setEnabled(true);
  // No zone, no guard, no opening hours.
  if (ExtensionSettings() != TExtensionSettings()) {
    ShowExtensionSettings(TExtensionSettings());
    IniChange = true;
  }
}

void TWatchForm::AutorunCheckBoxClick(QObject*) { IniChange = true; }
void TWatchForm::TrayHintCheckBoxClick(QObject*) { IniChange = true; }
void TWatchForm::OnlyShowAlarmCheckBoxClick(QObject*) { IniChange = true; }

}  // namespace qelvane
