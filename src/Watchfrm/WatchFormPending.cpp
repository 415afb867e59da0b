// The handlers of features still to come: each is bound by the layout and, for now,
// leaves everything as it is.
#include "WatchForm.h"

namespace qelvane {

void TWatchForm::WelcomeButtonClick(QObject*) {}
void TWatchForm::SoundFileNameEditChange(QObject*) {}
void TWatchForm::CustomSoundFileButtonClick(QObject*) {}
void TWatchForm::DingDangCountEditChange(QObject*) {}
void TWatchForm::DingDangCountUpDownChanging(QObject*, bool&) {}
void TWatchForm::TestSoundButtonClick(QObject*) {}
void TWatchForm::StopSoundButtonClick(QObject*) {}
void TWatchForm::MediaPlayer1Notify(QObject*) {}
void TWatchForm::Timer2Timer(QObject*) {}
void TWatchForm::DicCreateBtnClick(QObject*) {}
void TWatchForm::LanguageLoadbtnClick(QObject*) {}

void TWatchForm::ApplyLanguageFile() {}
void TWatchForm::WMStartSound() {}
bool TWatchForm::IsAutorunRegistered() { return false; }
void TWatchForm::RegisterAutorun() {}
void TWatchForm::UnregisterAutorun() {}

}  // namespace qelvane
