/*
 * Shows saved profit splits as a searchable list and as a single split with its receipt, and lets
 * the user share, post or delete them. Each screen starts a background query and stores the
 * result; every answer schedules render(), which rebuilds the page from the stored fields. The
 * detail screen feeds each render into a preview that redraws its picture only when a signature of
 * its inputs changes. Work that waits, such as drawing or confirming a deletion, runs in spawned
 * coroutines that hold QPointers and copies, because a screen can close in the meantime.
 */
#include "features/tools/profit_split_screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPainterPath>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_present.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/investor_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/calc_kit.h"
#include "features/tools/profit_post_sheet.h"
#include "features/tools/profit_split_doc.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "features/tools/tools_hub_screen.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

// The returned function runs later on the connection it is handed, so it captures the business id
// by value. All shares are read with one query and grouped by split id, instead of one query per
// split. Appending in row order keeps the SQL order inside each group: largest share first, with
// id settling ties so equal shares do not swap places between reads.
std::function<SplitBook(sqlite::Connection&)> splitBookQuery(const QString& businessId) {
  return [businessId](sqlite::Connection& conn) {
    SplitBook b;
    b.splits = query::queryList<db::ProfitSplitsTable>(
        conn,
        QStringLiteral("SELECT * FROM profit_splits WHERE business_id = ? AND deleted_at IS NULL ORDER BY calculated_at "
                       "DESC, id DESC"),
        businessId);
    for (const auto& sh : query::queryList<db::ProfitSplitSharesTable>(
             conn,
             QStringLiteral("SELECT * FROM profit_split_shares WHERE business_id = ? AND deleted_at IS NULL ORDER BY "
                            "share_paisa DESC, id ASC"),
             businessId))
      b.shares[sh.splitId()].append(sh);
    return b;
  };
}

// Reads one split and its shares for the detail screen. The shares are queried only after the
// split has been found.
std::function<OneSplit(sqlite::Connection&)> oneSplitQuery(const QString& splitId) {
  return [splitId](sqlite::Connection& conn) {
    OneSplit o;
    const auto rows = query::queryList<db::ProfitSplitsTable>(
        conn, QStringLiteral("SELECT * FROM profit_splits WHERE id = ? AND deleted_at IS NULL"), splitId);
    // With no live row the result stays empty, with no split and no shares. An unset split is how
    // the screen knows there is nothing to show, post or delete.
    if (rows.isEmpty()) return o;
    o.split = rows.first();
    o.shares = query::queryList<db::ProfitSplitSharesTable>(
        conn,
        QStringLiteral("SELECT * FROM profit_split_shares WHERE split_id = ? AND deleted_at IS NULL ORDER BY share_paisa "
                       "DESC, id ASC"),
        splitId);
    return o;
  };
}

namespace {

AutoText* psLabel(const QString& text, qreal px, int weight, const QColor& color, int lines = 1,
                  Qt::Alignment align = Qt::AlignLeft) {
  auto c = controls::labelContent(text, controls::fontPx(px, weight), color, lines);
  c.align = align;
  return new AutoText(c);
}

// The colour is written into the style sheet when the line is made, so a theme change shows only
// after the widget is built again. HexArgb keeps the colour's alpha, which the default name()
// format would drop.
QFrame* psDivider() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:%1;").arg(sky().line.name(QColor::HexArgb)));
  return line;
}

// Zero counts as positive here; only an amount below zero gets the negative colour.
QColor psAmountColor(qint64 paisa) { return paisa < 0 ? money().negative : money().positive; }

// A small dot: the accent colour for a working partner.
class PsDot : public QWidget {
 public:
  explicit PsDot(QColor color) : color_(std::move(color)) { setFixedSize(6, 6); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(rect());
  }

 private:
  QColor color_;
};

// The receipt's header band on the two dark blues.
class PsHeaderBand : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, sky().heroStart);
    g.setColorAt(1, sky().heroEnd);
    QPainterPath path;
    const QRectF r(rect());
    // The rounded shape reaches 20 px below the widget and the clip cuts that part off, so only
    // the upper corners look round and the lower edge meets the receipt body squarely. In a band
    // 100 px high the path is 120 px high, and its lower curves fall between 100 and 120, outside
    // the clip.
    path.addRoundedRect(r.adjusted(0, 0, 0, 20), 20, 20);
    p.setClipRect(r);
    p.fillPath(path, g);
  }
};

