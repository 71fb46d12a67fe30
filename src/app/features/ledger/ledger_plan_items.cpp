/*
 * Builds the ledger's two cards from watched database queries. In the products card, three watches
 * fill stored lists and a note, and each delivery rebuilds the rows from labels(). The plan card
 * gets its plan through setPlan(), turns the installments into a PlanProgress with
 * planProgressOf(), and draws its labels and progress bar from that one value. Both cards read
 * permissions and texts from the container while rebuilding, rebuild again when the theme changes,
 * and share the same painted frame. Taps leave the plan card as signals, while a product row opens
 * its page directly.
 */
#include "features/ledger/ledger_plan_items.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/installment_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/responsive/master_detail_host.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/khata/ledger_texts.h"

namespace qirvane {

QString itemLineLabel(const KhataProductLine& line) {
  // A whole quantity goes through the integer path, so 2.0 gives "2" and 1234567890123 keeps all
  // its digits. The 'g' format with 12 digits would turn that last one into exponent form; it
  // serves fractions such as 2.5.
  const QString qty = line.qty == qint64(line.qty) ? QString::number(qint64(line.qty)) : QString::number(line.qty, 'g', 12);
  return line.name + QStringLiteral("  \u00D7") + qty;
}

// Takes the first unpaid installment in list order as the next one, so the caller's order decides
// which it is. With amounts 1000 and 1000 and 1000 and 400 paid, the result is 1 of 2 paid, 1400
// of 2000, and a progress of 0.7.
PlanProgress planProgressOf(const QList<db::Installment>& installments) {
  PlanProgress p;
  p.count = int(installments.size());
  for (const auto& i : installments) {
    // An overpaid installment counts as paid, and so does one with an amount of 0, since 0 >= 0.
    const bool paid = i.paidPaisa() >= i.amountPaisa();
    if (paid) ++p.paidCount;
    else if (!p.next) p.next = i;
    p.totalPaisa += i.amountPaisa();
    // The surplus of an overpaid installment is cut off here, so 1500 paid on 1000 adds 1000 and
    // can't hide what is open on another. The inner qMax keeps the upper bound from falling below
    // the lower one, which qBound requires.
    p.paidPaisa += qBound<qint64>(0, i.paidPaisa(), qMax<qint64>(0, i.amountPaisa()));
  }
  // An empty plan, or one whose amounts sum to 0, gets a progress of 0 instead of a division by
  // zero.
  p.progress = p.totalPaisa >= 1 ? qBound(0.0, double(p.paidPaisa) / double(p.totalPaisa), 1.0) : 0.0;
  return p;
}

qint64 installmentPayPaisa(const db::Installment& i) {
  // With an amount of 1000, 300 paid leaves 700, and 1200 paid gives -200, which is held to 0. A
  // paid sum of -100 would give 1100 and is held to 1000.
  return qBound<qint64>(0, i.amountPaisa() - i.paidPaisa(), qMax<qint64>(0, i.amountPaisa()));
}

namespace {

QLabel* text(const QString& t, QWidget* parent, const QColor& c, int px, int weight) {
  auto* l = new QLabel(t, parent);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  return l;
}

// The painter lives only inside this function. A paintEvent can therefore open its own painter on
// the same widget afterwards, as only one may be active on a widget at a time.
void paintCard(QWidget* w) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  QPainterPath path;
  // The inset of one pixel keeps the antialiased border line inside the widget, where it would
  // otherwise be clipped at the edges.
  path.addRoundedRect(QRectF(w->rect()).adjusted(1, 1, -1, -1), 16, 16);
  p.fillPath(path, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(path);
}

}  // namespace

// ---- products ----

LedgerItemsCard::LedgerItemsCard(ProviderContainer& container, QString khataId, QWidget* parent)
    : QWidget(parent), container_(&container), khataId_(std::move(khataId)), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("ledgerItemsCard"));
  layout_->setContentsMargins(16, 12, 16, 12);
  AppDb& db = container.read(dbProvider);
  // Sale lines written on the entries come first; stock movements serve khatas without.
  movedWatch_ = RedesignHomeQueries(db).watchKhataProductLines(khataId_);
  // The stock movements are kept in moved_ even while sale lines are shown, so the card can fall
  // back to them when the sale lines become empty. Because both raw lists are stored, the order in
  // which the two watches deliver doesn't matter.
  movedWatch_->listen(this, [this](const QList<KhataProductLine>& moved) {
    moved_ = moved;
    lines_ = sums_.isEmpty() ? moved_ : sums_;
    rebuild();
  });
  // The query captures the database by pointer and the khata id by value, not the card itself, so
  // it doesn't depend on the card's members. The database has to outlive the watch.
  linesWatch_ = std::make_shared<Watch<QList<KhataProductLine>>>(
      db, [db = &db, id = khataId_] { return RedesignHomeQueries(*db).khataSaleLineSums(id); });
  linesWatch_->listen(this, [this](const QList<KhataProductLine>& sums) {
    sums_ = sums;
    lines_ = sums_.isEmpty() ? moved_ : sums_;
    rebuild();
  });
  noteWatch_ = RedesignHomeQueries(db).watchKhataPrincipalItemNote(khataId_);
  noteWatch_->listen(this, [this](const std::optional<QString>& n) {
    note_ = n;
    rebuild();
  });
  // The heading's and the rows' colours are the theme's of the moment they are built.
  connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &LedgerItemsCard::rebuild);
}

