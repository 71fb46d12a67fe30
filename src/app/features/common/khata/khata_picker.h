#pragma once
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/queries/redesign_home_queries.h"
#include "core/providers/provider_container.h"

class QLabel;
class QLineEdit;
class QListView;

namespace qirvane {

class ListSheetKeys;
template <typename Row>
class WatchedListModel;

// The sheet that asks which khata of a business an action is for: a searchable list
// read 50 rows at a time, growing by 50 as the user nears its end.
class KhataPicker : public QWidget {
  Q_OBJECT
 public:
  KhataPicker(ProviderContainer& container, QString businessId, QWidget* parent = nullptr);
  ~KhataPicker() override;
  QSize sizeHint() const override;

  int pageSize() const { return pageSize_; }
  void setSearch(const QString& text);
  QStringList shownIds() const;
  // Each shown row's balance text, as drawn (masked without the right to see it).
  QStringList shownAmounts() const;
  bool showsEmptyText() const;
  // What a scroll that leaves `remaining` pixels to the end does to the page size.
  void scrolledTo(int remaining);
  void choose(const QString& khataId);
  // The current row the keys move and pick.
  ListSheetKeys* keys() const { return keys_; }
  // Where the chosen row is put before the sheet closes.
  void setChosenSink(std::shared_ptr<std::optional<KhataBoardItem>> sink) { sink_ = std::move(sink); }

 private:
  void requery();
  void render();

  // The boot may close while the picker is open (a sign-out): what runs after that reads nothing.
  QPointer<ProviderContainer> container_;
  QObject* rows_ = nullptr;  // the row delegate
  QString businessId_;
  QString search_;
  int pageSize_ = 50;
  QString currency_ = QStringLiteral("PKR");
  QLineEdit* field_ = nullptr;
  QListView* list_ = nullptr;
  QLabel* empty_ = nullptr;
  ListSheetKeys* keys_ = nullptr;
  WatchedListModel<KhataBoardItem>* model_ = nullptr;
  bool answered_ = false;  // the first read has answered (no empty text before it)
  bool read_ = false;      // the rows shown are those of the latest read
  std::shared_ptr<std::optional<KhataBoardItem>> sink_;
  std::optional<QString> member_;  // the member filter the rows were read with
};

// The chosen khata's board row, or none when the sheet is dismissed.
QCoro::Task<std::optional<KhataBoardItem>> showKhataPicker(QWidget* context, ProviderContainer& container,
                                                            QString businessId);

}  // namespace qirvane