// The rounded white card that holds the picture or the spinner.
class PsPictureCard : public QWidget {
 public:
  // With no bytes, or bytes that do not decode as PNG, image_ stays null. The rest of the class
  // reads a null image as "still waiting": placeholder height, spinner, and no reaction to taps.
  PsPictureCard(std::optional<QByteArray> png) : png_(std::move(png)) {
    if (png_) image_.loadFromData(*png_, "PNG");
    setMinimumHeight(120);
  }
  bool hasHeightForWidth() const override { return true; }
  // The height follows the width so that the picture keeps its proportions. The 24 is the 12 px
  // kept free on each side: 3 px outside the card and 9 px inside it, as in paintEvent. At width
  // 360 a 600 x 1200 image gives 336 * 1200 / 600 + 24 = 696, and the placeholder gives 360 * 15 /
  // 8 = 675. A change to the paint margins needs the same change here.
  int heightForWidth(int w) const override {
    if (image_.isNull()) return w * 15 / 8;
    return int(double(w - 24) * image_.height() / std::max(1, image_.width())) + 24;
  }
  QSize sizeHint() const override { return QSize(360, heightForWidth(360)); }
  std::function<void()> onTap;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The lower margin is 6 px instead of 3, which leaves room for the shadow that is shifted down
    // by 3 px.
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -6);
    controls::paintShadow(&p, r, 20, QColor(0, 0, 0, 40), QPointF(0, 3), 8);
    p.setPen(QPen(sky().line, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 20, 20);
    if (image_.isNull()) {
      // A turning spinner in the middle.
      const QPointF c = r.center();
      paintTurningArc(p, this, QRectF(c.x() - 14, c.y() - 14, 28, 28), 3, sky().brand);
      return;
    }
    const QRectF target = r.adjusted(9, 9, -9, -9);
    // The drawn height comes from the image's own ratio and not from target's height, so the
    // picture is not stretched if the layout gives the card another height than heightForWidth()
    // asked for.
    p.drawImage(QRectF(target.left(), target.top(), target.width(), target.width() * image_.height() / image_.width()), image_);
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onTap && !image_.isNull()) onTap();
  }

 private:
  std::optional<QByteArray> png_;
  QImage image_;
};

}  // namespace

// ---- list row ----

