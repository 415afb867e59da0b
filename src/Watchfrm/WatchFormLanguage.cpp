// Language files: the export of the window's texts, loading one chosen by the user, and
// applying the one the settings name.
#include <QFileInfo>

#include "Language.h"
#include "Properties.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

// A broken language file, stored in the settings, must not end every start: its error
// is shown and the program goes on.
void ShowLanguageError(TWatchForm& Form, const lang::LanguageError& Error) {
  Dialogs().MessageBox(&Form, Error.Text(), Form.Message(TMessageText::ErrorTitle), TMsgButtons::Ok, TMsgIcon::Error);
}

}  // namespace

void TWatchForm::ApplyLanguageFile() {
  if (!QFileInfo(LanguageFileName).isFile()) return;
  try {
    lang::LoadLanguageFile(LanguageFileName);
    IniChange = true;
    lang::ApplyLanguageFont(*this);
    FitRateLabel();
    SetProperty(EventListView, "Columns[1].Caption", Message(TMessageText::TimeColumn));
    SetProperty(EventListView, "Columns[2].Caption", Message(TMessageText::EventColumn));
  } catch (const lang::LanguageError& e) {
    ShowLanguageError(*this, e);
  }
  // The forum's label may be new, and the texts painted on the About page are.
  ShowAboutLinks();
}

void TWatchForm::DicCreateBtnClick(QObject*) {
  try {
    lang::ExportLanguageFile("ChineseSimp.lag");
  } catch (const lang::LanguageError& e) {
    ShowLanguageError(*this, e);
  }
}

void TWatchForm::LanguageLoadbtnClick(QObject*) {
  LanguageFileDialog->SetFilter("Language files|*.lag");
  if (!LanguageFileDialog->Execute(this)) return;
  LanguageFileName = LanguageFileDialog->FileName();
  ApplyLanguageFile();
}

}  // namespace qelvane
