#pragma once
// Adding a saved split's shares to the investors' khatas: a sheet that lists every
// share (those already added marked, those of deleted investors marked) and adds the
// missing ones as profit lines in one tap. Nothing to add: only a message.
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "db/tables/profit_split_shares.h"
#include "db/tables/profit_splits.h"

class QPushButton;

namespace qirvane {

class ProviderContainer;

// The shares still to add: not added yet, with an investor and not 0.
QList<db::ProfitSplitShare> sharesToPost(const QList<db::ProfitSplitShare>& shares, const QSet<QString>& posted);

class PostProfitSheet : public QWidget {
  Q_OBJECT
 public:
  PostProfitSheet(ProviderContainer& container, QList<db::ProfitSplitShare> shares, db::ProfitSplit split,
                  QSet<QString> posted, QString currency);
  // Adds the missing shares; closes the sheet with the count, or keeps it and says what failed.
  void post();
  bool posting() const { return posting_; }
  QPushButton* button() const { return button_; }

 private:
  QPointer<ProviderContainer> container_;
  QList<db::ProfitSplitShare> shares_;
  db::ProfitSplit split_;
  QPushButton* button_ = nullptr;
  bool posting_ = false;
};

// Completes when the sheet has closed (or at once when there is nothing to add).
QCoro::Task<> showPostProfitSheet(QPointer<QWidget> context, QPointer<ProviderContainer> container,
                                  QList<db::ProfitSplitShare> shares, db::ProfitSplit split);

}  // namespace qirvane
