// The handlers of features still to come: each is bound by the layout and, for now,
// leaves everything as it is.
#include "WatchForm.h"

namespace qelvane {

// These handlers take their sender and arguments and return at once, so their events change no
// control, no setting and no IniChange flag.
void TWatchForm::VWVideoAlter(QObject*) {}
void TWatchForm::VWAlterChange(int) {}
void TWatchForm::Timer1Timer(QObject*) {}
void TWatchForm::WelcomeButtonClick(QObject*) {}
void TWatchForm::SoundFileNameEditChange(QObject*) {}
void TWatchForm::CustomSoundFileButtonClick(QObject*) {}
// Changing the count sets no IniChange, so this change alone makes SaveSettings ask no save
// question.
void TWatchForm::DingDangCountEditChange(QObject*) {}
void TWatchForm::DingDangCountUpDownChanging(QObject*, bool&) {}
void TWatchForm::TestSoundButtonClick(QObject*) {}
void TWatchForm::StopSoundButtonClick(QObject*) {}
void TWatchForm::MediaPlayer1Notify(QObject*) {}
void TWatchForm::Timer2Timer(QObject*) {}
void TWatchForm::Button2Click(QObject*) {}
void TWatchForm::VWDblClick(QObject*) {}
// LoadSettings calls this right after setting FaceComboBox's index; since it does nothing, that
// index is all the load changes about the face.
void TWatchForm::FaceComboBoxCloseUp(QObject*) {}
void TWatchForm::TrayIcon1Click(QObject*) {}
void TWatchForm::Shape1MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TWatchForm::Shape3MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TWatchForm::L7834234MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TWatchForm::EnCapCheckBoxClick(QObject*) {}
void TWatchForm::CapPathButtonClick(QObject*) {}
void TWatchForm::CapPathEditExit(QObject*) {}

// Always false: LoadSettings unchecks AutorunCheckBox on every load, and SaveSettings calls
// RegisterAutorun on every save while the box is checked.
bool TWatchForm::IsAutorunRegistered() { return false; }
void TWatchForm::RegisterAutorun() {}
void TWatchForm::UnregisterAutorun() {}

}  // namespace qelvane
