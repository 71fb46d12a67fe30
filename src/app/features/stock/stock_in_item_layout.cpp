/*
 * Stores which optional sections the item page shows and in what order, and runs the page that
 * edits this. The layout is kept as JSON text in the user's preferences under a key for each
 * business, and parsing mends whatever it reads into a full list with each known section once. The
 * customise page works on its own copy in rows_: a switch, a drag or a reset changes the copy,
 * write() stores it, and a scheduled render redraws the list from it.
 */
#include "features/stock/stock_in_item_layout.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/customize_frame.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

// This one list is both the default order and the set of ids the parser accepts. A section added
// here turns up, switched on, in layouts stored earlier; one taken out is dropped from them when
// read.
const QStringList& sectionIds() {
  static const QStringList ids{QStringLiteral("variations"), QStringLiteral("saleRate"), QStringLiteral("condition"),
                               QStringLiteral("status"),     QStringLiteral("stockAlert"), QStringLiteral("moreInfo")};
  return ids;
}

QString sectionIcon(const QString& id) {
  if (id == u"variations") return QStringLiteral("outlined/palette");
  if (id == u"saleRate") return QStringLiteral("outlined/sell");
  if (id == u"condition") return QStringLiteral("outlined/auto_awesome");
  if (id == u"status") return QStringLiteral("outlined/check_circle");
  if (id == u"stockAlert") return QStringLiteral("outlined/notifications_active");
  if (id == u"moreInfo") return QStringLiteral("outlined/label");
  return QStringLiteral("round/tune");
}

QString liText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

// The customise page: the sections in order, each with its switch, dragged by its handle
// to reorder.
class StockInItemCustomizePage : public Screen {
 public:
  StockInItemCustomizePage(ProviderContainer& container, QString businessId, QWidget* parent = nullptr)
      : Screen(parent), container_(&container), businessId_(std::move(businessId)) {
    setObjectName(QStringLiteral("StockInItemCustomizePage"));
    paintCanvas(this);
    rows_ = stockInItemLayoutOf(container, businessId_);
    list_ = new CustomizeList(QStringLiteral("siiSecHandle"), this);
    const CustomizeFrame frame = buildCustomizeFrame(this, list_, QStringLiteral("siiCustomize"));
    bar_ = frame.bar;
    sub_ = frame.sub;
    reset_ = frame.reset;
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
              // Only moves by the user may count. Without the flag, signals raised while render()
              // refills the list could reorder and store rows_ halfway through.
              if (!rebuilding_) reorder(start, row);
            });
    connect(reset_, &QPushButton::clicked, this, [this] {
      // A reset is stored as a full default layout; the preference is not removed.
      rows_ = defaultStockInItemLayout();
      write();
    });
    container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
    scheduleRender();
  }

 protected:
  void render() override {
    const SkyTokens& t = sky();
    renderCustomizeFrame({bar_, sub_, reset_}, liText("formCustomize", "Customize this page"),
                         liText("formCustomizeSub", "Turn off what you never use. Drag to reorder."),
                         liText("formReset", "Reset to default"));
    rebuilding_ = true;
    list_->clear();
    for (const StockInItemSection& e : rows_) {
      // A copy for the switch's handler, which outlives this loop and must not refer to an entry
      // of rows_, since that list is replaced and reordered.
      const QString id = e.id;
      addCustomizeRow(list_, QStringLiteral("siiSec"), id, sectionIcon(id), stockInSectionName(id), e.on, false, t.brand,
                      [this, id](bool on) {
                        if (!rebuilding_) setOn(id, on);
                      });
    }
    rebuilding_ = false;
  }

 private:
  void setOn(const QString& id, bool on) {
    for (StockInItemSection& e : rows_)
      if (e.id == id) {
        e.on = on;
        break;
      }
    write();
  }
  // The list reports the row a dragged row is dropped before, counted before the move.
  void reorder(int from, int to) {
    if (from < 0 || from >= rows_.size()) return;
    // Taking the row out first shifts the later ones up by one. Dragging row 1 to before row 4
    // reports from 1, to 4, and it must go in at 3; dragging row 3 to before row 1 needs no
    // correction.
    if (from < to) --to;
    const StockInItemSection moved = rows_.takeAt(from);
    // The bounds are those after the removal, so the largest index allowed is the end of the
    // shortened list.
    rows_.insert(std::clamp(to, 0, int(rows_.size())), moved);
    write();
  }
  // Callers change rows_ first and then call this. The render is scheduled on failure too, since
  // the switch or dragged row on screen already shows the refused change.
  void write() {
    // What shows is what is stored: a refused write puts the rows back.
    if (container_ && !runUserWrite(this, [&] { setStockInItemLayout(*container_, businessId_, rows_); },
                                    QStringLiteral("stock-in layout")))
      rows_ = stockInItemLayoutOf(*container_, businessId_);
    scheduleRender();
  }

  // Becomes null if the container is destroyed before the page, which write() checks before
  // storing.
  QPointer<ProviderContainer> container_;
  QString businessId_;
  StockInItemLayout rows_;
  bool rebuilding_ = false;
  WalletAppBar* bar_;
  QLabel* sub_;
  CustomizeList* list_;
  QPushButton* reset_;
};

}  // namespace

