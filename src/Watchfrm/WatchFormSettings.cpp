// The settings file: reading it into the controls (and, at start-up, reopening the stored
// camera), writing the controls back, and the three settings buttons.
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <span>
#include <variant>

#include "IniFile.h"
#include "Language.h"
#include "Logging.h"
#include "SettingsSchema.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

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
  int Int(const TSettingKey& Key, int Current) const {
    return FIni.ReadInteger(kSettingsSection, Key.Name).value_or(Current);
  }
  bool Bool(const TSettingKey& Key, bool Current) const {
    return FIni.ReadBool(kSettingsSection, Key.Name).value_or(Current);
  }
  QString Str(const TSettingKey& Key, const QString& Current) const {
    const auto value = FIni.ReadString(kSettingsSection, Key.Name);
    return value ? QString::fromStdString(*value) : Current;
  }

 private:
  const TIniFile& FIni;
};

using TSettingValue = std::variant<int, bool, QString>;

// What a key holds now: its control's value, or the window's for the few kept elsewhere.
TSettingValue CurrentValue(const TWatchForm& Form, const TSettingKey& Key) {
  if (&Key == &SettingKey::SnapshotFolder) return Form.VW->RecordFile();
  if (&Key == &SettingKey::LanguageFile) return lang::StoredLanguage(Form.LanguageFileName);
  if (&Key == &SettingKey::Left) return Form.x();
  if (&Key == &SettingKey::Top) return Form.y();
  const QObject* control = Form.findChild<QObject*>(QString::fromUtf8(Key.Control));
  if (const auto* list = qobject_cast<const QComboBox*>(control))
    return Key.Type == TSettingType::String ? TSettingValue(list->currentText()) : TSettingValue(list->currentIndex());
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->isChecked();
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  const bool upDown = control->metaObject()->indexOfProperty("Position") >= 0;
  return control->property(upDown ? "Position" : "ItemIndex").toInt();
}

void WriteValue(TIniFile& Ini, const TSettingKey& Key, const TSettingValue& Value) {
  if (auto* n = std::get_if<int>(&Value)) Ini.WriteInteger(kSettingsSection, Key.Name, *n);
  else if (auto* b = std::get_if<bool>(&Value)) Ini.WriteBool(kSettingsSection, Key.Name, *b);
  else Ini.WriteString(kSettingsSection, Key.Name, std::get<QString>(Value).toStdString());
}

