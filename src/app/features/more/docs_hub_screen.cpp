/*
 * Shows the documents and reports the user may make and runs the steps behind each tile. render()
 * rebuilds the tiles from the active business, the permissions and the language; a click on a row
 * emits run, which reaches the coroutine flow() through runFlow(). The flow collects its input
 * from sheets, asks for approval where its branch needs it, loads the data and hands it to the
 * document kit under a progress dialog. A sheet answers by popping a value off the navigation
 * stack, and a missing value ends the flow quietly. Since the user can leave during a wait, the
 * flow checks that the screen is still there before going on with it.
 */
#include "core/prefs/user_prefs.h"
#include "features/more/docs_hub_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/pdf/pdf_records.h"
#include "core/pdf/pdf_share.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/shared_providers.h"
#include "core/repos/repo_base.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "db/tables/businesses.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/date_pick.h"
#include "features/common/khata/khata_picker.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/documents/ledger_docs.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

constexpr int kHubMaxWidth = 720;

QFont hubFont(int px, int weight = 400) { return walletFont(px, weight); }

// A flat button that looks like a list row, used for PDF and Excel in both the format and the
// period sheet. Colours and icon are taken from the theme once, when the sheet is built.
QPushButton* docsSheetRow(QWidget* parent, const QString& icon, const QString& text, const QString& name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setFont(hubFont(15, 700));
  b->setMinimumHeight(52);
  b->setCursor(Qt::PointingHandCursor);
  b->setIcon(QIcon(IconRegistry::pixmap(icon, 22, sky().brand, parent->devicePixelRatioF())));
  b->setIconSize(QSize(22, 22));
  b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 14px; border: none; background: transparent; color: %1; }"
                                  "QPushButton:hover { background: %2; border-radius: 10px; }")
                       .arg(sky().ink.name(), sky().selected.name()));
  return b;
}

// Closes the sheet around content and makes value the answer its awaiting picker receives. Outside
// a navigation stack nothing happens, so a sheet can also stand on its own.
void docsPopSheet(QWidget* content, const QVariant& value) {
  if (NavStack* st = NavStack::of(content)) st->pop(value);
}

// Completes the ledger's environment with time, language and sign-in state. The clock is read once
// for both the environment and its chrome, so the two cannot differ by a moment.
pdf::DocEnv hubDocEnv(AppDb& db, const QString& businessId, const QString& currency) {
  pdf::DocEnv env = ledgerDocEnv(db, businessId, currency);
  const QDateTime now = Clock::current().now();
  env.now = now;
  env.language = currentStrings().language();
  env.chrome.now = now;
  env.chrome.signedIn = currentUserId().has_value();
  return env;
}

// Prefers the party as the document kit loads it from the database. If that finds none, the id and
// name already at hand are enough to go on with the document.
pdf::DocParty docPartyOf(AppDb& db, const db::Party& p) {
  if (const auto d = pdf::loadDocParty(db.connection(), p.id())) return *d;
  pdf::DocParty d;
  d.id = p.id();
  d.name = p.name();
  return d;
}

// The document already went out: a line that cannot be written is only logged.
void docsWriteLog(AppDb& db, const QString& businessId, const QString& rowId, const QString& table, const Payload& after) {
  EditLogArgs log;
  log.action = QStringLiteral("create");
  log.actorUserId = currentActorId();
  log.businessId = businessId;
  log.rowId = rowId;
  log.tableName = table;
  log.after = after;
  writeHistoryLineAfterDocument(db, log, QStringLiteral("documents ") + table);
}

// Looked up at each call, so the text is in the language current at that time.
QString docsNoEntriesYet() { return currentStrings()[Txt::noEntriesTapButton]; }

}  // namespace

// ---- format sheet -------------------------------------------------------------------

