#pragma once
// TWatchForm, the main window. Its controls come from the packed layout; the fields below
// are bound to them by name while the layout loads. One source file per feature:
//   WatchFormStartup.cpp   start-up, closing, unexpected errors, About page, page change
//   WatchFormLanguage.cpp  language files
//   WatchFormPending.cpp   the handlers of features still to come, for now without effect
#include <QDateTime>
#include <QEvent>

#include "ComCtrls.h"
#include "Controls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "TrayIcon.h"

namespace qelvane {

class TVideoWatchWindow;

// Posted by the window to itself at the end of its creation.
constexpr int WM_DEFERRED_STARTUP = 5438;

class TWatchForm : public toolkit::TForm {
  Q_OBJECT

 public:
  explicit TWatchForm(QWidget* Parent = nullptr);
  ~TWatchForm() override;

  // Text of a hidden message label ("message1" … "message32"), read at the moment of use.
  QString Message(int Number) const;

  // ---- Fields of the window ----
  double LongDateTime = 0;  // days since 1899-12-30
  int HideTrayHintTime = 0;
  bool DirectnessClose = false;
  bool IniChange = false;
  bool FLock = false;
  int OldWidth = 0, OldHeight = 0;
  QString LanguageFileName;

  // ---- Controls bound by name from the layout ----
  TVideoWatchWindow* VW = nullptr;
  toolkit::TPageControl* PageControl1 = nullptr;
  toolkit::TTabSheet *ShortcutTabSheet = nullptr, *AboutTabSheet = nullptr;
  toolkit::TButton* SaveButton = nullptr;
  toolkit::TShape* ScaleShape = nullptr;
  toolkit::TLabel* Label13 = nullptr;
  toolkit::TComboBox *CameraComboBox = nullptr, *FaceComboBox = nullptr;
  toolkit::TListView* ListView1 = nullptr;
  toolkit::TCheckBox *AutominCheckBox = nullptr, *MinTrayCheckBox = nullptr;
  toolkit::TGroupBox* GroupBox7 = nullptr;
  toolkit::TImage* erioewry = nullptr;

  // ---- Components of the window's own definition ----
  toolkit::TTimer *Timer1, *Timer2, *AlterStateTimer, *LockTimer;
  toolkit::TImageList *ImageList1, *ImageList2;
  toolkit::TTrayIcon* TrayIcon1;
  toolkit::TOpenDialog *OpenDialog1, *OpenDialog2;
  toolkit::TPopupMenu* PopupMenu1;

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

  // Settings store (designed values until the settings file is read and written).
  void LoadSettings(bool StartUp);
  void SaveSettings(bool Explicit);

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
  void HideToTray();
  void BindField(const QString& Name, toolkit::TComponent* Component);
  void CreateOwnComponents();
};

}  // namespace qelvane
