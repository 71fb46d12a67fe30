/*
 * Builds the sheet where a user sets up a stock report paper: format, columns, order and filters,
 * with a preview of the first page. The sheet keeps its choices in a few fields, and a change to
 * them ends in render(), which sets the widgets again from those fields. recount() keeps a
 * background count of matching products, and a known zero stops both preview and export. Column
 * switches are not held in the sheet: they are written to the business settings and read back from
 * there. Export only closes the sheet with the choice; showStockExportSheet() then shares the
 * paper.
 */
#include "features/products/stock_export_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "core/text/auto_text.h"
#include "core/prefs/account_notifiers.h"
#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase5_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/pdf/pdf_png.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_stock.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/team_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/stock/product_board_query.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/payload.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/paper_zoom.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/language_follow.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/product_board_logic.h"
#include "features/common/stock/product_filter_page.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/documents/stock_report_doc.h"

namespace qirvane {

using namespace controls;

namespace {
// Names the part of the business settings that config() reads and writeCfg() merges back, so both
// must use this one key.
const QString kDocType = QStringLiteral("stock_report");

QString sxText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

// One bordered row: icon, bold title, muted subtitle (two lines at most), and a trailing
// part (a chevron unless given).
class ExportRow : public ProductPageCard {
 public:
  ExportRow(const QString& key, const QString& icon, QWidget* parent, std::function<void()> onTap, QWidget* trailing = nullptr,
            bool tinted = false)
      : ProductPageCard(parent), onTap_(std::move(onTap)), tinted_(tinted) {
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(12);
    iconLabel_ = new QLabel(this);
    iconLabel_->setPixmap(IconRegistry::pixmap(icon, 22, sky().accent));
    row->addWidget(iconLabel_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(this);
    title_->setFont(fontPx(14.5, 700));
    subtitle_ = new AutoText(this);
    subtitle_->setObjectName(QStringLiteral("stkRowSubtitle"));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    if (!trailing) {
      auto* chevron = new QLabel(this);
      chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, sky().muted));
      trailing = chevron;
    }
    // A given trailing widget may arrive without a parent, as the "Change" label pair does, so the
    // row adopts it here and Qt deletes it together with the row.
    trailing->setParent(this);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
  }
  void setTexts(const QString& title, const QString& subtitle) {
    QPalette tp = title_->palette();
    tp.setColor(QPalette::WindowText, sky().ink);
    title_->setPalette(tp);
    title_->setText(title);
    // Two lines at most at the row's own width, then an ellipsis.
    subtitle_->setContent(labelContent(subtitle, fontPx(12.5, 500), sky().muted, 2));
    subtitle_->setVisible(!subtitle.isEmpty());
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!tinted_) return ProductPageCard::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px pen, which is centred on its path, wholly inside the
    // widget; on the bare rect half of the line would be clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(sky().accent, 0.35), 1));
    p.setBrush(withAlpha(sky().accent, 0.08));
    p.drawRoundedRect(r, 16, 16);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A tap counts on release and only inside the row, so pressing and then dragging off cancels
    // it.
    if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->pos()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
  bool tinted_ = false;
  QLabel* iconLabel_ = nullptr;
  QLabel* title_ = nullptr;
  AutoText* subtitle_ = nullptr;
};

// The format switch's track: a raised highlight slides under the chosen part.
class FormatTrack : public QWidget {
 public:
  explicit FormatTrack(QWidget* parent) : QWidget(parent) {
    anim_.setDuration(320);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The first control point lies above 1, so the highlight runs about 3% past its target and
    // settles back: sliding from 0 to 1, at_ briefly reaches about 1.03.
    curve.addCubicBezierSegment(QPointF(0.34, 1.3), QPointF(0.44, 1.0), QPointF(1, 1));
    anim_.setEasingCurve(curve);
    QObject::connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      at_ = v.toDouble();
      update();
    });
  }
  void setChoice(int index, int parts) {
    parts_ = parts;
    const double target = parts > 1 ? index : 0;
    // The first choice, and one made while the track is hidden, is put in place at once; a slide
    // would have nothing on screen to start from.
    if (!seen_ || !isVisible()) {
      seen_ = true;
      at_ = target;
      update();
      return;
    }
    // render() calls this on every redraw, also when only the count has changed. A slide already
    // on its way to the same part is left alone, or each redraw would start its 320 ms again.
    if (anim_.endValue().toDouble() == target && anim_.state() == QAbstractAnimation::Running) return;
    anim_.stop();
    // Starts from the position now drawn, not from the old choice, so a switch made in the middle
    // of a slide turns back without a jump.
    anim_.setStartValue(at_);
    anim_.setEndValue(target);
    AnimationSpeed::start(&anim_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(t.line, 1));
    p.setBrush(t.fill);
    p.drawRoundedRect(r, 14, 14);
    // Worked example: a track 309 px wide gives r.width() 308, less 4 px on each side 300, so two
    // parts are 150 each. The highlight starts at 4.5 for at_ 0 and at 154.5 for at_ 1. With one
    // part it fills the whole 300.
    const double w = (r.width() - 8) / std::max(1, parts_);
    const QRectF chip(r.left() + 4 + at_ * w, r.top() + 4, w, r.height() - 8);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::black, 0.06));
    // The soft shadow is the same shape moved 1.5 px down; it must be drawn first so that the
    // card-coloured part covers all but its lower edge.
    p.drawRoundedRect(chip.translated(0, 1.5), 11, 11);
    p.setBrush(t.card);
    p.drawRoundedRect(chip, 11, 11);
  }

 private:
  QVariantAnimation anim_;
  double at_ = 0;
  int parts_ = 2;
  bool seen_ = false;
};

