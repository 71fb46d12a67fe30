#pragma once
// The khata board's state without widgets: its filter, sort and page size, the
// values derived from them (the five-minute clock, the money windows, the filter
// signature, the board query's options), the active filter chips, the sort
// catalogue, and the saved setups (templates, presets and the filter memory).
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/db/queries/redesign_home_queries.h"
#include "core/l10n/strings.h"
#include "features/common/filters/khata_filter_vm.h"

namespace qirvane {

class UserPrefs;
class AppDb;

// ---- amounts and dates -------------------------------------------------------------
QString kbGrouped(qint64 n);            // 1000000 -> "1,000,000"
QString kbTrimNum(double x);            // 2.0 -> "2", 2.46 -> "2.5"
QString kbAmountShort(qint64 paisa);    // whole rupees, "M" from a million
QString kbDueShort(const QDateTime& d); // dd/MM/yy

// Board money under the balances switch: "—" when the user may not see the figure,
// bullets while balances are hidden, else the amount in the currency. Counts are
// never masked.
inline const QString kbMask4 = QStringLiteral("\u2022  \u2022  \u2022  \u2022");
inline const QString kbMask3 = QStringLiteral("\u2022  \u2022  \u2022");
QString kbMoneyText(qint64 paisa, const QString& currency, bool canSee, bool hidden, const QString& mask = kbMask4);

// ---- sort catalogue ------------------------------------------------------------------
struct KbSort {
  QString id;
  QString icon;
  Txt label;
};
struct KbSortGroup {
  QString id;
  Txt label;
  QList<KbSort> sorts;
};
const QList<KbSortGroup>& kbSortGroups();
bool isKbSortId(const QString& id);
QString kbSortLabel(const Strings& s, const QString& id);
QString kbSortGroupLabel(const Strings& s, const QString& groupId);

// ---- the board's state ---------------------------------------------------------------
inline constexpr int kBoardFirstPage = 200;
inline constexpr int kBoardPageStep = 50;

struct KhataBoardState {
  QString query;  // applied search text, trimmed
  QString sort = QStringLiteral("recentOpened");
  KhataFilterValues filter;
  int limit = kBoardFirstPage;
  // The typed bounds' texts as they stand (the bound objects live with the board).
  QString khataNoFrom, khataNoTo, npFrom, npTo;
};

// Derived values, all computed from the state and the present time.
QDateTime kbClock(const QDateTime& now);  // cut to the last whole five minutes
QString kbClockSig(const KhataBoardState& st, const QDateTime& now);
std::optional<qint64> kbKhataNoFrom(const KhataBoardState& st);
std::optional<qint64> kbKhataNoTo(const KhataBoardState& st);
std::optional<qint64> kbNoPaymentDays(const KhataBoardState& st);
std::optional<qint64> kbNoPaymentDaysMax(const KhataBoardState& st);
struct KbWindow {
  std::optional<QDateTime> from, to;
};
// A money window's dates by its choice ("all", "today", "month", "custom").
KbWindow kbMoneyWindow(const QString& choice, const std::optional<QDateTime>& from,
                       const std::optional<QDateTime>& to, const QDateTime& now);
KbWindow kbRecWindow(const KhataBoardState& st, const QDateTime& now);
KbWindow kbSaleWindow(const KhataBoardState& st, const QDateTime& now);
KbWindow kbDiscWindow(const KhataBoardState& st, const QDateTime& now);
bool kbDueActive(const KhataBoardState& st);
QString kbFilterSig(const KhataBoardState& st, const QDateTime& now);
bool kbFiltersActive(const KhataBoardState& st, const QDateTime& now);
bool kbCallsWindowIsPast(const KhataBoardState& st, const QDateTime& now);
// The board query's options for the list, the summary and the export.
KhataBoardOptions kbBoardOptions(const KhataBoardState& st, const QDateTime& now);

// ---- active filter chips ---------------------------------------------------------------
struct KbChip {
  QString key;    // which filter the chip stands for
  QString label;
  std::function<void(KhataFilterVm&)> clear;
};
// `createdByLabel`: "Me", the member's name or empty (the board resolves it).
QList<KbChip> kbActiveChips(const Strings& s, const KhataBoardState& st, const QDateTime& now,
                            const QString& createdByLabel);
QString kbChipRange(const Strings& s, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);
QString kbMoneyRangeLabel(const Strings& s, const QString& choice, const KbWindow& window);
// "Due · 01/05/25 to 31/05/25" style window text (untrimmed prefix kept by callers).
QString kbRangeText(const QString& prefix, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);
// A member's display name from the permissions JSON: "_name", else "_phone".
std::optional<QString> kbEmployeeName(const QString& permissionsJson);

// ---- saved setups --------------------------------------------------------------------------
struct KbCustomCol {
  QString heading, key;
  friend bool operator==(const KbCustomCol&, const KbCustomCol&) = default;
};

struct KbExportTemplate {
  QString id;
  QString name;
  QStringList cols;
  QList<KbCustomCol> customCols;
  QString format = QStringLiteral("pdf");
  bool groupByCustomer = false;
  bool sortByKhataNo = false;
  bool showGuarantorKhatas = false;
  QString listTitle;
  QString sort = QStringLiteral("recentOpened");
  QString status = QStringLiteral("all");
  QString due = QStringLiteral("any");
  QString type = QStringLiteral("any");
  bool hideSettled = false;
  std::optional<QString> createdBy;
  std::optional<QDateTime> dueFrom, dueTo, openedFrom, openedTo;
  QString khataNoFrom, khataNoTo, npChoice, npFrom, npTo;
  QString recChoice;
  std::optional<QDateTime> recFrom, recTo;
  QString saleChoice;
  std::optional<QDateTime> saleFrom, saleTo;
  std::optional<QString> groupId, groupName;
  std::optional<QDateTime> callsThrough;
  bool callsIncludeNoDue = true;
  bool callsLaterOnly = false;
  bool callsHideLate = false;

