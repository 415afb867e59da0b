#include "Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace qelvane::toolkit {

namespace {

std::unique_ptr<TDialogs>& Current() {
  static std::unique_ptr<TDialogs> current = std::make_unique<TQtDialogs>();
  return current;
}

// "Text|*.a|Other|*.b;*.c" as Qt writes it: "Text (*.a);;Other (*.b *.c)".
QString QtFilter(const QString& Filter) {
  const QStringList parts = Filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                   QLatin1Char(')');
  return filters.join(QStringLiteral(";;"));
}

}  // namespace

TDialogs& Dialogs() { return *Current(); }

std::unique_ptr<TDialogs> SetDialogs(std::unique_ptr<TDialogs> Value) {
  if (!Value) Value = std::make_unique<TQtDialogs>();
  std::swap(Value, Current());
  return Value;
}

TModalResult TQtDialogs::MessageBox(QWidget* Parent, const QString& Text, const QString& Caption,
                                    TMsgButtons Buttons, TMsgIcon Icon) {
  static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Question, QMessageBox::Warning,
                                            QMessageBox::Information, QMessageBox::Critical};
  const QMessageBox::StandardButtons buttons = Buttons == TMsgButtons::YesNo      ? QMessageBox::Yes | QMessageBox::No
                                               : Buttons == TMsgButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                                                                  : QMessageBox::Ok;
  QMessageBox box(icons[static_cast<int>(Icon)], Caption, Text, buttons, Parent);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return TModalResult::Yes;
    case QMessageBox::No:
      return TModalResult::No;
    case QMessageBox::Ok:
      return TModalResult::Ok;
    default:
      return TModalResult::Cancel;
  }
}

bool TQtDialogs::OpenFile(QWidget* Parent, const QString& Title, const QString& Filter, const QString& InitialDir,
                          QString& FileName) {
  const QString chosen = QFileDialog::getOpenFileName(Parent, Title, InitialDir, QtFilter(Filter));
  if (chosen.isEmpty()) return false;
  FileName = chosen;
  return true;
}

bool TQtDialogs::BrowseFolder(QWidget* Parent, const QString& Title, QString& Folder) {
  const QString chosen = QFileDialog::getExistingDirectory(Parent, Title, Folder);
  if (chosen.isEmpty()) return false;
  Folder = chosen;
  return true;
}

TModalResult TScriptedDialogs::MessageBox(QWidget* Parent, const QString& Text, const QString& Caption,
                                          TMsgButtons Buttons, TMsgIcon Icon) {
  Asked.push_back({Text, Caption, Buttons, Icon, Parent});
  if (Answers.empty()) return Buttons == TMsgButtons::YesNo ? TModalResult::Yes : TModalResult::Ok;
  const TModalResult answer = Answers.front();
  Answers.pop_front();
  return answer;
}

bool TScriptedDialogs::Choose(const QString& Title, QString& Result) {
  DialogTitles << Title;
  if (Choices.empty()) return false;
  const QString choice = Choices.front();
  Choices.pop_front();
  if (choice.isEmpty()) return false;
  Result = choice;
  return true;
}

bool TScriptedDialogs::OpenFile(QWidget*, const QString& Title, const QString&, const QString&, QString& FileName) {
  return Choose(Title, FileName);
}

bool TScriptedDialogs::BrowseFolder(QWidget*, const QString& Title, QString& Folder) { return Choose(Title, Folder); }

bool TOpenDialog::Execute(QWidget* Parent) { return Dialogs().OpenFile(Parent, FTitle, FFilter, FInitialDir, FFileName); }

}  // namespace qelvane::toolkit
