// Language files.
#include "WatchForm.h"

namespace qelvane {

void TWatchForm::DicCreateBtnClick(QObject*) {}
void TWatchForm::LanguageLoadbtnClick(QObject*) {}

}  // namespace qelvane
