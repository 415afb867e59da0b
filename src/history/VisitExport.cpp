#include "VisitExport.h"

#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "NumberText.h"
#include "Sqlite.h"
#include "VisitStatistics.h"

namespace qelvane {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

bool Save(const QString& Path, const std::string& Text, QString& Error) {
  QSaveFile file(Path);
  if (!file.open(QIODevice::WriteOnly) || file.write(Text.data(), static_cast<qint64>(Text.size())) < 0 ||
      !file.commit()) {
    Error = file.errorString();
    return false;
  }
  return true;
}

// As the event list and the MQTT events give it (visits kept before the rates were rounded
// as they are kept come out the same).
std::string RateText(double Percent) { return FixedText(RoundedRate(Percent), 1); }

}  // namespace

// localtime_r rather than QDateTime: a year's export formats hundreds of thousands of times.
std::string IsoLocalTime(double Seconds) {
  const double whole = std::floor(Seconds);
  const auto t = static_cast<std::time_t>(whole);
  int millis = static_cast<int>(std::lround((Seconds - whole) * 1000.0));
  if (millis > 999) millis = 999;
  std::tm local{};
  localtime_r(&t, &local);
  const long offset = local.tm_gmtoff / 60;
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
  return text;
}

std::string CsvField(const std::string& Text) {
  // A spreadsheet takes a cell that begins so for a formula (a camera named "=cmd|…"); the
  // quote mark makes it text.
  const bool formula = !Text.empty() && std::string_view("=+-@\t\r").find(Text.front()) != std::string_view::npos;
  const std::string cell = formula ? '\'' + Text : Text;
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

bool ExportVisitsCsv(const TVisitStore& Store, QDate From, QDate To, const QString& Path, QString& Error) {
  std::string text = kBom;
  // New columns go at the end: sheets and scripts made for the columns before keep them.
  text += "camera,found,alarm,end,peak_rate_percent,zone,greeting,snapshots,alarm_rate_percent,direction\r\n";
  Store.ForEach(DayStart(From), DayStart(To.addDays(1)), [&](const TVisit& v) {
    std::string snapshots;
    for (const std::string& file : v.Snapshots) snapshots += (snapshots.empty() ? "" : ";") + file;
    text += CsvField(v.Camera) + ',' + IsoLocalTime(v.Found) + ',' + IsoLocalTime(v.Alarm) + ',' +
            (v.End ? IsoLocalTime(*v.End) : std::string()) + ',' + RateText(v.PeakRate) + ',' +
            (v.Zone ? '1' : '0') + ',' + CsvField(v.Greeting) + ',' + CsvField(snapshots) + ',' +
            (v.AlarmRate ? RateText(*v.AlarmRate) : std::string()) + ',' + DoorPassageName(v.Passage) + "\r\n";
  });
  return Save(Path, text, Error);
}

bool ExportDailyCsv(const TVisitStore& Store, QDate From, QDate To, const QString& Path, QString& Error) {
  const int days = static_cast<int>(From.daysTo(To)) + 1;
  const std::vector<int> counts = VisitsPerDay(Store, To, std::max(days, 0));
  const std::vector<int> exits = VisitsPerDay(Store, To, std::max(days, 0), TVisitStore::TWho::Exits);
  std::string text = kBom;
  text += "date,visits,exits\r\n";
  for (int d = 0; d < days; ++d)
    text += From.addDays(d).toString(Qt::ISODate).toStdString() + ',' + std::to_string(counts[d]) + ',' +
            std::to_string(exits[d]) + "\r\n";
  return Save(Path, text, Error);
}

bool ExportPeriod(const std::string& HistoryFile, QDate From, QDate To, const QString& VisitsPath,
                  const QString& DaysPath, QString& Error) {
  try {
    const TVisitStore store(HistoryFile, TVisitStore::TAccess::Read);
    return ExportVisitsCsv(store, From, To, VisitsPath, Error) && ExportDailyCsv(store, From, To, DaysPath, Error);
  } catch (const TSqliteError& e) {
    Error = QString::fromUtf8(e.what());
    return false;
  }
}

}  // namespace qelvane