// A null column and a business without a row both come back as empty text, the first through
// COALESCE and the second through value(0), so callers need no separate case for either.
QString settingsJsonOf(AppDb& db, const QString& businessId) {
  return query::queryMapped<QString>(db.connection(),
                                     QStringLiteral("SELECT COALESCE(settings_json, '') FROM businesses WHERE id = ?"),
                                     [](const sqlite::Statement& s) { return s.text(0); }, businessId)
      .value(0);
}

QLabel* sheetTitle(QWidget* parent, const QString& title, const QString& sub, QVBoxLayout* col) {
  auto* t = new QLabel(title, parent);
  t->setFont(fontPx(18, 800));
  col->addWidget(t);
  auto* s = new QLabel(sub, parent);
  s->setFont(fontPx(13, 500));
  s->setWordWrap(true);
  QPalette p = s->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  s->setPalette(p);
  col->addWidget(s);
  return t;
}
}  // namespace

// The list is both the order of the radio buttons in openOrder() and the test in setSort(), so an
// order that is not offered is not accepted either.
QStringList stockExportSorts(bool canViewCost) {
  QStringList out{QStringLiteral("supplier"), QStringLiteral("folder"),    QStringLiteral("name"),
                  QStringLiteral("priceLow"), QStringLiteral("priceHigh"), QStringLiteral("stockLow"),
                  QStringLiteral("stockHigh"), QStringLiteral("recent")};
  if (canViewCost) out << QStringLiteral("stuckValue");
  return out;
}

// Each switch counts as 0 or 1: folder and stock on, sale rate and code off gives 2, shown as "2
// of 4 columns chosen". The summary block has a switch too but is left out, as it is not a column.
// A new column here also needs the "of 4" text changed.
int stockExportColumnsOn(const pdf::PdfDocConfig& c) {
  return int(c.stkShowFolder) + int(c.stkShowStock) + int(c.stkShowSaleRate) + int(c.stkShowCode);
}

StockExportSheet::StockExportSheet(ProviderContainer& container, bool canViewCost, ProductFilter filter,
                                   QList<db::ProductFolder> folders, std::function<void(const ProductFilter&)> onFilterChanged,
                                   QWidget* parent)
    : QWidget(parent),
      container_(&container),
      canViewCost_(canViewCost),
      filter_(std::move(filter)),
      sort_(filter_.sort),
      folders_(std::move(folders)),
      onFilterChanged_(std::move(onFilterChanged)) {
  setObjectName(QStringLiteral("StockExportSheet"));
  // The widgets must exist before recount() and the listeners below, because their answers call
  // render(), which uses the widgets without testing them.
  build();
  recount();
  // Its words are set again in a new language while it stands.
  kit::followLanguage(this, [this] { render(); });
  // Rights are watched while the sheet is open: the branding row follows the right to
  // edit the business, and the cost order goes with the right to see costs.
  container.listen(appModeProvider, this, [this](auto&) { render(); });
  // The business row is watched: a column choice saved elsewhere shows in the count at once.
  container.listen(activeBusinessProvider, this, [this](auto&) { render(); });
  container.listen(hasPermProvider(QStringLiteral("edit_business")), this, [this](bool&) { render(); });
  container.listen(hasPermProvider(QStringLiteral("view_cost")), this, [this](bool& may) {
    // The same answer again needs no work. A real change moves three things in step: the stored
    // right, the paper's order, which may be one that needs the right to see costs, and the count,
    // whose own sort is clamped by the same right.
    if (may == canViewCost_) return;
    canViewCost_ = may;
    sort_ = clampCostSort(sort_, may);
    recount();
    render();
  });
}

QSize StockExportSheet::sizeHint() const {
  // A QScrollArea limits its own size hint, so the height is taken from the content inside it.
  QSize size = QWidget::sizeHint();
  if (auto* scroll = findChild<QScrollArea*>(); scroll && scroll->widget())
    size.setHeight(scroll->widget()->sizeHint().height());
  const QWidget* w = window();
  // The height is capped at 85% of the window less 40 px, but the cap is never below 200. In a
  // window 1000 px high the cap is 810, so content of 600 keeps its 600; at 250 px high the sum
  // gives 172 and the cap becomes 200.
  if (w && w != this) size.setHeight(std::min(size.height(), std::max(200, int(w->height() * 0.85) - 40)));
  return size;
}

