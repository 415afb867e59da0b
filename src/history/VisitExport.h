#pragma once
// The record as CSV for a spreadsheet: UTF-8 with a byte-order mark (so that the Chinese
// camera names open right), times in ISO 8601 with the local offset, one row per visit;
// and the visits per day as a second file.
#include <QDate>
#include <QString>

#include <string>

#include "VisitStore.h"

namespace qelvane {

// "2026-12-13T09:05:02.123+08:00": local time with its offset from UTC.
std::string IsoLocalTime(double UnixSeconds);
// A field quoted when it holds a comma, quote or line break; one that a spreadsheet would
// take for a formula (beginning with "=", "+", "-", "@", a tab or a carriage return)
// begins with "'".
std::string CsvField(const std::string& Text);

// The visits found from the start of From to the end of To, each with its way through the
// door ("in", "out", "unknown") last. False with Error set when the
// file cannot be written.
bool ExportVisitsCsv(const TVisitStore& Store, QDate From, QDate To, const QString& Path, QString& Error);
// One row per day of the period, days without visits included: the visits (who came in),
// then the exits.
bool ExportDailyCsv(const TVisitStore& Store, QDate From, QDate To, const QString& Path, QString& Error);
// Both files, read through a read-only connection of the calling thread's own (the export
// runs beside the window). False with Error set when the record cannot be read or a file
// cannot be written.
bool ExportPeriod(const std::string& HistoryFile, QDate From, QDate To, const QString& VisitsPath,
                  const QString& DaysPath, QString& Error);

}  // namespace qelvane