DocsFormatSheet::DocsFormatSheet(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("docsFormatSheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(12, 12, 12, 16);
  l->setSpacing(4);
  auto* pdf = docsSheetRow(this, QStringLiteral("outlined/picture_as_pdf"), QStringLiteral("PDF"), QStringLiteral("docsFormatPdf"));
  auto* xlsx = docsSheetRow(this, QStringLiteral("outlined/grid_view"), QStringLiteral("Excel"), QStringLiteral("docsFormatXlsx"));
  connect(pdf, &QPushButton::clicked, this, [this] { choose(QStringLiteral("pdf")); });
  connect(xlsx, &QPushButton::clicked, this, [this] { choose(QStringLiteral("xlsx")); });
  l->addWidget(pdf);
  l->addWidget(xlsx);
  // Row 0 is PDF, any other row Excel, in the order of the widget list. The handler goes through
  // click(), so keyboard and mouse share one way to choose().
  new ListSheetKeys(this, nullptr, [pdf, xlsx] { return QList<QWidget*>{pdf, xlsx}; }, [pdf, xlsx](int row) {
    (row == 0 ? pdf : xlsx)->click();
  });
}

// The popped text must be one that pickFormat() accepts: "pdf" or "xlsx".
void DocsFormatSheet::choose(const QString& format) { docsPopSheet(this, format); }

// ---- period sheet -------------------------------------------------------------------

DocsRangeSheet::DocsRangeSheet(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("docsRangeSheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 12, 16, 16);
  l->setSpacing(10);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  // The first of each pair is the key collectionRange() compares with, the second the text on the
  // chip. The key also goes into the chip's "preset" property, by which render() finds the chosen
  // one.
  const std::pair<const char*, const char*> presets[] = {{"today", "Today"}, {"yesterday", "Yesterday"}, {"last7", "Last 7 days"}};
  for (const auto& preset : presets) {
    auto* chip = new QPushButton(QString::fromUtf8(preset.second), this);
    chip->setObjectName(QStringLiteral("docsRangeChip_") + QString::fromLatin1(preset.first));
    chip->setProperty("preset", QString::fromLatin1(preset.first));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setMinimumHeight(34);
    // Copied into the lambda, because the array of presets ends with the constructor while the
    // chip goes on being clicked.
    const QString key = QString::fromLatin1(preset.first);
    connect(chip, &QPushButton::clicked, this, [this, key] { setPreset(key); });
    chips->addWidget(chip);
    chips_ << chip;
  }
  chips->addStretch(1);
  l->addLayout(chips);
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(8);
  startTile_ = new QPushButton(this);
  startTile_->setObjectName(QStringLiteral("docsRangeStart"));
  endTile_ = new QPushButton(this);
  endTile_->setObjectName(QStringLiteral("docsRangeEnd"));
  for (QPushButton* b : {startTile_, endTile_}) {
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    tiles->addWidget(b, 1);
  }
  // pick() is a coroutine and a click handler cannot wait for it, so it is spawned with the sheet
  // as its context.
  connect(startTile_, &QPushButton::clicked, this, [this] { spawn(pick(true), this); });
  connect(endTile_, &QPushButton::clicked, this, [this] { spawn(pick(false), this); });
  l->addLayout(tiles);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color: %1;").arg(sky().line.name()));
  l->addWidget(line);
  auto* pdf = docsSheetRow(this, QStringLiteral("outlined/picture_as_pdf"), QStringLiteral("PDF"), QStringLiteral("docsRangePdf"));
  auto* xlsx = docsSheetRow(this, QStringLiteral("outlined/grid_view"), QStringLiteral("Excel"), QStringLiteral("docsRangeXlsx"));
  // The format rows also finish the sheet: period and format are answered together, with no
  // separate confirm step.
  connect(pdf, &QPushButton::clicked, this, [this] { done(QStringLiteral("pdf")); });
  connect(xlsx, &QPushButton::clicked, this, [this] { done(QStringLiteral("xlsx")); });
  l->addWidget(pdf);
  l->addWidget(xlsx);
  render();
}

// A preset and hand-picked dates exclude each other. Choosing a chip drops both dates, so the
// tiles go back to a dash and the period follows from the preset alone.
void DocsRangeSheet::setPreset(const QString& preset) {
  preset_ = preset;
  start_.reset();
  end_.reset();
  render();
}

// One date is enough to make the period custom, and collectionRange() fills the other end: a start
// of 3 May alone runs from 3 May through today. No chip carries the key "custom", so render() then
// highlights none of them.
void DocsRangeSheet::setDate(bool startTile, const QDate& date) {
  (startTile ? start_ : end_) = date;
  preset_ = QStringLiteral("custom");
  render();
}

// A dash stands for a date the user has not set, also while a preset is active; it does not mean
// that the period is open.
QString DocsRangeSheet::tileText(bool startTile) const {
  const Strings& s = currentStrings();
  const std::optional<QDate>& d = startTile ? start_ : end_;
  return s[startTile ? Txt::starts : Txt::ends] + QStringLiteral(": ") +
         (d ? formatDate(QDateTime(*d, QTime(0, 0))) : QStringLiteral("\u2014"));
}

CollectionRange DocsRangeSheet::done(const QString& format) {
  // The period is worked out when the format is chosen, not when the preset was. If the sheet
  // stays open past midnight, "today" means the new day.
  const CollectionRange r = collectionRange(preset_, start_, end_, Clock::current().now(), format);
  // The list order is format, from, label, to. pickCollectionRange() reads it back by position, so
  // both places must change together.
  docsPopSheet(this, QVariant::fromValue(QVariantList{r.format, r.from, r.label, r.to}));
  return r;
}

QCoro::Task<> DocsRangeSheet::pick(bool startTile) {
  // The sheet can be closed while the date dialog is open. The guarded pointer shows that after
  // the wait, and the picked date is then dropped.
  QPointer<DocsRangeSheet> self(this);
  const QDate today = Clock::current().now().toLocalTime().date();
  const std::optional<QDate>& own = startTile ? start_ : end_;
  // The dialog starts on the tile's own date if it has one that is not after today, which is the
  // last day offered; otherwise it starts on today.
  const QDate initial = own && *own <= today ? *own : today;
  auto picking = pickDate(this, initial, collectionFirstDay(), today);
  const std::optional<QDate> picked = co_await picking;
  if (!self || !picked) co_return;
  self->setDate(startTile, *picked);
}

// Restyles the buttons the constructor made instead of building new ones, so each setter can call
// it after a change.
void DocsRangeSheet::render() {
  const SkyTokens& t = sky();
  for (QPushButton* chip : chips_) {
    const bool on = chip->property("preset").toString() == preset_;
    chip->setStyleSheet(QStringLiteral("QPushButton { border-radius: 17px; padding: 0 14px; font-weight: 700; border: 1px solid %1;"
                                       " background: %2; color: %3; }")
                            .arg(on ? t.brand.name() : t.line.name(), on ? t.brand.name() : t.card.name(),
                                 on ? t.onBrand.name() : t.ink.name()));
  }
  for (const bool isStart : {true, false}) {
    QPushButton* b = isStart ? startTile_ : endTile_;
    const bool set = isStart ? start_.has_value() : end_.has_value();
    b->setText(tileText(isStart));
    b->setStyleSheet(QStringLiteral("QPushButton { border-radius: 12px; border: 1px solid %1; background: %2; color: %3;"
                                    " font-weight: %4; }")
                         .arg(set ? t.brand.name() : t.line.name(), set ? t.selected.name() : t.card.name(), t.ink.name(),
                              set ? QStringLiteral("700") : QStringLiteral("500")));
  }
}

// ---- entry sheet --------------------------------------------------------------------

namespace {

// Paints an entry as a badge, its amount, and a line with date and note. It takes the entry by row
// number straight from the typed model, so the list must show that very model, without a sorting
// or filtering proxy between them.
class DocsEntryDelegate : public QStyledItemDelegate {
 public:
  DocsEntryDelegate(const WatchedListModel<db::Entry>* model, QString currency, QObject* parent)
      : QStyledItemDelegate(parent), model_(model), currency_(std::move(currency)) {}
  // The 62 pixels hold the amount from 10 to 32 and the second line from 32 to 50, beside a badge
  // of 36 centred in height.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override { return {option.rect.width(), 62}; }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const db::Entry& e = model_->rowAt(index.row());
    const SkyTokens& t = sky();
    // Any type other than "received" is drawn with the negative colour and the sell icon.
    const bool received = e.type() == u"received";
    const QColor tone = received ? money().positive : money().negative;
    const QRect r = option.rect.adjusted(12, 0, -12, 0);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver) {
      p->setPen(Qt::NoPen);
      p->setBrush(t.selected);
      // The highlight reaches 4 pixels past the content on each side and stays 2 short above and
      // below, so it does not touch the neighbouring rows.
      p->drawRoundedRect(QRectF(r).adjusted(-4, 2, 4, -2), 10, 10);
    }
    QColor soft = tone;
    soft.setAlphaF(0.14);
    const QRectF badge(r.left(), r.center().y() - 18, 36, 36);
    p->setPen(Qt::NoPen);
    p->setBrush(soft);
    p->drawEllipse(badge);
    // An icon of 20 in a badge of 36 leaves (36 - 20) / 2 = 8 pixels on each side.
    p->drawPixmap(QPointF(badge.left() + 8, badge.top() + 8),
                  IconRegistry::pixmap(received ? QStringLiteral("outlined/payments") : QStringLiteral("outlined/sell"), 20, tone,
                                       p->device()->devicePixelRatioF()));
    // For a row starting at 0 the badge spans 12 to 48, so the text begins at 60 and takes what is
    // left of the width.
    const int left = int(badge.right()) + 12, w = r.right() - left;
    p->setFont(hubFont(15, 800));
    p->setPen(tone);
    p->drawText(QRect(left, r.top() + 10, w, 22), Qt::AlignLeft | Qt::AlignVCenter, formatPaisa(e.amountPaisa(), currency_));
    QString sub = formatDate(e.entryDate().toLocalTime());
    const QString note = e.note().value_or(QString()).trimmed();
    // A note of nothing but blanks was trimmed away above, so no dot is left hanging after the
    // date.
    if (!note.isEmpty()) sub += QStringLiteral(" · ") + note;
    p->setFont(hubFont(12));
    p->setPen(t.muted);
    // The second line has room for one row of text, so line breaks in a note become spaces before
    // it is cut to the width.
    p->drawText(QRect(left, r.top() + 32, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(sub.replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, w));
    p->restore();
  }

 private:
  const WatchedListModel<db::Entry>* model_;
  QString currency_;
};

}  // namespace

// Shows the entries of one khata and answers with the id of the chosen one. The list and the empty
// text share the same place in the layout, and the background watch decides which of them is
// visible.
DocsEntrySheet::DocsEntrySheet(ProviderContainer& container, QString khataId, QString currency, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("docsEntrySheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(8, 12, 8, 8);
  l->setSpacing(8);
  auto* title = new QLabel(QStringLiteral("Entries"), this);
  title->setFont(hubFont(17, 800));
  title->setStyleSheet(QStringLiteral("color: %1; padding: 0 8px;").arg(sky().ink.name()));
  l->addWidget(title);
  list_ = newPaintedList(this, true, true);
  list_->setObjectName(QStringLiteral("docsEntryList"));
  model_ = new WatchedListModel<db::Entry>(
      nullptr, [](const db::Entry& e) { return e.id(); }, [](const db::Entry&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  list_->setItemDelegate(new DocsEntryDelegate(model_, currency, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) choose(model_->rowAt(i.row()).id());
  });
  auto* keys = new ListSheetKeys(this, nullptr, list_, [this](int row) {
    // The key handler can name a row that an empty or shortened list does not have; the check
    // keeps rowAt() inside the model.
    if (row < model_->rowCount()) choose(model_->rowAt(row).id());
  });
  empty_ = new QLabel(this);
  empty_->setObjectName(QStringLiteral("docsEntryEmpty"));
  empty_->setWordWrap(true);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setStyleSheet(QStringLiteral("color: %1; padding: 24px;").arg(sky().muted.name()));
  // Hidden until the query has answered, so a list still loading does not pass for a khata without
  // entries.
  empty_->hide();
  l->addWidget(list_, 1);
  l->addWidget(empty_, 1);
  // A sheet 70 % of the window's height.
  if (QWidget* w = parent ? parent->window() : nullptr) setMinimumHeight(int(w->height() * 0.7));
  else setMinimumHeight(420);
  // The query runs in the background, so its lambda carries its own copy of the id and nothing of
  // the sheet.
  const QString id = khataId;
  watch_ = container.read(dbProvider).watchInBackground<QList<db::Entry>>([id](sqlite::Connection& c) {
    // Rows marked as deleted are left out. Newest come first; entries with the same date are
    // ordered by creation time and then by id, which keeps their order fixed. The list holds at
    // most 500.
    return query::queryList<db::EntriesTable>(c,
                                              QStringLiteral("SELECT * FROM entries WHERE khata_id = ? AND deleted_at IS NULL "
                                                             "ORDER BY entry_date DESC, client_created_at DESC, id DESC LIMIT 500"),
                                              id);
  });
  // The rows are replaced on each answer of the watch, and the list and the empty text change
  // places as the result becomes empty or filled.
  watch_->listen(this, [this, keys](const QList<db::Entry>& rows) {
    answered_ = true;
    model_->setRows(rows);
    // Comes after setRows(), so the keyboard marks are drawn for the rows now in the model.
    keys->redraw();
    empty_->setText(docsNoEntriesYet());
    empty_->setVisible(rows.isEmpty());
    list_->setVisible(!rows.isEmpty());
  });
}

DocsEntrySheet::~DocsEntrySheet() = default;

QList<db::Entry> DocsEntrySheet::entries() const { return model_->rows(); }

// The model is also empty before the first answer; answered_ tells that case from a khata that
// really has no entries.
bool DocsEntrySheet::emptyShown() const { return answered_ && model_->rows().isEmpty(); }

void DocsEntrySheet::choose(const QString& entryId) { docsPopSheet(this, entryId); }

// ---- tiles --------------------------------------------------------------------------

DocsHubTileRow::DocsHubTileRow(const DocsHubTile& tile, bool pngButtons, QWidget* parent) : QWidget(parent), tile_(tile) {
  // The name carries the number of the flow in its enum, "docsTile_0" for saleInvoice, so
  // reordering DocsHubFlow changes the names.
  setObjectName(QStringLiteral("docsTile_") + QString::number(int(tile.flow)));
  setMinimumHeight(68);
  setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint the row when the pointer enters or leaves; paintEvent() relies on that for
  // its hover fill.
  setAttribute(Qt::WA_Hover);
  // With pngButtons the row offers PDF and image separately and has no chevron. A click beside the
  // two buttons still runs the PDF way.
  if (pngButtons) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 12, 0);
    l->setSpacing(6);
    // The stretch pushes the buttons to the right edge and leaves the space before them to the
    // painted title and subtitle.
    l->addStretch(1);
    const SkyTokens& t = sky();
    const auto small = [&](const QString& icon, const QString& tip, const QString& name) {
      auto* b = new QPushButton(this);
      b->setObjectName(name);
      b->setToolTip(tip);
      b->setFixedSize(34, 34);
      b->setIcon(QIcon(IconRegistry::pixmap(icon, 18, t.brand, devicePixelRatioF())));
      b->setCursor(Qt::PointingHandCursor);
      b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 9px; background: transparent; }").arg(t.line.name()));
      l->addWidget(b);
      return b;
    };
    pdf_ = small(QStringLiteral("outlined/picture_as_pdf"), currentStrings()[Txt::sendAsPdf], QStringLiteral("docsTilePdf"));
    png_ = small(QStringLiteral("outlined/image"), QStringLiteral("Send as image"), QStringLiteral("docsTilePng"));
    connect(pdf_, &QPushButton::clicked, this, [this] { emit run(false); });
    connect(png_, &QPushButton::clicked, this, [this] { emit run(true); });
  }
}

void DocsHubTileRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  // The fill comes first, since the badge, texts and chevron are painted over it.
  if (underMouse()) p.fillRect(rect(), t.selected);
  const QColor accent = tile_.reports ? QColor(0x0E, 0xA5, 0xE9) : t.brand;
  QColor tint = accent;
  tint.setAlphaF(0.14);
  const QRectF box(14, height() / 2.0 - 20, 40, 40);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawRoundedRect(box, 11, 11);
  p.drawPixmap(QPointF(box.left() + 9, box.top() + 9), IconRegistry::pixmap(tile_.icon, 22, accent, devicePixelRatioF()));
  // The box ends at 14 + 40 = 54, and 12 more give 66. The divider lines in render() are indented
  // by the same 66, so a change here belongs there too.
  const int left = 66;
  // The text must stop before what stands at the right: two buttons of 34, the 6 between them, the
  // margin of 12 and a gap of 10, or 40 for the chevron. A row 400 wide thus leaves 238 for the
  // text with buttons and 294 without.
  const int right = png_ ? width() - 2 * 34 - 6 - 12 - 10 : width() - 40;
  const int w = std::max(10, right - left);
  p.setFont(hubFont(15, 600));
  p.setPen(t.ink);
  p.drawText(QRect(left, height() / 2 - 21, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(p.font()).elidedText(tile_.title, Qt::ElideRight, w));
  p.setFont(hubFont(12));
  p.setPen(t.muted);
  p.drawText(QRect(left, height() / 2 + 1, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(p.font()).elidedText(tile_.subtitle, Qt::ElideRight, w));
  if (!png_)
    p.drawPixmap(QPointF(width() - 34, height() / 2.0 - 10),
                 IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, t.muted, devicePixelRatioF()));
}

