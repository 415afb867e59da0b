// Start-up in two stages, closing and the page control's height.
#include <QApplication>
#include <QCloseEvent>

#include "AlertSounds.h"
#include "Application.h"
#include "Designer.h"
#include "LayoutError.h"
#include "Properties.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

const QEvent::Type WM_DEFERRED_STARTUP = static_cast<QEvent::Type>(QEvent::registerEventType(5438));
const QEvent::Type kStartSoundEvent = static_cast<QEvent::Type>(QEvent::registerEventType(5442));

namespace {

// The control Name of class T, or the loader's error.
template <typename T>
void Fetch(const TForm& Form, T*& Field, const char* Name) {
  TComponent* component = Form.FindComponent(QLatin1String(Name));
  if (!component) throw LayoutError::ComponentNotFound(QLatin1String(Name));
  Field = dynamic_cast<T*>(component);
  if (!Field) throw LayoutError::InvalidClassTypecast();
}

}  // namespace

// Day 0 of the window's date-times; a date-time is days since it, the fraction being the
// time of day.
static const QDateTime& DayZero() {
  static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  return epoch;
}

double ToDays(const QDateTime& t) { return static_cast<double>(DayZero().msecsTo(t)) / 86400000.0; }

QDateTime FromDays(double days) { return DayZero().addMSecs(static_cast<qint64>(days * 86400000.0 + 0.5)); }