// The language named in the file: a shipped one by its name, or a file by its path. One
// that cannot be found now stays as it was written.
QString StoredLanguageFile(const QString& Stored) {
  const QString file = lang::FindLanguageFile(Stored);
  return file.isEmpty() ? Stored : file;
}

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

  LanguageFileName = StartUp && !LanguageOption.isEmpty()
                         ? LanguageOption
                         : StoredLanguageFile(read.Str(SettingKey::LanguageFile, LanguageFileName));
  ApplyLanguageFile();

  ShowFaceList(false);
  FaceComboBox->SetItemIndex(read.Int(SettingKey::Face, FaceComboBox->currentIndex()));
  FaceComboBoxCloseUp(FaceComboBox);

  move(read.Int(SettingKey::Left, x()), read.Int(SettingKey::Top, y()));
  repaint();

  AutorunCheckBox->setChecked(IsAutorunRegistered());
  AutominCheckBox->setChecked(read.Bool(SettingKey::StartMinimized, AutominCheckBox->isChecked()));
  MinTrayCheckBox->setChecked(read.Bool(SettingKey::CloseToTray, MinTrayCheckBox->isChecked()));

  for (auto [key, upDown] : {std::pair{&SettingKey::TriggerTime, AlterTriggerTimeUpDown},
                             {&SettingKey::HoldTime, AlterDistanceTimeUpDown},
                             {&SettingKey::LockTime, AlterLockedTimeUpDown},
                             {&SettingKey::SampleX, SamplingDistanceXUpDown},
                             {&SettingKey::SampleY, SamplingDistanceYUpDown},
                             {&SettingKey::FrameDistance, SamplingFrameDistanceUpDown},
                             {&SettingKey::Noise, SamplingColorFluctuateUpDown},
                             {&SettingKey::Threshold, VideoAlterLimenUpDown}})
    upDown->SetPosition(read.Int(*key, upDown->Position()));

  LearnCheckBox->setChecked(read.Bool(SettingKey::Learn, LearnCheckBox->isChecked()));

  // A button read as set unchecks its siblings; one read as unset leaves none checked.
  for (auto [key, button] : {std::pair{&SettingKey::Silent, NotSoundRadioButton}, {&SettingKey::Welcome, WelcomeButton},
                             {&SettingKey::DoorBell, DingdangButton}, {&SettingKey::Music, MusicButton},
                             {&SettingKey::SystemSound, SysSoundButtun}, {&SettingKey::CustomSound, CustomSoundButton}})
    button->SetChecked(read.Bool(*key, button->isChecked()));
  WelcomeCheckBox->setChecked(read.Bool(SettingKey::WelcomeCantonese, WelcomeCheckBox->isChecked()));
  PreludeCheckBox->setChecked(read.Bool(SettingKey::Prelude, PreludeCheckBox->isChecked()));
  DingDangCountUpDown->SetPosition(read.Int(SettingKey::DingDangCount, DingDangCountUpDown->Position()));

  SoundFileNameEdit->setEnabled(CustomSoundButton->isChecked());
  CustomSoundFileButton->setEnabled(CustomSoundButton->isChecked());

  OnlyShowAlarmCheckBox->setChecked(read.Bool(SettingKey::OnlyAlarms, OnlyShowAlarmCheckBox->isChecked()));
  SoundFileNameEdit->setText(read.Str(SettingKey::SoundFile, SoundFileNameEdit->text()));
  TrayHintCheckBox->setChecked(read.Bool(SettingKey::TrayHint, TrayHintCheckBox->isChecked()));

  // Loaded after the editors: a group whose selection changes applies its preset over them.
  UseRadioGroup->SetItemIndex(read.Int(SettingKey::Purpose, UseRadioGroup->ItemIndex()));
  SensitiveRadioGroup->SetItemIndex(read.Int(SettingKey::Sensitivity, SensitiveRadioGroup->ItemIndex()));
  SoundRadioGroup->SetItemIndex(read.Int(SettingKey::Sound, SoundRadioGroup->ItemIndex()));

  EnCapCheckBox->setChecked(read.Bool(SettingKey::Snapshots, EnCapCheckBox->isChecked()));

  const QString snapshots = read.Str(SettingKey::SnapshotFolder, DefaultSnapshotFolder(ExecutableFolder()));
  SetSnapshotFolder(snapshots.isEmpty() ? ExecutableFolder() : snapshots);
  EnableSnapshotFolder();

  EnableWelcomeOptions();

  // Before the camera starts, so that its first frames are analysed with the stored zone.
  const TExtensionSettings extensions = ReadExtensionSettings(ini);
  AskMqttPassword(extensions.Mqtt);
  ShowExtensionSettings(extensions);

  if (StartUp) RestoreCamera(ini);

  CameraImageGroupBox->setEnabled(VW->WatchState() == wsWatch);
  IniChange = false;
}

// Reopens the camera of the last session when it is still where it was in the list.
void TWatchForm::RestoreCamera(const TIniFile& Ini) {
  const TSettingsReader read(Ini);
  VW->Stop();
  QStringList cameras;
  VW->GetVideoInputDeviceList(&cameras);
  CameraComboBox->Items()->Assign(cameras);

  const QString stored = TrimControls(read.Str(SettingKey::Camera, QString()));
  FNoCameraStored = stored.isEmpty();
  int found = -1;
  for (int i = static_cast<int>(cameras.size()) - 1; i >= 0 && found < 0; --i)
    if (TrimControls(cameras[i]) == stored) found = i;
  const int number = read.Int(SettingKey::CameraNumber, CameraComboBox->currentIndex());
  if (found < 0 || found != number) {
    qCInfo(lcSettings) << "stored camera" << stored << "not found at position" << number;
    // Not plugged in yet (a late USB camera, a media server starting after us): wait for it.
    if (found < 0 && !stored.isEmpty()) AwaitStoredCamera(Ini, stored);
    return;
  }
  StopAwaitingCamera();
  OpenStartCamera(found, read.Int(SettingKey::Resolution, VideoDescriptionComboBox->currentIndex()), Ini);
}

