/*
 * Shows a loan person's guarantors in a sheet and stores each change to the list straight away. A
 * change starts in remove() or add(): fresh() re-reads the stored person, a new list is made from
 * it, and writeLoanGuarantors() stores that list and asks for a sync. The change itself does not
 * touch the rows; the listener on the person's provider receives the new row and calls rebuild().
 * shown_ remembers what was last drawn, so a delivery that alters nothing visible causes no
 * redraw.
 */
#include "features/loans/loan_guarantors_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/providers/provider_container.h"
#include "core/repos/money_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/util/payload.h"
#include "features/common/people/any_person_picker.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/loan_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {
void guarantorInk(QLabel* l, const QColor& c, qreal px, int weight = 400) {
  l->setFont(walletFont(px, weight));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}
}  // namespace

// The companion is given guarantorsJson and nothing else, so the caller must pass the complete
// list, not just the entry added or taken out. The log gets the count after the change: going from
// two guarantors to three logs 3. A refused write returns before the sync is asked for.
bool writeLoanGuarantors(ProviderContainer& container, const db::LoanPerson& person, const QList<LoanGuarantor>& guarantors,
                         QWidget* context) {
  db::LoanPeopleCompanion c;
  c.guarantorsJson = encodeLoanGuarantors(guarantors);
  Payload log;
  log.set("guarantors", qint64(guarantors.size()));
  if (!runUserWrite(context, [&] { container.read(loanRepoProvider).updatePerson(loanActor(), c, log, person); },
                    QStringLiteral("loan guarantors")))
    return false;
  requestSync(container, nullptr);
  return true;
}

LoanGuarantorsSheet::LoanGuarantorsSheet(ProviderContainer& container, db::LoanPerson person, QWidget* parent)
    : QWidget(parent), container_(&container), person_(std::move(person)) {
  setObjectName(QStringLiteral("loanGuarantorsSheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(20, 12, 20, 20);
  l->setSpacing(10);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("loanGuarantorsTitle"));
  l->addWidget(title);
  rows_ = new QVBoxLayout;
  rows_->setSpacing(4);
  l->addLayout(rows_);
  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("loanAddGuarantor"));
  add_->setMinimumHeight(46);
  add_->setCursor(Qt::PointingHandCursor);
  connect(add_, &QPushButton::clicked, this, &LoanGuarantorsSheet::pickGuarantor);
  l->addWidget(add_);
  // The sheet follows the stored person; it keeps the menu's copy until one arrives.
  container.listen(
      loanPersonProvider(person_.id()), this,
      [this](AsyncCell<std::optional<db::LoanPerson>>& cell) {
        if (cell.value().hasValue() && cell.value().value()) person_ = *cell.value().value();
        rebuild();
      },
      true);
  container.listen(stringsProvider, this, [this](AppStrings&) {
    // Forgetting the last key forces the next rebuild() to redraw; a key holds at least two
    // numbers, so it can't equal an empty shown_.
    shown_.clear();
    rebuild();
  });
  rebuild();
}

void LoanGuarantorsSheet::fresh() {
  // The stored row, not the last delivered one: two quick changes must not undo each other.
  if (const auto row = container_->read(loanRepoProvider).getPerson(person_.id())) person_ = *row;
}

QList<LoanGuarantor> LoanGuarantorsSheet::guarantors() const { return decodeLoanGuarantors(person_.guarantorsJson()); }

QSet<QString> LoanGuarantorsSheet::excluded() const {
  // With person p and guarantors a and b this gives {p, a, b}, so the picker can leave out the
  // person himself and those already listed.
  QSet<QString> ids{person_.id()};
  for (const LoanGuarantor& g : guarantors()) ids.insert(g.id);
  return ids;
}

// Matching is by id, not by position: taking a out of [a, b, a] leaves [b]. When the write is
// refused the rows stay as they are, since nothing here edits them.
void LoanGuarantorsSheet::remove(const QString& id) {
  if (!container_) return;
  fresh();
  QList<LoanGuarantor> next;
  for (const LoanGuarantor& g : guarantors())
    if (g.id != id) next << g;
  writeLoanGuarantors(*container_, person_, next, this);
}

