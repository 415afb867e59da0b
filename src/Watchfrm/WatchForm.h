#pragma once
// TWatchForm, the main window. Its controls come from the packed layout; the fields below
// are bound to them by name while the layout loads. One source file per feature:
//   WatchFormStartup.cpp   start-up, closing, unexpected errors, page change
//   WatchFormSettings.cpp  settings file, the three settings buttons
//   WatchFormOptions.cpp   option presets and editors
//   WatchFormWatching.cpp  watch start, pause, camera and resolution choice
//   WatchFormCamera.cpp    camera image panel
//   WatchFormLog.cpp       event list and report page
//   WatchFormSounds.cpp    alert sounds
//   WatchFormFaces.cpp     faces, tray, full screen
//   WatchFormAbout.cpp     the About page's texts and links, the title's forum
//   WatchFormSnapshots.cpp snapshot folder and switch
//   WatchFormLanguage.cpp  language files: export, load, the font and column captions
//   WatchFormAutorun.cpp   the start-up entry
//   WatchFormDevices.cpp   cameras that go and come back, files that cannot be written
//   WatchFormExtensions.cpp the page "扩展设置": detection zone, light-switch guard, opening hours
//   WatchFormHistory.cpp   the visit record, the window "访客统计", the snapshot folder's pruning
//   WatchFormMqtt.cpp      the MQTT publisher and the command run on each alarm
#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QPointer>
#include <QRect>

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AlarmCommand.h"
#include "AlarmCycle.h"
#include "ComCtrls.h"
#include "Controls.h"
#include "Dialogs.h"
#include "DoorCount.h"
#include "ExtCtrls.h"
#include "ExtensionSettings.h"
#include "Menus.h"
#include "SnapshotJanitor.h"
#include "StatisticsWindow.h"
#include "VisitWriter.h"
#include "ZoneSuggestion.h"
#include "MqttPublisher.h"
#include "StdCtrls.h"
#include "TrayIcon.h"

namespace qelvane {

class TWatchControl;
class TAlertSounds;

// The window messages the window posts to itself, as Qt event types of the same numbers.
// Each number is registered with Qt once, as the program starts, so that no event type
// registered elsewhere can take it.
extern const QEvent::Type WM_DEFERRED_STARTUP;  // 5438: the start-up that follows creation
extern const QEvent::Type kStartSoundEvent;     // 5442: start the alert sound

// The run-time texts, each the caption of the hidden label "message<number>" of the layout;
// the language files re-caption those labels by that name.
enum class TMessageText : int {
  UnexpectedError = 1,     // the error box's fixed first line
  AskMinimizeToTray,       // closing: minimize instead?
  QuestionTitle,           // title of the yes/no boxes
  FacesWhilePaused,        // the face list without the full screen
  ProgramStarted,          // first event line
  WatchingPaused,
  ChooseCamera,
  NoticeTitle,             // title of the notices
  FacesWhileWatching,      // the face list with the full screen
  AlarmLine,               // event line of an alarm, before the rate
  TrayTitle,               // title of the balloons
  AlarmBalloon,
  ChangeFound,             // indicator and event line of each alter state ...
  Alarm,
  AlarmOver,
  ChangeGone,
  Locked,
  Watching,                // ... and of watching
  AskSaveChangedSettings,
  StartingSuffix,          // after the window's caption during start-up
  OpeningDevice,
  SettingsSaved,
  StartedBalloon,
  AskRestoreSaved,
  AskRestoreDefaults,
  SoundFileFilter,
  ChooseFolder,
  FolderPrefix,            // "The folder " + name + ...
  DoesNotExistSuffix,      // ... " does not exist!"
  ErrorTitle,
  TimeColumn,              // captions of the event list's columns
  EventColumn,
  CameraLost,              // event lines, each followed by a name or an error text
  CameraBack,
  WaitingForCamera,
  RecordingEnded,
  SnapshotsFailing,
  CannotPlaySoundFile,
  LightChange,
  OutsideOpeningHours,     // after an alarm's line
  ZoneTooSmall,
  ZoneInvalid,
  StatisticsTitle,         // the window "访客统计": its title and texts (TStatisticsTexts)
  StatisticsDay,
  StatisticsPerHour,
  StatisticsWeekdayAverage,
  StatisticsPerDay,
  StatisticsBusiestHour,
  StatisticsDayTotal,
  StatisticsWeekTotal,
  StatisticsExportPeriod,
  StatisticsExport,
  StatisticsCsvFilter,
  StatisticsPerDaySuffix,
  StatisticsExported,
  StatisticsNone,
  StatisticsHourAxis,
  StatisticsVisitsAxis,
  HistoryFailing,          // event line: the visit record cannot be written, then why
  SnapshotsPruned,         // event line: "removed " + count + one of the two reasons
  SnapshotsPrunedByAge,
  SnapshotsPrunedForSpace,
  SnapshotDiskFull,        // event line: none of our pictures is left to free more space
  AlarmCommandMissing,     // event lines of the command run on each alarm, before the program
  AlarmCommandFailed,      // ... or its exit status
  AlarmCommandTimedOut,    // ... or its time limit
  KeepDeletesPrefix,       // question: a keep option changed: "removes " + count + what
  KeepDeletesVisits,
  KeepDeletesPictures,
  HistoryDropped,          // event line: visits dropped while the record cannot be written, then how many
  ZoneWithoutPoint,        // event line: the zone sees nothing on these frames
  AskFewZonePoints,        // a zone drawn with only a few sample points: take it?
  MqttPrefixRefused,       // notice: the topic prefix typed is refused, before it
  CannotPlaySound,         // event line and notice: the sound output failed, before why
  FirstCameraWatched,      // event line of a first start, before the camera's name
  TimeFormatHint,          // shown at a time editor that refused what was typed
  StatisticsFileWord,      // the statistics export's proposed file name begins with it
  StatisticsEntriesPerHour,  // "访客统计" at a door with a direction: the two series ...
  StatisticsExitsPerHour,
  StatisticsEntries,         // ... and the day's line
  StatisticsExits,
  StatisticsInside,
  PassageIn,               // after an alarm's rate, in the line and the balloon: came in
  PassageOut,              // ... went out
  // "建议区域" on "扩展设置", on the page: how much more must be seen first ...
  ZoneSuggestionWait = 90,           // ... visits and quiet seconds (%1, %2)
  ZoneSuggestionWaitVisits,          // ... visits only
  ZoneSuggestionWaitQuiet,           // ... quiet seconds only
  ZoneSuggestionNothingGathered,     // ... the changes gathered nowhere
  ZoneSuggestionReady,               // ... a zone proposed: threshold, quiet and visit rates
  ZoneSuggestionNotSeparated,        // ... one whose changes hardly stand out: threshold, quiet
  ZoneSuggestionCaption,             // beside the dashed zone on the preview: the same numbers
  ZoneSuggestionCaptionNotSeparated,
  ZoneSuggestionTaken,               // on the page once taken: the threshold now in use
};

// The window's date-times: days since 1899-12-30, the fraction being the time of day.
double ToDays(const QDateTime& t);
QDateTime FromDays(double days);

// A change rate as the window shows it: "#0.0%", rounded as the visit record and the
// events round it (RoundedRate).
QString FormatRate(double Percent);
// A duration as "0000-0-d hh:mm:ss:zzz": d counts the whole days, the rest is the time
// within the last day. A duration has no calendar, so year and month stay 0.
QString FormatDuration(qint64 Ms);

class TWatchForm : public toolkit::TForm {
  Q_OBJECT
  // The window's own caption, as the language files give it; the title adds the forum.
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  explicit TWatchForm(QWidget* Parent = nullptr);
  ~TWatchForm() override;

