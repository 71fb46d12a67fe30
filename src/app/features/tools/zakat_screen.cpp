/*
 * Shows the owner the zakat due on the business's worth, with a reminder switch and a history of
 * saved workings; staff see a lock instead. follow() ties the screen to one owner flag, business
 * and day, and its listeners copy incoming values into plain fields and schedule a render.
 * render() then rebuilds the whole column from those fields. Edits go the other way: a sheet or
 * menu returns a choice, an apply method writes it through runUserWrite, and the new value comes
 * back through the same listeners. The sheets are coroutines that outlive the call that opened
 * them, so they hold the screen by a guarded pointer and test it again after each wait.
 */
#include "features/tools/zakat_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <QLabel>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/clock_step.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/zakat/zakat_reminders.h"
#include "core/repos/zakat_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/confirm_danger.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/home/insight_providers.h"
#include "features/common/money/worth_parts.h"
#include "features/common/kit/calc_formatters.h"
#include "features/common/kit/calc_kit.h"
#include "features/tools/zakat_support.h"
#include "features/common/money/money_screen_kit.h"
#include "core/nav/app_router.h"

namespace qirvane {

// ---- drawings ----

QPainterPath ArchBackdropPainter::archPath(const QSizeF& box) {
  // The arch scales with the box up to a cap. A box of 400 by 236 gives a = min(192, 180) = 180, b
  // = min(193.5, 168) = 168 and left = 110, so the sides run from y 178 up to y 100 and the
  // semicircle tops out at y 10. The path stays open at the foot, so a stroke draws no floor.
  const qreal w = box.width(), h = box.height();
  const qreal a = std::min(0.48 * w, 180.0);
  const qreal b = std::min(0.82 * h, 168.0);
  const qreal left = (w - a) / 2;
  QPainterPath path;
  path.moveTo(left, b + 10);
  path.lineTo(left, 10 + a / 2);
  // The semicircle over the top, from the left side to the right one.
  path.arcTo(QRectF(left, 10, a, a), 180, -180);
  path.lineTo(left + a, b + 10);
  return path;
}

// Both strengths multiply the alpha of the given colour, so a half transparent colour gives a
// fainter lattice and arch in the same proportion.
void ArchBackdropPainter::paint(QPainter& p, const QSizeF& box) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  QColor lattice = color_;
  lattice.setAlphaF(color_.alphaF() * 0.13);
  p.setPen(QPen(lattice, 1));
  // Circles of radius 12.6 on a grid of 30 leave a gap of 4.8 between neighbours. The loops run
  // one step past the box so the right and bottom edges are covered too, which means the circles
  // spill over the box and the caller has to clip.
  for (qreal x = 0; x <= box.width() + 30; x += 30)
    for (qreal y = 0; y <= box.height() + 30; y += 30) p.drawEllipse(QPointF(x, y), 12.6, 12.6);
  QColor arch = color_;
  arch.setAlphaF(color_.alphaF() * 0.32);
  p.setPen(QPen(arch, 1.4));
  p.drawPath(archPath(box));
  p.restore();
}

// A full disc with a smaller disc taken out, shifted right and slightly up. For a box of 26 the
// radius is 13, and the cut has radius 11.44 with its centre moved by 5.98 and -2.08. The cut
// reaches past the outer edge, so the shape opens to the upper right and is thickest on the left.
QPainterPath CrescentPainter::crescentPath(const QSizeF& box) {
  const qreal r = std::min(box.width(), box.height()) / 2;
  const QPointF c(box.width() / 2, box.height() / 2);
  QPainterPath outer;
  outer.addEllipse(c, r, r);
  QPainterPath cut;
  cut.addEllipse(c + QPointF(0.46 * r, -0.16 * r), 0.88 * r, 0.88 * r);
  return outer.subtracted(cut);
}

void CrescentPainter::paint(QPainter& p, const QSizeF& box) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawPath(crescentPath(box));
  p.restore();
}

namespace {

// A crescent in a small box.
class ZakatCrescent : public QWidget {
 public:
  // The fixed size is also the box handed to the painter, so the crescent fills the widget.
  ZakatCrescent(QColor color, int size, QWidget* parent = nullptr) : QWidget(parent), painter_(std::move(color)) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    painter_.paint(p, QSizeF(size()));
  }

 private:
  CrescentPainter painter_;
};

// An on/off switch: a rounded track and a round knob, drawn in the money colour when on.
class ZakatSwitch : public QCheckBox {
 public:
  // Carries no text; the screen gives it an accessible name, without which a screen reader would
  // have nothing to say for it.
  ZakatSwitch() { setCursor(Qt::PointingHandCursor); }
  QSize sizeHint() const override { return QSize(46, 28); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is centred when a layout makes the widget larger than 46 by 28, and the inset
    // leaves room for the focus ring. At the plain size it spans x 1 to 45 and is 22 high.
    const QRectF track = QRectF(0, 0, 46, 28).translated((width() - 46) / 2.0, (height() - 28) / 2.0).adjusted(1, 3, -1, -3);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? money().positive : controls::withAlpha(sky().muted, 0.35));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is 4 smaller than the track, which leaves a margin of 2 on each side. With a track
    // 22 high it is 18 wide and starts at x 3 when off and at x 25 when on.
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
    if (hasFocus()) {
      p.setPen(QPen(sky().brand, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), track.height() / 2 + 2, track.height() / 2 + 2);
    }
  }
  // The stock check box takes clicks on the style's indicator and label area, which does not match
  // this drawing, so the whole widget is made to respond.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