// A first start watches the first camera in the camera's own format, so that the window
// shows a picture without a click; the event list says which camera it took.
void TWatchForm::WatchFirstCamera() {
  if (CameraComboBox->Items()->Count() == 0) return;
  const QString camera = CameraComboBox->Items()->List().first();
  qCInfo(lcSettings) << "no camera stored: watching the first one," << camera;
  AddErrorLine(Message(TMessageText::FirstCameraWatched) + camera);
  OpenStartCamera(0, -1, TIniFile());
}

// Opens camera Index as a start-up does: the graph in Format (-1: the camera's own), then
// the image values stored in Ini, each missing one as the camera has it.
void TWatchForm::OpenStartCamera(int Index, int Format, const TIniFile& Ini) {
  const TSettingsReader read(Ini);
  CameraComboBox->SetItemIndex(Index);
  VW->SetVideoInputDeviceIndex(Index);
  ApplyOptions();
  AlterStateLabel->raise();
  AlterStateLabel->SetCaption(Message(TMessageText::OpeningDevice));
  AlterStateLabel->repaint();
  PlayCamera();
  if (VW->WatchState() == wsWatch) {
    ShowFaceList(true);
    AlterStateLabel->SetCaption(Message(TMessageText::Watching));
    EnableStartButton();
  } else {
    WatchStartFailed();
  }

  QStringList formats;
  VW->GetVideoDescription(&formats);
  VideoDescriptionComboBox->Items()->Assign(formats);
  const int count = static_cast<int>(formats.size());
  if (Format >= count) Format = count - 1;
  VideoDescriptionComboBox->SetItemIndex(Format);
  SelectVideoFormat(Format);

  FLock = true;
  LoadCameraRanges(false);
  for (auto [key, upDown] : {std::pair{&SettingKey::Brightness, BrightnessUpDown},
                             {&SettingKey::Contrast, ContrastUpDown},
                             {&SettingKey::Hue, HueUpDown},
                             {&SettingKey::Saturation, SaturationUpDown},
                             {&SettingKey::Sharpness, SharpnessUpDown},
                             {&SettingKey::Gamma, GammaUpDown}})
    upDown->SetPosition(read.Int(*key, upDown->Position()));
  ApplyCameraValues();
  CameraImageGroupBox->setEnabled(true);
  FLock = false;
}

bool TWatchForm::SaveSettings(bool Explicit) {
  // What else the file read holds (other sections) goes on into the file written.
  const QString path = IniFileName();
  TIniFile ini = TIniFile::Read(IniFileToRead().toStdString()).value_or(TIniFile());
  bool write = false;
  if (IniChange || Explicit) {
    write = Explicit || Ask(TMessageText::AskSaveChangedSettings) == TModalResult::Yes;
  }
  // What is saved is what is in effect: a keep option not yet applied is applied (or,
  // declined, goes back) now.
  if (write) ApplyKeepOptions();
  // Face and window position on every save; the rest only when the save goes ahead.
  const std::span<const TSettingKey* const> keys(kSettingsKeys);
  for (const TSettingKey* key : write ? keys : keys.last(kAlwaysWrittenKeys))
    WriteValue(ini, *key, CurrentValue(*this, *key));
  ini.OrderKeys(kSettingsSection, SettingsKeyOrder());
  const TExtensionSettings extensions = ExtensionSettings();
  if (write) WriteExtensionSettings(ini, extensions);
  const bool written = WriteSettingsFile(path, ini);
  if (write) KeepMqttPassword(extensions.Mqtt);

  if (!AutorunCheckBox->isChecked()) UnregisterAutorun();
  else if (!IsAutorunRegistered()) RegisterAutorun();
  return written;
}