  QString toJsonText() const;
  // Reads leniently: a missing or mistyped key takes its default.
  static KbExportTemplate fromJsonText(const QString& text);
  friend bool operator==(const KbExportTemplate&, const KbExportTemplate&) = default;
};

// The board's setup as a template (filter, sort and the given export part).
KbExportTemplate kbCaptureTemplate(const KhataBoardState& st, const QString& id, const QString& name,
                                   const QString& format);
// Applies a template to the board's state: the filter (the discount report is
// cleared), the typed bounds, and with `withSort` a known sort. Resets the page.
void kbApplyTemplate(KhataBoardState& st, const KbExportTemplate& view, bool withSort);
// A copy with another id and name and the export part at its defaults.
KbExportTemplate kbCopyPreset(const KbExportTemplate& view, const QString& id, const QString& name);
QList<KbExportTemplate> kbUpsert(const QList<KbExportTemplate>& list, const KbExportTemplate& view);

inline const QString kBoardViewsKey = QStringLiteral("kb_board_views");
inline const QString kBoardViewsHiddenKey = QStringLiteral("kb_board_views_hidden");
inline const QString kExportTemplatesKey = QStringLiteral("kb_export_templates");
inline constexpr int kMaxSavedSetups = 20;

QList<KbExportTemplate> loadKbTemplates(UserPrefs& prefs, const QString& key = kExportTemplatesKey);
void saveKbTemplates(UserPrefs& prefs, const QList<KbExportTemplate>& templates,
                     const QString& key = kExportTemplatesKey);
QStringList loadHiddenPresets(UserPrefs& prefs);
void saveHiddenPresets(UserPrefs& prefs, const QStringList& ids);
bool kbTemplatesReady(AppDb& db);
QList<KbExportTemplate> defaultKbPresets(const Strings& s);
inline bool isDefaultPreset(const QString& id) { return id.startsWith(QStringLiteral("def:")); }
QList<KbExportTemplate> visibleKbPresets(const Strings& s, const QList<KbExportTemplate>& saved,
                                         const QStringList& hidden);
QString kbPresetSummary(const Strings& s, const KbExportTemplate& view);
// Whether storing `next` keeps every view the sheet would show: a list longer than
// the stored maximum would silently lose its tail.
inline bool kbFitsStore(const QList<KbExportTemplate>& next) { return next.size() <= kMaxSavedSetups; }

// ---- the filter memory -------------------------------------------------------------------
inline const QString kFilterMemoryKey = QStringLiteral("khatas_last_filter");
QString kbFilterMemoryText(const QString& uid, const std::optional<QString>& biz, const KbExportTemplate& filter);
// The remembered filter when it belongs to this user and business; a value without
// a business comes back without its group.
std::optional<KbExportTemplate> kbReadFilterMemory(const QString& text, const QString& uid,
                                                   const std::optional<QString>& biz);

}  // namespace qirvane