  // Text of a hidden message label ("message1" … "message42"), read at the moment of use.
  QString Message(TMessageText Text) const;

  // ---- Fields of the window ----
  double LongDateTime = 0;  // days since 1899-12-30
  int HideTrayHintTime = 0;
  bool DirectnessClose = false;
  bool IniChange = false;
  bool FLock = false;
  int OldWidth = 0, OldHeight = 0;
  QString LanguageFileName;
  // A language file named on the command line: the settings load at start-up takes it
  // instead of the stored one.
  QString LanguageOption;

  // ---- Controls bound by name from the layout ----
  // Every control the handlers use, by name and class; the window fails to open when the
  // layout lacks one, so handlers use them without checks.
#define QELVANE_WATCHFORM_CONTROLS(X)                                                                            \
  X(TTabSheet, ShortcutTabSheet) X(TTabSheet, AboutTabSheet) X(TTabSheet, ReportTabSheet)                        \
  X(TButton, SaveButton) X(TShape, ScaleShape) X(TShape, AlterStatePanel) X(TLabel, AlterStateLabel)             \
  X(TComboBox, CameraComboBox) X(TComboBox, VideoDescriptionComboBox) X(TComboBox, FaceComboBox)                 \
  X(TRadioGroup, UseRadioGroup) X(TRadioGroup, SensitiveRadioGroup) X(TRadioGroup, SoundRadioGroup)              \
  X(TCheckBox, AutorunCheckBox) X(TCheckBox, AutominCheckBox) X(TCheckBox, MinTrayCheckBox)                      \
  X(TUpDown, AlterTriggerTimeUpDown) X(TUpDown, AlterDistanceTimeUpDown) X(TUpDown, AlterLockedTimeUpDown)       \
  X(TUpDown, SamplingDistanceXUpDown) X(TUpDown, SamplingDistanceYUpDown)                                        \
  X(TUpDown, SamplingFrameDistanceUpDown) X(TUpDown, SamplingColorFluctuateUpDown)                               \
  X(TUpDown, VideoAlterLimenUpDown) X(TCheckBox, LearnCheckBox) X(TRadioButton, NotSoundRadioButton)             \
  X(TRadioButton, WelcomeButton) X(TRadioButton, SysSoundButtun) X(TRadioButton, MusicButton)                    \
  X(TRadioButton, DingdangButton) X(TRadioButton, CustomSoundButton) X(TCheckBox, WelcomeCheckBox)               \
  X(TCheckBox, PreludeCheckBox) X(TEdit, DingDangCountEdit) X(TUpDown, DingDangCountUpDown)                      \
  X(TLabel, DingDangCountLabel) X(TEdit, SoundFileNameEdit) X(TButton, CustomSoundFileButton)                    \
  X(TBitBtn, TestSoundButton) X(TBitBtn, StopSoundButton) X(TCheckBox, TrayHintCheckBox)                         \
  X(TLabel, CapPathLabel) X(TCheckBox, EnCapCheckBox) X(TEdit, CapPathEdit) X(TButton, CapPathButton)            \
  X(TCheckBox, OnlyShowAlarmCheckBox) X(TTabSheet, ExtendTabSheet) X(TEdit, ZoneLeftEdit) X(TEdit, ZoneTopEdit)  \
  X(TEdit, ZoneWidthEdit) X(TEdit, ZoneHeightEdit) X(TButton, ClearZoneButton) X(TEdit, LightGuardEdit)          \
  X(TUpDown, LightGuardUpDown) X(TCheckBox, OpeningHoursCheckBox) X(TDateTimePicker, OpenFromEdit)               \
  X(TDateTimePicker, OpenToEdit)                                                                                 \
  X(TCheckBox, DayCheckBox1) X(TCheckBox, DayCheckBox2) X(TCheckBox, DayCheckBox3) X(TCheckBox, DayCheckBox4)    \
  X(TCheckBox, DayCheckBox5) X(TCheckBox, DayCheckBox6) X(TCheckBox, DayCheckBox7) X(TButton, StatisticsButton)  \
  X(TEdit, HistoryDaysEdit) X(TUpDown, HistoryDaysUpDown) X(TEdit, SnapshotDaysEdit)                             \
  X(TUpDown, SnapshotDaysUpDown) X(TEdit, FreeSpaceEdit) X(TUpDown, FreeSpaceUpDown) X(TCheckBox, MqttCheckBox)  \
  X(TEdit, MqttHostEdit) X(TEdit, MqttPortEdit) X(TCheckBox, MqttTlsCheckBox) X(TEdit, MqttCaEdit)               \
  X(TEdit, MqttUserEdit) X(TEdit, MqttPasswordEdit) X(TEdit, MqttPrefixEdit) X(TEdit, MqttClientIdEdit)          \
  X(TEdit, AlarmCommandEdit) X(TTabSheet, MqttTabSheet) X(TGroupBox, KeepGroupBox)                             \
  X(TLabel, AboutMottoLabel) X(TLabel, AboutGreetingLabel) X(TLabel, AboutVersionLabel)                           \
  X(TLabel, EntryDirectionLabel) X(TComboBox, EntryDirectionComboBox) X(TLabel, EntryDirectionHintLabel)         \
  X(TLabel, LeaveSoundLabel) X(TComboBox, LeaveSoundComboBox) X(TButton, LeaveSoundFileButton)               \
  X(TButton, SuggestZoneButton) X(TButton, TakeZoneButton) X(TButton, DropZoneButton)                           \
  X(TLabel, ZoneSuggestionLabel)
#define QELVANE_DECLARE_CONTROL(Class, Name) toolkit::Class* Name = nullptr;
  QELVANE_WATCHFORM_CONTROLS(QELVANE_DECLARE_CONTROL)
#undef QELVANE_DECLARE_CONTROL
  // Controls whose layout name says nothing: a readable field, bound to the layout's name,
  // which the layout and the language files keep.
#define QELVANE_WATCHFORM_RENAMED_CONTROLS(X)                                                                   \
  X(TPageControl, MainPageControl, "PageControl1") X(TBevel, DividerBevel, "Bevel1")                            \
  X(TBevel, RateBarBevel, "Bevel2") X(TPanel, ButtonPanel, "Panel1") X(TButton, StartButton, "Button1")         \
  X(TButton, PauseButton, "Button3") X(TLabel, ChangeRateLabel, "Label2") X(TLabel, StartTimeLabel, "Label13")  \
  X(TLabel, WatchDurationLabel, "Label14") X(TLabel, AlarmCountCaptionLabel, "Label15")                         \
  X(TLabel, AlarmCountLabel, "Label19") X(TListView, EventListView, "ListView1")                                \
  X(TGroupBox, CameraImageGroupBox, "GroupBox7") X(TUpDown, BrightnessUpDown, "UpDown1")                        \
  X(TUpDown, ContrastUpDown, "UpDown2") X(TUpDown, HueUpDown, "UpDown3")                                        \
  X(TUpDown, SaturationUpDown, "UpDown4") X(TUpDown, SharpnessUpDown, "UpDown5")                                \
  X(TUpDown, GammaUpDown, "UpDown6") X(TMediaPlayer, CustomSoundPlayer, "MediaPlayer1")                         \
  X(TImage, LogoImage, "erioewry") X(TLabel, OpenFromLabel, "Label53") X(TLabel, OpenToLabel, "Label54")       \
  X(TLabel, AboutMailLabel, "Label41") X(TLabel, ForumLabel, "Label42") X(TLabel, AboutGuideLabel, "a12e21412") \
  X(TShape, MailArea, "Shape1") X(TShape, PathArea, "Shape2") X(TShape, GuideArea, "Shape3")                 \
  X(TLabel, ZoneDrawLabel, "Label46")
#define QELVANE_DECLARE_RENAMED_CONTROL(Class, Field, LayoutName) toolkit::Class* Field = nullptr;
  QELVANE_WATCHFORM_RENAMED_CONTROLS(QELVANE_DECLARE_RENAMED_CONTROL)
#undef QELVANE_DECLARE_RENAMED_CONTROL
  TWatchControl* VW = nullptr;