// Letting go outside the row cancels the click, as on a button. The small buttons accept their own
// mouse events, so using one does not run the row as well.
void DocsHubTileRow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit run(false);
}

// ---- screen -------------------------------------------------------------------------

DocumentsHubScreen::DocumentsHubScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("DocumentsHubScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  customize_ = bar_->addAction(QStringLiteral("docsCustomize"), QStringLiteral("outlined/format_paint"), QStringLiteral("Customize documents"));
  // The cast relies on the bar's action being a QToolButton, whose clicked signal is needed here.
  connect(static_cast<QToolButton*>(customize_), &QToolButton::clicked, this,
          [] { AppRouter::instance().pushLocation(QStringLiteral("/document-settings")); });
  // This host stays in the layout for the life of the screen, while render() replaces the scroll
  // area inside it.
  host_ = new QWidget(this);
  hostLayout_ = new QVBoxLayout(host_);
  hostLayout_->setContentsMargins(0, 0, 0, 0);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(host_, 1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(appModeProvider, this, [this](auto&) { scheduleRender(); });
  // These are the permissions the tiles and the customize button depend on, so a granted or
  // withdrawn right redraws the hub. A tile with a new permission key needs that key here as well.
  for (const char* key : {"generate_invoice", "khata_statement", "customer_statement", "export_data", "view_logs", "view_reports",
                          "edit_business"})
    container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](auto&) { scheduleRender(); });
  scheduleRender();
}

