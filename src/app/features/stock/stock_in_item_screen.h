#pragma once
// The per-item page of a stock-in bill: one product's lines with their packs, loose
// units and rate, the shared buying rate, the sale rate, condition, status and whether
// the goods go on the shelf now. It hands the filled lines back to the bill; lines it
// made and did not hand back die with it, the bill's own lines are never dropped here.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/db/queries/product_queries.h"
#include "db/tables/product_variants.h"
#include "features/stock/stock_in_item_layout.h"
#include "features/common/stock/stock_in_item_lines.h"
#include "features/common/stock/stock_in_line.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class AutoText;
class ProviderContainer;
class ChipFlow;
class R2Image;
class StockCostFollow;
class VariationStage;
class WalletAppBar;

struct StockInItemResult {
  bool another = false;
  QList<StockInLinePtr> lines;
};

struct StockInItemArgs {
  bool isReturn = false;
  QString businessId;
  QList<StockInLinePtr> lines;  // one product's; never empty
  bool seeded = false;
  bool allowAnother = true;
};

class StockInItemScreen : public Screen {
  Q_OBJECT
 public:
  StockInItemScreen(ProviderContainer& container, StockInItemArgs args, QWidget* parent = nullptr);

  // The done bar: hands the filled lines back, or stays with "Write how many".
  void done(bool another);
  // The total of the filled lines at the rates shown.
  qint64 typedTotal() const;
  QList<StockInLinePtr> filledLines() const;
  const QString& status() const { return status_; }
  bool toShelf() const { return toShelf_; }
  QLineEdit* rateField() const { return rate_; }
  QLineEdit* saleField() const { return sale_; }
  QLineEdit* alertField() const { return alert_; }
  // The sections shown, top to bottom, as their layout ids ("condition+status" when merged).
  QStringList shownSections() const { return shown_; }
  // The shared extra fields: label, type, value.
  struct Extra {
    QString label;
    QString type = QStringLiteral("text");
    QString value;
    std::optional<QString> defId;
    bool autoAdd = false;
    QByteArray photoBytes;  // a photo picked on this page; `value` holds its key
    // The row's own name on this page, kept by its copies: two fields with one label
    // stay two rows, and a closed one is found again whatever moved meanwhile.
    quint64 uid = nextUid();
    static quint64 nextUid() {
      static quint64 last = 0;
      return ++last;
    }
    bool isPhoto() const { return type == u"photo"; }
    bool hasValue() const { return !value.trimmed().isEmpty(); }
  };
  const QList<Extra>& extras() const { return extras_; }
  // "Add extra field": a new field, and with `forEveryItem` an auto-add definition.
  void addExtra(const QString& label, const QString& type, bool forEveryItem);
  QCoro::Task<> removeExtra(int index);
  QCoro::Task<> promptAddField();
  // One line's own extra fields (key: the type's id, "loose" for the line without one).
  const QHash<QString, QList<Extra>>& lineExtras() const { return varExtras_; }

  // The product's types: which lines are chosen, the chips' filter, and the three
  // actions that write at once: new types from the variation picker, a type's
  // barcode, and a type moved to the trash.
  const StockInItemLines& lines() const { return lines_; }
  const QList<db::ProductVariant>& variants() const { return variants_; }
  VariationStage* stage() const { return stage_; }
  void toggleVariant(const QString& variantId);
  void toggleBase();
  QCoro::Task<> openVarPicker();
  QCoro::Task<> editVariantBarcode(db::ProductVariant variant);
  QCoro::Task<> killVariant(db::ProductVariant variant);

 protected:
  void render() override;

 private:
  QString effRateText(const StockInLine& line) const;
  void applyRate();
  void buildLines();
  // The rights the lines are built from.
  static constexpr const char* kLinesRights[] = {"edit_product", "view_buy_rate", "view_cost"};
  QString linesSignature() const;
  bool sectionOn(const QString& id) const;
  bool doorAllowed() const;
  QWidget* qtySection(const StockInLinePtr& line);
  void addVariationSection(QVBoxLayout* into);
  QWidget* varRow(const StockInLinePtr& line, const std::optional<db::ProductVariant>& variant, const QString& label,
                  const QString& key);
  // What a row's type holds now (the loose row: the product's stock without a type).
  double stockOfRow(const QString& key) const;
  // The types that hold nothing, as the chips show them.
  QString emptyTypes() const;
  QWidget* numBox(QWidget* parent, const QString& key, const QString& label, const QString& text, const QString& suffix,
                  std::function<void(const QString&)> onChanged, QLineEdit** field = nullptr);
  void typedInBox();
  QWidget* lineTotal(QWidget* parent, const StockInLinePtr& line);
  QWidget* chip(QWidget* parent, const QString& key, const QString& label, bool selected, bool muted,
                std::function<void()> onTap, const QString& removeKey = {}, std::function<void()> onRemove = {});
  void buildExtraFields(QVBoxLayout* into, const QString& rowKey);
  QCoro::Task<> promptAddFieldTo(QString rowKey);
  QCoro::Task<> removeExtraFrom(QString rowKey, quint64 uid);
  // A photo field: an empty one picks its photo; a filled one opens the preview, whose
  // change picks another and whose delete leaves the field empty.
  QCoro::Task<> openExtraPhoto(QString rowKey, quint64 uid);
  QCoro::Task<> pickExtraPhoto(QString rowKey, quint64 uid);
  // The field of that row (the shared ones for an empty key), or none once it is gone.
  Extra* findExtra(const QString& rowKey, quint64 uid);
  void addExtraTo(const QString& rowKey, const QString& label, const QString& type, bool forEveryItem);
  bool variantMode() const;
  std::optional<VariantSaleChange> saleMsgFor(const QString& key) const;
  void followVariants();
  void buildExtras();
  void placeSections();
  void writeStockAlert();
  void renderStatus();
  void renderCondition();
  QString conditionSig() const;
  QString statusSig() const;
  void addConditionChips(ChipFlow* flow);
  void addStatusChips(ChipFlow* flow);
  // The last buying rate shown under the rate box: per pack on a packed line; none below 1 paisa.
  std::optional<qint64> lastBuyingRate() const;
  bool canEdit() const;