QFont zakatFont(qreal px, int weight) { return controls::fontPx(px, weight); }

// The shared way this screen makes a text: size, weight, colour, a limit on lines and an
// alignment. The label has no parent yet; the layout it is added to gives it one.
AutoText* zakatLabel(const QString& text, qreal px, int weight, const QColor& color, int lines = 1,
                     Qt::Alignment align = Qt::AlignLeft) {
  auto c = controls::labelContent(text, zakatFont(px, weight), color, lines);
  c.align = align;
  return new AutoText(c);
}

// The sheet of one text: a title, a field, "Save" and an optional second button that
// closes with a marker.
class ZakatTextSheet : public QWidget {
 public:
  // One sheet serves two uses. With money set it builds the worth field and fills field_;
  // otherwise it builds the note field and fills note_. Exactly one of the two pointers is set,
  // and text() relies on that to find the right one.
  ZakatTextSheet(const QString& title, const QString& value, const QString& hint, bool money, const QString& currency,
                 const QString& save, const QString& other, const QString& otherMarker)
      : QWidget(nullptr) {
    setObjectName(QStringLiteral("zakatSheet"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(18, 14, 18, 18);
    l->setSpacing(12);
    l->addWidget(zakatLabel(title, 17, 800, sky().ink, 2));
    if (money) {
      // The field's label over it, the same words as its hint.
      AutoText* label = zakatLabel(hint, 13, 700, sky().muted, 1);
      label->setObjectName(QStringLiteral("zakatWorthLabel"));
      l->addWidget(label);
      auto* f = new AutoFormField(this);
      f->setObjectName(QStringLiteral("zakatWorthField"));
      // The validator groups the digits as the user types and is owned by the field, so it goes
      // when the field does.
      f->setValidator(new MoneyGroupFormatter(currency, f));
      f->setText(value);
      f->setPlaceholderText(hint);
      f->setMinimumHeight(calcStyle().fieldHeight);
      field_ = f;
      l->addWidget(f);
      connect(f, &QLineEdit::returnPressed, this, [this] { close(text()); });
    } else {
      // The kit's text field: one line that grows to three as the note does.
      auto* f = new AutoFormField(this);
      f->setObjectName(QStringLiteral("zakatNoteField"));
      f->setText(value);
      CalcFieldSpec spec;
      spec.hint = hint;
      spec.maxLines = 3;
      l->addWidget(new CalcField(f, spec, this));
      note_ = f;
    }
    auto* ok = new QPushButton(save, this);
    ok->setObjectName(QStringLiteral("zakatSheetSave"));
    ok->setProperty("qirvaneButton", QStringLiteral("filled"));
    ok->setMinimumHeight(48);
    connect(ok, &QPushButton::clicked, this, [this] { close(text()); });
    l->addWidget(ok);
    if (!other.isEmpty()) {
      auto* b = new QPushButton(other, this);
      b->setObjectName(QStringLiteral("zakatSheetOther"));
      b->setProperty("qirvaneButton", QStringLiteral("text"));
      b->setMinimumHeight(44);
      // The marker travels back through the same string as typed text, so it must be something the
      // field's user would not enter. The code that receives the result has to compare it before
      // reading the text as an amount.
      connect(b, &QPushButton::clicked, this, [this, otherMarker] { close(otherMarker); });
      l->addWidget(b);
    }
  }
  QString text() const { return field_ ? field_->text() : note_ ? note_->text() : QString(); }

 private:
  // Popping the sheet with a value is what ends the wait in askZakatText. An empty string is still
  // a value here and differs from dismissing the sheet.
  void close(const QString& value) {
    if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(value));
  }
  QLineEdit* field_ = nullptr;
  AutoFormField* note_ = nullptr;
};

// Opens the sheet and waits for its text. The parameters are taken by value because a coroutine
// goes on after its caller has returned, when references to the caller's strings would dangle.
QCoro::Task<std::optional<QString>> askZakatText(QWidget* context, QString title, QString value, QString hint,
                                                 bool money, QString currency, QString save, QString other,
                                                 QString marker, SheetIntent intent = SheetIntent::form) {
  SheetOptions options;
  options.intent = intent;
  options.showDragHandle = true;
  auto opening = showAppSheet(
      context,
      [=] { return new ZakatTextSheet(title, value, hint, money, currency, save, other, marker); }, options);
  const NavResult r = co_await opening;
  // Dismissing the sheet gives no value at all, while saving an empty field gives an empty string.
  // Callers need the difference: an empty note clears the stored one, a dismissed sheet changes
  // nothing.
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toString();
}

// Asks for the owner's own worth. The second button returns "__clear__", which zakatWorthEditOf
// turns into a return to the app's figure.
QCoro::Task<> runZakatWorthSheet(QPointer<ZakatScreen> self, QString title, QString value, QString hint,
                                 QString currency, QString save, QString useApp) {
  auto asking = askZakatText(self, title, value, hint, true, currency, save, useApp, QStringLiteral("__clear__"));
  const std::optional<QString> text = co_await asking;
  // The screen may have been closed while the sheet was open, so self is tested after the wait and
  // not before it.
  if (!text || !self) co_return;
  self->applyWorthText(*text);
}

// Keeps its own copy of the record, so the note goes to the row the menu was opened on even if the
// history list has been replaced meanwhile. It passes no second button, so the marker is left
// empty.
QCoro::Task<> runZakatNoteSheet(QPointer<ZakatScreen> self, db::ZakatRecord record, QString title, QString hint,
                                QString save) {
  auto asking = askZakatText(self, title, record.note().value_or(QString()), hint, false, QString(), save, QString(),
                             QString());
  const std::optional<QString> text = co_await asking;
  if (!text || !self) co_return;
  self->applyNote(record, *text);
}

// The explanation: title and three paragraphs, scrolling.
class ZakatExplainSheet : public QWidget {
 public:
  // The text sits in a scroll area whose horizontal bar is off, so long paragraphs wrap and scroll
  // downwards. The first paragraph takes the main ink colour and the rest the muted one.
  ZakatExplainSheet(const QString& title, const QStringList& paragraphs) : QWidget(nullptr) {
    setObjectName(QStringLiteral("zakatExplainSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(20, 16, 20, 22);
    l->setSpacing(12);
    l->addWidget(zakatLabel(title, 18, 800, sky().ink, 2));
    for (int i = 0; i < paragraphs.size(); ++i)
      l->addWidget(zakatLabel(paragraphs.at(i), 14, 400, i == 0 ? sky().ink : sky().muted, 12));
    l->addStretch(1);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
  }
};

// Asks first and deletes afterwards. The container is held by its own guarded pointer, because the
// screen and the container can each go away during the wait.
QCoro::Task<> runZakatDelete(QPointer<ZakatScreen> self, QPointer<ProviderContainer> container,
                             db::ZakatRecord record, QString message, QString title, QString del) {
  // A working goes to the trash: the confirm button is drawn in the danger colour.
  auto asking = confirmDangerDialog(self, message, title, del);
  const bool yes = co_await asking;
  if (!yes || !self || !container) co_return;
  // Read after the dialog and not before it, so the deletion is booked to whoever is signed in
  // when it happens; with nobody signed in nothing is written.
  const auto user = currentUserId();
  if (!user || user->isEmpty()) co_return;
  (void)runUserWrite(self, [&] { container->read(zakatRepoProvider).remove(record, *user); }, QStringLiteral("zakat delete"));
}

// Returns the query as a function, since the database watch runs it later and on a connection of
// its choosing. The business id is therefore captured by value. Rows with a deleted_at are left
// out, which is how a trashed working leaves the history, and created_at settles the order of two
// workings with the same date.
std::function<QList<db::ZakatRecord>(sqlite::Connection&)> zakatRecordsQuery(const QString& businessId) {
  return [businessId](sqlite::Connection& conn) {
    return query::queryList<db::ZakatRecordsTable>(
        conn,
        QStringLiteral("SELECT * FROM zakat_records WHERE business_id = ? AND deleted_at IS NULL ORDER BY as_of_date "
                       "DESC, created_at DESC"),
        businessId);
  };
}

}  // namespace

// ---- hero ----

ZakatArchHero::ZakatArchHero(std::optional<qint64> zakatPaisa, std::optional<qint64> worthPaisa, QString currency,
                             QString status, const Strings& s, QWidget* parent)
    : QWidget(parent), status_(std::move(status)) {
  setObjectName(QStringLiteral("zakatHero"));
  const auto& x = s.extraTexts();
  caption_ = textOr(x, QStringLiteral("zkYourZakat"), QStringLiteral("Your zakat")).toUpper() + QStringLiteral(" · ") +
             zakatRateLabel();
  amount_ = zakatPaisa ? formatPaisaTenths(*zakatPaisa, currency) : QStringLiteral("—");
  worth_ = QString(textOr(x, QStringLiteral("zkOnWorth"), QStringLiteral("On business worth of {amount}")))
               .replace(QStringLiteral("{amount}"), worthPaisa ? formatPaisa(*worthPaisa, currency) : QStringLiteral("—"));
  setMinimumHeight(236);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Draws everything by hand from top to bottom, with y as the running position: the crescent, three
// lines of text, then the pill. A new element has to move y on by its own height, and the minimum
// height set in the constructor must still hold the whole stack.
void ZakatArchHero::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath card;
  card.addRoundedRect(r, 26, 26);
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, sky().heroStart);
  g.setColorAt(1, money().positive.darker(sky().brightness == Brightness::dark ? 160 : 130));
  p.fillPath(card, g);
  p.save();
  // The backdrop draws past its box, so it is clipped to the rounded card. The save and restore
  // around it keep the clip and the shifted origin away from the drawing that follows.
  p.setClipPath(card);
  p.translate(r.topLeft());
  ArchBackdropPainter(Qt::white).paint(p, r.size());
  p.restore();
  const qreal w = r.width();
  const qreal cx = r.center().x();
  qreal y = r.top() + 22;
  p.save();
  p.translate(cx - 13, y);
  CrescentPainter(QColor(0xFF, 0xE0, 0x8A)).paint(p, QSizeF(26, 26));
  p.restore();
  y += 26 + 10;
  // Draws one centred line at y and moves y down by its height. The font is a copy, so shrinking
  // it here does not touch the caller's.
  auto line = [&](const QString& text, QFont f, const QColor& color, qreal maxW) {
    QFontMetricsF fm(f);
    // Shrinks the text to fit the width (down to half its size).
    const qreal base = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
    qreal size = base;
    // Goes down one unit at a time and stops at half the base size: the amount starts at 36 and
    // does not go below 18. Text that is still too wide is then cut with an ellipsis.
    while (fm.horizontalAdvance(text) > maxW && size > base / 2) {
      size -= 1;
      if (f.pixelSize() > 0) f.setPixelSize(int(size));
      else f.setPointSizeF(size);
      fm = QFontMetricsF(f);
    }
    p.setFont(f);
    p.setPen(color);
    const QString shown = fm.elidedText(text, Qt::ElideRight, maxW);
    p.drawText(QRectF(r.left(), y, w, fm.height()), Qt::AlignHCenter | Qt::AlignVCenter, shown);
    // Uses the height of the shrunk font, so a long amount in smaller type pulls the lines below
    // it up.
    y += fm.height();
  };
  QColor soft = Qt::white;
  soft.setAlphaF(0.82);
  QFont cap = zakatFont(11.5, 800);
  cap.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
  line(caption_, cap, soft, w - 32);
  y += 4;
  line(amount_, zakatFont(36, 900), Qt::white, w - 32);
  y += 2;
  line(worth_, zakatFont(13, 600), soft, w - 32);
  y += 12;
  // The status pill.
  const QFont pf = zakatFont(12, 700);
  const QFontMetricsF fm(pf);
  // The 28 added to the text is the 14 of padding on each side used when the text is drawn, and
  // the three numbers must change together. A long status stops at the card's width less 32 and is
  // elided.
  const qreal pw = std::min(fm.horizontalAdvance(status_) + 28, w - 32);
  const QRectF pill(cx - pw / 2, y, pw, fm.height() + 12);
  QColor fill = Qt::white;
  fill.setAlphaF(0.18);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  p.setFont(pf);
  p.setPen(Qt::white);
  p.drawText(pill.adjusted(14, 0, -14, 0), Qt::AlignCenter, fm.elidedText(status_, Qt::ElideRight, pill.width() - 28));
}

// ---- own worth ----

ZakatWorthEdit zakatWorthEditOf(const QString& text) {
  ZakatWorthEdit e;
  // Compared before parsing, because the marker is not an amount and would otherwise fall through
  // to the "nothing entered" case.
  if (text == QLatin1String("__clear__")) {
    e.clear = true;
    return e;
  }
  qint64 v = paisaFromText(text);
  // The sign is taken from the first character that is not a space, so an amount typed after
  // leading spaces still counts as negative when it begins with a minus.
  QString lead = text;
  while (!lead.isEmpty() && lead.at(0).isSpace()) lead.remove(0, 1);
  if (lead.startsWith(u'-')) v = -v;
  // A result of 0 is ambiguous, so the digits decide: "0" holds one and is stored as a worth of
  // zero, while a blank field or a lone minus holds none and leaves the worth unset.
  const bool digits = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
  if (v != 0 || digits) e.worth = v;
  return e;
}

// ---- screen ----

ZakatScreen::ZakatScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ZakatScreen"));
  page_ = buildToolsPage(this, QStringLiteral("Zakat"));
  page_.body->setMaximumWidth(760);
  // Made with an empty tooltip; render() fills it in, so it follows the language.
  info_ = page_.bar->addAction(QStringLiteral("zakatExplainDoor"), QStringLiteral("outlined/info"), QString());
  connect(info_, &QToolButton::clicked, this, [this] { explain(); });
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(insightsOwnerProvider, this, [this](bool&) { follow(); });
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { follow(); });
  // The business's currency follows its row while the screen is open.
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>&) {
    if (!container_) return;
    // The business list can change for many reasons, so the page is drawn again only when the
    // currency itself differs.
    const QString currency = toolsCurrency(*container_);
    if (currency == currency_) return;
    currency_ = currency;
    scheduleRender();
  });
  // Each step of the clock: a reminder's time passed names the next one, and a new day
  // takes the new day's worth.
  onClockStep(container, this, [this](const ClockStep&) { follow(); });
  follow();
}

