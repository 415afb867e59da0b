#include "StatisticsWindow.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QtConcurrentRun>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Sqlite.h"
#include "VisitExport.h"

namespace qelvane {

std::function<QString(QWidget*, const QString&, const QString&)> TStatisticsWindow::AskExportFile =
    [](QWidget* Parent, const QString& Proposed, const QString& Filter) {
      return QFileDialog::getSaveFileName(Parent, QString(), Proposed, Filter);
    };

namespace {

QChartView* NewChartView(QWidget* Parent) {
  auto* view = new QChartView(Parent);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(560, 220);
  return view;
}

// An axis of whole visits in round steps, a little above the highest bar.
QValueAxis* CountAxis(double Highest, const QString& Title) {
  auto* axis = new QValueAxis;
  axis->setRange(0, std::max(4.0, Highest * 1.1));
  axis->applyNiceNumbers();
  axis->setLabelFormat(QStringLiteral("%d"));
  axis->setTitleText(Title);
  return axis;
}

// A name part without a folder separator or a character a file system or a file manager
// balks at (a word from a language file may hold any).
QString FileNamePart(QString Text) {
  for (QChar& c : Text)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
      c = QLatin1Char('_');
  return Text;
}

QString DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString HourSpan(int Hour) { return QStringLiteral("%1:00–%2:00").arg(Hour, 2, 10, QLatin1Char('0')).arg(Hour + 1, 2, 10, QLatin1Char('0')); }

}  // namespace

TStatisticsWindow::TStatisticsWindow(const QString& HistoryFile, const TStatisticsTexts& Texts,
                                     const TOpeningHours& Hours, QWidget* Parent)
    : QDialog(Parent), FTexts(Texts), FHistoryFile(HistoryFile.toStdString()), FHours(Hours) {
  setObjectName(QStringLiteral("StatisticsWindow"));
  setWindowTitle(FTexts.Title);
  const QDate today = QDate::currentDate();

  FDayEdit = new QDateEdit(today, this);
  FDayEdit->setCalendarPopup(true);
  FDayEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd ddd"));
  FBusiestLabel = new QLabel(this);
  FDayTotalLabel = new QLabel(this);
  FWeekTotalLabel = new QLabel(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(FTexts.Day, this));
  top->addWidget(FDayEdit);
  top->addSpacing(16);
  top->addWidget(FBusiestLabel);
  top->addSpacing(16);
  top->addWidget(FDayTotalLabel);
  top->addSpacing(16);
  top->addWidget(FWeekTotalLabel);
  top->addStretch();
  FDoorLabel = new QLabel(this);
  FDoorLabel->setObjectName(QStringLiteral("DoorLabel"));

  FHourView = NewChartView(this);
  FDaysView = NewChartView(this);

  FFromEdit = new QDateEdit(today.addDays(1 - kChartDays), this);
  FToEdit = new QDateEdit(today, this);
  for (QDateEdit* edit : {FFromEdit, FToEdit}) {
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  FExportButton = new QPushButton(FTexts.Export, this);
  FExportButton->setObjectName(QStringLiteral("ExportButton"));
  FStatusLabel = new QLabel(this);
  FStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(FTexts.ExportPeriod, this));
  bottom->addWidget(FFromEdit);
  bottom->addWidget(new QLabel(QStringLiteral("–"), this));
  bottom->addWidget(FToEdit);
  bottom->addWidget(FExportButton);
  bottom->addWidget(FStatusLabel, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(FDoorLabel);
  layout->addWidget(FHourView, 3);
  layout->addWidget(FDaysView, 2);
  layout->addLayout(bottom);
  resize(860, 620);

  connect(FDayEdit, &QDateEdit::dateChanged, this, [this](QDate Day) { ShowDay(Day); });
  connect(FExportButton, &QPushButton::clicked, this, [this] { ExportClicked(); });
  connect(&FExport, &QFutureWatcherBase::finished, this, [this] { ExportEnded(); });
  ShowDay(today);
}

// An export still running finishes on its own: it holds nothing of the window.
TStatisticsWindow::~TStatisticsWindow() = default;

// Each showing reads the record again: visits may have come in since.
void TStatisticsWindow::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  Refresh();
}

void TStatisticsWindow::Refresh() { ShowDay(FDayEdit->date()); }

// Until the writer's thread has made the file there is nothing to show, and no error.
void TStatisticsWindow::OpenStore() {
  if (FStore) return;
  FOpenError.clear();
  if (!QFileInfo::exists(QString::fromStdString(FHistoryFile))) return;
  try {
    FStore = std::make_unique<TVisitStore>(FHistoryFile, TVisitStore::TAccess::Read);
  } catch (const TSqliteError& e) {
    FOpenError = QString::fromUtf8(e.what());
  }
}

void TStatisticsWindow::ShowDay(QDate Day) {
  if (FDayEdit->date() != Day) {
    FDayEdit->setDate(Day);  // comes back here through dateChanged
    return;
  }
  const bool failed = !FOpenError.isEmpty();
  OpenStore();
  if (failed || !FOpenError.isEmpty()) FStatusLabel->setText(FOpenError);
  EnableExport();
  if (FStore) {
    FShown = DayStatistics(*FStore, Day, FHours);
  } else {
    FShown = TDayStatistics{};
    FShown.Day = Day;
    FShown.LastDays.assign(kChartDays, 0);
  }
  FBusiestLabel->setText(FTexts.BusiestHour + (FShown.BusiestHour < 0 ? FTexts.None : HourSpan(FShown.BusiestHour)));
  FDayTotalLabel->setText(FTexts.DayTotal + QString::number(FShown.DayTotal));
  FWeekTotalLabel->setText(FTexts.WeekTotal + QString::number(FShown.WeekTotal));
  QString door;
  if (FShown.Directed) {
    door = FTexts.Entries + QString::number(FShown.Door.Entries) + QStringLiteral("    ") + FTexts.Exits +
           QString::number(FShown.Door.Exits);
    if (Day == QDate::currentDate()) door += QStringLiteral("    ") + FTexts.Inside + QString::number(FShown.Door.Inside);
  }
  FDoorLabel->setText(door);
  FDoorLabel->setVisible(FShown.Directed);
  BuildCharts();
}

QString TStatisticsWindow::DoorText() const { return FDoorLabel->text(); }

QString TStatisticsWindow::SummaryText() const {
  return FBusiestLabel->text() + QLatin1Char(' ') + FDayTotalLabel->text() + QLatin1Char(' ') + FWeekTotalLabel->text();
}

void TStatisticsWindow::BuildCharts() {
  // Visits per hour (entries, and exits beside them where the way was told), and the mean
  // of the same weekday before as a line over the bars.
  auto* hourChart = new QChart;
  auto* bars = new QBarSet(FShown.Directed ? FTexts.EntriesPerHour : FTexts.PerHour);
  auto* exits = FShown.Directed ? new QBarSet(FTexts.ExitsPerHour) : nullptr;
  // The theme would give the exits the mean line's colour.
  if (exits) exits->setColor(QColor(0xE0, 0x7B, 0x27));
  auto* mean = new QLineSeries;
  mean->setName(FTexts.WeekdayAverage);
  QStringList hours;
  double highest = 0;
  for (int h = 0; h < 24; ++h) {
    *bars << FShown.Hours[h];
    if (exits) *exits << FShown.Exits[h];
    mean->append(h, FShown.WeekdayAverage[h]);
    hours << QString::number(h);
    highest = std::max({highest, double(FShown.Hours[h]), double(FShown.Exits[h]), FShown.WeekdayAverage[h]});
  }
  auto* hourSeries = new QBarSeries;
  hourSeries->append(bars);
  if (exits) hourSeries->append(exits);
  hourChart->addSeries(hourSeries);
  hourChart->addSeries(mean);
  auto* hourAxis = new QBarCategoryAxis;
  hourAxis->append(hours);
  hourAxis->setTitleText(FTexts.HourAxis);
  hourChart->addAxis(hourAxis, Qt::AlignBottom);
  QValueAxis* hourCount = CountAxis(highest, FTexts.VisitsAxis);
  hourChart->addAxis(hourCount, Qt::AlignLeft);
  for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(hourSeries), static_cast<QAbstractSeries*>(mean)}) {
    s->attachAxis(hourAxis);
    s->attachAxis(hourCount);
  }
  hourChart->setTitle(FShown.Day.toString(QStringLiteral("yyyy-MM-dd ddd")));
  hourChart->legend()->setAlignment(Qt::AlignBottom);
  QChart* oldHours = FHourView->chart();
  FHourView->setChart(hourChart);
  delete oldHours;

  // Visits per day of the 30 days ending with the chosen one.
  auto* dayChart = new QChart;
  auto* days = new QBarSet(FTexts.PerDay);
  QStringList dates;
  const int count = static_cast<int>(FShown.LastDays.size());
  for (int d = 0; d < count; ++d) {
    *days << FShown.LastDays[d];
    dates << QString::number(FShown.Day.addDays(d - count + 1).day());
  }
  auto* daySeries = new QBarSeries;
  daySeries->append(days);
  dayChart->addSeries(daySeries);
  auto* dateAxis = new QBarCategoryAxis;
  dateAxis->append(dates);
  // Thirty day numbers side by side: a smaller type keeps each whole.
  QFont small = dateAxis->labelsFont();
  small.setPixelSize(9);
  dateAxis->setLabelsFont(small);
  dayChart->addAxis(dateAxis, Qt::AlignBottom);
  const int most = FShown.LastDays.empty() ? 0 : *std::max_element(FShown.LastDays.begin(), FShown.LastDays.end());
  QValueAxis* dayCount = CountAxis(most, FTexts.VisitsAxis);
  dayChart->addAxis(dayCount, Qt::AlignLeft);
  daySeries->attachAxis(dateAxis);
  daySeries->attachAxis(dayCount);
  dayChart->setTitle(FShown.Day.addDays(1 - count).toString(Qt::ISODate) + QStringLiteral(" – ") +
                     FShown.Day.toString(Qt::ISODate));
  dayChart->legend()->setAlignment(Qt::AlignBottom);
  QChart* oldDays = FDaysView->chart();
  FDaysView->setChart(dayChart);
  delete oldDays;
}