QWidget* profitSplitListRow(const db::ProfitSplit& split, const QList<db::ProfitSplitShare>& shares,
                            const QString& currency, const Strings& s, std::function<void()> onPdf,
                            std::function<void()> onImage, QWidget* parent) {
  // The card is built once from the values passed in and does not follow later changes; the list
  // screen makes new rows at each render. The references to split, shares and s are used only
  // during this call, while the two callbacks are moved into the buttons.
  auto* inner = new QWidget;
  auto* l = new QVBoxLayout(inner);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(calcDateBadge(split.calculatedAt().toLocalTime().date()));
  // The note is the title when there is one, with the date and the number of investors below it. A
  // missing or blank note moves the date up into the title and leaves only the count below, so the
  // date is not shown twice.
  const QString note = split.note().value_or(QString()).trimmed();
  const QString date = formatDate(split.calculatedAt());
  const QString count = QString::number(shares.size()) + u' ' + s[Txt::investorsLower];
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  auto* title = psLabel(note.isEmpty() ? date : note, 15, 800, sky().ink);
  title->setObjectName(QStringLiteral("psRowTitle"));
  names->addWidget(title);
  auto* sub = psLabel(note.isEmpty() ? count : date + QStringLiteral(" · ") + count, 12, 500, sky().muted);
  sub->setObjectName(QStringLiteral("psRowSub"));
  names->addWidget(sub);
  top->addLayout(names, 1);
  auto* profit = psLabel(formatPaisa(split.profitPaisa(), currency), 15, 800, psAmountColor(split.profitPaisa()), 1,
                         Qt::AlignRight);
  profit->setMaximumWidth(132);
  top->addWidget(profit, 0, Qt::AlignVCenter);
  l->addLayout(top);
  // The pills appear only when part of the profit was set aside for work. With a profit of 100000
  // paisa and a work total of 20000, the second pill shows 80000. The remainder can fall below
  // zero when the work total is larger than the profit, so its colour is chosen from the amount.
  if (split.workTotalPaisa() != 0) {
    auto* pills = new QHBoxLayout;
    pills->addWidget(new CalcPill(s[Txt::workShare], formatPaisa(split.workTotalPaisa(), currency), QStringLiteral("round/work")));
    const qint64 left = split.profitPaisa() - split.workTotalPaisa();
    pills->addWidget(new CalcPill(s[Txt::leftToDivide], formatPaisa(left, currency), QStringLiteral("outlined/pie_chart"),
                                  money().forAmount(left)));
    l->addLayout(pills);
  }
  if (!shares.isEmpty()) {
    l->addWidget(psDivider());
    for (const auto& sh : shares) {
      auto* row = new QHBoxLayout;
      row->setSpacing(8);
      row->addWidget(new PsDot(sh.investorKind() == QLatin1String("working") ? sky().accent : sky().line), 0, Qt::AlignVCenter);
      row->addWidget(psLabel(sh.investorName(), 13, 600, sky().ink), 1);
      auto* amount = psLabel(formatPaisa(sh.sharePaisa(), currency), 13, 700, psAmountColor(sh.sharePaisa()), 1, Qt::AlignRight);
      amount->setMaximumWidth(130);
      row->addWidget(amount);
      l->addLayout(row);
    }
  }
  l->addWidget(psDivider());
  auto* buttons = new QHBoxLayout;
  auto* pdfBtn = calcTextButton(QStringLiteral("outlined/picture_as_pdf"), s[Txt::sendAsPdf], std::move(onPdf));
  pdfBtn->setObjectName(QStringLiteral("psRowPdf"));
  buttons->addWidget(pdfBtn);
  // Where pictures cannot be made the image button is left out, and onImage is dropped unused.
  if (pdf::docPngSupported()) {
    auto* imgBtn = calcTextButton(QStringLiteral("outlined/photo_library"), s[Txt::sendAsImage], std::move(onImage));
    imgBtn->setObjectName(QStringLiteral("psRowImage"));
    buttons->addWidget(imgBtn);
  }
  buttons->addStretch(1);
  l->addLayout(buttons);
  // The tap handler outlives this call, so it keeps its own copy of the id and not the split
  // reference.
  const QString id = split.id();
  auto* card = new CalcCard(inner, QMargins(14, 12, 14, 10), [id] {
    AppRouter::instance().pushLocation(QStringLiteral("/tools/profit-split/") + id);
  }, QMargins(0, 0, 0, 10), parent);
  card->setObjectName(QStringLiteral("psRow_") + id);
  return card;
}

// ---- receipt card ----