ZakatScreen::~ZakatScreen() = default;

QString ZakatScreen::t(const Strings& s, const char* key) const { return keyedText(s, key, key); }

// The one place the screen's worth and zakat are worked out, used by render() and by the edit
// sheet so both show the same figure. customLoaded_ goes along because custom_ is empty both when
// no own number is stored and when the preference has not been read yet.
ZakatToday ZakatScreen::today() const {
  // Until the choice of parts has arrived, all parts count.
  const QSet<QString> on = enabled_.value_or(QSet<QString>(worthPartKeys().cbegin(), worthPartKeys().cend()));
  return zakatTodayOf(owner_, worthTotalOf(on, comps_), customLoaded_, custom_);
}

// Used for the hero's status and for the reminder card's second line, so the two name the same day
// in the same words.
QString ZakatScreen::reminderLabel(const Strings& s, const ZakatReminderSlot& next) const {
  return fill(t(s, "zkRamadanDay"), {{QStringLiteral("{n}"), QString::number(next.day)}}) + QStringLiteral(" · ") +
         formatDateShortYear(next.dueAt);
}

// Points the screen at the current owner flag, business and day. It is called for each clock step
// and each change of owner or business, and does the heavy work only when one of those three has
// really changed.
void ZakatScreen::follow() {
  if (!container_) return;
  ProviderContainer& c = *container_;
  const bool owner = c.read(insightsOwnerProvider);
  const QString biz = c.read(activeBusinessIdProvider).value().value_or(QString());
  const QDate day = insightToday();
  const QString key = QStringList{owner ? QStringLiteral("1") : QStringLiteral("0"), biz, day.toString(Qt::ISODate)}
                          .join(u'|');
  // Nothing to load again, but the page is still redrawn: a clock step within the same day can
  // make a reminder pass, and render() then looks up the next one.
  if (key == followed_) {
    scheduleRender();
    return;
  }
  followed_ = key;
  // The listeners below are tied to ctx_, so deleting it ends those of the previous business or
  // day. This comes before the fields are reset, or a late value from the old business could land
  // in the new one's fields.
  delete ctx_.data();
  ctx_ = new QObject(this);
  QObject* ctx = ctx_;
  owner_ = owner;
  biz_ = biz;
  enabled_.reset();
  comps_ = {};
  agrees_ = true;
  // With no business no preference will ever arrive, so the own number counts as read and the
  // reminders as on. With a business both start as unread: customLoaded_ is false and remindersOn_
  // is empty until their listeners report.
  customLoaded_ = biz.isEmpty();
  custom_.reset();
  remindersOn_ = biz.isEmpty() ? std::optional<bool>(true) : std::nullopt;
  records_.clear();
  recordsLoaded_ = !owner || biz.isEmpty();
  worthPref_.reset();
  remindPref_.reset();
  recordsWatch_.reset();
  currency_ = toolsCurrency(c);
  // The worth figures are followed for the owner alone, as staff see nothing but the lock.
  if (owner) {
    const InsightRange r = zakatTodayRange();
    c.listen(
        worthComponentsProvider, ctx,
        [this](AsyncCell<QSet<QString>>& cell) {
          // While the cell holds no value enabled_ goes back to empty, which today() reads as all
          // parts switched on.
          enabled_ = cell.value().hasValue() ? std::optional(cell.value().value()) : std::nullopt;
          scheduleRender();
        },
        true);
    // The range belongs to the day in the key, so a new day goes through the full path of follow()
    // and listens to that day's worth in place of the old one.
    c.listen(
        worthComponentsOfDayProvider(r), ctx,
        [this](WorthComponents& comps) {
          comps_ = comps;
          scheduleRender();
        },
        true);
    c.listen(
        worthTodayMatchesCachesProvider, ctx,
        [this](bool& agrees) {
          agrees_ = agrees;
          scheduleRender();
        },
        true);
  }
  if (!biz.isEmpty()) {
    UserPrefs& prefs = c.read(userPrefsProvider);
    worthPref_ = prefs.watch(zakatWorthPrefKey(biz));
    // A report with no stored value also marks the preference as loaded: it says there is no own
    // number, which differs from not having heard yet.
    worthPref_->listen(ctx, [this](const std::optional<QString>& v) {
      customLoaded_ = true;
      custom_ = zakatWorthFrom(v);
      scheduleRender();
    });
    remindPref_ = prefs.watch(zakatRemindersPrefKey(biz));
    remindPref_->listen(ctx, [this](const std::optional<QString>& v) {
      remindersOn_ = zakatRemindersOnFrom(v);
      scheduleRender();
    });
    if (owner) {
      recordsWatch_ = c.read(dbProvider).watchInBackground<QList<db::ZakatRecord>>(zakatRecordsQuery(biz));
      // Each report carries the full list, so it replaces records_ as a whole and a deleted or
      // changed row needs no separate handling.
      recordsWatch_->listen(ctx, [this](const QList<db::ZakatRecord>& rows) {
        records_ = rows;
        recordsLoaded_ = true;
        scheduleRender();
      });
    }
  }
  scheduleRender();
}