// Gives nothing when the container is gone, there is no database, or no business is chosen. The
// database work in this class asks here first, so an engaged answer also means that a database was
// there at that moment.
std::optional<QString> StockExportSheet::businessId() const {
  if (!container_ || !productPageDb(container_)) return std::nullopt;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (!biz || biz->isEmpty()) return std::nullopt;
  return biz;
}

// Count, preview and export all take their folders from here, so the number shown and the paper
// made cover the same folders.
QStringList StockExportSheet::scope() const { return folderScopeIds(folders_, filter_.folderId); }

// Two orders live side by side: filter_.sort is the one shared with the caller's screen, sort_
// belongs to the paper. Whatever makes the paper must take the filter from here, or the order
// picked in openOrder() is lost.
ProductFilter StockExportSheet::paperFilter() const { return filter_.copyWith({.sort = sort_}); }

std::optional<QString> StockExportSheet::folderName() const {
  if (!filter_.folderId) return std::nullopt;
  for (const auto& f : folders_)
    if (f.id() == *filter_.folderId) return f.name();
  return std::nullopt;
}

// Reads the database on every call and keeps no copy, which is how a column choice saved elsewhere
// shows at the next render(). Without a business or database it parses an empty text instead of
// failing.
pdf::PdfDocConfig StockExportSheet::config() const {
  const auto biz = businessId();
  AppDb* d = productPageDb(container_);
  if (!biz || !d) return pdf::pdfDocConfig(QString(), kDocType);
  return pdf::pdfDocConfig(settingsJsonOf(*d, *biz), kDocType);
}

// Either the "shopkeeper" mode or the right to edit the business is enough. mayChangeColumns()
// answers with this same test, so a change here also changes who may save the column switches in
// writeCfg(), not only who sees the branding row.
bool StockExportSheet::brandingShown() const {
  if (!container_ || !productPageDb(container_)) return false;
  return container_->read(appModeProvider).value() == QStringLiteral("shopkeeper") ||
         container_->read(hasPermProvider(QStringLiteral("edit_business")));
}

// While the count is still unknown the line names the paper instead of a number: "Stock report ·
// PDF" first, then for example "42 items · PDF" once the count arrives.
QString StockExportSheet::countLine() const {
  const QString format = asPng_ ? sxText("stkFmtImage", "Image") : QStringLiteral("PDF");
  if (matchCount_)
    return QString::number(*matchCount_) + QLatin1Char(' ') + sxText("stkItemsWord", "items") + QStringLiteral(" · ") + format;
  return sxText("stockReport", "Stock report") + QStringLiteral(" · ") + format;
}

QString StockExportSheet::columnsLine() const {
  return QString::number(stockExportColumnsOn(config())) + QLatin1Char(' ') + sxText("stkColsOfFour", "of 4 columns chosen");
}

QString StockExportSheet::filtersLine() const {
  const QStringList parts = pdf::stockNarrowParts(filter_, folderName());
  return parts.isEmpty() ? sxText("stkExportAll", "Everything in stock") : parts.join(QStringLiteral(" · "));
}

// ---- the count -----------------------------------------------------------------------

void StockExportSheet::recount() {
  const auto biz = businessId();
  AppDb* d = productPageDb(container_);
  if (!biz || !d) {
    // Unset means "not known yet" and is not the same as zero: only a known zero shows the
    // no-match note and stops preview and export.
    matchCount_.reset();
    return;
  }
  // The watch is opened only for a filter that needs these ids. Its listener calls recount()
  // again, and the test for an open watch keeps that second pass from opening another one.
  if (filter_.needsPendingIds() && !pendingWatch_) {
    pendingWatch_ = Phase5Queries(*d).watchPendingStockProductIds(*biz);
    pendingWatch_->listen(this, [this](const QSet<QString>& ids) {
      pendingIds_ = ids;
      recount();
      render();
    });
  } else if (!filter_.needsPendingIds()) {
    // Dropping the ids together with the watch means that a later filter needing them starts from
    // a fresh list, not from the one left over.
    pendingWatch_.reset();
    pendingIds_.reset();
  }
  if (filter_.needsTopIds() && !topWatch_) {
    topWatch_ = Phase5Queries(*d).watchTopSoldProductIds(*biz);
    topWatch_->listen(this, [this](const QStringList& ids) {
      topIds_ = ids;
      recount();
      render();
    });
  } else if (!filter_.needsTopIds()) {
    topWatch_.reset();
    topIds_.reset();
  }
  // The id lists count as empty while they load.
  const ProductFilter counted = filter_.copyWith({.sort = clampCostSort(filter_.sort, canViewCost_)});
  const ProductIdArms arms = productIdArms(counted, pendingIds_.value_or(QSet<QString>()), topIds_.value_or(QStringList()));
  const auto key = ProductBoardQuery::make(*biz, counted, scope(), arms.idsIn, arms.idsOut, false);
  const ProductBoardFilter f = key.boardFilter();
  // The signature joins the business and the hash of the whole board query, id lists included.
  // When pending ids arrive they change the hash and a new count starts; if nothing changed, the
  // running watch and its number stay as they are instead of being blanked.
  QString sig = *biz + u'|' + QString::number(qHash(key));
  if (sig == countKey_) return;
  countKey_ = sig;
  matchCount_.reset();
  // Each count listens through an object of its own, retired when the next count begins, so the
  // subscription for an old filter ends without touching the sheet's other listeners.
  if (countScope_) countScope_->deleteLater();
  countScope_ = new QObject(this);
  const QString b = *biz;
  const QDateTime now = qirvane::now();
  // The query runs in the background on the connection it is handed, so the lambda holds copies of
  // the business, filter and time and uses no member of the sheet. The time stays the same for as
  // long as this watch lives.
  countWatch_ = d->watchInBackground<qint64>([b, f, now](sqlite::Connection& c) { return Phase5Queries::productBoardCountOn(c, b, f, now); });
  countWatch_->listen(countScope_, [this](const qint64& n) {
    matchCount_ = n;
    render();
  });
}