void LoanGuarantorsSheet::add(const LoanGuarantor& g) {
  if (!container_) return;
  fresh();
  QList<LoanGuarantor> next = guarantors();
  next << g;
  writeLoanGuarantors(*container_, person_, next, this);
}

void LoanGuarantorsSheet::pickGuarantor() {
  if (!container_) return;
  const auto biz = loanBusinessId(*container_);
  if (!biz) return;
  AnyPersonPickerOptions o;
  o.excludeIds = excluded();
  // The lambda captures nothing and takes its values as parameters: these are copied into the
  // coroutine frame, while captures would be gone with the temporary lambda once the coroutine
  // suspends.
  spawn([](QPointer<LoanGuarantorsSheet> self, QString biz, AnyPersonPickerOptions o) -> QCoro::Task<> {
    auto picking = showAnyPersonPicker(self, *self->container_, biz, o);
    const auto picked = co_await picking;
    // The sheet can be closed while the picker is open, so self is tested before it is used again;
    // a cancelled picker adds nothing.
    if (!self || !picked) co_return;
    self->add({picked->id, picked->name});
  }(this, *biz, o), this, QStringLiteral("loan guarantors add"));
}

void LoanGuarantorsSheet::rebuild() {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  // The JSON, the brightness and the language decide how the sheet looks. A change to the person's
  // address, say, arrives through the listener with the same key and stops at the comparison
  // below.
  const QString key = person_.guarantorsJson() + QString::number(int(t.brightness)) + QString::number(int(s.language()));
  if (key == shown_) return;
  shown_ = key;
  if (auto* title = findChild<QLabel*>(QStringLiteral("loanGuarantorsTitle"))) {
    title->setText(s[Txt::guarantors]);
    guarantorInk(title, t.ink, 18, 800);
  }
  // The layout items can be deleted at once, but the widgets wait for the event loop: the remove
  // button that set off this change may still be inside its clicked signal.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const QList<LoanGuarantor> list = guarantors();
  if (list.isEmpty()) {
    auto* none = new QLabel(loanText(s, "loanNoGuarantors", "Nobody is standing for him yet."), this);
    none->setObjectName(QStringLiteral("loanNoGuarantors"));
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    none->setContentsMargins(0, 12, 0, 12);
    guarantorInk(none, t.muted, 13.5);
    rows_->addWidget(none);
  }
  for (int i = 0; i < list.size(); ++i) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("loanGuarantorLine_%1").arg(i));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 4, 0, 4);
    h->setSpacing(12);
    auto* icon = new QLabel(row);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/handshake"), 20, t.primary, devicePixelRatioF()));
    h->addWidget(icon);
    auto* name = new QLabel(list[i].name.trimmed().isEmpty() ? QStringLiteral("\u2014") : list[i].name, row);
    guarantorInk(name, t.ink, 14.5, 600);
    h->addWidget(name, 1);
    auto* drop = new QToolButton(row);
    drop->setObjectName(QStringLiteral("loanGuarantorRemove_%1").arg(i));
    drop->setToolTip(s[Txt::remove]);
    drop->setAutoRaise(true);
    drop->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
    // Copied for each row, so the button still means the same guarantor if positions shift before
    // the click.
    const QString id = list[i].id;
    connect(drop, &QToolButton::clicked, this, [this, id] { remove(id); });
    h->addWidget(drop);
    rows_->addWidget(row);
  }
  add_->setText(s[Txt::addGuarantor]);
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/person_add"), 20, t.onBrand, devicePixelRatioF())));
  add_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; font-weight: 700; }")
                          .arg(t.brand.name(), t.onBrand.name()));
}

QCoro::Task<> showLoanGuarantorsSheet(QWidget* context, ProviderContainer& container, db::LoanPerson person) {
  QPointer<ProviderContainer> c(&container);
  // The builder holds its own copy of the person, so the sheet does not depend on the caller's
  // object.
  SheetBuilder build = [c, person]() -> QWidget* { return new LoanGuarantorsSheet(*c, person); };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  co_await showAppSheet(context, build, options);
}

}  // namespace qirvane