  // ---- Components of the window's own definition ----
  toolkit::TTimer *StatusTimer, *SoundTimer, *AlterStateTimer, *LockTimer;
  toolkit::TImageList *TabImageList, *EventImageList;
  toolkit::TTrayIcon* TrayIcon;
  toolkit::TOpenDialog *SoundFileDialog, *LanguageFileDialog;
  // The tray icon's menu.
  toolkit::TPopupMenu* TrayMenu;
  toolkit::TMenuItem* MuteItem;
  // The picture's context menu, shown on a right click on the watch control.
  toolkit::TPopupMenu* ZoneMenu;
  toolkit::TMenuItem* ClearZoneItem;
  // "显示变化热图": the change heat over the picture, a choice kept at once.
  toolkit::TMenuItem* ChangeHeatItem;
  // "语言" in both menus: the shipped languages, then "其他…" for a file of the user's.
  toolkit::TMenuItem *LanguageItem, *OtherLanguageItem;

  // ---- Handlers named by the layout ----
  // Start-up and closing.
  Q_INVOKABLE void Button4Click(QObject* Sender);
  Q_INVOKABLE void PageControl1Change(QObject* Sender);
  // Settings.
  Q_INVOKABLE void Button5Click(QObject* Sender);
  Q_INVOKABLE void Button6Click(QObject* Sender);
  Q_INVOKABLE void SaveButtonClick(QObject* Sender);
  Q_INVOKABLE void AutorunCheckBoxClick(QObject* Sender);
  Q_INVOKABLE void TrayHintCheckBoxClick(QObject* Sender);
  Q_INVOKABLE void OnlyShowAlarmCheckBoxClick(QObject* Sender);
  // Presets and option editors.
  Q_INVOKABLE void UseRadioGroupClick(QObject* Sender);
  Q_INVOKABLE void SensitiveRadioGroupClick(QObject* Sender);
  Q_INVOKABLE void SoundRadioGroupClick(QObject* Sender);
  Q_INVOKABLE void OptionUpDownsChanging(QObject* Sender, bool& AllowChange);
  Q_INVOKABLE void OptionTimeUpDownsChanging(QObject* Sender, bool& AllowChange);
  Q_INVOKABLE void UpdownChange(QObject* Sender);
  Q_INVOKABLE void LearnCheckBoxClick(QObject* Sender);
  // Watch start, pause and camera choice.
  Q_INVOKABLE void Button1Click(QObject* Sender);
  Q_INVOKABLE void Button3Click(QObject* Sender);
  Q_INVOKABLE void CameraComboBoxChange(QObject* Sender);
  Q_INVOKABLE void VideoDescriptionComboBoxChange(QObject* Sender);
  // Alarm reaction and live status.
  Q_INVOKABLE void VWVideoAlter(QObject* Sender);
  Q_INVOKABLE void VWAlterChange(int AlterState);
  Q_INVOKABLE void Timer1Timer(QObject* Sender);
  Q_INVOKABLE void AlterStateTimerTimer(QObject* Sender);
  Q_INVOKABLE void LockTimerTimer(QObject* Sender);
  // Event log.
  Q_INVOKABLE void Button7Click(QObject* Sender);
  // Alert sounds.
  Q_INVOKABLE void WelcomeButtonClick(QObject* Sender);
  Q_INVOKABLE void SoundFileNameEditChange(QObject* Sender);
  Q_INVOKABLE void CustomSoundFileButtonClick(QObject* Sender);
  Q_INVOKABLE void DingDangCountEditChange(QObject* Sender);
  Q_INVOKABLE void DingDangCountUpDownChanging(QObject* Sender, bool& AllowChange);
  Q_INVOKABLE void TestSoundButtonClick(QObject* Sender);
  Q_INVOKABLE void StopSoundButtonClick(QObject* Sender);
  Q_INVOKABLE void MediaPlayer1Notify(QObject* Sender);
  Q_INVOKABLE void Timer2Timer(QObject* Sender);
  // Faces and tray.
  Q_INVOKABLE void Button2Click(QObject* Sender);
  Q_INVOKABLE void VWDblClick(QObject* Sender);
  Q_INVOKABLE void FaceComboBoxCloseUp(QObject* Sender);
  Q_INVOKABLE void TrayIcon1Click(QObject* Sender);
  Q_INVOKABLE void N3Click(QObject* Sender);
  Q_INVOKABLE void Shape1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  Q_INVOKABLE void Shape3MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  Q_INVOKABLE void L7834234MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                                     int Y);
  // Autorun and snapshot folder.
  Q_INVOKABLE void EnCapCheckBoxClick(QObject* Sender);
  Q_INVOKABLE void CapPathButtonClick(QObject* Sender);
  Q_INVOKABLE void CapPathEditExit(QObject* Sender);
  // Camera image panel.
  Q_INVOKABLE void CamUpDownChanging(QObject* Sender, bool& AllowChange);
  Q_INVOKABLE void CamUpDownChange(QObject* Sender);
  Q_INVOKABLE void Button8Click(QObject* Sender);
  // Language files.
  Q_INVOKABLE void DicCreateBtnClick(QObject* Sender);
  Q_INVOKABLE void LanguageLoadbtnClick(QObject* Sender);
  Q_INVOKABLE void OtherLanguageItemClick(QObject* Sender);
  // Detection zone, light-switch guard, opening hours.
  Q_INVOKABLE void ClearZoneButtonClick(QObject* Sender);
  Q_INVOKABLE void LightGuardUpDownChanging(QObject* Sender, bool& AllowChange);
  Q_INVOKABLE void LightGuardEditChange(QObject* Sender);
  Q_INVOKABLE void OpeningHoursCheckBoxClick(QObject* Sender);
  Q_INVOKABLE void OpeningTimeEditChange(QObject* Sender);
  Q_INVOKABLE void OpeningTimeEditRefuse(QObject* Sender);
  // The change heat and the zone suggested from it.
  Q_INVOKABLE void ChangeHeatItemClick(QObject* Sender);
  Q_INVOKABLE void SuggestZoneButtonClick(QObject* Sender);
  Q_INVOKABLE void TakeZoneButtonClick(QObject* Sender);
  Q_INVOKABLE void DropZoneButtonClick(QObject* Sender);
  // The door's direction and what plays for one going out.
  Q_INVOKABLE void EntryDirectionComboBoxChange(QObject* Sender);
  Q_INVOKABLE void LeaveSoundComboBoxChange(QObject* Sender);
  Q_INVOKABLE void LeaveSoundFileButtonClick(QObject* Sender);
  // Visit record, statistics window, snapshot pruning.
  Q_INVOKABLE void StatisticsButtonClick(QObject* Sender);
  Q_INVOKABLE void KeepUpDownChanging(QObject* Sender, bool& AllowChange);
  Q_INVOKABLE void KeepEditChange(QObject* Sender);
  Q_INVOKABLE void KeepEditExit(QObject* Sender);
  Q_INVOKABLE void MqttCheckBoxClick(QObject* Sender);
  Q_INVOKABLE void MqttEditChange(QObject* Sender);
  Q_INVOKABLE void MqttEditExit(QObject* Sender);