QWidget* profitReceiptCard(const QString& businessName, const db::ProfitSplit& split,
                           const QList<db::ProfitSplitShare>& shares, const QString& currency, const Strings& s,
                           QWidget* parent) {
  // The header band, the body and the foot are stacked without spacing inside a card without
  // margins, so the band reaches the card's edges. As with the list row, the widget is a snapshot
  // of its arguments and has to be made again when they change.
  auto* inner = new QWidget;
  auto* l = new QVBoxLayout(inner);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  const bool loss = split.profitPaisa() < 0;
  auto* head = new PsHeaderBand;
  auto* hl = new QVBoxLayout(head);
  hl->setContentsMargins(18, 16, 18, 16);
  hl->setSpacing(4);
  QColor soft = Qt::white;
  soft.setAlphaF(0.8);
  if (!businessName.trimmed().isEmpty()) hl->addWidget(psLabel(businessName.trimmed(), 14, 800, Qt::white, 2));
  hl->addWidget(psLabel((loss ? s[Txt::lossToDivide] : s[Txt::profitToDivide]).toUpper(), 11, 800, soft));
  auto* amount = psLabel(formatPaisa(split.profitPaisa(), currency), 28, 900, loss ? QColor(0xFF, 0xC9, 0xCC) : QColor(Qt::white));
  amount->setObjectName(QStringLiteral("psReceiptProfit"));
  hl->addWidget(amount);
  hl->addWidget(psLabel(s[Txt::calculatedOn] + u' ' + formatDate(split.calculatedAt()), 12, 500, soft));
  l->addWidget(head);
  auto* body = new QWidget;
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 12, 16, 12);
  bl->setSpacing(8);
  const QString note = split.note().value_or(QString()).trimmed();
  if (!note.isEmpty()) bl->addWidget(psLabel(note, 13, 600, sky().ink, 3));
  // Work share and remainder are shown only when a work total exists; otherwise the whole profit
  // is divided and the lines would add nothing.
  if (split.workTotalPaisa() != 0) {
    bl->addWidget(calcStatLine(s[Txt::workShare], formatPaisa(split.workTotalPaisa(), currency)));
    bl->addWidget(calcStatLine(s[Txt::leftToDivide], formatPaisa(split.profitPaisa() - split.workTotalPaisa(), currency), true));
    bl->addWidget(psDivider());
  }
  // The total at the foot is summed from the shares listed above it and not copied from the
  // split's profit, so it always equals what the rows add up to. Losses are negative shares and
  // lower it.
  qint64 total = 0;
  for (const auto& sh : shares) {
    total += sh.sharePaisa();
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new AvatarCircle(sh.investorName(), 17), 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(psLabel(sh.investorName(), 14, 700, sky().ink), 1);
    if (sh.investorKind() == QLatin1String("working"))
      nameRow->addWidget(new CalcChip(s[Txt::shopkeeper], sky().accent, QStringLiteral("outlined/storefront")));
    names->addLayout(nameRow);
    // The second line tells what the share rests on. A share with a work part shows that amount,
    // even if capital is recorded too; one with a work part of zero shows the invested capital.
    const bool work = sh.workSharePaisa() != 0;
    names->addWidget(psLabel((work ? s[Txt::workShare] : s[Txt::investmentAmount]) + QStringLiteral(" ") +
                                 formatPaisa(work ? sh.workSharePaisa() : sh.capitalPaisa(), currency),
                             12, 500, sky().muted));
    row->addLayout(names, 1);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    figures->addWidget(psLabel(formatPaisa(sh.sharePaisa(), currency), 14, 800, psAmountColor(sh.sharePaisa()), 1, Qt::AlignRight));
    figures->addWidget(psLabel(splitSharePercent(sh.shareBp()), 11.5, 600, sky().muted, 1, Qt::AlignRight));
    row->addLayout(figures);
    bl->addLayout(row);
  }
  bl->addWidget(psDivider());
  bl->addWidget(calcStatLine(keyedText(s, "invTotal", "Total"), formatPaisa(total, currency), true));
  l->addWidget(body);
  auto* foot = psLabel(QStringLiteral("Qirvane"), 11, 600, sky().muted, 1, Qt::AlignCenter);
  foot->setContentsMargins(0, 8, 0, 10);
  l->addWidget(foot);
  auto* card = new CalcCard(inner, QMargins(0, 0, 0, 0), {}, QMargins(0, 0, 0, 0), parent);
  card->setObjectName(QStringLiteral("profitReceiptCard"));
  return card;
}

// ---- list screen ----

ProfitSplitsScreen::ProfitSplitsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ProfitSplitsScreen"));
  page_ = buildToolsPage(this, QString());
  search_ = calcSearchBox(this, QStringLiteral("psSearch"));
  redrawOnToolsInputs(this, container);
  // The query needs a business id. Without one no watch is started, and loaded_ is set at once so
  // that render() goes on to the empty page and does not wait for an answer that will not come.
  if (const auto biz = toolsBusinessOf(container)) {
    watch_ = container.read(dbProvider).watchInBackground<SplitBook>(splitBookQuery(*biz));
    // The watch answers again when its result changes, so the whole book is replaced each time and
    // the drawing is left to render().
    watch_->listen(this, [this](const SplitBook& b) {
      book_ = b;
      loaded_ = true;
      scheduleRender();
    });
  } else {
    loaded_ = true;
  }
  scheduleRender();
}

ProfitSplitsScreen::~ProfitSplitsScreen() = default;

// The search text counts only while the box is on the page, which takes more than 4 splits;
// render() uses the same limit, and the two must stay equal. If a deletion takes the list from 5
// to 4 while text is typed, the box goes away and all 4 splits show, not a list filtered by text
// nobody can see.
QList<db::ProfitSplit> ProfitSplitsScreen::shownSplits() const {
  return filterSplits(book_.splits, book_.shares, book_.splits.size() > 4 ? search_->text() : QString());
}

