#include "features/suppliers/supplier_filter.h"

#include <QHashFunctions>

#include <cstdlib>

#include "core/format/date_format.h"

namespace qirvane {

bool SupplierFilter::active() const { return !(*this == SupplierFilter{}); }

int SupplierFilter::activeCount() const {
  int n = 0;
  if (hideZero) ++n;
  if (balance) ++n;
  if (from || to) ++n;
  if (minPaisa || maxPaisa) ++n;
  if (sort != u"owed") ++n;
  if (!bonusChoice.isEmpty()) ++n;
  return n;
}

SupplierFilter SupplierFilter::copyWith(const Changes& c) const {
  SupplierFilter f = *this;
  if (c.balance) f.balance = c.balance;
  if (c.hideZero) f.hideZero = *c.hideZero;
  if (c.from) f.from = c.from;
  if (c.to) f.to = c.to;
  if (c.minPaisa) f.minPaisa = c.minPaisa;
  if (c.maxPaisa) f.maxPaisa = c.maxPaisa;
  if (c.sort) f.sort = *c.sort;
  if (c.bonusChoice) f.bonusChoice = *c.bonusChoice;
  if (c.bonusFrom) f.bonusFrom = c.bonusFrom;
  if (c.bonusTo) f.bonusTo = c.bonusTo;
  if (c.clearBalance) f.balance.reset();
  if (c.clearDates) f.from.reset(), f.to.reset();
  if (c.clearAmounts) f.minPaisa.reset(), f.maxPaisa.reset();
  if (c.clearBonus) f.bonusChoice.clear(), f.bonusFrom.reset(), f.bonusTo.reset();
  return f;
}

namespace {
template <typename T>
size_t hashOpt(const std::optional<T>& v, size_t seed) {
  return v ? ::qHash(*v, seed) : ::qHash(-1, seed);
}
}  // namespace

size_t qHash(const SupplierFilter& f, size_t seed) {
  QtPrivate::QHashCombine combine;
  seed = combine(seed, hashOpt(f.balance, 0));
  seed = combine(seed, ::qHash(f.hideZero));
  seed = combine(seed, hashOpt(f.from, 0));
  seed = combine(seed, hashOpt(f.to, 0));
  seed = combine(seed, hashOpt(f.minPaisa, 0));
  seed = combine(seed, hashOpt(f.maxPaisa, 0));
  seed = combine(seed, ::qHash(f.sort));
  seed = combine(seed, ::qHash(f.bonusChoice));
  seed = combine(seed, hashOpt(f.bonusFrom, 0));
  seed = combine(seed, hashOpt(f.bonusTo, 0));
  return seed;
}

bool bazaarAnswersFilters(const SupplierFilter& f, std::optional<qint64> p) {
  if (f.from || f.to) return false;
  if (!f.balance && !f.hideZero && !f.minPaisa && !f.maxPaisa) return true;
  if (!p) return false;
  const qint64 v = *p;
  if (f.balance) {
    if (*f.balance == u"has_balance" && v <= 0) return false;
    if (*f.balance == u"advance" && v >= 0) return false;
    if (*f.balance == u"settled" && v != 0) return false;
  }
  if (f.hideZero && v == 0) return false;
  const qint64 size = std::llabs(v);
  if (f.minPaisa && size < *f.minPaisa) return false;
  if (f.maxPaisa && size > *f.maxPaisa) return false;
  return true;
}

SupplierListArgs supplierListArgs(const SupplierFilter& f, const QString& query, int limit) {
  SupplierListArgs a;
  a.limit = limit;
  a.sort = f.sort;
  a.query = query;
  a.filter = f.balance.value_or(QStringLiteral("all"));
  a.hideZero = f.hideZero;
  if (f.from) a.from = QDateTime(f.from->toLocalTime().date(), QTime(0, 0));
  if (f.to) a.to = QDateTime(f.to->toLocalTime().date(), QTime(23, 59, 59));
  a.minOwedPaisa = f.minPaisa;
  a.maxOwedPaisa = f.maxPaisa;
  return a;
}

SupplierBonusRange supplierBonusRange(const SupplierFilter& f, const QDate& today) {
  const QDate allTime(2000, 1, 1);
  if (f.bonusChoice == u"today") return {today, today};
  if (f.bonusChoice == u"month") return {QDate(today.year(), today.month(), 1), today};
  if (f.bonusChoice == u"custom")
    return {f.bonusFrom ? f.bonusFrom->toLocalTime().date() : allTime, f.bonusTo ? f.bonusTo->toLocalTime().date() : today};
  return {allTime, today};
}

QString supplierBonusRangeLabel(const Strings& s, const SupplierFilter& f, const QDate& today) {
  if (f.bonusChoice == u"today") return s[Txt::recToday];
  if (f.bonusChoice == u"month") return s[Txt::recThisMonth];
  if (f.bonusChoice != u"custom") return s[Txt::recAllTime];
  const SupplierBonusRange r = supplierBonusRange(f, today);
  return formatDateShort(QDateTime(r.from, QTime(0, 0))) + QStringLiteral(" \u2013 ") + formatDateShort(QDateTime(r.to, QTime(0, 0)));
}

SupplierFilter supplierFilterForLink(const std::optional<QDateTime>& bonusFrom, const std::optional<QDateTime>& bonusTo) {
  SupplierFilter f;
  if (!bonusFrom || !bonusTo || !bonusFrom->isValid() || !bonusTo->isValid()) return f;
  f.bonusChoice = QStringLiteral("custom");
  f.bonusFrom = bonusFrom;
  f.bonusTo = bonusTo;
  return f;
}

bool bazaarAnswersSearch(const QString& query) {
  const QString q = query.trimmed().toLower();
  return q.isEmpty() || QStringLiteral("bazaar").contains(q);
}

}  // namespace qirvane