  // ---- Language files ----
  // Applies the language file named by LanguageFileName when it exists: its texts, then
  // the font of its FontName, FontSize and FontCharset labels and the event list's column
  // captions. A file that fails shows its error in a box captioned with message30; the
  // lines before the failing one stay applied and the program goes on.
  void ApplyLanguageFile();
  // The fields that hold what the user set (the pages "扩展设置" and "消息推送", the keep
  // options): language files neither write nor set their values.
  void KeepUserValuesFromLanguages();
  // A language chosen in the menu (a file's path): applied at once and written into the
  // settings file, without the other settings.
  void ChooseLanguage(const QString& File);

  // ---- Settings store ----
  void LoadSettings(bool StartUp);
  // False when the file could not be written (the user has been told).
  bool SaveSettings(bool Explicit);
  // The settings file written: beside the executable, or in the user's configuration
  // folder when the executable's folder or the file beside it cannot be written.
  QString IniFileName() const;
  // The settings file read: the one written once it exists, else the one beside the
  // executable (which may be read-only).
  QString IniFileToRead() const;
  // The folder the program's files are looked for in; tests point it elsewhere.
  static std::function<QString()> ExecutableFolder;

  // ---- Option presets and editors ----
  void ApplyOptions();
  // A threshold chosen away from its editor (a suggestion taken): as if typed there.
  void TakeThreshold(int Percent);