// Adds up every saved split, not just those matching the search, so the figure holds still while
// the user types. A loss is subtracted: 50000 and -20000 paisa give 30000.
qint64 ProfitSplitsScreen::totalDivided() const {
  qint64 t = 0;
  for (const auto& sp : book_.splits) t += sp.profitPaisa();
  return t;
}

void ProfitSplitsScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const QString currency = toolsCurrency(*container_);
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(s[Txt::pastCalculations]);
  // Focus is noted first because moving and hiding the box takes it away. The box is one widget
  // kept for the life of the screen, so it goes back under the screen before the column is
  // emptied; left inside, it would be cleared with the rows and its text lost.
  const bool hadFocus = search_->hasFocus();
  search_->setParent(this);
  search_->hide();
  clearColumn(page_.column);
  locked_ = !toolsAllowed(*container_);
  // The lock is tested before the loaded and empty cases, so a locked page shows none of the saved
  // figures, even when the book has already been read.
  if (locked_) {
    page_.column->addWidget(toolsNotAllowedBody(s, page_.body));
    page_.column->addStretch(1);
    return;
  }
  // Until the first answer arrives only the title is shown, so the "nothing saved" text does not
  // flash up before the list.
  if (!loaded_) return;
  if (book_.splits.isEmpty()) {
    page_.column->addWidget(calcEmpty(QStringLiteral("outlined/receipt_long"), s[Txt::btNothingSaved], s[Txt::investorProfitSub],
                                      {}, {}, page_.body));
    page_.column->addStretch(1);
    return;
  }
  const qint64 total = totalDivided();
  page_.column->addWidget(new CalcHero(s[Txt::totalDivided], total, nullptr, currency,
                                       {{s[Txt::pastCalculations], QString::number(book_.splits.size())}}, QString(), total < 0,
                                       page_.body));
  page_.column->addSpacing(14);
  if (book_.splits.size() > 4) {
    search_->setPlaceholderText(s[Txt::searchByNameOrNote]);
    search_->setParent(page_.body);
    page_.column->addWidget(search_);
    search_->show();
    if (hadFocus) search_->setFocus();
    page_.column->addSpacing(12);
  }
  const QList<db::ProfitSplit> shown = shownSplits();
  // The buttons keep weak pointers and their own copies of the split and its shares. A document is
  // therefore made from the values of the row that was pressed, even if book_ is replaced while
  // the receipt is being built.
  QPointer<ProfitSplitsScreen> self(this);
  QPointer<ProviderContainer> c = container_;
  for (const auto& sp : shown) {
    const QList<db::ProfitSplitShare> shares = book_.shares.value(sp.id());
    page_.column->addWidget(profitSplitListRow(
        sp, shares, currency, s,
        [self, c, shares, sp] {
          if (self) spawn(shareProfitSplitDoc(self.data(), c, false, shares, sp), self, QStringLiteral("split pdf"));
        },
        [self, c, shares, sp] {
          if (self) spawn(shareProfitSplitDoc(self.data(), c, true, shares, sp), self, QStringLiteral("split image"));
        },
        page_.body));
  }
  // An empty book returned earlier, so this point is reached only when the search matches none of
  // the splits.
  if (shown.isEmpty()) {
    auto* none = psLabel(s[Txt::noResults], 13.5, 500, sky().muted, 1, Qt::AlignCenter);
    none->setObjectName(QStringLiteral("psNoResults"));
    none->setContentsMargins(0, 24, 0, 24);
    page_.column->addWidget(none);
  }
  page_.column->addStretch(1);
}

// ---- preview ----

