// The start-up entry, as the settings load reads it and the save brings it in line.
#include "Autorun.h"
#include "WatchForm.h"

namespace qelvane {

std::function<QString()> TWatchForm::AutorunFolder = [] { return AutostartFolder(); };

bool TWatchForm::IsAutorunRegistered() { return qelvane::IsAutorunRegistered(AutorunFolder()); }
void TWatchForm::RegisterAutorun() { qelvane::RegisterAutorun(AutorunFolder()); }
void TWatchForm::UnregisterAutorun() { qelvane::UnregisterAutorun(AutorunFolder()); }

}  // namespace qelvane
