// The page "消息推送" and the program's neighbours: the MQTT publisher (made from the
// page, kept in "[扩展]", remade when a field is left changed) and the command run on each
// alarm, both listening to the alarm cycles.
// Once a second the change rate and the watch state go to the broker; the broker's
// switches start or pause watching as the buttons do, and mute the greeting.
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QTimer>

#include "AlarmCommand.h"
#include "Application.h"
#include "Dialogs.h"
#include "IniFile.h"
#include "Logging.h"
#include "MqttLog.h"
#include "MqttPublisher.h"
#include "SecretPassword.h"
#include "SettingsSchema.h"
#include "VisitStatistics.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

void TWatchForm::StartNeighbours() {
  FAlarmCommand = std::make_unique<TAlarmCommand>();
  FAlarmCommand->OnProblem = [this](TCommandProblem problem, const QString& detail) {
    const TMessageText text = problem == TCommandProblem::Missing  ? TMessageText::AlarmCommandMissing
                              : problem == TCommandProblem::Failed ? TMessageText::AlarmCommandFailed
                                                                   : TMessageText::AlarmCommandTimedOut;
    AddErrorLine(Message(text) + detail);
  };
  FAlarmCycles.AddListener(FAlarmCommand.get());
  auto* timer = new QTimer(this);
  timer->setInterval(1000);
  connect(timer, &QTimer::timeout, this, [this] { Guarded([this] { NeighboursTick(); }); });
  timer->start();
  FNeighboursTimer = timer;
}

// The publisher says "offline" as it goes, on a thread of its own (the program's end waits
// for it a while); a command still running is ended.
void TWatchForm::StopNeighbours() {
  if (FMqtt) FAlarmCycles.RemoveListener(FMqtt.get());
  TMqttPublisher::Retire(std::move(FMqtt));
  if (FAlarmCommand) FAlarmCycles.RemoveListener(FAlarmCommand.get());
  FAlarmCommand.reset();
}

void TWatchForm::ApplyNeighbours(const TMqttOptions& Mqtt, const std::string& Command) {
  if (FAlarmCommand) {
    FAlarmCommandLine = Command;
    FAlarmCommand->SetCommand(QString::fromStdString(Command));
  }
  const bool wanted = Mqtt.Enabled && !Mqtt.Host.empty() && !AwaitingMqttPassword(Mqtt);
  if (Mqtt == FMqttOptions && (FMqtt != nullptr) == wanted) return;
  FMqttOptions = Mqtt;
  // The old publisher may wait for a broker that never answers: it stops on its own thread.
  if (FMqtt) FAlarmCycles.RemoveListener(FMqtt.get());
  TMqttPublisher::Retire(std::move(FMqtt));
  FPublishedWatching.reset();
  if (!wanted) return;
  FMqtt = std::make_unique<TMqttPublisher>(Mqtt);
  FMqtt->OnWatchSet = [this](bool On) { Guarded([&] { RemoteWatch(On); }); };
  FMqtt->OnGreetSet = [this](bool On) { Guarded([&] { RemoteGreeting(On); }); };
  FMqtt->SetCamera(CameraComboBox->currentText().toStdString());
  FMqtt->SetGreeting(!FGreetingMuted);
  PublishDoorCount();
  FAlarmCycles.AddListener(FMqtt.get());
  FMqtt->Start();
}

// The rate while watching, the camera and the watch state as they are now.
void TWatchForm::NeighboursTick() {
  if (FAlarmCommand) FAlarmCommand->SetSnapshots(EnCapCheckBox->isChecked());
  if (!FMqtt) return;
  if (!CameraComboBox->currentText().isEmpty()) FMqtt->SetCamera(CameraComboBox->currentText().toStdString());
  const bool watching = VW->WatchState() == wsWatch;
  if (FPublishedWatching != watching) FMqtt->SetWatching(watching);
  FPublishedWatching = watching;
  const double rate = VW->FrameDifference();
  if (watching && rate >= 0) FMqtt->PublishRate(rate);
  PublishDoorCount();  // a new day, a direction set or cleared
}

// ---- The door's counts ----

void TWatchForm::StartDoorTally() {
  const std::time_t now = Clock();
  const QDate today = QDateTime::fromSecsSinceEpoch(now).date();
  FDoorTally.SetHours(OpeningHours());
  TDoorCount known;
  const std::string file = HistoryFile().toStdString();
  if (QFile::exists(QString::fromStdString(file))) {
    try {
      bool directed = false;
      const double since = static_cast<double>(InsideCountStart(FDoorTally.Hours(), now));
      known = DoorCountOfDay(TVisitStore(file, TVisitStore::TAccess::Read), today, since, directed);
    } catch (const std::exception& e) {
      qCWarning(lcMqtt) << "the door's counts of the day start from 0: the visit record cannot be read:" << e.what();
    }
  }
  FDoorTally.Start(now, known);
  FDoorTallyRead = true;
  PublishDoorCount();
}