// Product lines win over the note, and a note of blanks only counts as none. While lines_ has
// entries, label i belongs to lines_[i]; rebuild() relies on that to find a row's product.
QStringList LedgerItemsCard::labels() const {
  QStringList out;
  if (!lines_.isEmpty()) {
    for (const auto& l : lines_) out << itemLineLabel(l);
  } else if (note_ && !note_->trimmed().isEmpty()) {
    out << note_->trimmed();
  }
  return out;
}

void LedgerItemsCard::rebuild() {
  while (QLayoutItem* item = layout_->takeAt(0)) {
    // Deleting a layout item doesn't delete its widget, so the widget is released separately.
    // deleteLater() keeps a row alive until control is back in the event loop, in case a rebuild
    // starts while that row is still handling its click.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const QStringList shown = labels();
  setVisible(!shown.isEmpty());
  if (shown.isEmpty() || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const bool canOpen = container_->read(hasPermProvider(QStringLiteral("view_products")));
  // The heading: a shopping bag and "Products (n)".
  auto* head = new QWidget(this);
  head->setObjectName(QStringLiteral("itemsCardHead"));
  auto* hl = new QHBoxLayout(head);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->setSpacing(8);
  auto* bag = new QLabel(head);
  bag->setObjectName(QStringLiteral("itemsCardIcon"));
  bag->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/shopping_bag"), 18, t.primary, devicePixelRatioF()));
  hl->addWidget(bag);
  hl->addWidget(text(s[Txt::navProducts] + QStringLiteral(" (") + QString::number(shown.size()) + QLatin1Char(')'), head,
                     t.ink, 15, 700),
                1);
  layout_->addWidget(head);
  for (int i = 0; i < shown.size(); ++i) {
    // Without lines the single label is the hand-written note, which has no product to open.
    const std::optional<QString> productId = lines_.isEmpty() ? std::nullopt : lines_[i].productId;
    auto* row = new QPushButton(shown[i], this);
    row->setObjectName(productId ? QStringLiteral("khItemOpen-") + *productId : QStringLiteral("khItemManual-") + shown[i]);
    row->setProperty("qirvaneButton", QStringLiteral("text"));
    alignButtonTextLeft(row);
    row->setMinimumHeight(48);
    // Without the products right the rows are plain text: they take no tap and keep the
    // text's colour.
    if (!canOpen) {
      row->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->setFocusPolicy(Qt::NoFocus);
      row->setCursor(Qt::ArrowCursor);
    }
    if (canOpen && productId) {
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 0, 4, 0);
      rl->addStretch(1);
      auto* chevron = new QLabel(row);
      chevron->setObjectName(QStringLiteral("khItemChevron"));
      // The chevron lies on top of the button, so it must let the mouse through or a tap on it
      // would miss the row.
      chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
      chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 18, t.muted, devicePixelRatioF()));
      rl->addWidget(chevron);
    }
    connect(row, &QPushButton::clicked, this, [this, productId] {
      // Beside the khata list where the window holds both, else over the ledger.
      if (productId) openDetail(this, QStringLiteral("/product/") + *productId);
      else
        showSnack(this, ledgerText(currentStrings(), QStringLiteral("khLineNoPage"),
                                   QStringLiteral("This item was written by hand, so it has no product page.")));
    });
    layout_->addWidget(row);
  }
}

void LedgerItemsCard::paintEvent(QPaintEvent*) { paintCard(this); }

// ---- installment plan ----