// One key as it is now, the rest of the file as it was.
bool TWatchForm::SaveSetting(const TSettingKey& Key) {
  TIniFile ini = TIniFile::Read(IniFileToRead().toStdString()).value_or(TIniFile());
  WriteValue(ini, Key, CurrentValue(*this, Key));
  ini.OrderKeys(kSettingsSection, SettingsKeyOrder());
  return WriteSettingsFile(IniFileName(), ini);
}

// A question, in a yes/no box.
TModalResult TWatchForm::Ask(TMessageText Question) { return Ask(Message(Question)); }

TModalResult TWatchForm::Ask(const QString& Question) {
  return Dialogs().MessageBox(this, Question, Message(TMessageText::QuestionTitle), TMsgButtons::YesNo,
                              TMsgIcon::Question);
}

// The keys in the order the file lists them.
const std::vector<std::string>& TWatchForm::SettingsKeyOrder() { return qelvane::SettingsKeyOrder(); }

// Whole or not at all: a temporary file beside the old one replaces it only when complete.
bool TWatchForm::WriteSettingsFile(const QString& Path, const TIniFile& Ini) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  ProtectSettingsFile(Path, Ini);
  QSaveFile file(Path);
  const std::string text = Ini.Text();
  if (file.open(QIODevice::WriteOnly) &&
      file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
      file.commit()) {
    qCInfo(lcSettings) << "settings written to" << Path;
    return true;
  }
  qCWarning(lcSettings) << "cannot write settings to" << Path << ":" << file.errorString();
  Dialogs().MessageBox(this, QStringLiteral("Unable to write to ") + QFileInfo(Path).absoluteFilePath(),
                       Message(TMessageText::ErrorTitle), TMsgButtons::Ok, TMsgIcon::Error);
  return false;
}

void TWatchForm::SaveButtonClick(QObject*) {
  if (!SaveSettings(true)) return;
  IniChange = false;
  Dialogs().MessageBox(nullptr, Message(TMessageText::SettingsSaved), Message(TMessageText::NoticeTitle),
                       TMsgButtons::Ok, TMsgIcon::Information);
}

void TWatchForm::Button6Click(QObject*) {
  if (Ask(TMessageText::AskRestoreSaved) == TModalResult::No) return;
  LoadSettings(false);
}

void TWatchForm::Button5Click(QObject*) {
  if (Ask(TMessageText::AskRestoreDefaults) == TModalResult::No) return;
  for (TRadioGroup* group : {UseRadioGroup, SensitiveRadioGroup, SoundRadioGroup}) group->SetItemIndex(0);
  AutorunCheckBox->setChecked(true);
  AutominCheckBox->setChecked(false);
  MinTrayCheckBox->setChecked(true);
  TestSoundButton->setEnabled(true);
  // No zone, no door direction, no guard, no opening hours, the thanks for one leaving. The
  // message publisher, the command, how long visits and pictures are kept, the sound files
  // and whether the change heat shows are the user's own, not the detection's: they stay.
  const TExtensionSettings now = ExtensionSettings(), designed;
  if (now.Zone != designed.Zone || now.EntryDirection != designed.EntryDirection ||
      now.LightGuard != designed.LightGuard || now.Hours != designed.Hours) {
    ShowDetectionExtras(designed);
    IniChange = true;
  }
  if (now.LeaveSound != designed.LeaveSound) {
    ShowLeaveSound(designed.LeaveSound, FLeaveSoundFile);
    IniChange = true;
  }
}

void TWatchForm::AutorunCheckBoxClick(QObject*) { IniChange = true; }
void TWatchForm::TrayHintCheckBoxClick(QObject*) { IniChange = true; }
void TWatchForm::OnlyShowAlarmCheckBoxClick(QObject*) { IniChange = true; }

}  // namespace qelvane
