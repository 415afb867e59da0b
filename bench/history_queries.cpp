// bench-history: a year of visits (200 a day by default) in a fresh record, then the time of
// each query behind the statistics window and of the CSV export of the whole year.
//   bench-history [FOLDER]                 measures in FOLDER (a temporary one by default)
//   bench-history --fill FILE [DAYS] [PER_DAY] [--door]  only fills FILE, ending today (for
//                                          pictures); with --door each visitor is seen going
//                                          in through a door zone and out again 10 to 40
//                                          minutes later, as two visits
#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Sqlite.h"
#include "VisitExport.h"
#include "VisitStatistics.h"
#include "VisitStore.h"

using namespace qelvane;
using Clock = std::chrono::steady_clock;

namespace {

// A shop's day: quiet mornings, a lunch and an evening peak, weekends busier.
void Fill(TVisitStore& Store, QDate Last, int Days, int PerDay, bool Door = false) {
  std::mt19937 random(7);
  const std::vector<double> weights = {0, 0, 0, 0, 0, 0, 0, 0.2, 0.6, 1.0, 1.2, 1.6, 2.4, 2.0,
                                       1.3, 1.2, 1.4, 1.9, 2.5, 2.0, 1.2, 0.6, 0.2, 0};
  std::discrete_distribution<int> hour(weights.begin(), weights.end());
  std::uniform_real_distribution<double> within(0, 3600), rate(9, 60);
  std::uniform_int_distribution<int> spread(-PerDay / 5, PerDay / 5);
  std::uniform_real_distribution<double> stay(600, 2400);
  const char* const greetings[] = {"played", "played", "played", "silent", "closed"};
  TTransaction transaction(Store.Database());
  for (int d = Days - 1; d >= 0; --d) {
    const QDate day = Last.addDays(-d);
    const int count = PerDay + spread(random) + (day.dayOfWeek() >= 6 ? PerDay / 4 : 0);
    for (int i = 0; i < count; ++i) {
      TVisit v;
      v.Found = HourStart(day, hour(random)) + within(random);
      v.Cycle = std::to_string(v.Found);
      v.Camera = "门口摄像头";
      v.Alarm = v.Found + 1.5;
      v.End = v.Found + 8;
      v.PeakRate = rate(random);
      v.Greeting = greetings[i % 5];
      v.Snapshots = {"/home/shop/snapshots/" + std::to_string(i) + ".jpg"};
      if (Door) {
        v.Zone = true;
        v.Passage = TDoorPassage::In;
        TVisit out = v;
        out.Found += stay(random);
        out.Cycle = std::to_string(out.Found);
        out.Alarm = out.Found + 1.5;
        out.End = out.Found + 8;
        out.Passage = TDoorPassage::Out;
        if (out.Found < HourStart(day.addDays(1), 0)) Store.Add(out);
      }
      Store.Add(v);
    }
  }
  transaction.Commit();
}

// Runs the call Runs times; prints the median and the slowest in milliseconds.
void Time(const char* What, int Runs, const std::function<void()>& Call) {
  std::vector<double> ms;
  for (int i = 0; i < Runs; ++i) {
    const auto start = Clock::now();
    Call();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-44s median %8.2f ms   slowest %8.2f ms\n", What, ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QDate today = QDate::currentDate();
  if (argc >= 3 && std::string(argv[1]) == "--fill") {
    TVisitStore store(argv[2]);
    const bool door = std::string(argv[argc - 1]) == "--door";
    const int numbers = argc - (door ? 1 : 0);
    Fill(store, today, numbers > 3 ? std::atoi(argv[3]) : 365, numbers > 4 ? std::atoi(argv[4]) : 200, door);
    std::printf("%lld visits in %s\n", static_cast<long long>(store.Count()), argv[2]);
    return 0;
  }
  QTemporaryDir temp;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
  const std::string file = (folder + "/history.sqlite").toStdString();
  std::remove(file.c_str());
  TVisitStore store(file);
  const auto start = Clock::now();
  Fill(store, today, 365, 200);
  std::printf("filled %lld visits of 365 days in %.0f ms\n", static_cast<long long>(store.Count()),
              std::chrono::duration<double, std::milli>(Clock::now() - start).count());

  // The window's figures for days spread over the year.
  int n = 0;
  const auto day = [&] { return today.addDays(-(n++ * 37) % 330); };
  Time("visits per hour of a day", 50, [&] { VisitsPerHour(store, day()); });
  Time("same-weekday mean, four weeks", 50, [&] { SameWeekdayAverage(store, day()); });
  Time("visits per day, 30 days", 50, [&] { VisitsPerDay(store, day(), kChartDays); });
  Time("visits in the week", 50, [&] { VisitsInWeek(store, day()); });
  Time("all of the window's figures (DayStatistics)", 50, [&] { DayStatistics(store, day()); });
  QString error;
  const QString visits = folder + "/visits.csv", perDay = folder + "/per-day.csv";
  Time("export of a year, one row per visit", 5, [&] { ExportVisitsCsv(store, today.addDays(-364), today, visits, error); });
  Time("export of a year, per day", 5, [&] { ExportDailyCsv(store, today.addDays(-364), today, perDay, error); });
  return 0;
}