void TWatchForm::CountPassage() {
  const std::optional<TAlarmCycle>& cycle = FAlarmCycles.Current();
  if (!cycle || !cycle->Passage) return;
  FollowOpeningHours();
  FDoorTally.Add(*cycle->Passage, Clock());
  PublishDoorCount();
}

// Opening hours changed since the count started count the day again from the record, by
// the new hours; not before the record was first read (StartDoorTally).
void TWatchForm::FollowOpeningHours() {
  if (FDoorTallyRead && FDoorTally.Hours() != OpeningHours()) StartDoorTally();
}

// The publisher sends only what changed. Until the day's counts are read from the record,
// none are sent: a retained 0 would stand in Home Assistant for the real count.
void TWatchForm::PublishDoorCount() {
  if (!FDoorTallyRead) return;
  FollowOpeningHours();
  FDoorTally.Roll(Clock());
  if (FMqtt) FMqtt->SetDoorCount(DoorDirected() ? std::optional(FDoorTally.Count()) : std::nullopt);
}

// As the start and pause buttons; the state goes back at once.
void TWatchForm::RemoteWatch(bool On) {
  if (On) Button1Click(StartButton);
  else Button3Click(PauseButton);
  FPublishedWatching.reset();
  NeighboursTick();
}

void TWatchForm::RemoteGreeting(bool On) {
  FGreetingMuted = !On;
  if (FMqtt) FMqtt->SetGreeting(On);
}

// ---- The page ----

TMqttOptions TWatchForm::PageMqttOptions() const {
  TMqttOptions o;
  o.Enabled = MqttCheckBox->isChecked();
  o.Host = MqttHostEdit->text().trimmed().toStdString();
  bool number = false;
  const int port = MqttPortEdit->text().trimmed().toInt(&number);
  o.Port = number && port >= 1 && port <= 65535 ? port : FMqttOptions.Port;
  o.Tls = MqttTlsCheckBox->isChecked();
  o.CaFile = MqttCaEdit->text().trimmed().toStdString();
  o.User = MqttUserEdit->text().trimmed().toStdString();
  o.Password = MqttPasswordEdit->text().toStdString();
  // A prefix no topic can begin with stays the one in effect (MqttEditExit says so).
  const std::string prefix = MqttPrefixEdit->text().trimmed().toStdString();
  o.Prefix = prefix.empty() ? kMqttDefaultPrefix : TopicPrefixProblem(prefix).empty() ? prefix : FMqttOptions.Prefix;
  o.ClientId = MqttClientIdEdit->text().trimmed().toStdString();
  return o;
}

// Written by code: the fields first, the switches last, and one start of the publisher.
void TWatchForm::ShowMqttOptions(const TMqttOptions& Mqtt, const std::string& Command) {
  FShowingMqtt = true;
  MqttHostEdit->setText(QString::fromStdString(Mqtt.Host));
  MqttPortEdit->setText(QString::number(Mqtt.Port));
  MqttCaEdit->setText(QString::fromStdString(Mqtt.CaFile));
  MqttUserEdit->setText(QString::fromStdString(Mqtt.User));
  MqttPasswordEdit->setText(QString::fromStdString(Mqtt.Password));
  MqttPrefixEdit->setText(QString::fromStdString(Mqtt.Prefix));
  MqttClientIdEdit->setText(QString::fromStdString(Mqtt.ClientId));
  AlarmCommandEdit->setText(QString::fromStdString(Command));
  MqttTlsCheckBox->setChecked(Mqtt.Tls);
  MqttCheckBox->setChecked(Mqtt.Enabled);
  FShowingMqtt = false;
  EnableMqttOptions();
  ApplyNeighbours(PageMqttOptions(), Command);
}

void TWatchForm::EnableMqttOptions() {
  const bool on = MqttCheckBox->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(MqttHostEdit), static_cast<QWidget*>(MqttPortEdit),
                     static_cast<QWidget*>(MqttTlsCheckBox), static_cast<QWidget*>(MqttUserEdit),
                     static_cast<QWidget*>(MqttPasswordEdit), static_cast<QWidget*>(MqttPrefixEdit),
                     static_cast<QWidget*>(MqttClientIdEdit)})
    w->setEnabled(on);
  MqttCaEdit->setEnabled(on && MqttTlsCheckBox->isChecked());
}

// The two switches take effect at once.
void TWatchForm::MqttCheckBoxClick(QObject*) {
  if (FShowingMqtt) return;
  IniChange = true;
  EnableMqttOptions();
  ApplyNeighbours(PageMqttOptions(), AlarmCommandEdit->text().trimmed().toStdString());
}

void TWatchForm::MqttEditChange(QObject* Sender) {
  if (!FShowingMqtt && Sender == ActiveControl()) IniChange = true;
}

