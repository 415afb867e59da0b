// The snapshot folder and the switch for snapshots on alarm.
#include <QDir>
#include <QFileInfo>

#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

// The folder ends in "/", so the watch control puts its snapshot files inside it.
void TWatchForm::SetSnapshotFolder(const QString& Folder) {
  VW->SetRecordFile(Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/'));
  if (CapPathEdit->text() != VW->RecordFile()) CapPathEdit->setText(VW->RecordFile());
}

// The user's choice of folder; a different folder is a change of the settings.
void TWatchForm::ChooseSnapshotFolder(const QString& Folder) {
  const QString before = VW->RecordFile();
  SetSnapshotFolder(Folder);
  if (VW->RecordFile() != before) IniChange = true;
}

void TWatchForm::CapPathButtonClick(QObject*) {
  QString folder = VW->RecordFile();
  Dialogs().BrowseFolder(this, Message(TMessageText::ChooseFolder), folder);
  ChooseSnapshotFolder(folder);
}

// A typed folder must exist; otherwise the previous one comes back and the focus stays.
void TWatchForm::CapPathEditExit(QObject*) {
  const QString typed = CapPathEdit->text();
  if (!typed.isEmpty() && QFileInfo(typed).isDir()) return ChooseSnapshotFolder(typed);
  Dialogs().MessageBox(nullptr, Message(TMessageText::FolderPrefix) + typed + Message(TMessageText::DoesNotExistSuffix),
                       Message(TMessageText::ErrorTitle), TMsgButtons::Ok, TMsgIcon::Warning);
  CapPathEdit->setText(VW->RecordFile());
  CapPathEdit->setFocus();
}

void TWatchForm::EnCapCheckBoxClick(QObject*) {
  IniChange = true;
  VW->SetAlterTake(EnCapCheckBox->isChecked());
  EnableSnapshotFolder();
}

void TWatchForm::EnableSnapshotFolder() {
  for (QWidget* w : std::initializer_list<QWidget*>{CapPathEdit, CapPathButton, CapPathLabel})
    w->setEnabled(EnCapCheckBox->isChecked());
}

}  // namespace qelvane