QString stockInItemLayoutKey(const QString& businessId) { return QStringLiteral("stockin.item.layout:") + businessId; }

StockInItemLayout defaultStockInItemLayout() {
  StockInItemLayout out;
  for (const QString& id : sectionIds()) out << StockInItemSection{id, true};
  return out;
}

// Reads in two passes: first the stored entries in their own order, then the sections that they
// lack.
StockInItemLayout parseStockInItemLayout(const std::optional<QString>& text) {
  StockInItemLayout out;
  QSet<QString> seen;
  if (text && !text->trimmed().isEmpty()) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && doc.isArray()) {
      for (const QJsonValue& v : doc.array()) {
        if (!v.isObject()) continue;
        const QJsonObject o = v.toObject();
        if (!o.contains(QStringLiteral("id"))) continue;
        const QString id = o.value(QStringLiteral("id")).toVariant().toString();
        // For a repeated id the first entry wins, with its place and its on state.
        if (!sectionIds().contains(id) || seen.contains(id)) continue;
        seen.insert(id);
        const QJsonValue on = o.value(QStringLiteral("on"));
        // Only an explicit false turns a section off; a missing "on" or one that is not a boolean,
        // such as 0 or "false", leaves it on.
        out << StockInItemSection{id, !(on.isBool() && !on.toBool())};
      }
    }
  }
  // Goes through the defaults in order and inserts each missing one at its default index. Stored
  // moreInfo, status becomes variations, saleRate, condition, moreInfo, stockAlert, status: the
  // first three go in at 0, 1 and 2, stockAlert at 4, and the stored two keep their relative
  // order.
  for (int i = 0; i < sectionIds().size(); ++i) {
    const QString& id = sectionIds()[i];
    if (seen.contains(id)) continue;
    seen.insert(id);
    if (i > out.size()) out.append(StockInItemSection{id, true});
    else out.insert(i, StockInItemSection{id, true});
  }
  return out;
}

QString encodeStockInItemLayout(const StockInItemLayout& layout) {
  QJsonArray a;
  for (const StockInItemSection& e : layout) a.append(QJsonObject{{QStringLiteral("id"), e.id}, {QStringLiteral("on"), e.on}});
  return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

StockInItemLayout stockInItemLayoutOf(ProviderContainer& container, const QString& businessId) {
  if (businessId.isEmpty()) return defaultStockInItemLayout();
  return parseStockInItemLayout(container.read(userPrefsProvider).get(stockInItemLayoutKey(businessId)));
}

// Without a business nothing is written, which matches stockInItemLayoutOf: it answers the default
// for an empty id and never reads a key without one.
void setStockInItemLayout(ProviderContainer& container, const QString& businessId, const StockInItemLayout& layout) {
  if (businessId.isEmpty()) return;
  container.read(userPrefsProvider).set(stockInItemLayoutKey(businessId), encodeStockInItemLayout(layout));
}

bool stockInSectionOn(const StockInItemLayout& layout, const QString& id) {
  for (const StockInItemSection& e : layout)
    if (e.id == id) return e.on;
  return true;
}

QString stockInSectionName(const QString& id) {
  if (id == u"variations") return liText("varStagedTitle", "Variations");
  if (id == u"saleRate") return liText("saleRate", "Sale rate");
  if (id == u"condition") return liText("siiCondition", "Condition");
  if (id == u"status") return liText("siiStatus", "Status");
  if (id == u"stockAlert") return liText("stockAlertAt", "Stock alert at");
  if (id == u"moreInfo") return liText("formMore", "More info");
  return id;
}

// Does nothing when there is no context or no navigation stack around it, so the page is created
// only once it can be pushed.
QCoro::Task<> openStockInItemCustomize(QWidget* context, ProviderContainer& container, QString businessId) {
  NavStack* nav = context ? NavStack::of(context) : nullptr;
  if (!nav) co_return;
  auto* page = new StockInItemCustomizePage(container, std::move(businessId));
  co_await nav->push(page, QStringLiteral("StockInItemCustomizePage"));
}

}  // namespace qirvane
