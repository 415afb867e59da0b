// The door's direction: chosen on "扩展设置" once a zone is drawn, shown as an arrow in the
// zone, and what plays for a visitor going out ("离开时" on the alarm page). The passage of
// each alarm comes from the watch control (AlterPassage).
#include <algorithm>

#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

// The combo box lists the directions in the enum's order, None first.
void TWatchForm::EntryDirectionComboBoxChange(QObject*) {
  const auto direction = static_cast<TEntryDirection>(std::max(EntryDirectionComboBox->currentIndex(), 0));
  if (direction == VW->EntryDirection()) return;
  VW->SetEntryDirection(direction);
  IniChange = true;
}

void TWatchForm::EnableEntryDirection() {
  const bool zone = VW->DetectionZone().has_value();
  EntryDirectionComboBox->setEnabled(zone);
  EntryDirectionLabel->setEnabled(zone);
  EntryDirectionHintLabel->setVisible(!zone);
}

void TWatchForm::ShowLeaveSound(TLeaveSound Sound, const QString& File) {
  FLeaveSound = Sound;
  LeaveSoundComboBox->SetItemIndex(static_cast<int>(Sound));
  FLeaveSoundFile = File;
  LeaveSoundFileButton->setEnabled(Sound == TLeaveSound::Custom);
  // The file shows as the tip of its item in the list.
  LeaveSoundComboBox->setItemData(static_cast<int>(TLeaveSound::Custom), File, Qt::ToolTipRole);
}

// "自定义" without a file yet asks for one at once, as "浏览" would.
void TWatchForm::LeaveSoundComboBoxChange(QObject*) {
  IniChange = true;
  ShowLeaveSound(static_cast<TLeaveSound>(std::max(LeaveSoundComboBox->currentIndex(), 0)), FLeaveSoundFile);
  if (LeaveSound() == TLeaveSound::Custom && FLeaveSoundFile.isEmpty()) LeaveSoundFileButtonClick(nullptr);
}

void TWatchForm::LeaveSoundFileButtonClick(QObject*) {
  SoundFileDialog->SetFilter(Message(TMessageText::SoundFileFilter));
  if (!SoundFileDialog->Execute(this)) return;
  ShowLeaveSound(LeaveSound(), SoundFileDialog->FileName());
  IniChange = true;
}

void TWatchForm::ShowDoorChoices() {
  EntryDirectionComboBox->SetItemIndex(static_cast<int>(VW->EntryDirection()));
  ShowLeaveSound(FLeaveSound, FLeaveSoundFile);
}

QString TWatchForm::PassageText(TDoorPassage Passage) const {
  switch (Passage) {
    case TDoorPassage::In: return Message(TMessageText::PassageIn);
    case TDoorPassage::Out: return Message(TMessageText::PassageOut);
    case TDoorPassage::Unknown: break;
  }
  return QString();
}

}  // namespace qelvane
