#pragma once
// The Day Book's rules that need no widgets: the day pages (one per calendar day,
// today the last) and how they follow the clock past midnight, the day labels, the
// signed amounts, and the money-line filter's choices.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/repos/roznamcha_repo.h"

namespace qirvane {

// Pages 0 to kLastPage; kLastPage is today, kLastPage - n is n days before today.
struct JournalPager {
  static constexpr int kLastPage = 20000;
  QDate today;

  // Calendar days from `day` back to today, limited to the pages (a future day gives
  // today's page, a day further back than the oldest page the oldest page).
  int pageFor(const QDate& day) const;
  QDate dayFor(int page) const;
  QDate oldestDay() const { return dayFor(0); }
  // The page to show once today has become `newToday`: a user on today's page moves
  // to the new today; on an earlier page the same day stays shown.
  int pageAfterNewToday(const QDate& newToday, int shownPage) const;
};

// The milliseconds from `now` to the next local midnight (at least 1).
qint64 msUntilNextLocalDay(const QDateTime& now);

// The day as "yyyy-MM-dd" (the date parameter of the routes and the document's key).
QString journalDayText(const QDate& day);
// "qirvane-roznamcha-" + the day + ".pdf".
QString roznamchaFileName(const QDate& day);

// "+" and the amount above zero, "−" (U+2212) and the size below zero, no sign at zero.
QString rozSigned(qint64 paisa, const QString& currency);
// The same with ASCII signs ("+", "-") for documents.
QString rozSignedAscii(qint64 paisa, const QString& currency);
// What a hidden amount reads.
QString rozHiddenAmount();

// Filters beyond the plain "in"/"out" list: the transfers list and a chosen source.
int rozExtraFilterCount(const RoznamchaFilter& filter);
// Every day starts on money in.
RoznamchaFilter rozDefaultFilter();
// The sources the day's lines may be narrowed to: every source but "transfer", sorted.
QStringList rozFilterSources(const RoznamchaDay& day);
// The one direction a source moved money in on the day; none when both (or neither).
std::optional<QString> rozSoleDirection(const RoznamchaDay& day, const QString& source);
// "Transfers" in the filter sheet: off again when on (source kept), else on (source kept).
RoznamchaFilter rozToggleTransfers(const RoznamchaFilter& filter);
// A source in the filter sheet: off when it is the chosen one (direction kept), else
// chosen with that source's sole direction.
RoznamchaFilter rozChooseSource(const RoznamchaDay& day, const RoznamchaFilter& filter, const QString& source);

}  // namespace qirvane
