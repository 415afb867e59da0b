// Start-up in two stages, closing, the About page's logo and the page control's height.
#include <QApplication>
#include <QCloseEvent>
#include <QPainter>

#include "Application.h"
#include "Designer.h"
#include "Properties.h"
#include "VideoWatchWindow.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

// Day 0 of the window's date-times; a date-time is days since it, the fraction being the
// time of day.
const QDateTime& DayZero() {
  static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  return epoch;
}

double ToDays(const QDateTime& t) { return static_cast<double>(DayZero().msecsTo(t)) / 86400000.0; }

QDateTime FromDays(double days) { return DayZero().addMSecs(static_cast<qint64>(days * 86400000.0 + 0.5)); }

template <typename T>
void Keep(T*& field, TComponent* component) {
  if (auto* typed = dynamic_cast<T*>(component)) field = typed;
}

}  // namespace

TWatchForm::TWatchForm(QWidget* Parent) : TForm(Parent) {
  SetName("WatchForm");
  setWindowTitle("《Qelvane迎客器》 有客到，笑相迎 —— Qelvane 用户论坛 www.example.org/qelvane");
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
  setFixedSize(597, 441);
  move(275, 138);
  QFont font("宋体");
  font.setPixelSize(12);
  setFont(font);
  CreateOwnComponents();
  FormCreate();
}

TWatchForm::~TWatchForm() {
  if (Application()) Application()->OnException = nullptr;
}

void TWatchForm::CreateOwnComponents() {
  Timer1 = new TTimer(this);
  Timer1->SetInterval(50);
  Timer2 = new TTimer(this);
  Timer2->SetInterval(1000);
  AlterStateTimer = new TTimer(this);
  AlterStateTimer->SetInterval(500);
  AlterStateTimer->SetEnabled(false);
  LockTimer = new TTimer(this);
  LockTimer->SetInterval(3000);
  LockTimer->SetEnabled(false);
  for (auto [timer, name, handler] : {std::tuple{Timer1, "Timer1", "Timer1Timer"}, {Timer2, "Timer2", "Timer2Timer"},
                                      {AlterStateTimer, "AlterStateTimer", "AlterStateTimerTimer"},
                                      {LockTimer, "LockTimer", "LockTimerTimer"}}) {
    timer->SetName(name);
    BindEvent(timer, "OnTimer", this, handler);
  }
  ImageList1 = new TImageList(this);
  ImageList1->SetName("ImageList1");
  for (int i = 0; i < 6; ++i) ImageList1->Add(QImage(QString(":/images/tab%1.png").arg(i)));
  ImageList2 = new TImageList(this);
  ImageList2->SetName("ImageList2");
  ImageList2->Add(QImage(":/images/alarm.png"));
  TrayIcon1 = new TTrayIcon(this, this);
  TrayIcon1->SetName("TrayIcon1");
  TrayIcon1->SetIcon(QIcon(":/images/qelvane.png"));
  BindEvent(TrayIcon1, "OnClick", this, "TrayIcon1Click");
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog2 = new TOpenDialog(this);
  OpenDialog2->SetName("OpenDialog2");
  setWindowIcon(QIcon(":/images/qelvane.png"));
}

void TWatchForm::BindField(const QString& Name, TComponent* C) {
  if (Name == "VW") VW = dynamic_cast<qelvane::TVideoWatchWindow*>(C);
  else if (Name == "PageControl1") Keep(PageControl1, C);
  else if (Name == "ShortcutTabSheet") Keep(ShortcutTabSheet, C);
  else if (Name == "AboutTabSheet") Keep(AboutTabSheet, C);
  else if (Name == "SaveButton") Keep(SaveButton, C);
  else if (Name == "ScaleShape") Keep(ScaleShape, C);
  else if (Name == "Label13") Keep(Label13, C);
  else if (Name == "CameraComboBox") Keep(CameraComboBox, C);
  else if (Name == "FaceComboBox") Keep(FaceComboBox, C);
  else if (Name == "ListView1") Keep(ListView1, C);
  else if (Name == "AutominCheckBox") Keep(AutominCheckBox, C);
  else if (Name == "MinTrayCheckBox") Keep(MinTrayCheckBox, C);
  else if (Name == "GroupBox7") Keep(GroupBox7, C);
  else if (Name == "erioewry") Keep(erioewry, C);
}

QString TWatchForm::Message(int Number) const {
  TComponent* label = FindComponent(QString("message%1").arg(Number));
  return label ? GetProperty(label, "Caption").toString() : QString();
}