// Brings the stored zakat reminders in line with the preference. render() calls it each time, and
// it returns early until there is an owner, a business, a signed-in user and a known reminder
// setting.
void ZakatScreen::syncSchedule() {
  if (synced_ || !container_ || !owner_ || biz_.isEmpty()) return;
  const auto user = currentUserId();
  // An unread setting has to stop here. Further down an empty value counts as on, so going ahead
  // too early could set reminders the user has switched off.
  if (!user || user->isEmpty() || !remindersOn_) return;
  // Set before the work is queued and not after it, since a second render could come before the
  // queued call runs and would queue it again.
  synced_ = true;
  QPointer<ZakatScreen> self(this);
  // Queued so the database work starts after the current render has returned to the event loop,
  // not in the middle of building the page.
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self || !self->container_) return;
        ProviderContainer& c = *self->container_;
        const Strings* s = &*c.read(stringsProvider);
        try {
          ensureZakatReminders(*currentUserId(), self->biz_, c.read(dbProvider),
                               [s](int day) { return zakatWish(*s, day); }, self->remindersOn_.value_or(true),
                               c.read(reminderRepoProvider));
        } catch (const std::exception&) {
          // Swallowed: the next opening compares against what is stored.
        }
      },
      Qt::QueuedConnection);
}

// Stores a working with the worth as it was shown and whether that was the owner's own number.
// Without a business or a signed-in user it does nothing, and the confirmation appears only when
// the write reports success.
void ZakatScreen::save(qint64 worthPaisa, bool custom) {
  if (!container_ || biz_.isEmpty()) return;
  const auto user = currentUserId();
  if (!user || user->isEmpty()) return;
  const Strings& s = *container_->read(stringsProvider);
  if (runUserWrite(this, [&] { container_->read(zakatRepoProvider).save(*user, biz_, custom, worthPaisa); },
                   QStringLiteral("zakat save")))
    showSnack(this, t(s, "zkSaved"));
}

