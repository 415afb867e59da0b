// The change heat over the picture ("显示变化热图" in the picture's menu) and the door zone
// and threshold suggested from it ("建议区域" on "扩展设置"): the proposal shows dashed on the
// preview with its numbers and is taken with one click, through the same path as a zone
// drawn and a threshold typed, or dropped, leaving everything as it was.
#include <QtGlobal>

#include <algorithm>
#include <cmath>

#include "IniFile.h"
#include "SettingsSchema.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

// ---- The change heat ----

void TWatchForm::ShowChangeHeat(bool On) {
  VW->SetShowChangeHeat(On);
  ChangeHeatItem->SetChecked(On);
}

// A way of looking at the picture, like the language: kept at once, while other changes
// still wait to be saved or dropped.
void TWatchForm::ChangeHeatItemClick(QObject*) {
  ShowChangeHeat(!VW->ShowChangeHeat());
  TIniFile ini = TIniFile::Read(IniFileToRead().toStdString()).value_or(TIniFile());
  WriteExtensionKey(ini, ExtensionKey::ShowHeat, ExtensionSettings());
  WriteSettingsFile(IniFileName(), ini);
}

// ---- The suggested zone ----

bool TWatchForm::ZoneProposalPending() const {
  return FZoneSuggestion && FZoneSuggestion->Status == TZoneSuggestion::TStatus::Ready && !FZoneSuggestionTaken;
}

// Asked of the heat as it is now: a click later, after more visitors, may propose better.
void TWatchForm::SuggestZoneButtonClick(QObject*) {
  FZoneSuggestion = SuggestZone(VW->Core().ChangeHeat());
  FZoneSuggestionTaken = false;
  ShowZoneSuggestion();
}

// The zone as one drawn by hand, then the threshold as one typed: both marked for saving.
void TWatchForm::TakeZoneButtonClick(QObject*) {
  if (!ZoneProposalPending()) return;
  const TZoneSuggestion suggestion = *FZoneSuggestion;
  if (!TakeZone(suggestion.Zone)) return;
  TakeThreshold(suggestion.Threshold);
  FZoneSuggestionTaken = true;
  ShowZoneSuggestion();
}

void TWatchForm::DropZoneButtonClick(QObject*) { DropZoneSuggestion(); }

void TWatchForm::DropZoneSuggestion() {
  if (!FZoneSuggestion) return;
  FZoneSuggestion.reset();
  FZoneSuggestionTaken = false;
  ShowZoneSuggestion();
}

// The page's line says what was found (the line on drawing a zone while nothing was); the
// two buttons serve a proposal that waits, which the preview shows dashed.
void TWatchForm::ShowZoneSuggestion() {
  const bool pending = ZoneProposalPending();
  TakeZoneButton->setEnabled(pending);
  DropZoneButton->setEnabled(pending);
  const QString text = FZoneSuggestion ? ZoneSuggestionText(*FZoneSuggestion, FZoneSuggestionTaken) : QString();
  ZoneSuggestionLabel->SetCaption(text);
  ZoneSuggestionLabel->setVisible(!text.isEmpty());
  ZoneDrawLabel->setVisible(text.isEmpty());
  if (pending) VW->ShowProposedZone(FZoneSuggestion->Zone, ZoneSuggestionCaption(*FZoneSuggestion));
  else VW->ClearProposedZone();
}

QString TWatchForm::ZoneSuggestionCaption(const TZoneSuggestion& Suggestion) const {
  const QString threshold = QString::number(SuggestedThreshold(Suggestion));
  if (!Suggestion.Separated)
    return Message(TMessageText::ZoneSuggestionCaptionNotSeparated).arg(threshold, FormatRate(Suggestion.QuietRate));
  return Message(TMessageText::ZoneSuggestionCaption)
      .arg(threshold, FormatRate(Suggestion.QuietRate), FormatRate(Suggestion.VisitRate));
}

// The threshold as the up-down on "采样分析" can hold it.
int TWatchForm::SuggestedThreshold(const TZoneSuggestion& Suggestion) const {
  return qBound(VideoAlterLimenUpDown->Min(), Suggestion.Threshold, VideoAlterLimenUpDown->Max());
}

QString TWatchForm::ZoneSuggestionText(const TZoneSuggestion& Suggestion, bool Taken) const {
  switch (Suggestion.Status) {
    case TZoneSuggestion::TStatus::TooLittleSeen: {
      // Whole seconds, rounded up: "0 s" still to wait would be no answer.
      const int seconds = static_cast<int>(std::ceil(Suggestion.QuietSecondsNeeded));
      const int visits = seconds > 0 ? Suggestion.RunsNeeded : std::max(Suggestion.RunsNeeded, 1);
      if (visits > 0 && seconds > 0)
        return Message(TMessageText::ZoneSuggestionWait).arg(QString::number(visits), QString::number(seconds));
      if (visits > 0) return Message(TMessageText::ZoneSuggestionWaitVisits).arg(visits);
      return Message(TMessageText::ZoneSuggestionWaitQuiet).arg(seconds);
    }
    case TZoneSuggestion::TStatus::NothingGathered: return Message(TMessageText::ZoneSuggestionNothingGathered);
    case TZoneSuggestion::TStatus::Ready: break;
  }
  // What was taken, as it was taken: a threshold typed since is no part of it.
  if (Taken) return Message(TMessageText::ZoneSuggestionTaken).arg(SuggestedThreshold(Suggestion));
  const QString threshold = QString::number(SuggestedThreshold(Suggestion));
  if (!Suggestion.Separated)
    return Message(TMessageText::ZoneSuggestionNotSeparated).arg(threshold, FormatRate(Suggestion.QuietRate));
  return Message(TMessageText::ZoneSuggestionReady)
      .arg(threshold, FormatRate(Suggestion.QuietRate), FormatRate(Suggestion.VisitRate));
}

}  // namespace qelvane