// ---- building ------------------------------------------------------------------------

void StockExportSheet::build() {
  // Makes the widgets and connections once and leaves most texts, and the colours that follow the
  // theme, to render(), which can then set them again for a new language without rebuilding
  // anything.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(18, 12, 18, 18);
  col->setSpacing(10);

  auto* head = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  title_ = new QLabel(body);
  title_->setFont(fontPx(19, 800));
  count_ = new QLabel(body);
  count_->setObjectName(QStringLiteral("stkExportCount"));
  count_->setFont(fontPx(13, 600));
  titles->addWidget(title_);
  titles->addWidget(count_);
  head->addLayout(titles, 1);
  previewBtn_ = new QPushButton(body);
  previewBtn_->setObjectName(QStringLiteral("stkExportPreview"));
  previewBtn_->setProperty("qirvaneButton", QStringLiteral("text"));
  previewBtn_->setFixedSize(44, 44);
  connect(previewBtn_, &QPushButton::clicked, this, [this] { spawn(preview(), this, QStringLiteral("stock preview")); });
  head->addWidget(previewBtn_);
  col->addLayout(head);

  noMatch_ = new QWidget(body);
  noMatch_->setObjectName(QStringLiteral("stkExportNoMatch"));
  auto* nm = new QHBoxLayout(noMatch_);
  nm->setContentsMargins(12, 10, 12, 10);
  noMatchIcon_ = new QLabel(noMatch_);
  auto* info = noMatchIcon_;
  nm->addWidget(info, 0, Qt::AlignTop);
  noMatchText_ = new QLabel(noMatch_);
  noMatchText_->setWordWrap(true);
  noMatchText_->setFont(fontPx(13, 600));
  nm->addWidget(noMatchText_, 1);
  noMatch_->setAutoFillBackground(true);
  col->addWidget(noMatch_);

  formatTrack_ = new FormatTrack(body);
  formatTrack_->setMinimumHeight(50);
  auto* formats = new QHBoxLayout(formatTrack_);
  // These 4 px margins and the zero spacing match the inset in FormatTrack::paintEvent(); if one
  // changes without the other, the highlight no longer lies exactly under its button.
  formats->setContentsMargins(4, 4, 4, 4);
  formats->setSpacing(0);
  pdfBtn_ = new QPushButton(QStringLiteral("PDF"), formatTrack_);
  pdfBtn_->setObjectName(QStringLiteral("stkFmtPdf"));
  pdfBtn_->setMinimumHeight(42);
  connect(pdfBtn_, &QPushButton::clicked, this, [this] { setAsPng(false); });
  formats->addWidget(pdfBtn_, 1);
  pngBtn_ = new QPushButton(formatTrack_);
  pngBtn_->setObjectName(QStringLiteral("stkFmtImage"));
  pngBtn_->setMinimumHeight(42);
  connect(pngBtn_, &QPushButton::clicked, this, [this] { setAsPng(true); });
  formats->addWidget(pngBtn_, 1);
  for (QPushButton* b : {pdfBtn_, pngBtn_}) {
    b->setProperty("qirvaneButton", QStringLiteral("text"));
    b->setFont(fontPx(14, 700));
  }
  col->addWidget(formatTrack_);

  columnsRow_ = new ExportRow(QStringLiteral("stkExportColumns"), QStringLiteral("round/view_list"), body, [this] { openColumns(); });
  orderRow_ = new ExportRow(QStringLiteral("stkExportOrder"), QStringLiteral("round/sort"), body, [this] { openOrder(); });
  // "Change" and a chevron, both in the accent colour.
  auto* change = new QWidget;
  auto* cl = new QHBoxLayout(change);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(2);
  auto* changeText = new QLabel(change);
  changeText->setFont(fontPx(13, 700));
  changeText->setObjectName(QStringLiteral("stkChangeLabel"));
  cl->addWidget(changeText);
  auto* changeMark = new QLabel(change);
  changeMark->setObjectName(QStringLiteral("stkChangeMark"));
  cl->addWidget(changeMark);
  filtersRow_ = new ExportRow(QStringLiteral("stkExportFilters"), QStringLiteral("round/tune"), body, [this] { openFilters(); }, change, true);
  brandingRow_ = new ExportRow(QStringLiteral("stkExportBranding"), QStringLiteral("outlined/format_paint"), body, [this] {
    // Leaves without a result, then opens the document settings.
    if (NavStack* nav = NavStack::of(this)) nav->popPage(this);
    // The sheet was closed without a value, so showStockExportSheet() finds no choice and shares
    // nothing. After the pop only the router is used, nothing of the sheet itself.
    AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=stock_report"));
  });
  for (QWidget* r : {columnsRow_, orderRow_, filtersRow_, brandingRow_}) col->addWidget(r);

  exportBtn_ = new QPushButton(body);
  exportBtn_->setObjectName(QStringLiteral("stkExportNow"));
  exportBtn_->setProperty("qirvaneButton", QStringLiteral("filled"));
  exportBtn_->setMinimumHeight(48);
  connect(exportBtn_, &QPushButton::clicked, this, [this] { exportNow(); });
  // While a preview is made the button's icon turns as a small spinner.
  spin_ = new QTimer(this);
  spin_->setInterval(50);
  connect(spin_, &QTimer::timeout, this, [this] {
    // 30 degrees every 50 ms makes a full turn in 12 steps, or 600 ms; the remainder takes 330 +
    // 30 back to 0.
    spinAngle_ = (spinAngle_ + 30) % 360;
    paintExportIcon();
  });
  col->addSpacing(4);
  col->addWidget(exportBtn_);
  col->addStretch(1);
}