namespace {
// The parameters are taken by value because the coroutine outlives the call that starts it;
// references into the preview could change or dangle during the wait. The signature travels along
// unchanged so that done can tell which inputs a picture belongs to.
QCoro::Task<> psDrawPreview(QPointer<ProfitSplitPreview> self, QPointer<ProviderContainer> container, QString signature,
                            db::ProfitSplit split, QList<db::ProfitSplitShare> shares, QString currency, double dpi,
                            std::function<void(QPointer<ProfitSplitPreview>, QString, std::optional<QByteArray>)> done) {
  if (!container) co_return;
  try {
    // The container is read only before the wait. Afterwards the coroutine works from its own
    // copies, and it stops quietly if the preview has closed by then.
    auto completing = pdf::completeChrome(walletChromeInputs(*container));
    const pdf::ChromeInputs chrome = co_await completing;
    if (!self) co_return;
    const QByteArray bytes = buildProfitSplitPdfBytes(chrome, currency, currentStrings(), shares, split);
    const QByteArray png = pdf::rasterFirstPageWhitePng(bytes, dpi);
    // An empty PNG is reported as no picture, the same as an exception, and both lead the preview
    // to the on-screen receipt.
    done(self, signature, png.isEmpty() ? std::nullopt : std::optional<QByteArray>(png));
  } catch (const std::exception&) {
    done(self, signature, std::nullopt);
  }
}
}  // namespace