  QPointer<ProviderContainer> container_;
  StockInItemArgs args_;
  db::Product product_;
  StockInItemLines lines_;
  QList<StockInLinePtr> handedIn_;
  QList<db::ProductVariant> variants_;
  bool variantsLoaded_ = false;
  double looseStock_ = 0;
  QHash<QString, QString> saleTexts_;
  QHash<QString, std::optional<qint64>> saleWas_;
  QHash<QString, QList<Extra>> varExtras_;
  QString varQuery_;
  QHash<QString, CostFacts> rowCosts_;
  QList<std::shared_ptr<StockCostFollow>> costFollows_;
  QString linesSig_;
  QList<std::function<void()>> refreshers_;
  // The words of the boxes built once with the page, set again in the language shown now.
  QList<std::function<void()>> wordings_;
  void keepWorded(QLabel* label, const char* key, const char* fallback);
  VariationStage* stage_ = nullptr;
  bool varBusy_ = false;
  qint64 saleBasePaisa_ = 0;
  QString condition_ = QStringLiteral("new");
  QString condSig_;
  QString status_ = QStringLiteral("received");
  bool toShelf_ = true;
  bool tried_ = false;
  // A blank rate box takes the last buying rate once, until the user types in it.
  bool rateSettled_ = false;
  QList<StockInStatus> statuses_;
  std::shared_ptr<Watch<std::optional<QString>>> statusesWatch_;
  std::shared_ptr<Watch<std::optional<QString>>> layoutWatch_;
  std::optional<double> alertWas_;
  QList<Extra> extras_;
  QStringList shown_;

  WalletAppBar* bar_;
  void renderHeader();
  QPushButton* header_;
  R2Image* headerThumb_;
  QLabel* headerStock_;
  QToolButton* headerEdit_;
  std::optional<db::Product> live_;  // the product as stored now
  std::shared_ptr<Watch<std::optional<db::Product>>> liveWatch_;
  AutoText* name_;
  QVBoxLayout* linesBox_;
  QLineEdit* rate_;
  QLabel* lastCost_;
  std::optional<CostFacts> productCost_;
  std::shared_ptr<Watch<CostFacts>> productCostWatch_;
  QLineEdit* sale_;
  ChipFlow* condChips_;
  ChipFlow* statusChips_;
  QString statusSig_;
  bool statusOnShelf_ = true;
  QCheckBox* shelf_;
  QFrame* shelfBox_ = nullptr;  // "siiShelfBox": the sign, the words and the switch
  QLabel* shelfIcon_ = nullptr;
  QLabel* statusNote_;
  QWidget* statusNoteRow_ = nullptr;  // "siiPendingNote" or "siiShelfAnywayNote": the sign and the note
  QLabel* statusNoteIcon_ = nullptr;
  QPushButton* addNext_;
  QPushButton* done_;
  QWidget* saleBox_;
  QVBoxLayout* sectionsBox_;
  QWidget* condSec_;
  QWidget* statusSec_;
  QWidget* merged_;
  // Condition directly followed by status: one centred wrap of the two labels and their
  // chips, over the status section's switch and note (its own caption and chips hidden).
  ChipFlow* mergedChips_ = nullptr;
  QLabel* statusCaption_ = nullptr;
  bool mergedMode_ = false;
  QString placedSig_;  // what the sections were last placed for
  QString mergedSig_;
  QWidget* alertSec_;
  QLineEdit* alert_;
  QLabel* alertUnit_;
  QWidget* moreSec_;
  QVBoxLayout* extrasBox_;
  QPushButton* addField_;
  QList<QLabel*> captions_;
};

// Pushes the page on the stack of `context`; the result, or none when backed out.
QCoro::Task<std::optional<StockInItemResult>> openStockInItem(QWidget* context, ProviderContainer& container,
                                                              StockInItemArgs args);

}  // namespace qirvane

Q_DECLARE_METATYPE(qirvane::StockInItemResult)