LedgerPlanCard::LedgerPlanCard(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("ledgerPlanCard"));
  setCursor(Qt::PointingHandCursor);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 12, 16, 14);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  titleIcon_ = new QLabel(this);
  titleIcon_->setObjectName(QStringLiteral("planTitleIcon"));
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("planTitle"));
  auto* edit = new QPushButton(this);
  edit->setObjectName(QStringLiteral("planEdit"));
  edit->setProperty("qirvaneButton", QStringLiteral("outlined"));
  edit->setIconSize(QSize(16, 16));
  edit->setFixedHeight(32);  // a small chip beside the title
  // The khata id is read at the moment of the click, so the button follows the latest setPlan().
  connect(edit, &QPushButton::clicked, this,
          [this] { emit openLocation(QStringLiteral("/installment-builder/") + khataId_); });
  edit_ = edit;
  head->addWidget(titleIcon_);
  head->addWidget(title_, 1);
  head->addWidget(edit_);
  l->addLayout(head);
  // The 18 pixels are the 10 pixel gap and the 8 pixel bar that paintEvent() draws below the
  // title. A change to either number there has to be matched here.
  l->addSpacing(18);  // the progress bar is painted here
  auto* line = new QHBoxLayout;
  line_ = new QLabel(this);
  line_->setObjectName(QStringLiteral("planPaid"));
  next_ = new QLabel(this);
  next_->setObjectName(QStringLiteral("planNext"));
  line->addWidget(line_, 1);
  line->addWidget(next_);
  l->addLayout(line);
  connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &LedgerPlanCard::rebuild);
}

// The ledger screen calls this on each render that has a plan. For an unchanged plan the running
// watch is kept and only the labels are redrawn, for example in a new currency; another plan id
// replaces the watch.
void LedgerPlanCard::setPlan(const QString& planId, const QString& khataId, const QString& currency) {
  khataId_ = khataId;
  currency_ = currency;
  if (planId == planId_ && watch_) {
    rebuild();
    return;
  }
  planId_ = planId;
  if (!container_) return;
  watch_ = Phase3Queries(container_->read(dbProvider)).watchInstallments(planId_);
  watch_->listen(this, [this](const QList<db::Installment>& rows) {
    progress_ = planProgressOf(rows);
    rebuild();
  });
}

// Uses the stored plain text because line_ itself holds HTML markup.
QString LedgerPlanCard::lineText() const { return linePlain_ + QStringLiteral(" | ") + next_->text(); }

void LedgerPlanCard::rebuild() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const qreal dpr = devicePixelRatioF();
  titleIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/event_repeat"), 20, t.primary, dpr));
  title_->setText(s[Txt::installmentPlan]);
  QFont f = title_->font();
  f.setPixelSize(15);
  f.setBold(true);
  title_->setFont(f);
  // edit_ is declared as a plain QWidget; the cast holds because the constructor stores a
  // QPushButton in it.
  auto* edit = static_cast<QPushButton*>(edit_);
  edit->setText(s[Txt::pEdit]);
  edit->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/edit"), 16, t.primary, dpr)));
  edit_->setVisible(container_->read(hasPermProvider(QStringLiteral("manage_installments"))));
  // "3 / 12 " in bold, then the lower-case word.
  const QString counts = QString::number(progress_.paidCount) + QStringLiteral(" / ") + QString::number(progress_.count) + QLatin1Char(' ');
  const QString word = s[Txt::paid].toLower();
  linePlain_ = counts + word;
  line_->setTextFormat(Qt::RichText);
  // The label reads its text as HTML, so both parts are escaped to keep a translated word from
  // being taken as markup.
  line_->setText(QStringLiteral("<b>") + counts.toHtmlEscaped() + QStringLiteral("</b>") + word.toHtmlEscaped());
  next_->setVisible(progress_.next.has_value());
  if (progress_.next)
    next_->setText(s[Txt::nkNext] + QStringLiteral(": ") + formatPaisa(installmentPayPaisa(*progress_.next), currency_) +
                   QStringLiteral(" \u00B7 ") + formatDate(progress_.next->dueDate()));
  QPalette p = next_->palette();
  p.setColor(QPalette::WindowText, t.muted);
  next_->setPalette(p);
  // The bar is painted from progress_ and is no widget of its own, so it needs this explicit
  // repaint.
  update();
}

// The tap counts on release and only inside the card, so dragging off the card cancels it. The
// edit button handles its own clicks, which don't arrive here.
void LedgerPlanCard::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit scheduleRequested();
}

void LedgerPlanCard::paintEvent(QPaintEvent*) {
  paintCard(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF bar(16, title_->geometry().bottom() + 10, width() - 32, 8);
  QPainterPath track;
  track.addRoundedRect(bar, 4, 4);
  p.fillPath(track, t.fill);
  QPainterPath done;
  // At a card width of 400 the track is 368 wide, and a progress of 0.7 fills 257.6 of it.
  done.addRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * progress_.progress, bar.height()), 4, 4);
  p.fillPath(done, money().positive);
}

}  // namespace qirvane