  // ---- Watch start, pause and camera choice ----
  void StartWatching();

  // ---- Camera image panel ----
  void LoadCameraRanges(bool UseDefaults);
  // Sends all six values; ApplyChangedCameraValues only those the camera was not sent.
  void ApplyCameraValues();
  void ApplyChangedCameraValues();

  // ---- Faces and tray ----
  // The face the layout shows now: 0 normal, 1 list, 2 small.
  int CurrentFace() const;
  // The window the user sees the picture in now: the form, or the full-screen picture.
  QWidget* FaceWindow() const;

  // ---- About page and title ----
  QString Caption() const { return FCaption; }
  // The title is the caption, then, when a forum is set, ForumLabel's text and its address.
  void SetCaption(const QString& Value);
  // The contact addresses the build sets (empty: none is shown), and the documentation the
  // links open: the README installed with the package, or the source tree's when run from
  // a build (empty: none found, no link). Tests set them.
  static QString MailAddress, ForumAddress;
  static std::function<QString()> DocumentationFile;
  // A text the About page paints over its logo, in the page's coordinates; one that can be
  // elided shows whole as its area's tip.
  struct TAboutText {
    QString Text;
    QRect Box;
    QFont Font;
    QColor Color;
    Qt::TextElideMode Elide = Qt::ElideNone;
  };
  std::vector<TAboutText> AboutTexts() const;
  // The About page's links and mail button where there is something to open, and the title.
  void ShowAboutLinks();

