#pragma once
// The saved profit splits: "/tools/profit-splits" lists them with the total divided and
// a search; "/tools/profit-split/:id" shows one as a picture of its receipt (or an
// on-screen receipt where pictures cannot be made), adds its shares to the investors'
// khatas, shares it, or deletes it. Both are the owner's.
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "db/tables/profit_split_shares.h"
#include "db/tables/profit_splits.h"
#include "features/common/money/tools_support.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qirvane {

class ProviderContainer;
class Strings;

struct SplitBook {
  QList<db::ProfitSplit> splits;  // newest first
  QHash<QString, QList<db::ProfitSplitShare>> shares;  // by split, largest share first
  friend bool operator==(const SplitBook&, const SplitBook&) = default;
};
std::function<SplitBook(sqlite::Connection&)> splitBookQuery(const QString& businessId);
struct OneSplit {
  std::optional<db::ProfitSplit> split;
  QList<db::ProfitSplitShare> shares;
  friend bool operator==(const OneSplit&, const OneSplit&) = default;
};
std::function<OneSplit(sqlite::Connection&)> oneSplitQuery(const QString& splitId);

// A saved split as a card: date badge, name, profit, work pills, the shares, and the
// "Send as PDF" / "Send as image" buttons. A tap opens the split.
QWidget* profitSplitListRow(const db::ProfitSplit& split, const QList<db::ProfitSplitShare>& shares,
                            const QString& currency, const Strings& s, std::function<void()> onPdf,
                            std::function<void()> onImage, QWidget* parent = nullptr);

// The on-screen receipt of a split.
QWidget* profitReceiptCard(const QString& businessName, const db::ProfitSplit& split,
                           const QList<db::ProfitSplitShare>& shares, const QString& currency, const Strings& s,
                           QWidget* parent = nullptr);

class ProfitSplitsScreen : public Screen {
  Q_OBJECT
 public:
  explicit ProfitSplitsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ProfitSplitsScreen() override;
  bool loaded() const { return loaded_; }
  bool locked() const { return locked_; }
  QLineEdit* search() const { return search_; }
  // The splits shown after the search.
  QList<db::ProfitSplit> shownSplits() const;
  qint64 totalDivided() const;

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  ToolsPage page_;
  QLineEdit* search_;
  std::shared_ptr<BackgroundWatch<SplitBook>> watch_;
  SplitBook book_;
  bool loaded_ = false;
  bool locked_ = false;
};

// The picture of a split's receipt, drawn once per signature; the on-screen receipt
// where pictures cannot be made or drawing failed.
class ProfitSplitPreview : public QWidget {
  Q_OBJECT
 public:
  explicit ProfitSplitPreview(ProviderContainer& container, QWidget* parent = nullptr);
  void setInputs(const db::ProfitSplit& split, const QList<db::ProfitSplitShare>& shares, const QString& currency,
                 const QString& businessName);
  bool fallback() const { return fallback_; }
  std::optional<QByteArray> picture() const { return png_; }
  int builds() const { return builds_; }
  double lastDpi() const { return lastDpi_; }

 private:
  void build();
  void show(bool spinner);
  QPointer<ProviderContainer> container_;
  std::optional<db::ProfitSplit> split_;
  QList<db::ProfitSplitShare> shares_;
  QString currency_, businessName_;
  std::optional<QByteArray> png_;
  bool fallback_ = false;
  QString signature_;
  int builds_ = 0;
  double lastDpi_ = 0;
  QWidget* content_ = nullptr;
};

class ProfitSplitDetailScreen : public Screen {
  Q_OBJECT
 public:
  ProfitSplitDetailScreen(ProviderContainer& container, QString splitId, QWidget* parent = nullptr);
  ~ProfitSplitDetailScreen() override;
  bool loaded() const { return loaded_; }
  bool gone() const { return !split_.split; }
  bool locked() const { return locked_; }
  bool deleting() const { return deleting_; }
  ProfitSplitPreview* preview() const { return preview_; }
  const OneSplit& split() const { return split_; }
  void post();
  void share();
  void deleteSplit();

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  QString id_;
  ToolsPage page_;
  QWidget* foot_;
  QToolButton* delete_ = nullptr;
  ProfitSplitPreview* preview_ = nullptr;
  std::shared_ptr<BackgroundWatch<OneSplit>> watch_;
  OneSplit split_;
  bool loaded_ = false;
  bool locked_ = false;
  bool deleting_ = false;
};

void registerProfitSplitScreens(ProviderContainer& container);

}  // namespace qirvane