// The order is that on screen, as render() appends the rows from top to bottom.
QList<DocsHubFlow> DocumentsHubScreen::tileFlows() const {
  QList<DocsHubFlow> out;
  for (const DocsHubTileRow* r : rows_) out << r->tile().flow;
  return out;
}

// isHidden() looks at the button's own flag, so the answer also holds while the screen itself is
// not shown; isVisible() would be false then.
bool DocumentsHubScreen::customizeShown() const { return customize_ && !customize_->isHidden(); }

bool DocumentsHubScreen::bodyShown() const { return body_ != nullptr; }

// Null for a tile the user may not see, and for all tiles while no business is loaded.
DocsHubTileRow* DocumentsHubScreen::tileRow(DocsHubFlow flow) const {
  for (DocsHubTileRow* r : rows_)
    if (r->tile().flow == flow) return r;
  return nullptr;
}

// Drops the whole body and builds it again from the values read now, so no tile has to be updated
// in place. The listeners set up in the constructor lead here through scheduleRender().
void DocumentsHubScreen::render() {
  if (!container_) return;
  ProviderContainer& c = *container_;
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(QStringLiteral("Generate documents"));
  const std::optional<QString> businessId = c.read(activeBusinessIdProvider).value();
  const auto& business = c.read(activeBusinessProvider).value();
  // Emptied before the old body goes, because rows_ points at widgets inside it.
  rows_.clear();
  sections_.clear();
  if (body_) {
    // The old body is left to the event loop to delete, as one of its widgets may still be in the
    // middle of handling an event.
    body_->deleteLater();
    body_ = nullptr;
  }
  // With no active business, or none loaded yet, there is nothing to make documents for: the hub
  // stays without a body and without the customize button.
  if (!businessId || !business.hasValue() || !business.value()) {
    customize_->hide();
    return;
  }
  // Kept for runFlow(), so a click works with the business and currency the tiles were built for.
  businessId_ = *businessId;
  currency_ = business.value()->currency();
  const auto perm = [&c](const QString& key) { return c.read(hasPermProvider(key)); };
  customize_->setVisible(docsHubCustomizeShown(c.read(appModeProvider).value(), perm(QStringLiteral("edit_business"))));
  const SkyTokens& t = sky();
  auto* column = new QWidget;
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(16, 12, 16, 28);
  col->setSpacing(10);
  auto* intro = new QLabel(QStringLiteral("Generate any document from one place. Each one opens the share sheet when ready."), column);
  intro->setObjectName(QStringLiteral("docsHubIntro"));
  intro->setWordWrap(true);
  intro->setFont(hubFont(13));
  intro->setStyleSheet(QStringLiteral("color: %1;").arg(t.muted.name()));
  col->addWidget(intro);
  const QList<DocsHubTile> tiles = visibleDocsHubTiles(perm);
  // The image button needs both: support for PNG documents in the kit, and a tile whose document
  // can be sent as an image.
  const bool png = pdf::docPngSupported();
  // Documents come first, then reports. A section without a visible tile gets neither heading nor
  // card.
  for (const bool reports : {false, true}) {
    QList<DocsHubTile> mine;
    for (const DocsHubTile& tile : tiles)
      if (tile.reports == reports) mine << tile;
    if (mine.isEmpty()) continue;
    const QString heading = reports ? QStringLiteral("Reports") : QStringLiteral("Documents");
    sections_ << heading;
    auto* h = new QLabel(heading.toUpper(), column);
    h->setFont(hubFont(12, 800));
    h->setStyleSheet(QStringLiteral("color: %1; padding-top: 8px;").arg(t.muted.name()));
    col->addWidget(h);
    auto* card = new QFrame(column);
    card->setObjectName(reports ? QStringLiteral("docsReportsCard") : QStringLiteral("docsDocumentsCard"));
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                            .arg(card->objectName(), t.card.name(), t.line.name()));
    auto* cl = new QVBoxLayout(card);
    // The margin of 1 at the sides keeps the hover fill of a row off the border of the card.
    cl->setContentsMargins(1, 4, 1, 4);
    cl->setSpacing(0);
    for (int i = 0; i < mine.size(); ++i) {
      // A line goes above each row but the first, so three tiles get two lines.
      if (i > 0) {
        auto* line = new QFrame(card);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1; border: none; margin-left: 66px;").arg(t.line.name()));
        cl->addWidget(line);
      }
      auto* row = new DocsHubTileRow(mine[i], png && mine[i].imageVariant, card);
      // Copied for the lambda, because the list of tiles ends with this pass of the loop.
      const DocsHubFlow f = mine[i].flow;
      connect(row, &DocsHubTileRow::run, this, [this, f](bool asPng) { runFlow(f, asPng); });
      cl->addWidget(row);
      rows_ << row;
    }
    col->addWidget(card);
  }
  col->addStretch(1);
  QScrollArea* scroll = centredScroll(host_, new MaxWidthBody(column, kHubMaxWidth), QStringLiteral("docsHubScroll"));
  body_ = scroll;
  hostLayout_->addWidget(scroll);
}