// Sets everything again from the fields and the database, so a caller changes its field first and
// then calls this, without working out which widgets are affected. It may run often and from
// listeners, so each step must be harmless when repeated.
void StockExportSheet::render() {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  title_->setText(sxText("stockReport", "Stock report"));
  count_->setText(countLine());
  QPalette cp = count_->palette();
  cp.setColor(QPalette::WindowText, t.muted);
  count_->setPalette(cp);
  previewBtn_->setToolTip(s[Txt::preview]);
  previewBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/visibility"), 22, t.ink)));
  previewBtn_->setEnabled(!busy_);

  noMatch_->setVisible(matchCount_ && *matchCount_ == 0);
  noMatchText_->setText(sxText("stkExportNoMatch", "Nothing matches these filters — there is no paper to make."));
  noMatchIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/info"), 20, t.warn));
  QPalette np = noMatch_->palette();
  np.setColor(QPalette::Window, withAlpha(t.warn, 0.16));
  noMatch_->setPalette(np);

  // The picture part only where PDF pages can be turned into pictures.
  const bool pngOk = pdf::docPngSupported();
  if (!pngOk) asPng_ = false;
  pngBtn_->setVisible(pngOk);
  pngBtn_->setText(sxText("stkFmtImage", "Image"));
  pdfBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/description"), 20, asPng_ ? t.muted : t.accent)));
  pngBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/photo_library"), 20, asPng_ ? t.accent : t.muted)));
  for (QPushButton* b : {pdfBtn_, pngBtn_}) {
    QPalette bp = b->palette();
    // Both sides are yes-or-no values, so equality picks the chosen button. With asPng_ false, the
    // PDF button gives false == false and gets the accent, while the picture button gives true ==
    // false and is muted.
    bp.setColor(QPalette::ButtonText, (b == pngBtn_) == asPng_ ? t.accent : t.muted);
    b->setPalette(bp);
  }
  static_cast<FormatTrack*>(formatTrack_)->setChoice(asPng_ ? 1 : 0, pngOk ? 2 : 1);

  static_cast<ExportRow*>(columnsRow_)->setTexts(s[Txt::expColumns], columnsLine());
  static_cast<ExportRow*>(orderRow_)->setTexts(sxText("sort", "Sort"), productSortLabel(s, sort_));
  static_cast<ExportRow*>(filtersRow_)->setTexts(sxText("blFilters", "Filters"), filtersLine());
  // The label sits inside the trailing widget and has no field of its own, so it is found by its
  // object name; renaming it in build() alone would leave its text empty.
  if (auto* change = filtersRow_->findChild<QLabel*>(QStringLiteral("stkChangeLabel"))) {
    change->setText(sxText("stkChange", "Change"));
    QPalette p = change->palette();
    p.setColor(QPalette::WindowText, t.accent);
    change->setPalette(p);
  }
  if (auto* mark = filtersRow_->findChild<QLabel*>(QStringLiteral("stkChangeMark")))
    mark->setPixmap(IconRegistry::pixmap(layoutDirection() == Qt::RightToLeft ? QStringLiteral("round/chevron_left")
                                                                              : QStringLiteral("round/chevron_right"),
                                         20, t.accent, devicePixelRatioF()));
  static_cast<ExportRow*>(brandingRow_)->setTexts(sxText("stkBranding", "Customize branding"),
                                                  sxText("stkBrandingSub", "Header, footer, accent colour, paper size…"));
  brandingRow_->setVisible(brandingShown());
  for (QWidget* r : {columnsRow_, orderRow_, filtersRow_}) r->setEnabled(!busy_);

  exportBtn_->setText(QStringLiteral("Export"));
  paintExportIcon();
  // Started only when idle: start() on a running QTimer begins its interval anew, so frequent
  // redraws would hold the spinner back.
  if (busy_ && !spin_->isActive()) spin_->start();
  else if (!busy_) spin_->stop();
  exportBtn_->setEnabled(!busy_);
  // Sent last, so that whoever listens finds the widgets already up to date.
  emit changed();
}