  // ---- Snapshot folder ----
  // Sets the watch control's folder, ending in "/", and shows it.
  void SetSnapshotFolder(const QString& Folder);
  // The folder's edit, button and label follow the snapshot switch.
  void EnableSnapshotFolder();
  // A folder the user chose or typed: set, and the settings marked changed if it differs.
  void ChooseSnapshotFolder(const QString& Folder);

  // ---- Alert sounds ----
  // Where the sounds go: the desktop's sound server, or a file in tests. Read when the
  // window is created.
  static std::string SoundSink;
  TAlertSounds& Sounds();
  void UpdateSoundControls();
  // Posts the start of the alert sound to the window (an alarm, "试播", a new file).
  void PostStartSound();

  // ---- Autorun ----
  // The folder of the start-up entry; tests point it elsewhere.
  static std::function<QString()> AutorunFolder;
  bool IsAutorunRegistered();
  void RegisterAutorun();
  void UnregisterAutorun();

  // ---- Detection zone, light-switch guard, opening hours ----
  // What the page and the watch control hold now, and putting settings into both.
  TExtensionSettings ExtensionSettings() const;
  void ShowExtensionSettings(const TExtensionSettings& Settings);
  TOpeningHours OpeningHours() const;
  // The user drew a zone on the picture: checked, and taken or refused with a word why.
  void DetectionZoneDrawn(const TDetectionZone& Zone);
  // The change heat over the picture: shown or not, and the choice written into the file.
  void ShowChangeHeat(bool On);
  // What the last click on "建议区域" found, as the page shows it; none: nothing asked, or
  // dropped since (the page shows how a zone is drawn).
  const std::optional<TZoneSuggestion>& ZoneSuggestion() const { return FZoneSuggestion; }
  // A proposed zone waits to be taken or dropped.
  bool ZoneProposalPending() const;
  // The page's line for what a click found (Taken: a proposal taken since), and the caption
  // beside a proposed zone on the preview.
  QString ZoneSuggestionText(const TZoneSuggestion& Suggestion, bool Taken) const;
  QString ZoneSuggestionCaption(const TZoneSuggestion& Suggestion) const;
  // The clock the opening hours are read from at each alarm; tests set it.
  static std::function<std::time_t()> Clock;

  // ---- Alarm cycles: the visit history and the message publisher listen here ----
  TAlarmCycleTracker& AlarmCycles() { return FAlarmCycles; }