// The id and the currency go to the flow as copies. If the active business changes while a sheet
// is open, the document is still made for the one it was started with. Before a business has been
// rendered, the call does nothing.
void DocumentsHubScreen::runFlow(DocsHubFlow f, bool asPng) {
  if (!container_ || businessId_.isEmpty()) return;
  spawn(flow(QPointer<DocumentsHubScreen>(this), f, asPng, businessId_, currency_), this);
}

// ---- pickers ------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> DocumentsHubScreen::pickFormat(QWidget* context) {
  // A dismissed sheet carries no value and gives nullopt, as does any text other than the two
  // formats.
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  auto shown = showAppSheet(context, [] { return static_cast<QWidget*>(new DocsFormatSheet); }, options);
  const NavResult r = co_await shown;
  if (!r.value) co_return std::nullopt;
  const QString v = r.value->toString();
  if (v != u"pdf" && v != u"xlsx") co_return std::nullopt;
  co_return v;
}

QCoro::Task<std::optional<CollectionRange>> DocumentsHubScreen::pickCollectionRange(QWidget* context) {
  SheetOptions options;
  options.showDragHandle = true;
  auto shown = showAppSheet(context, [] { return static_cast<QWidget*>(new DocsRangeSheet); }, options);
  const NavResult r = co_await shown;
  if (!r.value) co_return std::nullopt;
  const QVariantList v = r.value->toList();
  // The sheet's answer has exactly four parts; anything else is treated as dismissed, so the
  // indexes below stay in range.
  if (v.size() != 4) co_return std::nullopt;
  co_return CollectionRange{v[0].toString(), v[1].toDateTime(), v[2].toString(), v[3].toDateTime()};
}

// The sheet answers with an id alone and the entry is read again afterwards. One that was deleted
// while the sheet was open therefore gives nullopt, just like a dismissed sheet.
QCoro::Task<std::optional<db::Entry>> DocumentsHubScreen::pickEntry(QWidget* context, ProviderContainer& container, QString khataId,
                                                                   QString currency) {
  QPointer<ProviderContainer> c(&container);
  SheetOptions options;
  options.showDragHandle = true;
  QPointer<QWidget> ctx(context);
  // The container or the context may be gone when the builder runs, and it still has to return a
  // widget. The context is passed as parent because the sheet takes its height from that window.
  SheetBuilder build = [c, ctx, khataId, currency]() -> QWidget* {
    if (!c) return new QWidget;
    return new DocsEntrySheet(*c, khataId, currency, ctx ? ctx.data() : nullptr);
  };
  auto shown = showAppSheet(context, build, options);
  const NavResult r = co_await shown;
  if (!r.value || !c) co_return std::nullopt;
  co_return query::queryOne<db::EntriesTable>(c->read(dbProvider).connection(),
                                              QStringLiteral("SELECT * FROM entries WHERE id = ? AND deleted_at IS NULL"),
                                              r.value->toString());
}

// ---- flows --------------------------------------------------------------------------

