// The event list and the report page's figures.
#include <QDateTime>

#include "WatchForm.h"

namespace qelvane {

namespace {
constexpr int kMaxLogLines = 10000;
}

// Every line counts towards the limit, alarm lines too: a greeter left running for months
// with only alarms shown would otherwise grow without end.
void TWatchForm::AppendLogItem(const QString& Text, int ImageIndex) {
  if (EventListView->ItemCount() > kMaxLogLines) EventListView->ClearItems();
  // Numbered by the count of items before it, so numbers restart at 0 after clearing.
  const QString number = QString::number(EventListView->ItemCount());
  const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-M-d H:mm:ss"));
  const int index = EventListView->InsertItem(-1, number, {time, Text}, ImageIndex);
  // The event column is narrow: a longer text shows whole when the pointer rests on it.
  EventListView->topLevelItem(index)->setToolTip(2, Text);
  EventListView->scrollToItem(EventListView->topLevelItem(index));
}

void TWatchForm::AddLogLine(const QString& Text) {
  if (OnlyShowAlarmCheckBox->isChecked()) return;
  AppendLogItem(Text, -1);
}

void TWatchForm::AddErrorLine(const QString& Text) { AppendLogItem(Text, -1); }

void TWatchForm::Button7Click(QObject*) {
  EventListView->ClearItems();
  AlarmCountLabel->SetCaption(QStringLiteral("0"));
}

}  // namespace qelvane