  // ---- Event log ----
  // An ordinary line: skipped while only alarms are shown. Before any line is added, a
  // list past 10000 lines is cleared.
  void AddLogLine(const QString& Text);
  // A failure the user must learn of (a camera that cannot be opened): written always.
  void AddErrorLine(const QString& Text);

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* Watched, QEvent* e) override;

 private:
  void FormCreate();
  void ApplicationException(const QString& Text);
  void DeferredStartup();
  bool FormCloseQuery();
  void FormClose();
  void PaintAboutPage();
  // The About page's painting and its areas' tips; true when the event was handled.
  bool AboutPageEvent(QObject* Watched, QEvent* e);
  QString AboutAreaTip(const QObject* Area) const;
  QString FCaption;
  void HideToTray();
  void BindFields();
  void CreateOwnComponents();
  // Settings store.
  bool SaveSetting(const struct TSettingKey& Key);
  void RestoreCamera(const class TIniFile& Ini);
  void WatchFirstCamera();
  void OpenStartCamera(int Index, int Format, const class TIniFile& Ini);
  // The start-up's settings named no camera: a first start.
  bool FNoCameraStored = false;
  bool WriteSettingsFile(const QString& Path, const class TIniFile& Ini);
  toolkit::TModalResult Ask(TMessageText Question);
  toolkit::TModalResult Ask(const QString& Question);
  static const std::vector<std::string>& SettingsKeyOrder();
  // Face list.
  void ShowFaceList(bool Watching);
  // Faces: the window's inner size, which the user cannot change.
  void SetClientSize(int Width, int Height);
  void RememberNormalSize();
  // Option presets and editors.
  void SelectPreset(void (TWatchForm::*Apply)(int), int Item);
  void ApplyUsePreset(int Item);
  void ApplySensitivePreset(int Item);
  void ApplySoundPreset(int Item);
  void EnableWelcomeOptions();
  // An option typed into its editor: all of them to the watch control, the purpose custom.
  void OptionTyped();
  // Watch start: the graph started with recording off; the warning and focus after a
  // start that failed.
  void PlayCamera();
  void WarnNoCamera();
  // A step that starts the graph, its failure written to the event list; a new format for
  // the graph; the indicator and face list when nothing is watched; all of a failed start.
  void TryGraphStart(const std::function<void()>& Start);
  void SelectVideoFormat(int Index);
  void ShowWatchStopped();
  void WatchStartFailed();
  void EnableStartButton();
  // Alarm reaction: the change rate at the moment of the alarm being handled.
  double AlarmRate() const;
  // The alarm's way through the door, and whether one is told (a door direction and a zone).
  TDoorPassage AlarmPassage() const;
  bool DoorDirected() const;
  // The rate text keeps its right edge and widens to the left when its text needs more
  // than its width, after a new text or a new font.
  void FitRateLabel();
  // Alert sounds: starts the sound chosen on the alarm page; posts that start.
  void WMStartSound();
  void CreateSoundPlayers();
  void StopMediaPlayer();
  void StartTimedSound(const QString& Name, bool Loop);
  void TimedSoundStarted(int AgoMs);
  void TimedSoundEnded();
  int TimedSoundLeftMs() const;
  void StopWaveSound();
  void SoundOutputReported();
  bool FSoundTestAsked = false;    // "试播" was pressed, its sound not yet started
  bool FSoundFromTest = false;     // the wave sound on its way was asked for by "试播"
  bool FSoundFailureSaid = false;  // the output's failure is in the event list, and no sound played since
  std::unique_ptr<TAlertSounds> FSounds;
  bool FSoundTimerAwaitsSound = false;  // SoundTimer starts when the built-in sound just requested does
  bool FTimedSoundOut = false;          // a built-in sound timed by SoundTimer is asked for or playing
  bool FTimedSoundLoops = false;        // that sound repeats until SoundTimer stops it
  QElapsedTimer FTimedSoundSince;       // since that sound started
  // The alarm's greeting: asked for by VWVideoAlter, started by WMStartSound, recorded in
  // the alarm cycle once its player reports that it plays or why not.
  enum class TGreetingSound : uint8_t { None, Asked, Awaited };
  TGreetingSound FGreetingSound = TGreetingSound::None;
  void GreetingSoundAwaited();
  void GreetingSoundStarted();
  void GreetingSoundReported(TGreetingOutcome Outcome, const QString& Error = {});
  // Cameras that go and come back: the control's events, and the stored camera awaited
  // at start-up (its settings kept until it appears or the user picks a camera).
  void BindDeviceEvents();
  void CameraLost(const QString& Text);
  void CameraBack(const QString& Name);
  void CameraAdded(const QString& Name);
  void AwaitStoredCamera(const class TIniFile& Ini, const QString& Name);
  void StopAwaitingCamera();
  std::shared_ptr<class TIniFile> FAwaitedSettings;
  QString FAwaitedCamera;
  // Camera image panel: the value last sent for each row, to the camera device opening
  // FCameraSentOpening of the watch control.
  void SendCameraValue(size_t Row, int32_t Value);
  std::array<std::optional<int32_t>, 6> FCameraSent;
  uint64_t FCameraSentOpening = 0;
  // Detection zone, light-switch guard, opening hours.
  void CreateZoneMenu();
  // Language menu: built from the shipped files; its check follows LanguageFileName.
  void CreateLanguageMenu();
  void ShowLanguageChoice();
  QString AskLanguageFile();
  std::vector<std::pair<toolkit::TMenuItem*, QString>> FLanguageItems;  // item, file
  void BindExtensionEvents();
  // Sets the zone on the watch control; false, after saying why, when it is refused.
  bool ApplyZone(const std::optional<TDetectionZone>& Zone);
  // A zone the user chose (drawn, or a suggestion taken): checked, asked about when it
  // holds only a few points, set and marked for saving; false when it was not taken.
  bool TakeZone(const TDetectionZone& Zone);
  // The suggestion, shown on the page and, while it waits, dashed on the preview; dropped
  // by a new click, a zone drawn or cleared, another camera or format, or "取消".
  std::optional<TZoneSuggestion> FZoneSuggestion;
  bool FZoneSuggestionTaken = false;
  void ShowZoneSuggestion();
  void DropZoneSuggestion();
  int SuggestedThreshold(const TZoneSuggestion& Suggestion) const;
  void ShowZone();
  // The detection's extras of Settings (zone, guard, opening hours) into the page.
  void ShowDetectionExtras(const TExtensionSettings& Settings);
  void EnableOpeningHours();
  // The door's direction can be chosen only with a zone; the hint beside it says so.
  void EnableEntryDirection();
  // What plays for one going out, and its file (shown on the page, kept in "[扩展]").
  TLeaveSound LeaveSound() const { return FLeaveSound; }
  void ShowLeaveSound(TLeaveSound Sound, const QString& File);
  TLeaveSound FLeaveSound = TLeaveSound::Thanks;
  QString FLeaveSoundFile;
  // The two choices shown again after a language file gave their lists new words (which
  // leaves nothing selected).
  void ShowDoorChoices();
  // The alarm's sound to start is the one for leaving (set with PostStartSound).
  bool FLeaveSoundAsked = false;
  void StartLeaveSound();
  // Plays the user's sound file through the media player; a file it cannot open is said
  // in the list.
  void PlaySoundFile(const QString& File);
  // The alarm line's and the balloon's word for a passage; empty when it is not known.
  QString PassageText(TDoorPassage Passage) const;
  void LightChanged(double RawRate);
  void ZoneWithoutPoint();
  std::array<toolkit::TCheckBox*, 7> DayCheckBoxes() const;
  TAlarmCycleTracker FAlarmCycles;
  // The opening and closing times taken from their pickers, in minutes after midnight.
  int FOpenFromMinutes = TOpeningHours().FromMinutes;
  int FOpenToMinutes = TOpeningHours().ToMinutes;
  // Event log: appends an item and scrolls to it.
  void AppendLogItem(const QString& Text, int ImageIndex);
  // The MQTT publisher and the command on each alarm, listening to the alarm cycles; the
  // settings they were made from; the greeting muted from the broker; watching as last
  // published.
  void StartNeighbours();
  void StopNeighbours();
  void ApplyNeighbours(const TMqttOptions& Mqtt, const std::string& Command);
  void NeighboursTick();
  void RemoteWatch(bool On);
  void RemoteGreeting(bool On);
  void ProtectSettingsFile(const QString& Path, const class TIniFile& Ini);
  // The MQTT password in the secret service: asked for as the settings load (the publisher
  // waits for the answer), handed over or cleared as they are saved; the file keeps it
  // when no service takes it, also when the program closes before one answers.
  void AskMqttPassword(const TMqttOptions& Stored);
  void MqttPasswordFound(const std::string& Host, const std::string& User, const std::optional<std::string>& Password);
  bool AwaitingMqttPassword(const TMqttOptions& Mqtt) const;
  void KeepMqttPassword(const TMqttOptions& Mqtt);
  void MqttPasswordKept(const TMqttOptions& Mqtt, bool Kept);
  void MqttPasswordIntoFile(const TMqttOptions& Mqtt);
  void SettleMqttPassword();
  std::optional<std::pair<std::string, std::string>> FMqttPasswordAsked;  // broker and user
  std::optional<TMqttOptions> FMqttPasswordInTransit;
  // The page "消息推送": what it holds, and putting settings on it.
  TMqttOptions PageMqttOptions() const;
  void ShowMqttOptions(const TMqttOptions& Mqtt, const std::string& Command);
  void EnableMqttOptions();
  std::unique_ptr<TMqttPublisher> FMqtt;
  std::unique_ptr<TAlarmCommand> FAlarmCommand;
  TMqttOptions FMqttOptions;
  std::string FAlarmCommandLine;
  bool FGreetingMuted = false;
  std::optional<bool> FPublishedWatching;
  // The door's counts of the day for the broker: from the record as the history starts,
  // then each alarm's passage; a new day starts from nothing.
  void StartDoorTally();
  void CountPassage();
  void FollowOpeningHours();
  void PublishDoorCount();
  TDoorTally FDoorTally;
  bool FDoorTallyRead = false;  // the day's counts read from the record (StartDoorTally)
  QObject* FNeighboursTimer = nullptr;
  bool FShowingMqtt = false;  // the page is being filled by code: nothing applies yet

  // Visit record and snapshot pruning: started after the settings load, ended (an open
  // cycle written) as the window closes.
  void StartHistory();
  void EndHistory();
  // The keep options as the fields hold them take effect, each asking first when it would
  // remove anything (ApplyKeepOption): when the settings are saved or loaded.
  void ApplyKeepOptions();
  // The keep option of one field takes effect (kKeepVisitDays, kKeepPictureDays,
  // kKeepFreeGB); declined, the field goes back to the value in effect.
  void ApplyKeepOption(size_t Option);
  // The values in effect go to the record's writer (its prune brought forward) and the
  // janitor (a run now).
  void SetKeepRules();
  // How many visits or pictures a stricter value of the option would remove now; empty
  // when the record cannot be read to count them.
  std::optional<int64_t> KeepRemovals(size_t Option, int Value) const;
  TPruneRules PictureRules(const std::array<int, 3>& Keep) const;
  // Visits' days, pictures' days, free GB: as the up-downs hold them, as in effect.
  static constexpr size_t kKeepVisitDays = 0, kKeepPictureDays = 1, kKeepFreeGB = 2;
  std::array<int, 3> KeepOptions() const;
  std::array<toolkit::TUpDown*, 3> KeepUpDowns() const;
  std::array<int, 3> FKeepApplied{};
  bool FShowingKeep = false;  // the keep fields are being set by code
  void SnapshotsPruned(const TPruneResult& Result);
  TStatisticsTexts StatisticsTexts() const;
  std::unique_ptr<TVisitWriter> FVisitWriter;
  std::unique_ptr<TSnapshotJanitor> FSnapshotJanitor;
  QPointer<TStatisticsWindow> FStatisticsWindow;

 public:
  // The record's file; tests point it elsewhere.
  static std::function<QString()> HistoryFile;
  TStatisticsWindow* StatisticsWindow() const { return FStatisticsWindow; }
  TSnapshotJanitor* SnapshotJanitor() const { return FSnapshotJanitor.get(); }
  TVisitWriter* VisitWriter() const { return FVisitWriter.get(); }
  TAlarmCommand* AlarmCommand() const { return FAlarmCommand.get(); }
  TMqttPublisher* MqttPublisher() const { return FMqtt.get(); }
  // How long closing waits for the secret service to take a password before the file
  // keeps it: room for a locked keyring's prompt.
  static std::chrono::milliseconds SecretServiceWait;
};

}  // namespace qelvane