// A field takes effect when it is left; the port shows the number in effect, and so does the
// prefix when the one typed cannot begin a topic.
void TWatchForm::MqttEditExit(QObject*) {
  if (FShowingMqtt) return;
  const TMqttOptions options = PageMqttOptions();
  MqttPortEdit->setText(QString::number(options.Port));
  const QString typed = MqttPrefixEdit->text().trimmed();
  if (!typed.isEmpty() && typed.toStdString() != options.Prefix) {
    qCInfo(lcSettings).noquote() << "MQTT topic prefix" << typed << "refused:"
                                 << QString::fromStdString(TopicPrefixProblem(typed.toStdString()));
    MqttPrefixEdit->setText(QString::fromStdString(options.Prefix));
    Dialogs().MessageBox(this, Message(TMessageText::MqttPrefixRefused) + typed, Message(TMessageText::NoticeTitle),
                         TMsgButtons::Ok, TMsgIcon::Warning);
  }
  ApplyNeighbours(options, AlarmCommandEdit->text().trimmed().toStdString());
}

// A password the file keeps makes the file its owner's alone, before the new text is in it.
void TWatchForm::ProtectSettingsFile(const QString& Path, const TIniFile& Ini) {
  if (!SettingsHoldPassword(Ini)) return;
  const QByteArray path = QFile::encodeName(Path);
  if (!QFile::exists(Path)) QFile(Path).open(QIODevice::WriteOnly);
  if (chmod(path.constData(), S_IRUSR | S_IWUSR) != 0) return;
  qCWarning(lcSettings).noquote() << "no secret service keeps the MQTT password: it is in" << Path
                                  << "which only its owner may read";
}

// ---- The password in the secret service ----

std::chrono::milliseconds TWatchForm::SecretServiceWait = std::chrono::seconds(10);

void TWatchForm::AskMqttPassword(const TMqttOptions& Stored) {
  FMqttPasswordAsked.reset();
  if (!Stored.Password.empty() || !PasswordForSecretService(Stored)) return;
  FMqttPasswordAsked = {Stored.Host, Stored.User};
  LookupSecretPassword(Stored.Host, Stored.User,
                       [form = QPointer<TWatchForm>(this), host = Stored.Host, user = Stored.User](std::optional<std::string> password) {
                         if (form) Guarded([&] { form->MqttPasswordFound(host, user, password); });
                       });
}

// The page takes it unless the user has typed another broker, user or password meanwhile.
void TWatchForm::MqttPasswordFound(const std::string& Host, const std::string& User,
                                   const std::optional<std::string>& Password) {
  if (FMqttPasswordAsked != std::pair{Host, User}) return;  // asked again since
  FMqttPasswordAsked.reset();
  const TMqttOptions page = PageMqttOptions();
  if (Password && page.Host == Host && page.User == User && page.Password.empty()) {
    FShowingMqtt = true;
    MqttPasswordEdit->setText(QString::fromStdString(*Password));
    FShowingMqtt = false;
  }
  ApplyNeighbours(PageMqttOptions(), AlarmCommandEdit->text().trimmed().toStdString());
}

// A publisher started without the password the service is about to give would be refused.
bool TWatchForm::AwaitingMqttPassword(const TMqttOptions& Mqtt) const {
  return Mqtt.Password.empty() && FMqttPasswordAsked == std::pair{Mqtt.Host, Mqtt.User};
}

void TWatchForm::KeepMqttPassword(const TMqttOptions& Mqtt) {
  if (!PasswordForSecretService(Mqtt)) return;
  if (!Mqtt.Password.empty()) FMqttPasswordInTransit = Mqtt;
  StoreSecretPassword(Mqtt.Host, Mqtt.User, Mqtt.Password, [form = QPointer<TWatchForm>(this), Mqtt](bool kept) {
    if (form) Guarded([&] { form->MqttPasswordKept(Mqtt, kept); });
  });
}

void TWatchForm::MqttPasswordKept(const TMqttOptions& Mqtt, bool Kept) {
  if (FMqttPasswordInTransit == Mqtt) FMqttPasswordInTransit.reset();
  if (!Kept && !Mqtt.Password.empty()) MqttPasswordIntoFile(Mqtt);
}

// Into the file as saved, unless a later save has put another broker, user or password there.
void TWatchForm::MqttPasswordIntoFile(const TMqttOptions& Mqtt) {
  TIniFile ini = TIniFile::Read(IniFileToRead().toStdString()).value_or(TIniFile());
  const TMqttOptions saved = ReadExtensionSettings(ini).Mqtt;
  if (saved.Host != Mqtt.Host || saved.User != Mqtt.User || !saved.Password.empty()) return;
  ini.WriteString(kExtensionSection, ExtensionKey::MqttPassword.Name, Mqtt.Password);
  WriteSettingsFile(IniFileName(), ini);
}

// A password still on its way to the service when the program ends would be lost.
void TWatchForm::SettleMqttPassword() {
  if (AwaitSecretStores(SecretServiceWait) || !FMqttPasswordInTransit) return;
  qCWarning(lcSettings) << "the secret service has not taken the MQTT password in time";
  MqttPasswordIntoFile(*std::exchange(FMqttPasswordInTransit, std::nullopt));
}

}  // namespace qelvane
