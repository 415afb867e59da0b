// The handlers of features still to come: each is bound by the layout and, for now,
// leaves everything as it is. The settings store keeps the designed values.
#include "WatchForm.h"

namespace qelvane {

void TWatchForm::Button5Click(QObject*) {}
void TWatchForm::Button6Click(QObject*) {}
void TWatchForm::SaveButtonClick(QObject*) {}
void TWatchForm::AutorunCheckBoxClick(QObject*) {}
void TWatchForm::TrayHintCheckBoxClick(QObject*) {}
void TWatchForm::UseRadioGroupClick(QObject*) {}
void TWatchForm::SensitiveRadioGroupClick(QObject*) {}
void TWatchForm::SoundRadioGroupClick(QObject*) {}
void TWatchForm::OptionUpDownsChanging(QObject*, bool&) {}
void TWatchForm::OptionTimeUpDownsChanging(QObject*, bool&) {}
void TWatchForm::UpdownChange(QObject*) {}
void TWatchForm::LearnCheckBoxClick(QObject*) {}
void TWatchForm::Button1Click(QObject*) {}
void TWatchForm::Button3Click(QObject*) {}
void TWatchForm::CameraComboBoxChange(QObject*) {}
void TWatchForm::VideoDescriptionComboBoxChange(QObject*) {}
void TWatchForm::VWVideoAlter(QObject*) {}
void TWatchForm::VWAlterChange(int) {}
void TWatchForm::Timer1Timer(QObject*) {}
void TWatchForm::AlterStateTimerTimer(QObject*) {}
void TWatchForm::LockTimerTimer(QObject*) {}
void TWatchForm::Button7Click(QObject*) {}
void TWatchForm::WelcomeButtonClick(QObject*) {}
void TWatchForm::SoundFileNameEditChange(QObject*) {}
void TWatchForm::CustomSoundFileButtonClick(QObject*) {}
void TWatchForm::DingDangCountEditChange(QObject*) {}
void TWatchForm::DingDangCountUpDownChanging(QObject*, bool&) {}
void TWatchForm::TestSoundButtonClick(QObject*) {}
void TWatchForm::StopSoundButtonClick(QObject*) {}
void TWatchForm::MediaPlayer1Notify(QObject*) {}
void TWatchForm::Timer2Timer(QObject*) {}
void TWatchForm::Button2Click(QObject*) {}
void TWatchForm::VWDblClick(QObject*) {}
void TWatchForm::FaceComboBoxCloseUp(QObject*) {}
void TWatchForm::TrayIcon1Click(QObject*) {}
void TWatchForm::Shape1MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TWatchForm::Shape3MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TWatchForm::L7834234MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TWatchForm::EnCapCheckBoxClick(QObject*) {}
void TWatchForm::CapPathButtonClick(QObject*) {}
void TWatchForm::CapPathEditExit(QObject*) {}
void TWatchForm::CamUpDownChanging(QObject*, bool&) {}
void TWatchForm::CamUpDownChange(QObject*) {}
void TWatchForm::Button8Click(QObject*) {}

void TWatchForm::LoadSettings(bool) {}
void TWatchForm::SaveSettings(bool) {}

}  // namespace qelvane