// Stores the new setting and passes the wording for each day's reminder, in the current language,
// along with it.
void ZakatScreen::flipReminders(bool on) {
  if (!container_) return;
  const Strings* s = &*container_->read(stringsProvider);
  // A failed write leaves the switch showing the stored preference.
  (void)runUserWrite(this, [&] { setZakatRemindersOn(*container_, on, [s](int day) { return zakatWish(*s, day); }); },
                     QStringLiteral("zakat reminders"));
  // The check box has already flipped itself by the time this runs. After a failed write no
  // preference change is reported, so this redraw is what rebuilds the switch from remindersOn_.
  scheduleRender();
}

// Writes the own number, or removes it when the second button was pressed. It does not touch
// custom_ itself: the preference watch set up in follow() reports the stored value and redraws.
void ZakatScreen::applyWorthText(const QString& text) {
  if (!container_) return;
  const ZakatWorthEdit e = zakatWorthEditOf(text);
  // Neither cleared nor a number, such as a blank field: the stored worth stays as it was.
  if (!e.clear && !e.worth) return;
  (void)runUserWrite(this, [&] { setZakatCustomWorth(*container_, e.clear ? std::nullopt : e.worth); },
                     QStringLiteral("zakat worth"));
}

void ZakatScreen::applyNote(const db::ZakatRecord& record, const QString& text) {
  if (!container_) return;
  // A note of nothing but spaces is stored as no note, not as an empty string.
  const QString note = text.trimmed();
  (void)runUserWrite(this, [&] {
    container_->read(zakatRepoProvider).setNote(record, note.isEmpty() ? std::nullopt : std::optional<QString>(note));
  }, QStringLiteral("zakat note"));
}

