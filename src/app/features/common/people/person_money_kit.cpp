/*
 * Draws and lays out the common parts of the money forms and leaves amounts, kinds and saving to
 * the form that uses them. Widgets are built once, by the builder functions and the two class
 * constructors; the render functions then push the current texts, colours and busy state into them
 * and can run any number of times. Theme colours are read at render time, so rendering again is
 * what brings a new theme in. User input goes back through the callbacks given at build time, and
 * the day picker and the page push are coroutines that finish later.
 */
#include "features/common/people/person_money_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/format/money_format.h"
#include "core/nav/nav_stack.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/reply_box.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// Labels draw with WindowText and buttons with ButtonText, so setting both lets one call serve
// either. The change is made on a copy of the widget's own palette, which keeps its other roles.
void personMoneyInk(QWidget* w, const QColor& c, qreal px, int weight) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  w->setPalette(p);
  w->setFont(walletFont(px, weight));
}

// The layout installs itself on `body`, which must not have one yet.
QVBoxLayout* personMoneyColumn(QWidget* body, int spacing) {
  body->setMaximumWidth(720);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(spacing);
  return column;
}

// The lock and the scrolled column have the same stretch, so whichever is visible fills the room
// between the bar and the save button. Both are left as they are here; the caller shows one and
// hides the other. `screen` must not have a layout yet.
PersonMoneyPage buildPersonMoneyPage(QWidget* screen, QWidget* bar, QWidget* lock, QWidget* body,
                                     const QString& saveName) {
  PersonMoneyPage page;
  page.scroll = centredScroll(screen, body, QString());
  page.save = new WalletSaveButton(screen);
  page.save->setObjectName(saveName);
  page.save->setMinimumHeight(52);
  auto* l = new QVBoxLayout(screen);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar);
  l->addWidget(lock, 1);
  l->addWidget(page.scroll, 1);
  auto* foot = new QHBoxLayout;
  foot->setContentsMargins(16, 8, 16, 16);
  foot->addWidget(page.save);
  l->addLayout(foot);
  return page;
}

void pickPersonMoneyDay(QWidget* owner, QDate initial, std::function<void(QDate)> picked, const QString& what) {
  // The lambda takes its values as parameters, not captures: parameters are copied into the
  // coroutine's frame, while the lambda object itself is gone once this statement ends and the
  // picker is still open.
  spawn([](QPointer<QWidget> self, QDate initial, std::function<void(QDate)> picked) -> QCoro::Task<> {
    // The upper bound is the first of January five years on, not the same day: throughout 2025 it
    // is 1 January 2030.
    const QDate today = Clock::current().now().toLocalTime().date();
    auto picking = pickDate(self, initial, QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
    const std::optional<QDate> d = co_await picking;
    // The owner may have been destroyed while the picker was open, and a picker closed without a
    // day gives nothing; in both cases `picked` is not called.
    if (self && d) picked(*d);
  }(owner, initial, std::move(picked)), owner, what);
}

QLineEdit* addPersonMoneyNote(QWidget* body, QVBoxLayout* column, const QString& name, std::function<void()> changed) {
  auto* note = new QLineEdit(body);
  note->setObjectName(name);
  note->setMinimumHeight(44);
  // textChanged also fires when code sets the text, so filling in a stored note runs `changed`
  // too. With `body` as context the connection ends when the body goes.
  QObject::connect(note, &QLineEdit::textChanged, body, [changed = std::move(changed)] { changed(); });
  column->addWidget(note);
  // The stretch takes the spare height and keeps the controls at the top, so the note has to be
  // the last control added to the column.
  column->addStretch(1);
  return note;
}

namespace {
// 13 above and below one line make the box as tall as a one-line field.
class PersonNoteBox : public ReplyBox {
 public:
  PersonNoteBox(QWidget* parent, int maxLines) : ReplyBox(1, maxLines, parent) { setViewportMargins(14, 13, 14, 13); }
};
}  // namespace

ReplyBox* newPersonNoteBox(QWidget* parent, int maxLines) {
  auto* note = new PersonNoteBox(parent, maxLines);
  // A longer text scrolls inside the last line without a bar of its own.
  note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  note->setMinimumHeight(44);
  paintPersonNoteBox(note);
  return note;
}

void paintPersonNoteBox(ReplyBox* note) {
  const SkyTokens& t = sky();
  note->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; color: %3; }")
                          .arg(t.card.name(), t.line.name(), t.ink.name()));
}

ReplyBox* addPersonMoneyNoteBox(QWidget* body, QVBoxLayout* column, const QString& name, std::function<void()> changed) {
  auto* note = newPersonNoteBox(body);
  note->setObjectName(name);
  QObject::connect(note, &QPlainTextEdit::textChanged, body, [changed = std::move(changed)] { changed(); });
  column->addWidget(note);
  column->addStretch(1);
  return note;
}

namespace {
// A template because QLineEdit and the note box share these calls by name but have no common base
// class that declares setPlaceholderText. While saving, both the note and the button are disabled,
// so the text cannot change and a second tap does nothing.
template <typename Note>
void renderFoot(Note* note, WalletSaveButton* save, const QString& placeholder, const QColor& fill, bool saving) {
  note->setPlaceholderText(placeholder);
  note->setEnabled(!saving);
  save->setFill(fill);
  save->setBusy(saving);
  save->setEnabled(!saving);
}
}  // namespace

void renderPersonMoneyFoot(QLineEdit* note, WalletSaveButton* save, const QString& placeholder, const QColor& fill,
                           bool saving) {
  renderFoot(note, save, placeholder, fill, saving);
}

// The box has its colours written into its style sheet, so it is painted again first; the line
// edit's overload has no such sheet to renew.
void renderPersonMoneyFoot(ReplyBox* note, WalletSaveButton* save, const QString& placeholder, const QColor& fill,
                           bool saving) {
  paintPersonNoteBox(note);
  renderFoot(note, save, placeholder, fill, saving);
}