ProfitSplitPreview::ProfitSplitPreview(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("profitSplitPreview"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  show(true);
}

// Stores the inputs and lets build() decide whether they call for a new drawing, so it may be
// called at every render. The business name is used only by the on-screen receipt.
void ProfitSplitPreview::setInputs(const db::ProfitSplit& split, const QList<db::ProfitSplitShare>& shares,
                                   const QString& currency, const QString& businessName) {
  split_ = split;
  shares_ = shares;
  currency_ = currency;
  businessName_ = businessName;
  build();
}

// Replaces the single content widget with a spinner, the picture or the on-screen receipt,
// according to the current fields. This overload hides QWidget::show() for calls made through a
// ProfitSplitPreview.
void ProfitSplitPreview::show(bool spinner) {
  if (content_) {
    // The old content is hidden at once, so the layout no longer counts it beside its successor,
    // and is deleted later from the event loop, because it may still be handling an event.
    content_->hide();
    content_->deleteLater();
  }
  if (fallback_ && split_ && container_) {
    content_ = profitReceiptCard(businessName_, *split_, shares_, currency_, *container_->read(stringsProvider), this);
  } else {
    // A null png_ also gives the spinner, so the card needs no state of its own for waiting.
    auto* card = new PsPictureCard(spinner ? std::nullopt : png_);
    card->setObjectName(QStringLiteral("psPicture"));
    QPointer<ProfitSplitPreview> self(this);
    card->onTap = [self] {
      if (self && self->png_) spawn(showImagePreview(self, *self->png_), self, QStringLiteral("split picture"));
    };
    content_ = card;
  }
  layout()->addWidget(content_);
}

// Starts a drawing only if the signature differs from the last one handled. The old picture stays
// up meanwhile, because the content is swapped when done runs and not here.
void ProfitSplitPreview::build() {
  if (!container_ || !split_) return;
  ProviderContainer& c = *container_;
  const auto biz = toolsBusinessOf(c);
  std::optional<QDateTime> bizUpdated;
  // The time of the business row's last change is part of the signature, since the receipt is
  // drawn with business details; an edit there causes a new picture even if the split is
  // unchanged.
  if (biz)
    if (const auto b = Phase1Queries(c.read(dbProvider)).getBusiness(*biz)) bizUpdated = b->updatedAt();
  const QString sig = profitSplitSignature(*split_, shares_, currency_, biz, bizUpdated);
  if (sig == signature_) return;
  // Returns before the signature is stored, so the preview keeps what it shows and a later call
  // with shares and a business can still start the drawing.
  if (shares_.isEmpty() || !biz) return;
  if (!pdf::docPngSupported()) {
    signature_ = sig;
    fallback_ = true;
    show(false);
    return;
  }
  // Stored before the drawing starts, for two reasons: renders that come while it runs see the
  // same signature and start no second one, and done compares against it. A failed drawing keeps
  // its signature as well, so it is not tried again until an input changes.
  signature_ = sig;
  ++builds_;
  lastDpi_ = profitSplitPreviewDpi(int(shares_.size()));
  // If drawing A is running when changed inputs start drawing B, signature_ already holds B. A's
  // result is then dropped whenever it arrives, and B's is shown.
  auto done = [](QPointer<ProfitSplitPreview> self, QString signature, std::optional<QByteArray> png) {
    // Only the latest drawing started is kept.
    if (!self || self->signature_ != signature) return;
    self->png_ = png;
    self->fallback_ = !png;
    self->show(false);
  };
  spawn(psDrawPreview(this, container_, sig, *split_, shares_, currency_, lastDpi_, done), this,
        QStringLiteral("split preview"));
}

// ---- detail screen ----

ProfitSplitDetailScreen::ProfitSplitDetailScreen(ProviderContainer& container, QString splitId, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(splitId)) {
  setObjectName(QStringLiteral("ProfitSplitDetailScreen"));
  // The foot and its layout must exist before the page is built around them; render() later
  // empties and refills that same layout.
  foot_ = new QWidget(this);
  auto* fl = new QVBoxLayout(foot_);
  fl->setContentsMargins(0, 0, 0, 0);
  page_ = buildToolsPage(this, QString(), foot_);
  delete_ = page_.bar->addAction(QStringLiteral("psDelete"), QStringLiteral("outlined/delete"), QString());
  connect(delete_, &QToolButton::clicked, this, [this] { deleteSplit(); });
  redrawOnToolsInputs(this, container);
  // The query takes id_ because splitId was moved from in the initializer list.
  watch_ = container.read(dbProvider).watchInBackground<OneSplit>(oneSplitQuery(id_));
  watch_->listen(this, [this](const OneSplit& o) {
    split_ = o;
    loaded_ = true;
    scheduleRender();
  });
  scheduleRender();
}

ProfitSplitDetailScreen::~ProfitSplitDetailScreen() = default;

// Does nothing without a split or while a deletion runs. The check is needed besides the disabled
// button because this method is public. The sheet gets the shares and split as they are now.
void ProfitSplitDetailScreen::post() {
  if (!container_ || !split_.split || deleting_) return;
  spawn(showPostProfitSheet(this, container_, split_.shares, *split_.split), this, QStringLiteral("post split"));
}

void ProfitSplitDetailScreen::share() {
  if (!container_ || !split_.split || deleting_) return;
  spawn(showProfitSplitShareSheet(this, container_, split_.shares, *split_.split), this, QStringLiteral("share split"));
}

namespace {
// Asks first, then deletes, reports the outcome and leaves the page. It is a free function without
// access to the screen's private fields, so it sets the busy state through setBusy.
QCoro::Task<> psDelete(QPointer<ProfitSplitDetailScreen> self, QPointer<ProviderContainer> container,
                       db::ProfitSplit split, std::function<void(bool)> setBusy) {
  const Strings& s = currentStrings();
  auto asking = confirmDialog(self, s[Txt::savedRecordRemoved], s[Txt::deleteCalculationQ], s[Txt::deleteAction],
                              QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  // The dialog can stay open for any length of time, so the screen and the container are checked
  // again before anything is written.
  if (!yes || !self || !container) co_return;
  // From here until the end deleting_ is set, which disables the buttons and makes post(), share()
  // and deleteSplit() return at once.
  setBusy(true);
  // Refused, the calculation stays on its page; the detail goes to the log. Deleted
  // meanwhile (here, or on another device), it says so and nothing was written.
  bool gone = false;
  const bool written = runUserWrite(
      self,
      [&] {
        // RowGone is caught inside the write, so it does not reach runUserWrite as an exception.
        // The written flag cannot tell this case from a real deletion, which is why the success
        // branch also asks for !gone.
        try {
          container->read(investorRepoProvider).deleteSplit(split, toolsActor());
        } catch (const RowGone&) {
          gone = true;
        }
      },
      QStringLiteral("delete profit split"));
  if (gone && self) showSnack(self, s[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}});
  if (written && !gone) {
    // The sync is requested even if the screen has closed, since the deletion is already stored;
    // only the message and the step back need the screen.
    requestSync(*container, self);
    if (self) {
      showSnack(self, keyedText(s, "invDeleted", "Deleted"));
      AppRouter::instance().back();
    }
  }
  if (self) setBusy(false);
}
}  // namespace

void ProfitSplitDetailScreen::deleteSplit() {
  if (!container_ || !split_.split || deleting_) return;
  // The split is copied when the user asks to delete it, so an answer from the watch while the
  // dialog is open does not change which record is removed.
  QPointer<ProfitSplitDetailScreen> self(this);
  spawn(psDelete(this, container_, *split_.split,
                 [self](bool busy) {
                   if (!self) return;
                   self->deleting_ = busy;
                   self->scheduleRender();
                 }),
        this, QStringLiteral("delete split"));
}

// Rebuilds the foot each time but keeps the preview between renders, because a new preview would
// lose its picture and draw it again.
void ProfitSplitDetailScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(s[Txt::investorProfit]);
  delete_->setToolTip(s[Txt::deleteAction]);
  locked_ = !toolsAllowed(*container_);
  const bool live = !locked_ && split_.split.has_value();
  delete_->setVisible(live);
  delete_->setEnabled(!deleting_);
  clearColumn(static_cast<QVBoxLayout*>(foot_->layout()));
  if (locked_ || !split_.split) {
    // The preview is taken out of the page before the column is cleared, so that it is deleted
    // once, through deleteLater(). Setting the pointer to null makes the next render with a split
    // create a new one.
    if (preview_) preview_->setParent(nullptr), preview_->deleteLater();
    preview_ = nullptr;
    clearColumn(page_.column);
    page_.column->addStretch(1);
    if (locked_) {
      page_.column->addWidget(toolsNotAllowedBody(s, page_.body));
    } else {
      auto* gone = psLabel(keyedText(s, "invDeleted", "Deleted"), 15, 600, sky().muted, 1, Qt::AlignCenter);
      gone->setObjectName(QStringLiteral("psDeleted"));
      page_.column->addWidget(gone);
    }
    page_.column->addStretch(1);
    return;
  }
  // Runs for the first split shown and after a spell without one. Clearing the column here removes
  // the message that stood in the preview's place.
  if (!preview_) {
    clearColumn(page_.column);
    preview_ = new ProfitSplitPreview(*container_, page_.body);
    page_.column->addWidget(preview_);
    page_.column->addStretch(1);
  }
  // Stays empty when there is no business or its row is not found; the on-screen receipt then
  // leaves out the name line.
  QString bizName;
  if (const auto biz = toolsBusinessOf(*container_))
    if (const auto b = Phase1Queries(container_->read(dbProvider)).getBusiness(*biz)) bizName = b->name();
  preview_->setInputs(*split_.split, split_.shares, toolsCurrency(*container_), bizName);
  QPointer<ProfitSplitDetailScreen> self(this);
  auto* postBtn = new QPushButton(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/savings"), 20, money().onPositive, devicePixelRatioF())),
                                  keyedText(s, "invPostProfit", "Add profit to investor khatas"));
  postBtn->setObjectName(QStringLiteral("psPostButton"));
  postBtn->setMinimumHeight(48);
  postBtn->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:14px;font-weight:700;}"
                                        "QPushButton:disabled{opacity:0.5;}")
                             .arg(money().positive.name(), money().onPositive.name()));
  // Each change of deleting_ schedules a render, so both buttons are made again in the right
  // state.
  postBtn->setEnabled(!deleting_);
  connect(postBtn, &QPushButton::clicked, this, [self] {
    if (self) self->post();
  });
  auto* shareBtn = new QPushButton(QIcon(IconRegistry::pixmap(QStringLiteral("round/share"), 20, sky().brand, devicePixelRatioF())),
                                   s[Txt::share]);
  shareBtn->setObjectName(QStringLiteral("psShareButton"));
  shareBtn->setProperty("qirvaneButton", QStringLiteral("outlined"));
  shareBtn->setMinimumHeight(48);
  shareBtn->setEnabled(!deleting_);
  connect(shareBtn, &QPushButton::clicked, this, [self] {
    if (self) self->share();
  });
  auto* both = new QWidget;
  both->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* bl = new QVBoxLayout(both);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(8);
  bl->addWidget(postBtn);
  bl->addWidget(shareBtn);
  foot_->layout()->addWidget(calcBottomBar({both}, foot_));
}

// Ties the two screen names to their factories, with access limited to the owner. The detail
// screen takes the split's id from the route argument "id", so the route that list rows open must
// supply it under that name.
void registerProfitSplitScreens(ProviderContainer& container) {
  registerOwnerToolScreen(container, QStringLiteral("ProfitSplitsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ProfitSplitsScreen(c, parent);
                 });
  registerOwnerToolScreen(container, QStringLiteral("ProfitSplitDetailScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ProfitSplitDetailScreen(c, m.args.str(QStringLiteral("id")), parent);
                 });
}

}  // namespace qirvane
