// The page "扩展设置": the detection zone drawn on the picture, the light-switch guard and
// the opening hours, and the watch control's events that belong to them. Each is off in the
// designed state; the settings file keeps them in "[扩展]" (ExtensionSettings.h).
#include <QToolTip>

#include "Application.h"
#include "Logging.h"
#include "Properties.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

std::function<std::time_t()> TWatchForm::Clock = [] { return std::time(nullptr); };

namespace {

// A drawn zone with fewer sample points than this hardly sees a visitor: more likely the
// hand slipped on the picture than a zone meant, so it is asked about before it is taken.
constexpr long long kFewZonePoints = 4;

}  // namespace

void TWatchForm::CreateZoneMenu() {
  ZoneMenu = new TPopupMenu(this);
  ZoneMenu->SetName("PopupMenu2");
  ClearZoneItem = new TMenuItem(this);
  ClearZoneItem->SetName("ClearZoneItem");
  ClearZoneItem->SetCaption("清除检测区域");
  ClearZoneItem->SetEnabled(false);
  ZoneMenu->Add(ClearZoneItem);
  BindEvent(ClearZoneItem, "OnClick", this, "ClearZoneButtonClick");
  ChangeHeatItem = new TMenuItem(this);
  ChangeHeatItem->SetName("ChangeHeatItem");
  ChangeHeatItem->SetCaption("显示变化热图");
  ChangeHeatItem->Action()->setCheckable(true);
  ZoneMenu->Add(ChangeHeatItem);
  BindEvent(ChangeHeatItem, "OnClick", this, "ChangeHeatItemClick");
}

void TWatchForm::BindExtensionEvents() {
  VW->OnDetectionZoneDrawn = [this](const TDetectionZone& Zone) { Guarded([&] { DetectionZoneDrawn(Zone); }); };
  VW->OnLightChange = [this](double RawRate) { Guarded([&] { LightChanged(RawRate); }); };
  VW->OnZoneWithoutPoint = [this] { Guarded([&] { ZoneWithoutPoint(); }); };
  VW->OnContextMenu = [this](const QPoint& GlobalPos) { Guarded([&] { ZoneMenu->Menu()->popup(GlobalPos); }); };
}

std::array<TCheckBox*, 7> TWatchForm::DayCheckBoxes() const {
  return {DayCheckBox1, DayCheckBox2, DayCheckBox3, DayCheckBox4, DayCheckBox5, DayCheckBox6, DayCheckBox7};
}

TOpeningHours TWatchForm::OpeningHours() const {
  TOpeningHours hours;
  hours.Enabled = OpeningHoursCheckBox->isChecked();
  hours.FromMinutes = FOpenFromMinutes;
  hours.ToMinutes = FOpenToMinutes;
  hours.Days = 0;
  const auto days = DayCheckBoxes();
  for (size_t day = 0; day < days.size(); ++day)
    if (days[day]->isChecked()) hours.Days |= 1u << day;
  return hours;
}

TExtensionSettings TWatchForm::ExtensionSettings() const {
  TExtensionSettings settings;
  settings.Zone = VW->DetectionZone();
  settings.LightGuard = LightGuardUpDown->Position();
  settings.EntryDirection = VW->EntryDirection();
  settings.LeaveSound = LeaveSound();
  settings.LeaveSoundFile = FLeaveSoundFile.toStdString();
  settings.Hours = OpeningHours();
  settings.HistoryDays = HistoryDaysUpDown->Position();
  settings.SnapshotDays = SnapshotDaysUpDown->Position();
  settings.KeepFreeGB = FreeSpaceUpDown->Position();
  settings.Mqtt = PageMqttOptions();
  settings.AlarmCommand = AlarmCommandEdit->text().trimmed().toStdString();
  settings.ShowHeat = VW->ShowChangeHeat();
  return settings;
}

// Written into the controls as code: their handlers run as they do for loading.
void TWatchForm::ShowExtensionSettings(const TExtensionSettings& Settings) {
  ShowDetectionExtras(Settings);
  ShowLeaveSound(Settings.LeaveSound, QString::fromStdString(Settings.LeaveSoundFile));
  FShowingKeep = true;
  HistoryDaysUpDown->SetPosition(Settings.HistoryDays);
  SnapshotDaysUpDown->SetPosition(Settings.SnapshotDays);
  FreeSpaceUpDown->SetPosition(Settings.KeepFreeGB);
  FShowingKeep = false;
  ApplyKeepOptions();
  ShowMqttOptions(Settings.Mqtt, Settings.AlarmCommand);
  ShowChangeHeat(Settings.ShowHeat);
}

void TWatchForm::ShowDetectionExtras(const TExtensionSettings& Settings) {
  if (VW->DetectionZone() != Settings.Zone) {
    DropZoneSuggestion();
    ApplyZone(Settings.Zone);
  }
  VW->SetEntryDirection(Settings.EntryDirection);
  EntryDirectionComboBox->SetItemIndex(static_cast<int>(Settings.EntryDirection));
  ShowZone();
  LightGuardUpDown->SetPosition(Settings.LightGuard);
  VW->SetLightGuard(LightGuardUpDown->Position());
  OpeningHoursCheckBox->setChecked(Settings.Hours.Enabled);
  // Taken before the pickers show them: a time set by code is no change of the user's.
  FOpenFromMinutes = Settings.Hours.FromMinutes;
  FOpenToMinutes = Settings.Hours.ToMinutes;
  OpenFromEdit->SetMinutes(FOpenFromMinutes);
  OpenToEdit->SetMinutes(FOpenToMinutes);
  const auto days = DayCheckBoxes();
  for (size_t day = 0; day < days.size(); ++day) days[day]->setChecked(Settings.Hours.Days & (1u << day));
  EnableOpeningHours();
}