void TWatchForm::FormCreate() {
  if (Application()) Application()->OnException = [this](const QString& text) { ApplicationException(text); };
  {
    TDesigner designer(*this, [this](const QString& name, TComponent* c) { BindField(name, c); });
    designer.ReadLayout(LoadLayoutResource());
  }
  const QDateTime now = QDateTime::currentDateTime();
  LongDateTime = ToDays(now);
  if (Label13) SetProperty(Label13, "Caption", now.toString("yyyy-M-d H:mm:ss:zzz"));
  if (CameraComboBox && VW) {
    QStringList cameras;
    VW->GetVideoInputDeviceList(&cameras);
    CameraComboBox->Items()->Assign(cameras);
  }
  if (ScaleShape) ScaleShape->resize(0, ScaleShape->height());
  QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(WM_DEFERRED_STARTUP)));
  if (PageControl1 && ShortcutTabSheet) PageControl1->SetActivePage(ShortcutTabSheet);
  if (VW) {
    VW->SetTakeCount(1);
    VW->SetTakeTime(1);
  }
  if (AboutTabSheet) AboutTabSheet->installEventFilter(this);
  show();
}

// Every unexpected error ends here: the error box, then the end, without saving.
void TWatchForm::ApplicationException(const QString& Text) {
  try {
    Timer1->SetEnabled(false);
  } catch (...) {
  }
  try {
    const QString fixed = FindComponent("message1") ? Message(1) : TApplication::DefaultErrorText();
    Dialogs().MessageBox(this, fixed + QChar('\r') + Text, QApplication::applicationName(), TMsgButtons::Ok,
                         TMsgIcon::None);
  } catch (...) {
  }
  if (Application() && Application()->Terminate) Application()->Terminate();
}

bool TWatchForm::event(QEvent* e) {
  if (e->type() == static_cast<QEvent::Type>(WM_DEFERRED_STARTUP)) {
    DeferredStartup();
    return true;
  }
  return TForm::event(e);
}

void TWatchForm::DeferredStartup() {
  LoadSettings(true);
  repaint();
  QCoreApplication::processEvents();
  const QString caption = windowTitle();
  setWindowTitle(caption + Message(20));
  if (ListView1) {
    const QDateTime started = FromDays(LongDateTime);
    ListView1->InsertItem(ListView1->topLevelItemCount(), "0", {started.toString("yyyy-M-d H:mm:ss"), Message(5)});
  }
  if (VW && VW->WatchState() == wsWatch && AutominCheckBox && AutominCheckBox->isChecked()) {
    HideToTray();
    TrayIcon1->ShowBalloonHint(Message(8), Message(23), TBalloonHintIcon::bitInfo, 10);
    HideTrayHintTime = 100;
  }
  setWindowTitle(caption);
}

void TWatchForm::HideToTray() {
  TrayIcon1->HideMainForm();
  TrayIcon1->SetIconVisible(true);
}

bool TWatchForm::FormCloseQuery() {
  bool canClose = true;
  if (DirectnessClose) return true;
  if (MinTrayCheckBox && MinTrayCheckBox->isChecked())
    canClose = Dialogs().MessageBox(this, Message(2), Message(3), TMsgButtons::YesNo, TMsgIcon::Question) ==
               TModalResult::No;
  if (canClose) {
    if (VW) VW->Stop();
    if (GroupBox7) GroupBox7->setEnabled(false);
    if (FaceComboBox) FaceComboBox->Items()->SetCommaText(Message(4));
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
}

void TWatchForm::FormClose() { SaveSettings(false); }

void TWatchForm::Button4Click(QObject*) {
  if (VW) VW->Stop();
  if (GroupBox7) GroupBox7->setEnabled(false);
  DirectnessClose = true;
  close();
}

bool TWatchForm::eventFilter(QObject* Watched, QEvent* e) {
  const bool handled = TForm::eventFilter(Watched, e);
  if (Watched == AboutTabSheet && e->type() == QEvent::Paint) {
    // The page paints itself first; the logo goes on top of it.
    AboutTabSheet->removeEventFilter(this);
    QCoreApplication::sendEvent(AboutTabSheet, e);
    AboutTabSheet->installEventFilter(this);
    PaintAboutPage();
    return true;
  }
  return handled;
}

// The logo at the page's top-left corner at its own size; the colour of its top-left
// pixel is transparent.
void TWatchForm::PaintAboutPage() {
  if (!erioewry || !PageControl1 || PageControl1->ActivePage() != AboutTabSheet) return;
  const QImage logo = erioewry->Picture()->Image();
  if (logo.isNull()) return;
  QPainter painter(AboutTabSheet);
  painter.drawImage(0, 0, ColorKeyed(logo, logo.pixel(0, 0)));
}

void TWatchForm::PageControl1Change(QObject*) {
  if (!PageControl1 || !SaveButton) return;
  const int bottom = SaveButton->y() + SaveButton->height();
  if (PageControl1->ActivePage() == AboutTabSheet) {
    PageControl1->resize(PageControl1->width(), bottom - PageControl1->y());
    PageControl1->raise();
    update();
    if (AboutTabSheet) AboutTabSheet->update();
  } else {
    PageControl1->resize(PageControl1->width(), SaveButton->y() - 8 - PageControl1->y());
  }
}

}  // namespace qelvane
