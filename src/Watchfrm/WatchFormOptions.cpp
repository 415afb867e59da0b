// The detection options: purpose, sensitivity and sound presets, the option editors, and
// ApplyOptions, which hands every option to the watch control. FLock keeps the changes a
// handler makes to other editors from calling back into the handlers.
#include "DetectionSettings.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

// Sets FLock for the duration of one handler.
class TLockScope {
 public:
  explicit TLockScope(bool& Lock) : FLock(Lock) { FLock = true; }
  ~TLockScope() { FLock = false; }
  TLockScope(const TLockScope&) = delete;
  TLockScope& operator=(const TLockScope&) = delete;

 private:
  bool& FLock;
};

}  // namespace

void TWatchForm::ApplyOptions() {
  TDetectionSettings options;
  options.TriggerMs = AlterTriggerTimeUpDown->Position();
  options.HoldMs = AlterDistanceTimeUpDown->Position();
  options.LockMs = AlterLockedTimeUpDown->Position();
  options.SampleX = SamplingDistanceXUpDown->Position();
  options.SampleY = SamplingDistanceYUpDown->Position();
  options.FrameDistance = SamplingFrameDistanceUpDown->Position();
  options.Noise = SamplingColorFluctuateUpDown->Position();
  options.ThresholdPercent = VideoAlterLimenUpDown->Position();
  options.Learn = LearnCheckBox->isChecked();
  ApplyDetectionSettings(options, VW->Core());
  VW->SetAlterTake(EnCapCheckBox->isChecked());
}

void TWatchForm::ApplyUsePreset(int Item) {
  if (Item < 0 || Item >= kCustomPurpose) return;
  AlterTriggerTimeUpDown->SetPosition(kPurposeTimes[Item].TriggerMs);
  AlterDistanceTimeUpDown->SetPosition(kPurposeTimes[Item].HoldMs);
  AlterLockedTimeUpDown->SetPosition(kPurposeTimes[Item].LockMs);
}

void TWatchForm::ApplySensitivePreset(int Item) {
  if (Item < 0 || Item >= kSensitivityPresets) return;
  VideoAlterLimenUpDown->SetPosition(kSensitivityThresholds[Item]);
}

void TWatchForm::ApplySoundPreset(int Item) {
  TRadioButton* const buttons[kSoundPresets] = {WelcomeButton, DingdangButton, MusicButton, SysSoundButtun,
                                                NotSoundRadioButton};
  if (Item >= 0 && Item < kSoundPresets) buttons[Item]->SetChecked(true);
  EnableWelcomeOptions();
}

// The greeting's options belong to the greeting alone.
void TWatchForm::EnableWelcomeOptions() {
  WelcomeCheckBox->setEnabled(WelcomeButton->isChecked());
  PreludeCheckBox->setEnabled(WelcomeButton->isChecked());
}

// A preset group's new selection: its preset, then every option to the watch control.
void TWatchForm::SelectPreset(void (TWatchForm::*Apply)(int), int Item) {
  if (FLock) return;
  TLockScope lock(FLock);
  (this->*Apply)(Item);
  ApplyOptions();
  IniChange = true;
}

void TWatchForm::UseRadioGroupClick(QObject*) { SelectPreset(&TWatchForm::ApplyUsePreset, UseRadioGroup->ItemIndex()); }

void TWatchForm::SensitiveRadioGroupClick(QObject*) {
  SelectPreset(&TWatchForm::ApplySensitivePreset, SensitiveRadioGroup->ItemIndex());
}

void TWatchForm::SoundRadioGroupClick(QObject*) {
  SelectPreset(&TWatchForm::ApplySoundPreset, SoundRadioGroup->ItemIndex());
}

void TWatchForm::OptionUpDownsChanging(QObject*, bool&) {
  if (FLock) return;
  TLockScope lock(FLock);
  ApplyOptions();
  IniChange = true;
}

// A new trigger or hold time no longer matches a purpose preset.
void TWatchForm::OptionTimeUpDownsChanging(QObject*, bool&) {
  if (FLock) return;
  TLockScope lock(FLock);
  ApplyOptions();
  IniChange = true;
  UseRadioGroup->SetItemIndex(kCustomPurpose);
}

// Typing into any option edit makes the purpose custom; an edit that changes because its
// up-down wrote into it is handled by the up-down.
void TWatchForm::UpdownChange(QObject* Sender) {
  if (FLock) return;
  TLockScope lock(FLock);
  if (Sender != ActiveControl()) return;
  OptionTyped();
}

void TWatchForm::OptionTyped() {
  ApplyOptions();
  IniChange = true;
  UseRadioGroup->SetItemIndex(kCustomPurpose);
}

void TWatchForm::TakeThreshold(int Percent) {
  TLockScope lock(FLock);
  VideoAlterLimenUpDown->SetPosition(Percent);
  OptionTyped();
}

void TWatchForm::LearnCheckBoxClick(QObject*) {
  IniChange = true;
  VW->SetEnabledLearn(LearnCheckBox->isChecked());
}

}  // namespace qelvane