// ---- Detection zone ----

bool TWatchForm::ApplyZone(const std::optional<TDetectionZone>& Zone) {
  if (!Zone) {
    VW->ClearDetectionZone();
    return true;
  }
  const TZoneCheck check = VW->SetDetectionZone(*Zone);
  if (check == TZoneCheck::Ok) return true;
  qCInfo(lcSettings) << "detection zone" << ZoneText(*Zone).c_str() << "refused:" << ZoneCheckText(check);
  const TMessageText text =
      check == TZoneCheck::NoSamplePoint ? TMessageText::ZoneTooSmall : TMessageText::ZoneInvalid;
  Dialogs().MessageBox(FaceWindow(), Message(text), Message(TMessageText::NoticeTitle), TMsgButtons::Ok,
                       TMsgIcon::Warning);
  return false;
}

// A zone drawn by hand replaces a suggestion waiting to be taken.
void TWatchForm::DetectionZoneDrawn(const TDetectionZone& Zone) {
  DropZoneSuggestion();
  TakeZone(Zone);
}

// Taken as the file will keep it, so that what is watched now is what a restart restores.
bool TWatchForm::TakeZone(const TDetectionZone& Zone) {
  const TDetectionZone zone = StoredZone(Zone);
  const long long points = VW->ZoneSamplePoints(zone);
  if (points > 0 && points < kFewZonePoints &&
      Dialogs().MessageBox(FaceWindow(), Message(TMessageText::AskFewZonePoints), Message(TMessageText::QuestionTitle),
                           TMsgButtons::YesNo, TMsgIcon::Question) != TModalResult::Yes)
    return false;
  if (!ApplyZone(zone)) return false;
  IniChange = true;
  ShowZone();
  return true;
}

// One line each time: the zone stays as drawn (the frames may come in their old size again),
// but until then it sees nothing, and the outline alone would not say so.
void TWatchForm::ZoneWithoutPoint() { AppendLogItem(Message(TMessageText::ZoneWithoutPoint), -1); }

void TWatchForm::ClearZoneButtonClick(QObject*) {
  if (!VW->DetectionZone()) return;
  DropZoneSuggestion();
  ApplyZone(std::nullopt);
  IniChange = true;
  ShowZone();
}

// The zone's numbers in per cent of the picture; empty while the whole picture is watched.
void TWatchForm::ShowZone() {
  const std::optional<TDetectionZone> zone = VW->DetectionZone();
  const auto percent = [&](double TDetectionZone::*Field) { return zone ? FormatRate(*zone.*Field * 100.0) : QString(); };
  ZoneLeftEdit->setText(percent(&TDetectionZone::Left));
  ZoneTopEdit->setText(percent(&TDetectionZone::Top));
  ZoneWidthEdit->setText(percent(&TDetectionZone::Width));
  ZoneHeightEdit->setText(percent(&TDetectionZone::Height));
  ClearZoneButton->setEnabled(zone.has_value());
  ClearZoneItem->SetEnabled(zone.has_value());
  EnableEntryDirection();
}

// ---- Light-switch guard ----

void TWatchForm::LightGuardUpDownChanging(QObject*, bool&) {
  VW->SetLightGuard(LightGuardUpDown->Position());
  IniChange = true;
}

// Typed by the user: the up-down has already read the number (text that is none keeps the
// last one).
void TWatchForm::LightGuardEditChange(QObject* Sender) {
  if (Sender != ActiveControl()) return;
  if (VW->LightGuard() == LightGuardUpDown->Position()) return;
  VW->SetLightGuard(LightGuardUpDown->Position());
  IniChange = true;
}

// One line per light change, written even while only alarms are shown: it says why a
// sudden change of the whole picture raised no alarm.
void TWatchForm::LightChanged(double RawRate) {
  AppendLogItem(Message(TMessageText::LightChange) + FormatRate(RawRate), -1);
}

// ---- Opening hours ----

void TWatchForm::EnableOpeningHours() {
  const bool on = OpeningHoursCheckBox->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(OpenFromEdit), static_cast<QWidget*>(OpenToEdit),
                     static_cast<QWidget*>(OpenFromLabel), static_cast<QWidget*>(OpenToLabel)})
    w->setEnabled(on);
  for (TCheckBox* day : DayCheckBoxes()) day->setEnabled(on);
}

// The switch and the seven days.
void TWatchForm::OpeningHoursCheckBoxClick(QObject*) {
  IniChange = true;
  EnableOpeningHours();
}

// A time typed (once the picker is left) or stepped is taken, and marks the settings.
void TWatchForm::OpeningTimeEditChange(QObject* Sender) {
  auto* picker = static_cast<TDateTimePicker*>(Sender);
  int& minutes = picker == OpenFromEdit ? FOpenFromMinutes : FOpenToMinutes;
  if (picker->Minutes() == minutes) return;
  minutes = picker->Minutes();
  IniChange = true;
}

// A key the picker could not take: a word at the picker of how a time is typed.
void TWatchForm::OpeningTimeEditRefuse(QObject* Sender) {
  auto* picker = static_cast<TDateTimePicker*>(Sender);
  QToolTip::showText(picker->mapToGlobal(QPoint(0, picker->height())), Message(TMessageText::TimeFormatHint), picker);
}

}  // namespace qelvane