QString TStatisticsWindow::PerDayFileName(const QString& File) const {
  const QFileInfo info(File);
  return info.dir().filePath(info.completeBaseName() + FTexts.PerDaySuffix + QStringLiteral(".csv"));
}

QString TStatisticsWindow::ProposedExportFile() const {
  QDate from = FFromEdit->date(), to = FToEdit->date();
  if (from > to) std::swap(from, to);  // as the export takes them
  const QString name = FTexts.FileWord + QLatin1Char('-') + from.toString(FFromEdit->displayFormat()) +
                       QLatin1Char('-') + to.toString(FToEdit->displayFormat());
  return QDir(DocumentsFolder()).filePath(FileNamePart(name) + QStringLiteral(".csv"));
}

QString TStatisticsWindow::StatusText() const { return FStatusLabel->text(); }

void TStatisticsWindow::EnableExport() { FExportButton->setEnabled(FStore && !Exporting()); }

// A year of visits is a few seconds of formatting and a synced file: not on this thread.
void TStatisticsWindow::ExportTo(const QString& File) {
  if (!FStore || Exporting()) return;
  QDate from = FFromEdit->date(), to = FToEdit->date();
  if (from > to) std::swap(from, to);
  const QString perDay = PerDayFileName(File);
  const QString done = FTexts.Exported + QFileInfo(File).fileName() + QStringLiteral(", ") + QFileInfo(perDay).fileName();
  FExporting = true;
  FExport.setFuture(QtConcurrent::run([history = FHistoryFile, from, to, File, perDay, done] {
    TExportResult result;
    result.Written = ExportPeriod(history, from, to, File, perDay, result.Message);
    if (result.Written) result.Message = done;
    return result;
  }));
  EnableExport();
}

void TStatisticsWindow::ExportEnded() {
  FExporting = false;
  FStatusLabel->setText(FExport.result().Message);
  EnableExport();
}

void TStatisticsWindow::ExportClicked() {
  QString file = AskExportFile(this, ProposedExportFile(), FTexts.CsvFilter);
  if (file.isEmpty()) return;
  if (!file.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) file += QStringLiteral(".csv");
  ExportTo(file);
}

}  // namespace qelvane