void StockExportSheet::paintExportIcon() {
  const QColor ink(Qt::white);
  if (!busy_) {
    exportBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/download"), 20, QColor(Qt::white))));
    return;
  }
  const qreal dpr = devicePixelRatioF();
  // The pixmap is made in device pixels but drawn in 20 by 20 logical units: at a ratio of 1.5 it
  // holds 30 by 30 pixels, and the arc stays sharp.
  QPixmap pm(QSize(20, 20) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign makes the
  // arc turn clockwise: at 30 degrees it starts at -480 and spans 4320, three quarters of a
  // circle.
  p.drawArc(QRectF(3, 3, 14, 14), -spinAngle_ * 16, 270 * 16);
  // The painter must let go of the pixmap before the pixmap is made into an icon.
  p.end();
  exportBtn_->setIcon(QIcon(pm));
}

bool StockExportSheet::spinning() const { return spin_ && spin_->isActive(); }

bool StockExportSheet::mayChangeColumns() const { return brandingShown(); }

// ---- operations ----------------------------------------------------------------------

void StockExportSheet::setAsPng(bool png) {
  // Asking for a picture where PDF pages cannot be turned into one leaves the format on PDF.
  asPng_ = png && pdf::docPngSupported();
  render();
}

void StockExportSheet::setSort(const QString& key) {
  // An unknown key, or the cost order without the right to see costs, is ignored. No recount
  // follows a change, since the order does not alter how many products match.
  if (!stockExportSorts(canViewCost_).contains(key)) return;
  sort_ = key;
  render();
}

void StockExportSheet::takeFilter(const ProductFilter& next) {
  if (onFilterChanged_) onFilterChanged_(next);
  // The paper's order follows the filter only when the filter's own order changed. With filter
  // order "name" and paper order "stockLow", a new folder under "name" keeps "stockLow", but a
  // change to "recent" moves the paper to "recent". The comparison must come before filter_ is
  // replaced.
  if (next.sort != filter_.sort) sort_ = next.sort;
  filter_ = next;
  recount();
  render();
}

void StockExportSheet::writeCfg(const std::function<void(pdf::PdfDocConfig&)>& update) {
  const auto biz = businessId();
  AppDb* d = productPageDb(container_);
  // The business's paper settings are the owner's, or of those who may edit the business.
  if (!biz || !d || !mayChangeColumns()) return;
  try {
    // The settings are read again right before the merge, so the change goes onto what the
    // business holds now and not onto a copy from when the sheet opened.
    const QString json = settingsJsonOf(*d, *biz);
    const pdf::PdfDocConfig next = pdf::pdfDocConfig(json, kDocType).copyWith(update);
    BusinessRepo(*d).setBusinessSettings(*biz, Payload(pdf::pdfDocsSettingsMerged(json, kDocType, next)));
  } catch (const std::exception& e) {
    // The switches show what the business holds, so a failed save shows the old value,
    // and says so: a refusal (the right gone, the business gone) in its own words.
    showFailure(this, e, QStringLiteral("stock paper setting"), sxText("formSaveFailed", "Could not save. Please try again."));
    render();
    return;
  }
  // Reached only after a successful save; the failure branch returns before it, so a refused
  // change asks for no sync.
  if (container_) requestSync(*container_, this);
  render();
}

void StockExportSheet::openOrder() {
  if (busy_) return;
  QPointer<StockExportSheet> self(this);
  const QStringList sorts = stockExportSorts(canViewCost_);
  const QString current = sort_;
  SheetBuilder build = [self, sorts, current]() -> QWidget* {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("stkOrderSheet"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(18, 14, 18, 18);
    sheetTitle(page, sxText("sort", "Sort"), sxText("stkOrderSub", "This orders the paper only. Your screen does not move."), col);
    for (const QString& key : sorts) {
      auto* r = new QRadioButton(productSortLabel(currentStrings(), key), page);
      r->setObjectName(QStringLiteral("stkSort_") + key);
      r->setChecked(key == current);
      r->setMinimumHeight(40);
      // clicked is used, not toggled: it does not fire for the setChecked() above or for the
      // button that loses its mark, yet it does fire when the current order is tapped again, which
      // then simply closes the page.
      QObject::connect(r, &QRadioButton::clicked, page, [self, key, page] {
        if (self) self->setSort(key);
        if (NavStack* nav = NavStack::of(page)) nav->popPage(page);
      });
      col->addWidget(r);
    }
    col->addStretch(1);
    return page;
  };
  SheetOptions options;
  options.showDragHandle = true;
  // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
  // copies of its parameters while captures would die with the temporary lambda at the first wait.
  // openColumns() and openFilters() rely on the same form.
  spawn([](QPointer<StockExportSheet> sheet, SheetBuilder b, SheetOptions o) -> QCoro::Task<> {
    if (sheet) co_await showAppSheet(sheet, b, o);
  }(self, build, options), this, QStringLiteral("paper order"));
}

void StockExportSheet::openColumns() {
  if (busy_) return;
  QPointer<StockExportSheet> self(this);
  SheetBuilder build = [self]() -> QWidget* {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("stkColumnsSheet"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(18, 14, 18, 18);
    sheetTitle(page, currentStrings()[Txt::expColumns], sxText("stkColsSub", "The product name always prints — it is the document."), col);
    struct Switch {
      const char* key;
      const char* textKey;
      const char* fallback;
      // A pointer to the member lets one loop and one handler serve every switch: it reads the
      // value with cfg.*field and writes it with c.*field.
      bool pdf::PdfDocConfig::*field;
    };
    static const Switch switches[] = {
        {"stkCol_folder", "stkColFolder", "Folder", &pdf::PdfDocConfig::stkShowFolder},
        {"stkCol_stock", "stkColStock", "Stock", &pdf::PdfDocConfig::stkShowStock},
        {"stkCol_saleRate", "stkColSaleRate", "Sale rate", &pdf::PdfDocConfig::stkShowSaleRate},
        {"stkCol_code", "stkColCode", "Item code", &pdf::PdfDocConfig::stkShowCode},
        {"stkCol_summary", "stkColSummary", "Summary block (products, in stock, low, out)", &pdf::PdfDocConfig::stkShowSummary},
    };
    const pdf::PdfDocConfig cfg = self ? self->config() : pdf::PdfDocConfig{};
    // Others see the stored switches without changing them.
    const bool may = self && self->mayChangeColumns();
    for (const Switch& sw : switches) {
      auto* box = new ProductSwitch(sxText(sw.textKey, sw.fallback), page);
      box->setObjectName(QString::fromLatin1(sw.key));
      // Set before the signal is connected, so showing the stored value does not write it back to
      // the settings.
      box->setChecked(cfg.*(sw.field));
      box->setEnabled(may);
      box->setMinimumHeight(40);
      const auto field = sw.field;
      QObject::connect(box, &QCheckBox::toggled, page, [self, field, box](bool on) {
        if (!self) return;
        self->writeCfg([field, on](pdf::PdfDocConfig& c) { c.*field = on; });
        // Show what was stored.
        const QSignalBlocker quiet(box);
        // After a refused or failed save this turns the switch back to the old value. The blocker
        // keeps that step from firing toggled and starting a second save.
        box->setChecked(self->config().*field);
      });
      col->addWidget(box);
    }
    auto* note = new QLabel(sxText("stkColsCostNote", "Cost and Value are not switches: they print only when you are allowed to see cost, "
                                                      "and they print in full when you are."),
                            page);
    note->setWordWrap(true);
    note->setFont(fontPx(12.5, 500));
    col->addWidget(note);
    col->addStretch(1);
    return page;
  };
  SheetOptions options;
  options.showDragHandle = true;
  spawn([](QPointer<StockExportSheet> sheet, SheetBuilder b, SheetOptions o) -> QCoro::Task<> {
    if (!sheet) co_return;
    co_await showAppSheet(sheet, b, o);
    // The sheet may have been destroyed while the columns page was open, so the pointer is tested
    // again after the wait.
    if (sheet) sheet->render();
  }(self, build, options), this, QStringLiteral("paper columns"));
}

void StockExportSheet::openFilters() {
  if (busy_) return;
  ProductFilterPageOptions options;
  options.showStuckValueSort = canViewCost_;
  options.showRootGroups = true;
  QPointer<StockExportSheet> self(this);
  spawn([](QPointer<StockExportSheet> sheet, ProductFilter f, QList<db::ProductFolder> folders, ProductFilterPageOptions o) -> QCoro::Task<> {
    if (!sheet) co_return;
    // Every filter reported by the page goes through takeFilter(), which passes it on to the
    // caller's screen and counts again. The page is given filter_, not paperFilter(), so it shows
    // the shared order and not the one chosen for the paper alone.
    co_await showProductFilterPage(sheet, f, folders, [sheet](const ProductFilter& next) {
      if (sheet) sheet->takeFilter(next);
    }, o);
  }(self, filter_, folders_, options), this, QStringLiteral("paper filters"));
}

namespace {
// Page 1 of the paper as a picture: read, drawn and turned into a picture off the UI thread.
QCoro::Task<QImage> previewTask(QPointer<ProviderContainer> container, StockReportAsk ask) {
  if (!container) co_return QImage();
  auto drawing = drawStockReportDoc(*container, std::move(ask));
  const pdf::StockReportPdf paper = co_await drawing;
  // The worker gets its own copy of the bytes. It makes a QImage because that type may be used
  // outside the UI thread, which a QPixmap in general may not. Bytes that cannot be read as a
  // picture give a null image, which preview() reports as a failure.
  QFuture<QImage> picturing = QtConcurrent::run([bytes = paper.bytes] { return QImage::fromData(pdf::rasterFirstPagePng(bytes, 150)); });
  co_return co_await picturing;
}
}  // namespace

QCoro::Task<> StockExportSheet::preview() {
  QPointer<StockExportSheet> self(this);
  const auto biz = businessId();
  if (busy_ || !biz || !container_) co_return;
  // Only a known zero stops here; while the count is still loading the preview goes ahead.
  if (matchCount_ && *matchCount_ == 0) {
    showSnack(this, sxText("stkExportNoMatch", "Nothing matches these filters — there is no paper to make."));
    co_return;
  }
  StockReportAsk ask;
  ask.businessId = *biz;
  AppDb* d = productPageDb(container_);
  const QString cur = d ? query::queryMapped<QString>(d->connection(), QStringLiteral("SELECT COALESCE(currency, '') FROM businesses WHERE id = ?"),
                                                      [](const sqlite::Statement& s) { return s.text(0); }, *biz)
                              .value(0)
                        : QString();
  // "Rs" stands in when the business has no currency stored, has no row, or there is no database.
  ask.currency = cur.isEmpty() ? QStringLiteral("Rs") : cur;
  // Both rights are read fresh for this paper instead of using canViewCost_, and they travel
  // inside the ask, which is complete before the first wait.
  ask.canViewBuyRate = container_->read(hasPermProvider(QStringLiteral("view_buy_rate")));
  ask.canViewCost = container_->read(hasPermProvider(QStringLiteral("view_cost")));
  ask.filter = paperFilter();
  ask.folderIds = scope();
  // Set before the first wait, so a second click returns at the test above. render() then disables
  // the buttons and starts the spinner.
  busy_ = true;
  render();
  QImage page;
  try {
    // The container pointer and the ask are held by value and handed to previewTask() as
    // parameters, so the work reads nothing from the sheet, which may close while it runs.
    std::function<QCoro::Task<QImage>()> build = [c = container_, ask] { return previewTask(c, ask); };
    auto running = runWithProgress<QImage>(this, build, sxText("stockReport", "Stock report"), true, QStringList());
    page = co_await running;
  } catch (const std::exception& e) {
    // The error is only logged here, without using the sheet, since it may be gone by now. The
    // page stays null, and the user is told below, once the sheet is known to be alive.
    logLine("[products] ", QStringLiteral("stock paper preview failed: %1").arg(QString::fromUtf8(e.what())));
  }
  // No member may be used between the wait and this test.
  if (!self) co_return;
  // Cleared before the message or the zoomed page is shown, so the sheet is usable again on both
  // paths and does not stay busy while the zoom is open.
  busy_ = false;
  render();
  if (page.isNull()) {
    showSnack(this, currentStrings()[Txt::somethingWentWrong], SnackOptions{.error = true});
    co_return;
  }
  co_await showPaperZoom(this, page, currentStrings()[Txt::cancel]);
}

void StockExportSheet::exportNow() {
  if (busy_) return;
  if (matchCount_ && *matchCount_ == 0) {
    showSnack(this, sxText("stkExportNoMatch", "Nothing matches these filters — there is no paper to make."));
    return;
  }
  // The choice is copied out before the pop, because the sheet may not outlive it. It carries the
  // paper's own order and the folder scope, so the sharing step needs nothing more from the sheet.
  const StockExportChoice choice{asPng_, paperFilter(), scope()};
  if (NavStack* nav = NavStack::of(this)) nav->popPage(this, QVariant::fromValue(choice));
}

QCoro::Task<> showStockExportSheet(QWidget* context, ProviderContainer& container, bool canViewCost, ProductFilter filter,
                                   QList<db::ProductFolder> folders, std::function<void(const ProductFilter&)> onFilterChanged) {
  // The page and the container may both disappear while the sheet is open, so they are held as
  // guarded pointers and tested after the wait.
  QPointer<QWidget> screen(context);
  QPointer<ProviderContainer> c(&container);
  SheetBuilder build = [c, canViewCost, filter, folders, onFilterChanged]() -> QWidget* {
    // The builder has to return a widget, so an empty one stands in if the container went away
    // before the sheet was built.
    if (!c) return new QWidget;
    return new StockExportSheet(*c, canViewCost, filter, folders, onFilterChanged);
  };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  const NavResult result = co_await showAppSheet(context, build, options);
  // Leaving by back or through the branding row gives no StockExportChoice, and the function then
  // ends quietly.
  if (!screen || !c || !result.value || !result.value->canConvert<StockExportChoice>()) co_return;
  const StockExportChoice choice = result.value->value<StockExportChoice>();
  // Sharing starts only after the sheet has closed, with the page that opened it as the context.
  co_await shareStockReportDoc(screen, *c, choice.asPng, choice.filter, choice.folderIds);
}

}  // namespace qirvane