TWatchForm::TWatchForm(QWidget* Parent) : TForm(Parent) {
  SetName("WatchForm");
  SetCaption("《Qelvane迎客器》 有客到，笑相迎");
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
  SetClientSize(597, 441);
  move(275, 138);
  // The layout's font name for Chinese text, mapped to the CJK font the package depends on.
  QFont::insertSubstitutions("宋体", {"WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  QFont font("宋体");
  font.setPixelSize(12);
  setFont(font);
  // The layout names the watch control by its class name.
  RegisterWatchControl();
  CreateOwnComponents();
  FormCreate();
}

TWatchForm::~TWatchForm() {
  if (Application()) Application()->OnException = nullptr;
  StopNeighbours();
}

void TWatchForm::CreateOwnComponents() {
  StatusTimer = new TTimer(this);
  StatusTimer->SetInterval(50);
  SoundTimer = new TTimer(this);
  SoundTimer->SetInterval(1000);
  AlterStateTimer = new TTimer(this);
  AlterStateTimer->SetInterval(500);
  AlterStateTimer->SetEnabled(false);
  LockTimer = new TTimer(this);
  LockTimer->SetInterval(3000);
  LockTimer->SetEnabled(false);
  for (auto [timer, name, handler] : {std::tuple{StatusTimer, "Timer1", "Timer1Timer"},
                                      {SoundTimer, "Timer2", "Timer2Timer"},
                                      {AlterStateTimer, "AlterStateTimer", "AlterStateTimerTimer"},
                                      {LockTimer, "LockTimer", "LockTimerTimer"}}) {
    timer->SetName(name);
    BindEvent(timer, "OnTimer", this, handler);
  }
  TabImageList = new TImageList(this);
  TabImageList->SetName("ImageList1");
  for (int i = 0; i < 8; ++i) TabImageList->Add(QImage(QString(":/images/tab%1.png").arg(i)));
  EventImageList = new TImageList(this);
  EventImageList->SetName("ImageList2");
  EventImageList->Add(QImage(":/images/alarm.png"));
  TrayIcon = new TTrayIcon(this, this);
  TrayIcon->SetName("TrayIcon1");
  TrayIcon->SetIcon(QIcon(":/images/qelvane.png"));
  TrayIcon->setProperty("MinimizeToTray", true);
  BindEvent(TrayIcon, "OnClick", this, "TrayIcon1Click");
  SoundFileDialog = new TOpenDialog(this);
  SoundFileDialog->SetName("OpenDialog1");
  LanguageFileDialog = new TOpenDialog(this);
  LanguageFileDialog->SetName("OpenDialog2");
  // The icon's right click: show the window, mute the greeting, and the languages.
  TrayMenu = new TPopupMenu(this);
  TrayMenu->SetName("PopupMenu1");
  for (auto [name, caption, handler] : {std::tuple{"N1", "显示界面", "TrayIcon1Click"}, {"N2", "-", ""},
                                        {"N3", "无声", "N3Click"}}) {
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetCaption(caption);
    if (*handler) BindEvent(item, "OnClick", this, handler);
    TrayMenu->Add(item);
  }
  MuteItem = static_cast<TMenuItem*>(FindComponent("N3"));
  connect(TrayMenu->Menu(), &QMenu::aboutToShow, this, [this] { MuteItem->SetChecked(FGreetingMuted); });
  TrayIcon->SetPopupMenu(TrayMenu);
  CreateZoneMenu();
  setWindowIcon(QIcon(":/images/qelvane.png"));
}

void TWatchForm::BindFields() {
#define QELVANE_FETCH_CONTROL(Class, Name) Fetch(*this, Name, #Name);
  QELVANE_WATCHFORM_CONTROLS(QELVANE_FETCH_CONTROL)
#undef QELVANE_FETCH_CONTROL
#define QELVANE_FETCH_RENAMED_CONTROL(Class, Field, LayoutName) Fetch(*this, Field, LayoutName);
  QELVANE_WATCHFORM_RENAMED_CONTROLS(QELVANE_FETCH_RENAMED_CONTROL)
#undef QELVANE_FETCH_RENAMED_CONTROL
  Fetch(*this, VW, "VW");
}

QString TWatchForm::Message(TMessageText Text) const {
  TComponent* label = FindComponent(QString("message%1").arg(static_cast<int>(Text)));
  return label ? GetProperty(label, "Caption").toString() : QString();
}

void TWatchForm::FormCreate() {
  if (Application()) Application()->OnException = [this](const QString& text) { ApplicationException(text); };
  {
    // The layout travels as the WAVE resource "hMusic", beside the built-in sounds, because
    // that is where the program's executables have always carried their window: the layout
    // tools and language work made against them look for it there. The sound lookup passes
    // it over, so the name never plays.
    TDesigner designer(*this, nullptr);
    designer.ReadLayout(LoadLayoutResource());
  }
  BindFields();
  KeepUserValuesFromLanguages();
  CreateLanguageMenu();
  BindDeviceEvents();
  BindExtensionEvents();
  StartNeighbours();
  CreateSoundPlayers();
  const QDateTime now = QDateTime::currentDateTime();
  LongDateTime = ToDays(now);
  SetProperty(StartTimeLabel, "Caption", now.toString("yyyy-M-d H:mm:ss:zzz"));
  QStringList cameras;
  VW->GetVideoInputDeviceList(&cameras);
  CameraComboBox->Items()->Assign(cameras);
  ScaleShape->resize(0, ScaleShape->height());
  QCoreApplication::postEvent(this, new QEvent(WM_DEFERRED_STARTUP));
  MainPageControl->SetActivePage(ShortcutTabSheet);
  VW->SetTakeCount(1);
  VW->SetTakeTime(1);
  AboutTabSheet->installEventFilter(this);
  for (TShape* area : {MailArea, PathArea, GuideArea}) area->installEventFilter(this);
  ShowAboutLinks();
  show();
}

// Every unexpected error ends here: the error box, then the end, without saving.
void TWatchForm::ApplicationException(const QString& Text) {
  try {
    StatusTimer->SetEnabled(false);
  } catch (...) {
  }
  try {
    const QString fixed =
        FindComponent("message1") ? Message(TMessageText::UnexpectedError) : TApplication::DefaultErrorText();
    Dialogs().MessageBox(this, fixed + QChar('\r') + Text, QApplication::applicationName(), TMsgButtons::Ok,
                         TMsgIcon::None);
  } catch (...) {
  }
  if (Application() && Application()->Terminate) Application()->Terminate();
}

// The window's own posted events reach its code here, not through a handler bound by
// name: they take the same guard.
bool TWatchForm::event(QEvent* e) {
  if (e->type() == WM_DEFERRED_STARTUP) {
    Guarded([this] { DeferredStartup(); });
    return true;
  }
  if (e->type() == kStartSoundEvent) {
    Guarded([this] { WMStartSound(); });
    return true;
  }
  return TForm::event(e);
}

void TWatchForm::DeferredStartup() {
  LoadSettings(true);
  StartHistory();
  repaint();
  QCoreApplication::processEvents();
  const QString caption = windowTitle();
  setWindowTitle(caption + Message(TMessageText::StartingSuffix));
  {
    const QDateTime started = FromDays(LongDateTime);
    EventListView->InsertItem(EventListView->topLevelItemCount(), "0",
                          {started.toString("yyyy-M-d H:mm:ss"), Message(TMessageText::ProgramStarted)});
  }
  if (VW->WatchState() == wsWatch && AutominCheckBox->isChecked()) {
    HideToTray();
    TrayIcon->ShowBalloonHint(Message(TMessageText::NoticeTitle), Message(TMessageText::StartedBalloon),
                               TBalloonHintIcon::bitInfo, 10);
    HideTrayHintTime = 100;
  }
  // After the tray: a first start keeps its window in sight.
  if (FNoCameraStored) WatchFirstCamera();
  setWindowTitle(caption);
}

void TWatchForm::HideToTray() {
  TrayIcon->HideMainForm();
  TrayIcon->SetIconVisible(true);
}

bool TWatchForm::FormCloseQuery() {
  bool canClose = true;
  if (DirectnessClose) return true;
  if (MinTrayCheckBox->isChecked())
    canClose = Dialogs().MessageBox(this, Message(TMessageText::AskMinimizeToTray),
                                    Message(TMessageText::QuestionTitle), TMsgButtons::YesNo,
                                    TMsgIcon::Question) == TModalResult::No;
  if (canClose) {
    VW->Stop();
    CameraImageGroupBox->setEnabled(false);
    ShowFaceList(false);
  } else {
    HideToTray();
  }
  return canClose;
}

void TWatchForm::closeEvent(QCloseEvent* e) {
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  FormClose();
  e->accept();
  QCoreApplication::exit(0);
}

// The command on each alarm ends first: the cycle that closing ends starts none. The
// settings are saved while the record and the folder's janitor still run, so that a keep
// option still being typed is asked about as any save does.
void TWatchForm::FormClose() {
  if (FAlarmCommand) FAlarmCommand->Close();
  SaveSettings(false);
  EndHistory();
  SettleMqttPassword();
}

void TWatchForm::Button4Click(QObject*) {
  VW->Stop();
  CameraImageGroupBox->setEnabled(false);
  DirectnessClose = true;
  close();
}

bool TWatchForm::eventFilter(QObject* Watched, QEvent* e) {
  const bool handled = TForm::eventFilter(Watched, e);
  return AboutPageEvent(Watched, e) || handled;
}

void TWatchForm::PageControl1Change(QObject*) {
  const int bottom = SaveButton->y() + SaveButton->height();
  if (MainPageControl->ActivePage() == AboutTabSheet) {
    ShowAboutLinks();
    MainPageControl->resize(MainPageControl->width(), bottom - MainPageControl->y());
    MainPageControl->raise();
    update();
    AboutTabSheet->update();
  } else {
    MainPageControl->resize(MainPageControl->width(), SaveButton->y() - 8 - MainPageControl->y());
  }
}

}  // namespace qelvane
