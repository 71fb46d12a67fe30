#pragma once
// The board's "Stock report" sheet: which products the paper holds (the board's filter,
// changeable here), their order, the optional columns (stored with the business), PDF
// or pictures, a preview of the first page, and the export.
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/stock/product_filter.h"
#include "db/tables/product_folders.h"

class QLabel;
class QTimer;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class AutoText;
class ProviderContainer;

// What the sheet hands back on "Export".
struct StockExportChoice {
  bool asPng = false;
  ProductFilter filter;
  QStringList folderIds;
};

// The sort keys offered for the paper; "Stuck money" only with cost rights.
QStringList stockExportSorts(bool canViewCost);
// How many of the four counted columns (folder, stock, sale rate, code) are on.
int stockExportColumnsOn(const pdf::PdfDocConfig& c);

class StockExportSheet : public QWidget {
  Q_OBJECT
 public:
  StockExportSheet(ProviderContainer& container, bool canViewCost, ProductFilter filter, QList<db::ProductFolder> folders,
                   std::function<void(const ProductFilter&)> onFilterChanged, QWidget* parent = nullptr);

  // ---- state read by tests ----
  const ProductFilter& filter() const { return filter_; }
  const QString& sort() const { return sort_; }
  // As tall as its rows want, within 85 % of the window (it scrolls inside).
  QSize sizeHint() const override;

  bool asPng() const { return asPng_; }
  bool busy() const { return busy_; }
  std::optional<qint64> matchCount() const { return matchCount_; }
  QStringList scope() const;
  ProductFilter paperFilter() const;
  QString countLine() const;
  QString columnsLine() const;
  QString filtersLine() const;
  pdf::PdfDocConfig config() const;
  bool brandingShown() const;
  // Whether the column switches may be changed here (else they show read-only).
  bool mayChangeColumns() const;
  // The export button's spinner turns while a preview is made.
  bool spinning() const;

  // ---- operations ----
  void setAsPng(bool png);
  void setSort(const QString& key);
  // A filter chosen on the filter page.
  void takeFilter(const ProductFilter& next);
  // Stores one change of the stock paper's settings for the business.
  void writeCfg(const std::function<void(pdf::PdfDocConfig&)>& update);
  void openOrder();
  void openColumns();
  void openFilters();
  QCoro::Task<> preview();
  // Closes with the choice, unless nothing matches.
  void exportNow();

 signals:
  void changed();

 private:
  void build();
  void render();
  void recount();
  void paintExportIcon();
  std::optional<QString> businessId() const;
  std::optional<QString> folderName() const;

  QPointer<ProviderContainer> container_;
  bool canViewCost_ = false;
  ProductFilter filter_;
  QString sort_;
  QList<db::ProductFolder> folders_;
  std::function<void(const ProductFilter&)> onFilterChanged_;
  bool asPng_ = false;
  bool busy_ = false;
  std::optional<qint64> matchCount_;
  std::optional<QSet<QString>> pendingIds_;
  std::optional<QStringList> topIds_;
  QString countKey_;
  std::shared_ptr<Watch<QSet<QString>>> pendingWatch_;
  std::shared_ptr<Watch<QStringList>> topWatch_;
  std::shared_ptr<BackgroundWatch<qint64>> countWatch_;
  QPointer<QObject> countScope_;

  QLabel* title_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* previewBtn_ = nullptr;
  QWidget* noMatch_ = nullptr;
  QLabel* noMatchText_ = nullptr;
  QWidget* formatTrack_ = nullptr;
  QPushButton* pdfBtn_ = nullptr;
  QPushButton* pngBtn_ = nullptr;
  QWidget* columnsRow_ = nullptr;
  QWidget* orderRow_ = nullptr;
  QWidget* filtersRow_ = nullptr;
  QWidget* brandingRow_ = nullptr;
  QPushButton* exportBtn_ = nullptr;
  QLabel* noMatchIcon_ = nullptr;
  QTimer* spin_ = nullptr;
  int spinAngle_ = 0;
};

// Opens the sheet; when it hands back a choice and the context is still shown, runs the
// export and completes once that has finished.
QCoro::Task<> showStockExportSheet(QWidget* context, ProviderContainer& container, bool canViewCost, ProductFilter filter,
                                   QList<db::ProductFolder> folders, std::function<void(const ProductFilter&)> onFilterChanged);

}  // namespace qirvane

Q_DECLARE_METATYPE(qirvane::StockExportChoice)
