#pragma once
// "/documents": every document the shop can make, from one screen. Each tile asks for
// what its document needs (a khata, a customer, an entry, a period, a format), passes
// the document-approval gate, builds the document behind the progress dialog and
// presents it; statements and invoices are recorded in the edit log.
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/nav/screen.h"
#include "db/tables/entries.h"
#include "features/more/docs_hub_logic.h"

class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
template <typename Row>
class WatchedListModel;
template <typename T>
class BackgroundWatch;

// The format sheet: "PDF" or "Excel".
class DocsFormatSheet : public QWidget {
  Q_OBJECT
 public:
  explicit DocsFormatSheet(QWidget* parent = nullptr);
  void choose(const QString& format);
};

// The period sheet of the daily collection report.
class DocsRangeSheet : public QWidget {
  Q_OBJECT
 public:
  explicit DocsRangeSheet(QWidget* parent = nullptr);
  QString preset() const { return preset_; }
  std::optional<QDate> start() const { return start_; }
  std::optional<QDate> end() const { return end_; }
  void setPreset(const QString& preset);
  void setDate(bool startTile, const QDate& date);
  // The period as chosen now, closing the sheet with it.
  CollectionRange done(const QString& format);
  QString tileText(bool startTile) const;

 private:
  void render();
  QCoro::Task<> pick(bool startTile);
  QString preset_ = QStringLiteral("last7");
  std::optional<QDate> start_;
  std::optional<QDate> end_;
  QList<QPushButton*> chips_;
  QPushButton* startTile_;
  QPushButton* endTile_;
};

// One entry of a khata, from a live list of its latest 500.
class DocsEntrySheet : public QWidget {
  Q_OBJECT
 public:
  DocsEntrySheet(ProviderContainer& container, QString khataId, QString currency, QWidget* parent = nullptr);
  ~DocsEntrySheet() override;
  QList<db::Entry> entries() const;
  bool emptyShown() const;
  void choose(const QString& entryId);

 private:
  QListView* list_;
  QLabel* empty_;
  WatchedListModel<db::Entry>* model_;
  std::shared_ptr<BackgroundWatch<QList<db::Entry>>> watch_;
  bool answered_ = false;
};

class DocsHubScreen;

// A tile of the hub: its icon, title and subtitle, then a chevron or the PDF and image buttons.
class DocsHubTileRow : public QWidget {
  Q_OBJECT
 public:
  DocsHubTileRow(const DocsHubTile& tile, bool pngButtons, QWidget* parent);
  const DocsHubTile& tile() const { return tile_; }
  bool hasPngButtons() const { return png_ != nullptr; }

 signals:
  void run(bool asPng);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  DocsHubTile tile_;
  QPushButton* pdf_ = nullptr;
  QPushButton* png_ = nullptr;
};

class DocumentsHubScreen : public Screen {
  Q_OBJECT
 public:
  explicit DocumentsHubScreen(ProviderContainer& container, QWidget* parent = nullptr);
  // What is shown: the tiles by flow, the section headings, the customise action.
  QList<DocsHubFlow> tileFlows() const;
  QStringList sectionTitles() const { return sections_; }
  bool customizeShown() const;
  bool bodyShown() const;
  DocsHubTileRow* tileRow(DocsHubFlow flow) const;
  // Runs a tile's flow, as its tap does.
  void runFlow(DocsHubFlow flow, bool asPng = false);

  static QCoro::Task<std::optional<QString>> pickFormat(QWidget* context);
  static QCoro::Task<std::optional<CollectionRange>> pickCollectionRange(QWidget* context);
  static QCoro::Task<std::optional<db::Entry>> pickEntry(QWidget* context, ProviderContainer& container, QString khataId,
                                                         QString currency);

 protected:
  void render() override;

 private:
  static QCoro::Task<> flow(QPointer<DocumentsHubScreen> self, DocsHubFlow flow, bool asPng, QString businessId,
                            QString currency);
  QPointer<ProviderContainer> container_;
  WalletAppBar* bar_;
  QWidget* customize_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* host_;
  QVBoxLayout* hostLayout_;
  QStringList sections_;
  QList<DocsHubTileRow*> rows_;
  QString businessId_;
  QString currency_;
};

void registerDocumentsHubScreen(ProviderContainer& container);

}  // namespace qirvane