QCoro::Task<> DocumentsHubScreen::flow(QPointer<DocumentsHubScreen> self, DocsHubFlow f, bool asPng, QString businessId,
                                       QString currency) {
  // The flow outlives the click that started it, so self is a guarded pointer and the other
  // arguments are copies.
  if (!self || !self->container_) co_return;
  using F = DocsHubFlow;
  const Strings& s = currentStrings();
  // A hidden screen counts as gone too, so a flow does not open dialogs or messages over a page
  // the user has moved on to.
  const auto alive = [&self] { return self && self->container_ && self->isVisible(); };
  // Follows self without a check of its own, so call it just where self and its container are
  // known to be there, as after alive().
  const auto db = [&self]() -> AppDb& { return self->container_->read(dbProvider); };
  const auto present = [&self] { return ledgerPresentContext(self); };

  // No document is made here. The export flag and the tab are set before go(), so both are in
  // place when the home route opens.
  if (f == F::khataList) {
    ProviderContainer& c = *self->container_;
    c.read(pendingKhataExportProvider).set(true);
    c.read(homeTabProvider).set(2);
    AppRouter::instance().go(QStringLiteral("/"));
    co_return;
  }
  // Handed over to the logs route together with its export parameter; nothing remains to be done
  // here.
  if (f == F::historyPdf) {
    AppRouter::instance().pushLocation(QStringLiteral("/logs?export=1"));
    co_return;
  }

  // The three table reports share this branch: get the format, load the rows, build an Excel sheet
  // and a PDF table from the same rows, then share the one asked for.
  if (f == F::customersReport || f == F::topDebtorsReport || f == F::dailyCollectionReport) {
    std::optional<CollectionRange> range;
    std::optional<QString> format;
    if (f == F::dailyCollectionReport) {
      auto picking = pickCollectionRange(self);
      range = co_await picking;
      // Period and format come from one sheet. A dismissed sheet leaves format empty and the check
      // below ends the flow, so range has a value wherever the daily collection uses it later.
      if (range) format = range->format;
    } else {
      auto picking = pickFormat(self);
      format = co_await picking;
    }
    if (!format || !alive()) co_return;
    Phase4ReportQueries q(db());
    pdf::SheetData sheet;
    pdf::TableReport table;
    QString fileBase;
    if (f == F::dailyCollectionReport) {
      const QList<pdf::CollectionDay> days = collectionDaysForDoc(q.dailyCollection(businessId, range->from, range->to));
      // An empty report is not made: the user gets a message, and no approval is asked for first.
      if (days.isEmpty()) {
        showSnack(self, s[Txt::noResults]);
        co_return;
      }
      sheet = pdf::dailyCollectionSheet(days, currency);
      table = pdf::dailyCollectionTable(days, currency, s[Txt::dailyCollection], range->label);
      fileBase = QStringLiteral("qirvane-daily-collection");
    } else if (f == F::topDebtorsReport) {
      const QList<pdf::DebtorRow> rows = debtorRows(q.topDebtors(businessId));
      if (rows.isEmpty()) {
        showSnack(self, s[Txt::noResults]);
        co_return;
      }
      sheet = pdf::topDebtorsSheet(rows, currency);
      table = pdf::topDebtorsTable(rows, currency, s[Txt::topDebtors]);
      fileBase = QStringLiteral("qirvane-top-debtors");
    } else {
      const QList<pdf::CustomerRow> rows = customerRows(q.customersByBalance(businessId));
      if (rows.isEmpty()) {
        showSnack(self, s[Txt::noResults]);
        co_return;
      }
      const CustomerReportDetails details = q.customerReportDetails(businessId);
      sheet = pdf::customersSheet(rows, currency, details.extras, details.phones);
      table = pdf::customersTable(rows, currency, details.extras, details.phones);
      fileBase = QStringLiteral("qirvane-customers");
    }
    try {
      if (*format == u"pdf") {
        // A report has no row of its own, so the business id stands where the other flows pass the
        // id of a party, khata or entry.
        auto gate = docGenApprovalOk(self, *self->container_, QStringLiteral("report"), QStringLiteral("Report"), businessId);
        const bool ok = co_await gate;
        if (!ok || !alive()) co_return;
        const pdf::DocEnv env = hubDocEnv(db(), businessId, currency);
        const pdf::PresentContext ctx = present();
        // The work captures copies of its input rather than self, so it does not depend on the
        // screen's members while it runs.
        std::function<QCoro::Task<>()> work = [ctx, env, fileBase, table] { return pdf::shareTablePdf(ctx, env.chrome, fileBase, table); };
        auto running = runWithProgressVoid(self, work, s[Txt::exportPdf]);
        co_await running;
      } else {
        std::function<QCoro::Task<>()> work = [fileBase, sheet] {
          return pdf::shareXlsx(fileBase, sheet.header, sheet.rows, sheet.sheet, std::nullopt);
        };
        auto running = runWithProgressVoid(self, work, s[Txt::exportData]);
        co_await running;
      }
    } catch (const std::exception&) {
      co_return;  // the progress dialog closed; the hub adds no message of its own
    }
    co_return;
  }

  if (f == F::customerStatement) {
    auto picking = showPartyPicker(self, *self->container_, businessId, QStringLiteral("customer"));
    const std::optional<db::Party> party = co_await picking;
    if (!party || !alive()) co_return;
    auto gate = docGenApprovalOk(self, *self->container_, QStringLiteral("statement_person"),
                                 QStringLiteral("Statement for ") + party->name(), party->id());
    const bool ok = co_await gate;
    if (!ok || !alive()) co_return;
    // One reading of the clock serves all khatas of the statement, so none is loaded for a later
    // moment than another.
    const QDateTime now = Clock::current().now();
    QList<pdf::KhataDocData> khatas;
    for (const QString& id : pdf::loadPartyKhataIds(db().connection(), party->id())) khatas << pdf::loadKhataDocData(db().connection(), id, now);
    const pdf::DocParty docParty = docPartyOf(db(), *party);
    const pdf::DocEnv env = hubDocEnv(db(), businessId, currency);
    const pdf::PresentContext ctx = present();
    std::function<QCoro::Task<bool>()> work = [ctx, env, khatas, docParty, asPng] {
      return pdf::sharePartyStatementPdf(ctx, env, khatas, docParty, asPng);
    };
    // Stays false when the kit had nothing to put into a statement. The user then sees the text
    // for no entries, and no history line is written.
    bool made = false;
    try {
      auto running = runWithProgress<bool>(self, work, QStringLiteral("Creating statement"));
      made = co_await running;
    } catch (const std::exception&) {
      // Leaves before the history line, so a statement that failed is not recorded as made.
      co_return;
    }
    if (!alive()) co_return;
    if (!made) {
      showSnack(self, docsNoEntriesYet());
      co_return;
    }
    docsWriteLog(db(), party->businessId(), party->id(), QStringLiteral("statement"),
                Payload().set("party_id", party->id()).set("amount_paisa", party->balancePaisa()));
    // Asked for after the history line is written, so that the sync can take the line along.
    requestSync(*self->container_);
    co_return;
  }

  // The khata flows.
  auto pickingKhata = showKhataPicker(self, *self->container_, businessId);
  // Three flows get this far, the khata statement, the entry receipt and the sale invoice, and
  // each begins with the choice of a khata.
  const std::optional<KhataBoardItem> item = co_await pickingKhata;
  if (!item || !alive()) co_return;
  const db::Khata khata = item->khata;
  const db::Party party = item->party;

  if (f == F::khataStatement) {
    auto gate = docGenApprovalOk(self, *self->container_, QStringLiteral("statement_khata"),
                                 QStringLiteral("Statement for ") + party.name(), khata.id());
    const bool ok = co_await gate;
    if (!ok || !alive()) co_return;
    // Loaded after the approval, which can take a while, so the statement shows the khata as it is
    // when the document is made.
    const pdf::KhataDocData data = pdf::loadKhataDocData(db().connection(), khata.id(), Clock::current().now());
    const pdf::DocParty docParty = docPartyOf(db(), party);
    const pdf::DocEnv env = hubDocEnv(db(), businessId, currency);
    const pdf::PresentContext ctx = present();
    std::function<QCoro::Task<>()> work = [ctx, env, data, docParty, asPng] { return pdf::shareStatementPdf(ctx, env, data, docParty, asPng); };
    try {
      auto running = runWithProgressVoid(self, work, QStringLiteral("Creating statement"));
      co_await running;
    } catch (const std::exception&) {
      co_return;
    }
    if (!alive()) co_return;
    docsWriteLog(db(), khata.businessId(), khata.id(), QStringLiteral("statement"),
                Payload().set("khata_id", khata.id()).set("party_id", party.id()).set("amount_paisa", khata.balancePaisa()));
    requestSync(*self->container_);
    co_return;
  }

  // For a receipt the user chooses the entry; for a sale invoice it is the khata's principal sale,
  // found without asking.
  std::optional<db::Entry> entry;
  if (f == F::entryReceipt) {
    auto pickingEntry = pickEntry(self, *self->container_, khata.id(), currency);
    entry = co_await pickingEntry;
  } else {
    entry = RedesignHomeQueries(db()).principalGaveEntry(khata.id());
    // A khata without a principal sale needs an explanation. A receipt without an entry mostly
    // means a dismissed sheet, and that ends without a message at the check below.
    if (!entry && alive()) {
      showSnack(self, docsNoEntriesYet());
      co_return;
    }
  }
  if (!entry || !alive()) co_return;

  // The invoice of one entry: the full sale invoice for the khata's principal sale,
  // else the entry's own invoice or receipt.
  const auto ownKhata = Phase1Queries(db()).getKhata(entry->khataId());
  // The khata is read again through the entry, so the balance on the document comes from the
  // database and not from the picker's item.
  if (!ownKhata) co_return;
  const auto principal = RedesignHomeQueries(db()).principalGaveEntry(ownKhata->id());
  // Decides the wording alone: receipt for money received, invoice for anything else. Which
  // document is built depends on the principal sale below.
  const bool received = entry->type() == u"received";
  auto gate = docGenApprovalOk(self, *self->container_, QStringLiteral("invoice"),
                                            (received ? QStringLiteral("Receipt for ") : QStringLiteral("Invoice for ")) + party.name(),
                                            entry->id());
  const bool ok = co_await gate;
  if (!ok || !alive()) co_return;
  const pdf::KhataDocData data = pdf::loadKhataDocData(db().connection(), ownKhata->id(), Clock::current().now());
  const pdf::DocParty docParty = docPartyOf(db(), party);
  const pdf::DocEnv env = hubDocEnv(db(), businessId, currency);
  const pdf::PresentContext ctx = present();
  try {
    // Also true in the receipt flow when the chosen entry is the principal sale itself: picking
    // that one gives the full sale invoice instead of a document for a single entry.
    if (principal && principal->id() == entry->id()) {
      std::function<QCoro::Task<>()> work = [ctx, env, data, docParty, asPng] { return pdf::shareSaleInvoicePdf(ctx, env, data, docParty, asPng); };
      auto running = runWithProgressVoid(self, work, QStringLiteral("Creating invoice"), true,
                                         QStringList{QStringLiteral("Gathering details"), QStringLiteral("Building the invoice"),
                                                     QStringLiteral("Almost ready")});
      co_await running;
    } else {
      const pdf::DocEntry de = pdf::docEntryOf(*entry);
      // Taken from the khata read again above and copied into the work along with the entry's own
      // data.
      const qint64 balance = ownKhata->balancePaisa();
      std::function<QCoro::Task<>()> work = [ctx, env, balance, de, data, docParty, asPng] {
        return pdf::shareEntryInvoicePdf(ctx, env, balance, de, data, docParty, asPng);
      };
      auto running = runWithProgressVoid(self, work, received ? QStringLiteral("Creating receipt") : QStringLiteral("Creating invoice"));
      co_await running;
    }
  } catch (const std::exception&) {
    co_return;
  }
  if (!alive()) co_return;
  // Both kinds of document are logged as "invoice" under the khata's id. The amount is that of the
  // entry, where the statement flows log a balance.
  docsWriteLog(db(), entry->businessId(), entry->khataId(), QStringLiteral("invoice"),
              Payload().set("khata_id", entry->khataId()).set("party_id", party.id()).set("amount_paisa", entry->amountPaisa()));
  requestSync(*self->container_);
}

// Ties the screen's name to a builder, so a route can open the hub by name. The route match is
// ignored, because the hub takes its input from the container.
void registerDocumentsHubScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("DocumentsHubScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new DocumentsHubScreen(c, parent); });
}

}  // namespace qirvane
