// Language files: the export of the window's texts, loading one chosen by the user, the
// menu "语言", and applying the one the settings name.
#include <QFileInfo>
#include <QMenu>

#include <optional>

#include "Application.h"
#include "Language.h"
#include "Properties.h"
#include "SettingsSchema.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

// A broken language file, stored in the settings, must not end every start: its error
// is shown and the program goes on.
void ShowLanguageError(TWatchForm& Form, const lang::LanguageError& Error) {
  Dialogs().MessageBox(&Form, Error.Text(), Form.Message(TMessageText::ErrorTitle), TMsgButtons::Ok, TMsgIcon::Error);
}

// How the menu names a shipped language: the designed language list's entry for it
// ("ChineseBig5 繁體中文"), else the file's own name.
QString LanguageCaption(const TComboBox& Languages, const QString& Name) {
  for (const QString& item : Languages.Items()->List())
    if (item.section(QLatin1Char(' '), 0, 0).compare(Name, Qt::CaseInsensitive) == 0) return item;
  return Name;
}

}  // namespace

void TWatchForm::ApplyLanguageFile() {
  ShowLanguageChoice();
  if (!QFileInfo(LanguageFileName).isFile()) return;
  try {
    lang::LoadLanguageFile(LanguageFileName);
    IniChange = true;
    lang::ApplyLanguageFont(*this);
    ShowDoorChoices();
    ShowZoneSuggestion();  // its line and the preview's caption, in the new words
    FitRateLabel();
    SetProperty(EventListView, "Columns[1].Caption", Message(TMessageText::TimeColumn));
    SetProperty(EventListView, "Columns[2].Caption", Message(TMessageText::EventColumn));
  } catch (const lang::LanguageError& e) {
    ShowLanguageError(*this, e);
  }
  // The forum's label may be new, and the texts painted on the About page are.
  ShowAboutLinks();
}

// A language file carried out of a shop, or one from anywhere, must not plant a command to
// run, a broker to send the password to, or fewer days to keep: these fields are data.
void TWatchForm::KeepUserValuesFromLanguages() {
  for (QWidget* area : {static_cast<QWidget*>(ExtendTabSheet), static_cast<QWidget*>(MqttTabSheet),
                        static_cast<QWidget*>(KeepGroupBox)})
    for (QWidget* control : area->findChildren<QWidget*>())
      if (TComponent* component = AsComponent(control)) component->SetHoldsUserValues(true);
  // The directions' names are words, not the user's.
  EntryDirectionComboBox->SetHoldsUserValues(false);
}

void TWatchForm::DicCreateBtnClick(QObject*) {
  try {
    lang::ExportLanguageFile("ChineseSimp.lag");
  } catch (const lang::LanguageError& e) {
    ShowLanguageError(*this, e);
  }
}

// The file dialog for a language file; empty when cancelled.
QString TWatchForm::AskLanguageFile() {
  LanguageFileDialog->SetFilter("Language files|*.lag");
  return LanguageFileDialog->Execute(this) ? LanguageFileDialog->FileName() : QString();
}

void TWatchForm::LanguageLoadbtnClick(QObject*) {
  const QString file = AskLanguageFile();
  if (file.isEmpty()) return;
  LanguageFileName = file;
  ApplyLanguageFile();
}

// ---- The menu "语言" ----

// One item serves the tray's menu and the picture's: both show the same choice.
void TWatchForm::CreateLanguageMenu() {
  LanguageItem = new TMenuItem(this);
  LanguageItem->SetName("LanguageItem");
  LanguageItem->SetCaption("语言");
  const auto* languages = static_cast<TComboBox*>(FindComponent("ComboBox1"));
  for (const QString& name : lang::ShippedLanguages()) {
    // The files found at start, named by the program itself: no language file re-captions them.
    auto* item = new TMenuItem(nullptr);
    item->setParent(LanguageItem);
    item->SetCaption(languages ? LanguageCaption(*languages, name) : name);
    const QString file = lang::FindLanguageFile(name);
    item->OnClick = [this, file](QObject*) { Guarded([&] { ChooseLanguage(file); }); };
    LanguageItem->Add(item);
    FLanguageItems.emplace_back(item, file);
  }
  auto* line = new TMenuItem(nullptr);
  line->setParent(LanguageItem);
  line->SetCaption("-");
  LanguageItem->Add(line);
  OtherLanguageItem = new TMenuItem(this);
  OtherLanguageItem->SetName("OtherLanguageItem");
  OtherLanguageItem->SetCaption("其他…");
  BindEvent(OtherLanguageItem, "OnClick", this, "OtherLanguageItemClick");
  LanguageItem->Add(OtherLanguageItem);
  TrayMenu->Add(LanguageItem);
  ZoneMenu->Add(LanguageItem);
}

// The shipped language in use is checked; a file of the user's checks none.
void TWatchForm::ShowLanguageChoice() {
  const QString current = QFileInfo(LanguageFileName).canonicalFilePath();
  for (const auto& [item, file] : FLanguageItems)
    item->SetChecked(!current.isEmpty() && QFileInfo(file).canonicalFilePath() == current);
}

void TWatchForm::OtherLanguageItemClick(QObject*) {
  const QString file = AskLanguageFile();
  if (!file.isEmpty()) ChooseLanguage(file);
}

void TWatchForm::ChooseLanguage(const QString& File) {
  // The indicator shows a message text, which a language file does not know it shows (it
  // gives the label its designed "----"): the same message again, in the new words.
  std::optional<TMessageText> shown;
  for (TMessageText text : {TMessageText::Watching, TMessageText::WatchingPaused, TMessageText::ChangeFound,
                            TMessageText::Alarm, TMessageText::AlarmOver, TMessageText::ChangeGone,
                            TMessageText::Locked, TMessageText::OpeningDevice})
    if (!shown && AlterStateLabel->Caption() == Message(text)) shown = text;
  LanguageFileName = File;
  // The choice is saved below, on its own: other changes still wait to be saved or dropped.
  const bool changed = IniChange;
  ApplyLanguageFile();
  IniChange = changed;
  if (shown) AlterStateLabel->SetCaption(Message(*shown));
  // The face list is made of message texts: in the new words.
  ShowFaceList(VW->WatchState() == wsWatch);
  SaveSetting(SettingKey::LanguageFile);
}

}  // namespace qelvane