void ZakatScreen::togglePaid(const db::ZakatRecord& record) {
  // The new state is the opposite of the one in the copy the menu was opened with. The row's chip
  // changes when the records watch reports the updated list.
  if (!container_) return;
  (void)runUserWrite(this, [&] { container_->read(zakatRepoProvider).setPaid(record, !record.paid()); },
                     QStringLiteral("zakat paid"));
}

// Builds the three actions for a saved working. Each handler keeps its own copy of the record and
// a guarded pointer to the screen, because the list may be rebuilt or the screen closed while the
// menu is open.
void ZakatScreen::openRowMenu(const db::ZakatRecord& record) {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  QPointer<ZakatScreen> self(this);
  QList<SheetAction> actions;
  SheetAction paid;
  paid.icon = record.paid() ? QStringLiteral("outlined/remove_done") : QStringLiteral("outlined/check_circle");
  paid.label = record.paid() ? t(s, "zkMarkNotPaid") : t(s, "zkMarkPaid");
  paid.key = QStringLiteral("zakatRowPaid");
  paid.onSelect = [self, record] {
    if (self) self->togglePaid(record);
  };
  SheetAction note;
  note.icon = QStringLiteral("outlined/edit_note");
  note.label = t(s, "zkNote");
  note.key = QStringLiteral("zakatRowNote");
  note.onSelect = [self, record] {
    if (self) self->editNote(record);
  };
  SheetAction del;
  del.icon = QStringLiteral("outlined/delete");
  del.label = s[Txt::deleteAction];
  del.danger = true;
  del.key = QStringLiteral("zakatRowDelete");
  del.onSelect = [self, record] {
    if (self) self->confirmDelete(record);
  };
  actions << paid << note << del;
  spawn(showActionSheet(this, actions), this, QStringLiteral("zakat row menu"));
}

// Starts the field from the figure now on show, whether it is the app's or the owner's. Pressing
// save without a change still stores an own number, because the text holds digits; going back to
// the app's figure takes the second button.
void ZakatScreen::editWorth() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const qint64 current = today().shown.value_or(0);
  const QString value = MoneyGroupFormatter::group(rupeesFromPaisa(current), currency_);
  spawn(runZakatWorthSheet(this, t(s, "zkEditTitle"), value, t(s, "zkWorth"), currency_, s[Txt::save], t(s, "zkUseApp")),
        this, QStringLiteral("zakat worth"));
}

void ZakatScreen::editNote(const db::ZakatRecord& record) {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  spawn(runZakatNoteSheet(this, record, t(s, "zkNote"), t(s, "zkNoteHint"), s[Txt::save]), this,
        QStringLiteral("zakat note"));
}

// The texts are copied into the builder, so the sheet does not depend on the screen's strings once
// it has been asked for.
void ZakatScreen::explain() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const QString title = t(s, "zkExplainTitle");
  const QStringList paragraphs{t(s, "zkExplainBody"), t(s, "zkDateNote"), t(s, "zkExplainNote")};
  SheetOptions options;
  options.intent = SheetIntent::menu;
  options.showDragHandle = true;
  openAppSheet(this, [title, paragraphs] { return new ZakatExplainSheet(title, paragraphs); }, options);
}

// The question names the zakat amount stored in the record, so the user can tell which working is
// about to go.
void ZakatScreen::confirmDelete(const db::ZakatRecord& record) {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const QString message = fill(t(s, "zkDeleteBody"), {{QStringLiteral("{amount}"), formatPaisaTenths(record.zakatPaisa(), currency_)}});
  spawn(runZakatDelete(this, container_, record, message, t(s, "zkDeleteTitle"), s[Txt::deleteAction]), this,
        QStringLiteral("zakat delete"));
}

