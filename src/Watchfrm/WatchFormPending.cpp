// The handlers of features still to come: each is bound by the layout and, for now,
// leaves everything as it is.
#include "WatchForm.h"

namespace qelvane {

void TWatchForm::DicCreateBtnClick(QObject*) {}
void TWatchForm::LanguageLoadbtnClick(QObject*) {}

void TWatchForm::ApplyLanguageFile() {}
bool TWatchForm::IsAutorunRegistered() { return false; }
void TWatchForm::RegisterAutorun() {}
void TWatchForm::UnregisterAutorun() {}

}  // namespace qelvane
