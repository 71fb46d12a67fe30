/*
 * Builds a read-only sheet of numbered help cards from the current language's texts. A plain list
 * of titles, bodies and rules is made first, and the widget then turns each entry into a framed
 * card, with its rules as green or red lines below the body. The show function hands a builder to
 * the app sheet and waits until that sheet is done. Nothing is kept between openings, so a later
 * opening reads the strings again.
 */
#include "features/khatas/khata_filter_help.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

using controls::fontPx;

// The order here is the order on screen, and the numbers come from the position, so a card put in
// the middle renumbers those after it. Only the sale and recovery cards carry rules; an empty list
// leaves a card with title and body alone.
QList<KhataFilterHelpCard> khataFilterHelpCards(const Strings& s) {
  const QString dash = QStringLiteral(" — ");
  return {
      {s[Txt::twoFamiliesTitle], s[Txt::twoFamiliesHelp], {}},
      {s[Txt::colBalance], s[Txt::balanceFilterHelp], {}},
      {s[Txt::colDueStatus], s[Txt::dueFilterHelp], {}},
      {s[Txt::recDue] + dash + s[Txt::chooseDates], s[Txt::chooseDatesHelp], {}},
      {s[Txt::noPaymentReceived], s[Txt::noPaymentFilterHelp], {}},
      {s[Txt::soldInTheseDates], s[Txt::saleDateHelp], {{true, s[Txt::saleCounted]}, {false, s[Txt::saleNotCounted]}}},
      {s[Txt::recoveredInTheseDates], s[Txt::recoveredFullHelp],
       {{true, s[Txt::recoveredCounted]}, {false, s[Txt::recoveredNotCounted]}}},
      {s[Txt::colType], s[Txt::typeFilterHelp], {}},
      {s[Txt::colOpened], s[Txt::openedFilterHelp], {}},
      {QStringLiteral("Khata number"), s[Txt::khataNoFilterHelp], {}},
      {s[Txt::addedBy] + QStringLiteral(" · ") + s[Txt::group], s[Txt::addedByGroupHelp], {}},
      {s[Txt::downloadKhatasList], s[Txt::exportFilterHelp], {}},
  };
}

KhataFilterHelp::KhataFilterHelp(const Strings& s, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("khataFilterHelp"));
  const auto& t = sky();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 10, 16, 12);
  outer->setSpacing(8);
  auto* head = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  auto* title = new QLabel(s[Txt::howFiltersWork], this);
  title->setFont(fontPx(18, 800));
  titles->addWidget(title);
  auto* sub = new QLabel(s[Txt::plainWordsRealRules], this);
  sub->setFont(fontPx(12.5, 500));
  QPalette mp = sub->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  sub->setPalette(mp);
  titles->addWidget(sub);
  head->addLayout(titles, 1);
  auto* close = new QPushButton(this);
  close->setObjectName(QStringLiteral("helpClose"));
  close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, t.ink)));
  close->setProperty("qirvaneButton", QStringLiteral("text"));
  close->setFixedSize(40, 40);
  // The stack is looked up at the click, not while building: the sheet is made without a parent,
  // so at that point it would have no stack above it.
  connect(close, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop();
  });
  head->addWidget(close, 0, Qt::AlignTop);
  outer->addLayout(head);
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setStyleSheet(QStringLiteral("color:%1;").arg(t.line.name(QColor::HexArgb)));
  outer->addWidget(rule);

  auto* area = new QScrollArea(this);
  area->setFrameShape(QFrame::NoFrame);
  // The list follows the width of the area, which lets the wrapped labels break their lines; with
  // the horizontal bar off, wider content could not be scrolled to.
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  auto* col = new QVBoxLayout(list);
  col->setContentsMargins(0, 4, 0, 12);
  col->setSpacing(10);
  const bool dark = t.brightness == Brightness::dark;
  const QColor good = t.good, bad = t.bad;
  int n = 0;
  for (const KhataFilterHelpCard& c : khataFilterHelpCards(s)) {
    // Counted before use, so the first card is 1 in its badge as well as in its object name.
    ++n;
    auto* card = new QFrame(list);
    card->setObjectName(QStringLiteral("helpCard%1").arg(n));
    // The selector names this one frame, for example QFrame#helpCard3. Without it the background
    // and the rounded corners would pass down to the labels inside the card.
    card->setStyleSheet(QStringLiteral("QFrame#helpCard%1{background:%2;border-radius:14px;}").arg(n).arg(t.card.name(QColor::HexArgb)));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(12, 12, 12, 12);
    cl->setSpacing(8);
    auto* top = new QHBoxLayout;
    auto* badge = new QLabel(QString::number(n), card);
    badge->setObjectName(QStringLiteral("helpNumber"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(24, 24);
    badge->setFont(fontPx(12, 800));
    badge->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:6px;}")
                             .arg(t.selected.name(QColor::HexArgb), t.primary.name(QColor::HexArgb)));
    top->addWidget(badge, 0, Qt::AlignTop);
    auto* ct = new QLabel(c.title, card);
    ct->setObjectName(QStringLiteral("helpTitle"));
    ct->setWordWrap(true);
    ct->setFont(fontPx(14, 800));
    top->addWidget(ct, 1);
    cl->addLayout(top);
    auto* body = new QLabel(c.body, card);
    body->setObjectName(QStringLiteral("helpBody"));
    body->setWordWrap(true);
    body->setFont(fontPx(12.5, 500));
    cl->addWidget(body);
    for (const KhataFilterHelpRule& r : c.rules) {
      const QColor tone = r.counted ? good : bad;
      QColor bg = tone;
      // The line's background is its text colour at low opacity, stronger on the dark theme where
      // a 10% tint would hardly show. The HexArgb name below carries this alpha into the style
      // sheet; the plain colour name would lose it.
      bg.setAlphaF(dark ? 0.22 : 0.10);
      auto* line = new QLabel((r.counted ? QStringLiteral("✓  ") : QStringLiteral("✕  ")) + r.text, card);
      line->setObjectName(r.counted ? QStringLiteral("helpTick") : QStringLiteral("helpCross"));
      line->setWordWrap(true);
      line->setFont(fontPx(12, 600));
      line->setContentsMargins(10, 7, 10, 7);
      line->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:10px;}")
                              .arg(bg.name(QColor::HexArgb), tone.name(QColor::HexArgb)));
      cl->addWidget(line);
    }
    col->addWidget(card);
  }
  // Takes up the spare height, so the cards keep their natural size when the area is taller than
  // the list.
  col->addStretch(1);
  area->setWidget(list);
  outer->addWidget(area, 1);
}

QCoro::Task<> showKhataFilterHelp(QWidget* context) {
  // The strings are read when the sheet is built, so it shows the language in use at that time.
  SheetBuilder build = []() -> QWidget* { return new KhataFilterHelp(currentStrings()); };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  options.maxHeight = 0.92;
  auto shown = showAppSheet(context, build, options);
  // The sheet gives back nothing that is used; the wait only lets a caller know when it is over.
  co_await shown;
}

}  // namespace qirvane