// Rebuilds the page from the fields alone and waits for nothing, so it can run at any stage of
// loading; figures that have not arrived show as dashes. The bar is kept and restyled, while the
// column is emptied and filled anew.
void ZakatScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(t(s, "zkTitle"));
  info_->setToolTip(t(s, "zkExplainTitle"));
  info_->setVisible(owner_);
  clearColumn(page_.column);
  // The old hero was in the column just cleared, and the staff branch below returns without making
  // a new one, so the pointer must not keep its old value.
  hero_ = nullptr;
  // Returning here also skips syncSchedule() at the end, so a staff visit does not touch the
  // reminders.
  if (!owner_) {
    page_.column->addStretch(1);
    auto* lock = new QLabel(page_.body);
    lock->setObjectName(QStringLiteral("zakatLock"));
    lock->setAlignment(Qt::AlignCenter);
    lock->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 44, sky().muted, devicePixelRatioF()));
    page_.column->addWidget(lock);
    page_.column->addSpacing(12);
    auto* text = zakatLabel(s[Txt::noAccessToThis], 15, 600, sky().muted, 3, Qt::AlignCenter);
    text->setObjectName(QStringLiteral("zakatLockText"));
    page_.column->addWidget(text);
    page_.column->addStretch(1);
    return;
  }
  QPointer<ZakatScreen> self(this);
  const ZakatToday z = today();
  // An unread setting counts as on for display. With no next slot the hero shows the
  // "zkRemindersOff" text and the reminder card falls back to its general line.
  const std::optional<ZakatReminderSlot> next =
      remindersOn_.value_or(true) ? nextZakatReminder() : std::optional<ZakatReminderSlot>();

  // 1. The hero.
  const QString status = next ? fill(t(s, "zkNext"), {{QStringLiteral("{day}"), reminderLabel(s, *next)}})
                              : t(s, "zkRemindersOff");
  hero_ = new ZakatArchHero(z.zakat, z.shown, currency_, status, s, page_.body);
  page_.column->addWidget(hero_);
  page_.column->addSpacing(14);

  // 2. The worth card.
  {
    auto* inner = new QWidget;
    auto* l = new QVBoxLayout(inner);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    figures->addWidget(zakatLabel(t(s, "zkWorth"), 12.5, 600, sky().muted, 2));
    auto* worth = zakatLabel(z.shown ? formatPaisa(*z.shown, currency_) : QStringLiteral("—"), 22, 800, sky().ink);
    worth->setObjectName(QStringLiteral("zakatWorth"));
    figures->addWidget(worth);
    top->addLayout(figures, 1);
    auto* change = new CalcPill(t(s, "zkChange"), QString(), QStringLiteral("outlined/edit"), std::nullopt, [self] {
      if (self) self->editWorth();
    });
    change->setObjectName(QStringLiteral("zakatChangeWorth"));
    top->addWidget(change, 0, Qt::AlignVCenter);
    l->addLayout(top);
    // An own number has no breakdown, so this branch shows a chip and a button that removes the
    // number. That write skips the sheet and has the same effect as the sheet's second button.
    if (z.custom) {
      auto* row = new QHBoxLayout;
      row->addWidget(new CalcChip(t(s, "zkOwnNumber"), sky().accent, QStringLiteral("outlined/edit")));
      row->addStretch(1);
      auto* useApp = calcTextButton(QStringLiteral("round/close"), t(s, "zkUseApp"), [self] {
        if (self && self->container_)
          (void)runUserWrite(self, [&] { setZakatCustomWorth(*self->container_, std::nullopt); }, QStringLiteral("zakat worth"));
      });
      useApp->setObjectName(QStringLiteral("zakatUseApp"));
      row->addWidget(useApp);
      l->addLayout(row);
    } else {
      QList<WorthPart> parts;
      // The same fallback as in today(). The two have to agree, or the rows below would list other
      // parts than the total above them counts.
      const QSet<QString> on = enabled_.value_or(QSet<QString>(worthPartKeys().cbegin(), worthPartKeys().cend()));
      for (const WorthPart& p : buildWorthParts(comps_, false, on, s))
        if (p.paisa != 0) parts << p;
      if (!parts.isEmpty()) {
        auto* line = new QFrame;
        line->setObjectName(QStringLiteral("zakatBreakdownDivider"));
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background:%1;").arg(sky().line.name(QColor::HexArgb)));
        l->addWidget(line);
        for (const WorthPart& p : parts) {
          auto* row = new QHBoxLayout;
          row->addWidget(zakatLabel(p.label, 13, 500, sky().ink, 2), 1);
          // The minus sign and the colour both come from p.adds, not from the sign of the figure,
          // so a part that lowers the worth is marked as such.
          auto* amount = zakatLabel((p.adds ? QString() : QStringLiteral("\u2212 ")) + formatPaisa(p.paisa, currency_), 13,
                                    700, p.adds ? money().positive : money().negative, 1, Qt::AlignRight);
          amount->setObjectName(QStringLiteral("zakatPart_") + p.key);
          row->addWidget(amount);
          l->addLayout(row);
        }
      }
      auto* note = zakatLabel(t(s, "zkFromWorth"), 12, 400, sky().muted, 3);
      note->setObjectName(QStringLiteral("zakatFromWorth"));
      l->addWidget(note);
      // Shown while the day's worth and the cached figures do not agree, so the owner knows the
      // total may still change.
      if (!agrees_) {
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel;
        icon->setPixmap(IconRegistry::pixmap(QStringLiteral("round/download"), 16, sky().muted, devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(zakatLabel(t(s, "nwHistoryDownloading"), 12, 400, sky().muted, 3), 1);
        l->addLayout(row);
      }
    }
    page_.column->addWidget(new CalcCard(inner, QMargins(16, 14, 16, 14), {}, QMargins(0, 0, 0, 12), page_.body));
  }

  // 3. The reminders card.
  {
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* badge = new QWidget;
    badge->setFixedSize(40, 40);
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;")
                             .arg(controls::withAlpha(money().positive, 0.14).name(QColor::HexArgb)));
    auto* moon = new ZakatCrescent(money().positive, 20, badge);
    // Centres the moon by hand, as the badge has no layout: (40 - 20) / 2 = 10. Changing either
    // size means changing this offset.
    moon->move(10, 10);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(zakatLabel(t(s, "zkReminders"), 15, 800, sky().ink, 2));
    const bool on = remindersOn_.value_or(true);
    auto* sub = zakatLabel(on && next ? reminderLabel(s, *next) : t(s, "zkRemindersSub"), 12.5, 500, sky().muted, 2);
    sub->setObjectName(QStringLiteral("zakatReminderSub"));
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    auto* sw = new ZakatSwitch;
    sw->setObjectName(QStringLiteral("zakatRemindersSwitch"));
    sw->setAccessibleName(t(s, "zkReminders"));
    sw->setChecked(on);
    // Uses the clicked signal, which setChecked does not send, so rebuilding the switch during a
    // render cannot write the preference.
    connect(sw, &QCheckBox::clicked, this, [self](bool v) {
      if (self) self->flipReminders(v);
    });
    row->addWidget(sw, 0, Qt::AlignVCenter);
    page_.column->addWidget(new CalcCard(inner, QMargins(14, 12, 14, 12), {}, QMargins(0, 0, 0, 12), page_.body));
  }

  // 4. Save.
  {
    auto* saveBtn = new QPushButton(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/bookmark_border"), 20, sky().onBrand, devicePixelRatioF())),
                                    t(s, "zkSave"), page_.body);
    saveBtn->setObjectName(QStringLiteral("zakatSaveButton"));
    saveBtn->setProperty("qirvaneButton", QStringLiteral("filled"));
    saveBtn->setMinimumHeight(50);
    // Disabled while there is no figure, so an unknown worth cannot be saved as a working.
    saveBtn->setEnabled(z.shown.has_value());
    // The button keeps the figures this render showed, so what is saved is what the user saw and
    // not a value worked out at the moment of the click.
    const std::optional<qint64> shown = z.shown;
    const bool custom = z.custom;
    connect(saveBtn, &QPushButton::clicked, this, [self, shown, custom] {
      if (self && shown) self->save(*shown, custom);
    });
    page_.column->addWidget(saveBtn);
    page_.column->addSpacing(18);
  }

  // 5. History.
  QWidget* count = nullptr;
  // With no saved workings the heading carries no count, and the card below says so in words.
  if (!records_.isEmpty())
    count = zakatLabel(fill(t(s, "zkSavedCount"), {{QStringLiteral("{n}"), QString::number(records_.size())}}), 12, 600,
                       sky().muted);
  page_.column->addWidget(calcSectionLabel(t(s, "zkHistory"), count, page_.body));
  if (records_.isEmpty()) {
    auto* empty = zakatLabel(t(s, "zkNoHistory"), 13, 500, sky().muted, 3, Qt::AlignCenter);
    empty->setObjectName(QStringLiteral("zakatNoHistory"));
    page_.column->addWidget(new CalcCard(empty, QMargins(16, 18, 16, 18), {}, QMargins(0, 0, 0, 8), page_.body));
  }
  for (const db::ZakatRecord& rec : records_) {
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The amount comes from the stored record and is not worked out again, so an old working keeps
    // its figure when the worth changes. The currency, though, is the business's current one.
    auto* amount = zakatLabel(formatPaisaTenths(rec.zakatPaisa(), currency_), 17, 800, sky().ink);
    amount->setObjectName(QStringLiteral("zakatRecordAmount"));
    texts->addWidget(amount);
    QString when = formatDateShortYear(rec.asOfDate());
    // The Hijri year is optional in a record; without it the line holds the date alone.
    if (rec.hijriYear())
      when += QStringLiteral(" · ") + fill(t(s, "zkRamadanYear"), {{QStringLiteral("{y}"), QString::number(*rec.hijriYear())}});
    auto* date = zakatLabel(when, 12, 500, sky().muted);
    date->setObjectName(QStringLiteral("zakatRecordDate"));
    texts->addWidget(date);
    texts->addWidget(zakatLabel(fill(t(s, "zkOnWorth"), {{QStringLiteral("{amount}"), formatPaisa(rec.worthPaisa(), currency_)}}),
                                12, 400, sky().muted, 2));
    if (rec.note() && !rec.note()->isEmpty()) texts->addWidget(zakatLabel(*rec.note(), 12, 400, sky().ink, 3));
    row->addLayout(texts, 1);
    auto* chip = rec.paid() ? new CalcChip(t(s, "zkPaid"), money().positive, QStringLiteral("round/check"))
                            : new CalcChip(t(s, "zkNotPaid"), sky().muted);
    chip->setObjectName(QStringLiteral("zakatRecordPaid"));
    row->addWidget(chip, 0, Qt::AlignVCenter);
    // rec refers into records_, which the watch replaces as a whole, so the tap handler needs a
    // copy that lasts as long as the card.
    const db::ZakatRecord copy = rec;
    auto* card = new CalcCard(inner, QMargins(14, 12, 14, 12), [self, copy] {
      if (self) self->openRowMenu(copy);
    }, QMargins(0, 0, 0, 8), page_.body);
    card->setObjectName(QStringLiteral("zakatRecord_") + rec.id());
    page_.column->addWidget(card);
  }
  page_.column->addStretch(1);
  // Called last, on each full render, because the first one usually comes before the reminder
  // setting has been read; a later one then gets through.
  syncSchedule();
}

// Registered without an owner check on the route: the screen follows the owner flag itself, so a
// page that is open when the flag changes swaps to the lock and back.
void registerZakatScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ZakatScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ZakatScreen(c, parent);
                 });
}

}  // namespace qirvane