// The sign is taken off before formatting and put in front afterwards: -1250 gives "-" followed by
// the text for 1250.
QString personSignedAmountText(qint64 paisa) {
  if (paisa == 0) return {};
  return (paisa < 0 ? QStringLiteral("-") : QString()) + rupeesFromPaisa(paisa < 0 ? -paisa : paisa);
}

QCoro::Task<bool> pushPersonMoneyPage(NavStack* stack, QWidget* page, const QString& name) {
  auto slot = stack->pushPage(page, name);
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  // A cancelled page, one closed without a value and one closed with false all answer false.
  co_return !r.cancelled && r.value && r.value->toBool();
}

PersonKindChips::PersonKindChips(const QString& namePrefix, const QList<std::pair<int, QString>>& kinds,
                                 std::function<void(int)> tapped, QWidget* parent)
    : QWidget(parent) {
  auto* cl = new QVBoxLayout(this);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(8);
  caption_ = new QLabel(this);
  cl->addWidget(caption_);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  for (const auto& [kind, key] : kinds) {
    auto* chip = new QPushButton(this);
    chip->setObjectName(namePrefix + key);
    chip->setMinimumHeight(44);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setProperty("kind", kind);
    // Each chip keeps its own copy of `tapped` and of its kind's number, so the constructor's
    // arguments need not outlive it.
    connect(chip, &QPushButton::clicked, this, [tapped, chipKind = kind] { tapped(chipKind); });
    row->addWidget(chip, 1);
    chips_ << chip;
  }
  cl->addLayout(row);
  sub_ = new QLabel(this);
  sub_->setWordWrap(true);
  cl->addWidget(sub_);
}

void PersonKindChips::render(const Look& look) {
  const SkyTokens& t = sky();
  personMoneyInk(caption_, t.muted, 12.5, 700);
  caption_->setText(look.caption);
  QColor tint = look.colour;
  tint.setAlphaF(0.10f);
  for (QPushButton* chip : chips_) {
    // The number stored on the chip at construction ties it to its kind. `label` and `icon` are
    // asked for hidden chips as well, so they must be set and must answer for each kind given to
    // the constructor, not just those in `offered`.
    const int k = chip->property("kind").toInt();
    chip->setVisible(look.offered.contains(k));
    const bool on = k == look.current;
    chip->setText(look.label(k));
    chip->setIcon(QIcon(IconRegistry::pixmap(look.icon(k), 18, on ? look.colour : t.muted, 2.0)));
    chip->setEnabled(look.enabled);
    chip->setStyleSheet(
        on ? QStringLiteral("QPushButton { background: %1; border: 1.4px solid %2; border-radius: 12px; color: %2; "
                            "font-weight: 700; padding: 6px; }")
                 .arg(tint.name(QColor::HexArgb), look.colour.name())
           : QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; color: %3; "
                            "font-weight: 600; padding: 6px; }")
                 .arg(t.card.name(), t.line.name(), t.ink.name()));
  }
  personMoneyInk(sub_, t.muted, 12.5);
  sub_->setText(look.sub);
  // Hidden when empty, so no blank line or spacing is left under the chips.
  sub_->setVisible(!look.sub.isEmpty());
}

PersonNoAccountCard::PersonNoAccountCard(const QString& personName, const QString& namePrefix, QWidget* parent)
    : QWidget(parent), personName_(personName) {
  setObjectName(namePrefix + QStringLiteral("Who"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* wl = new QHBoxLayout(this);
  wl->setContentsMargins(14, 12, 14, 12);
  wl->setSpacing(12);
  avatar_ = new AvatarCircle(personName_, 22, std::nullopt, this);
  wl->addWidget(avatar_, 0, Qt::AlignTop);
  auto* wt = new QVBoxLayout;
  wt->setSpacing(3);
  name_ = new QLabel(this);
  name_->setObjectName(namePrefix + QStringLiteral("WhoName"));
  // The small minimum width lets a long name give way to the tile beside it. The full name is
  // handed to the eliding helper here once, and render changes just the label's ink.
  name_->setMinimumWidth(40);
  new ElideLabelText(name_, personName_);
  sub_ = new QLabel(this);
  sub_->setWordWrap(true);
  why_ = new QLabel(this);
  why_->setObjectName(namePrefix + QStringLiteral("NoAccount"));
  why_->setWordWrap(true);
  wt->addWidget(name_);
  wt->addWidget(sub_);
  wt->addWidget(why_);
  wl->addLayout(wt, 1);
  tile_ = new QLabel(this);
  tile_->setFixedSize(36, 36);
  tile_->setAlignment(Qt::AlignCenter);
  wl->addWidget(tile_, 0, Qt::AlignTop);
}

void PersonNoAccountCard::render(const QString& sub, const QString& why, const QColor& colour, const QString& icon) {
  const SkyTokens& t = sky();
  // The sheet is tied to the object name given in the constructor, which keeps the border and
  // background from spreading to the labels inside.
  setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                    .arg(objectName(), t.card.name(), t.line.name()));
  personMoneyInk(name_, t.ink, 15, 700);
  personMoneyInk(sub_, t.muted, 12.5);
  sub_->setText(sub);
  sub_->setVisible(!sub.isEmpty());
  personMoneyInk(why_, t.muted, 12, 600);
  why_->setText(QStringLiteral("\u24D8  ") + why);
  QColor fill = colour;
  fill.setAlphaF(0.12f);
  tile_->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(fill.name(QColor::HexArgb)));
  tile_->setPixmap(IconRegistry::pixmap(icon, 20, colour, 2.0));
}

}  // namespace qirvane
