#pragma once
// "/khata-history/:id": everything recorded about one khata (the khata, its documents,
// entries, plans, installments and guarantors), newest first, at most 300 rows; an
// action and date filter counted in local days.
#include <QDate>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/l10n/strings.h"
#include "db/tables/business_members.h"
#include "core/nav/screen.h"
#include "features/common/kit/watched_list_model.h"
#include "features/history/history_row.h"

class QLabel;
class QListView;
class QToolButton;

namespace qirvane {

class WalletAppBar;

struct KhataHistoryFilters {
  std::optional<QString> action;
  std::optional<QDate> from, to;
  bool operator==(const KhataHistoryFilters&) const = default;
  bool any() const { return action || from || to; }
  // Local midnight of `from`; local midnight after `to`.
  std::optional<QDateTime> fromBound() const;
  std::optional<QDateTime> toBound() const;
};
// "Added  ·  01/03/2025 – …"
QString khataHistorySummary(const Strings& s, const KhataHistoryFilters& f);

class KhataHistoryScreen : public Screen {
  Q_OBJECT
 public:
  KhataHistoryScreen(ProviderContainer& container, QString khataId, QWidget* parent = nullptr);
  const KhataHistoryFilters& filters() const { return filters_; }
  void setFilters(const KhataHistoryFilters& f);
  const QList<db::EditLog>& shown() const { return model_->rows(); }
  const HistoryRowContext& rowContext() const { return ctx_; }
  bool loaded() const { return loaded_; }
  void openFilters();
  // The shown history as a PDF (through the document gate), up to 5,000 rows.
  void exportPdf();
  QToolButton* pdfButton() const { return pdfBtn_; }
  QListView* list() const { return list_; }
  QLabel* emptyLabel() const { return empty_; }
  QWidget* strip() const { return strip_; }
  QString stripText() const;

 protected:
  void render() override;
  bool eventFilter(QObject* o, QEvent* e) override;
  // The strip's text is cut to the width it gets.
  void resizeEvent(QResizeEvent* e) override;

 private:
  void rewatch();

  QPointer<ProviderContainer> container_;
  QString khataId_;
  QString businessId_;
  KhataHistoryFilters filters_;
  bool loaded_ = false;
  bool hasDb_ = false;
  HistoryRowContext ctx_;
  std::shared_ptr<Watch<QList<db::EditLog>>> history_;
  std::shared_ptr<Watch<QList<db::BusinessMember>>> members_;
  WalletAppBar* bar_;
  QToolButton* filterBtn_;
  QToolButton* pdfBtn_;
  QWidget* strip_;
  QLabel* stripText_;
  QLabel* empty_;
  QWidget* emptyBox_;
  QLabel* emptyIcon_;
  QLabel* stripIcon_;
  QListView* list_;
  WatchedListModel<db::EditLog>* model_;
};

// The khata history's filter sheet: action chips and two date tiles; "Done" applies,
// any other closing discards.
class KhataHistoryFilterSheet : public QWidget {
  Q_OBJECT
 public:
  KhataHistoryFilterSheet(KhataHistoryFilters draft, QWidget* parent = nullptr);
  const KhataHistoryFilters& draft() const { return draft_; }
  void chooseAction(const std::optional<QString>& a);
  void setFrom(const std::optional<QDate>& d);
  void setTo(const std::optional<QDate>& d);
  void clear();
  // Told every change of the draft.
  std::function<void(const KhataHistoryFilters&)> onChange;

 private:
  void rebuild();
  void pickDay(bool start);
  KhataHistoryFilters draft_;
  QWidget* content_ = nullptr;
};

}  // namespace qirvane
