/*
 * Shows the board's filters as tiles and sends each tap back to the board; the filter values stay
 * in the board's view model, and the tiles hold closures that read it anew. A tap runs through
 * change(), which takes a snapshot, applies the mutation and asks which other filters it
 * displaced; if there are some, their tiles pulse and an undo pill stays for five seconds. The
 * board's change signal leads back to refresh(), which updates the tiles in place. A change of tab
 * builds a new panel and fades to it from a picture of the old one.
 */
#include "features/khatas/khata_filter_page.h"
#include "core/l10n/count_text.h"

#include <QDateTime>
#include <cmath>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QCheckBox>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/providers/clock_step.h"
#include "core/util/async.h"
#include "core/util/calendar.h"
#include "core/util/clock.h"
#include "core/text/auto_text.h"
#include "features/common/kit/control_support.h"
#include "features/common/khata/khata_board_logic.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/khatas/khata_filter_help.h"
#include "features/common/filters/khata_filter_tiles.h"
#include "features/khatas/khatas_screen.h"

namespace qirvane {

using namespace controls;

// Names a filter by its key, for the undo pill and for the discount tile and its date sheet. A key
// that is not listed comes back unchanged, so a new filter needs a line here to be shown by a
// proper name.
QString filterKeyLabel(const QString& key) {
  const Strings& s = currentStrings();
  if (key == u"balance") return s[Txt::colBalance];
  if (key == u"hideSettled") return s[Txt::hideSettledRs0];
  if (key == u"due") return s[Txt::colDueStatus];
  if (key == u"dueRange") return QStringLiteral("Due");
  if (key == u"noPay") return s[Txt::noPaymentReceived];
  if (key == u"type") return s[Txt::colType];
  if (key == u"opened") return s[Txt::colOpened];
  if (key == u"khataNo") return QStringLiteral("Khata number");
  if (key == u"addedBy") return s[Txt::addedBy];
  if (key == u"group") return QStringLiteral("Group");
  if (key == u"sale") return s[Txt::soldInTheseDates];
  if (key == u"rec") return s[Txt::recoveredInTheseDates];
  if (key == u"disc") return textOr(s.extraTexts(), QStringLiteral("kbDiscHead"), QStringLiteral("Discount given"));
  return key;
}

// ---- the change of panels --------------------------------------------------------------------------

KhataPanelFade::KhataPanelFade(QPixmap outgoing, QPixmap incoming, QColor background, int direction, QWidget* parent)
    : QWidget(parent), outgoing_(std::move(outgoing)), incoming_(std::move(incoming)), background_(background), direction_(direction) {
  setObjectName(QStringLiteral("filterPanelFade"));
  // The fade lies over the new panel, so presses have to pass through it for the panel to be
  // usable before the fade is over.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // paintEvent fills the whole rectangle first, so Qt need not clear it. If that fill were taken
  // out, this attribute would have to go too.
  setAttribute(Qt::WA_OpaquePaintEvent);
  anim_ = new QVariantAnimation(this);
  anim_->setObjectName(QStringLiteral("filterPanelFadeTime"));
  anim_->setDuration(kMs);
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    t_ = v.toReal();
    update();
  });
  // The fade removes itself at the end. The deletion is put off because this runs inside a signal
  // of its own child animation.
  connect(anim_, &QAbstractAnimation::finished, this, [this] {
    hide();
    deleteLater();
  });
}

// Swaps the picture and leaves the time running, so a resize in mid-fade does not start the fade
// again.
void KhataPanelFade::setIncoming(QPixmap incoming) {
  incoming_ = std::move(incoming);
  update();
}

// Rises fast and then levels off: at half time it is 1 - 0.5³ = 0.875.
qreal KhataPanelFade::incomingOpacity() const { return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t_); }

// Falls slowly at first: at half time it is 1 - 0.5³ = 0.875 as well. Both pictures are nearly
// solid in the middle, so the background does not flash through.
qreal KhataPanelFade::outgoingOpacity() const { return 1.0 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(t_); }

// The new panel starts 5% of the width to one side and slides in as it appears. At 800 px and
// direction 1 it starts 40 px to the right, is 5 px off at half time and ends at 0.
int KhataPanelFade::incomingOffset() const { return qRound(direction_ * 0.05 * width() * (1.0 - incomingOpacity())); }

void KhataPanelFade::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The order matters: the background covers what lies below, then the old picture is drawn, then
  // the new one over it.
  p.fillRect(rect(), background_);
  p.setOpacity(outgoingOpacity());
  p.drawPixmap(0, 0, outgoing_);
  p.setOpacity(incomingOpacity());
  p.drawPixmap(incomingOffset(), 0, incoming_);
}

// ---- tabs ---------------------------------------------------------------------------------------

class KhataFilterTabs : public QWidget {
 public:
  // dots_ takes its size from labels_, not from the parameter, which has been moved from by then.
  // This holds because labels_ is declared before dots_.
  KhataFilterTabs(QStringList labels, std::function<void(int)> onTap, QWidget* parent)
      : QWidget(parent), labels_(std::move(labels)), onTap_(std::move(onTap)), dots_(labels_.size(), false) {
    setObjectName(QStringLiteral("filterTabs"));
    setFixedHeight(44);
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(420);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The first control point lies above 1, so the highlight runs slightly past its tab and
    // settles back.
    curve.addCubicBezierSegment(QPointF(0.34, 1.3), QPointF(0.44, 1.0), QPointF(1, 1));
    anim_->setEasingCurve(curve);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      at_ = v.toDouble();
      update();
    });
  }
  // The move starts from where the highlight is drawn now, so a second tap during a move does not
  // make it jump. The label colours follow current_ and change at once, while the highlight
  // follows at_ and takes its time.
  void setCurrent(int i) {
    if (i == current_) return;
    anim_->stop();
    anim_->setStartValue(at_);
    anim_->setEndValue(double(i));
    current_ = i;
    AnimationSpeed::start(anim_);
  }
  void setDots(const QList<bool>& dots) {
    // refresh() calls this on each pass, so equal dots end here without a repaint.
    if (dots == dots_) return;
    dots_ = dots;
    update();
  }
  // value() answers false for an index outside the list, so no range check is needed.
  bool dot(int i) const { return dots_.value(i); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = sky();
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath tp;
    tp.addRoundedRect(track, 14, 14);
    p.fillPath(tp, t.fill);
    const double seg = track.width() / labels_.size();
    QPainterPath bp;
    // at_ counts in segments and can lie between two tabs. With five labels in 400 px the track is
    // 399 wide and a segment 79.8, so at 2 the highlight begins at 0.5 + 159.6 + 3 = 163.1.
    bp.addRoundedRect(QRectF(track.left() + at_ * seg + 3, track.top() + 3, seg - 6, track.height() - 6), 11, 11);
    p.fillPath(bp, t.card);
    for (int i = 0; i < labels_.size(); ++i) {
      const QRectF cell(track.left() + i * seg, track.top(), seg, track.height());
      const QFont f = fontPx(12.5, i == current_ ? 800 : 600);
      p.setFont(f);
      const QColor c = i == current_ ? t.primary : t.muted;
      const QFontMetricsF fm(f);
      // Long labels are cut to fit their segment. A tab with a dot gives up 14 px instead of 6,
      // which leaves room for the dot beside the text.
      const QString label = fm.elidedText(labels_[i], Qt::ElideRight, seg - (dots_.value(i) ? 14 : 6));
      // The 8 px of the dot count towards the width, so label and dot are centred together.
      const double w = fm.horizontalAdvance(label) + (dots_.value(i) ? 8 : 0);
      const double x = cell.center().x() - w / 2;
      p.setPen(c);
      p.drawText(QRectF(x, cell.top(), w + 2, cell.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
      if (dots_.value(i)) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.primary);
        p.drawEllipse(QPointF(x + w - 2.5, cell.center().y() - 4), 2.5, 2.5);
      }
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Divides the place of the release by the width of one tab: with five tabs in 400 px, x = 170
    // gives 2.125 and so tab 2. A release past the right edge gives 5 or more and is dropped by
    // the next line.
    const int i = int(e->position().x() / (double(width()) / labels_.size()));
    if (i >= 0 && i < labels_.size() && onTap_) onTap_(i);
  }

 private:
  QStringList labels_;
  std::function<void(int)> onTap_;
  QList<bool> dots_;
  int current_ = 0;
  // The drawn position of the highlight, in segments. It starts at 0 with current_, so the first
  // paint needs no animation.
  double at_ = 0;
  QVariantAnimation* anim_;
};

// ---- tiles ---------------------------------------------------------------------------------------

struct KhataFilterChipDef {
  QString label;
  bool selected = false;
  QString icon;
  QString name;
  // Run on a tap. It is not part of the signature that decides on a rebuild, so it should rest
  // only on what the label and the selection show, or read the model when it runs.
  std::function<void()> tap;
};

// One tile of the page, updated in place: its look, and its chips rebuilt only when
// their labels or selection change (so typing in a tile's field keeps the focus).
struct KhataFilterTileSlot {
  // The filter this tile answers for when others are displaced. Two tiles may share one: the
  // calling list and the due tile both use "due" and pulse together.
  QString key;
  // The panel owns these widgets. The slot only watches them, so its pointers turn null when they
  // are deleted.
  QPointer<FilterPulse> pulse;
  QPointer<FilterTile> tile;
  QPointer<QWidget> chipHolder;
  // Labels and selection of the chips now on screen, as one string; empty while none have been
  // built.
  QString sig;
  std::function<FilterTileState()> state;
  std::function<QList<KhataFilterChipDef>()> chips;
  // Brings the tile's own switch or fields in line with the model; left empty for tiles that have
  // nothing to update.
  std::function<void()> extra;
  std::function<bool()> shown = [] { return true; };
};

namespace {

// Read at each look and chip, never kept: a page open past midnight compares with the
// new today.
QDateTime filterPageToday() { return calendar::shopDayStart(calendar::shopDay(Clock::current().now())); }

// Asks for the chips as they should be now and leaves the row alone when nothing visible has
// changed. Otherwise the whole row is replaced, since a single chip is not updated.
void filterPageRebuildChips(KhataFilterTileSlot& slot) {
  if (!slot.chipHolder || !slot.chips) return;
  const QList<KhataFilterChipDef> defs = slot.chips();
  QString sig;
  // The two control characters part the fields and the chips, so different lists cannot run
  // together into the same string. Icon, name and tap are left out: a change in those alone keeps
  // the old chips.
  for (const auto& c : defs) sig += c.label + u'\x1f' + QString::number(int(c.selected)) + u'\x1e';
  // A tile without chips gives an empty signature, equal to the initial one, so it ends here and
  // gets no empty row.
  if (sig == slot.sig) return;
  slot.sig = sig;
  // The cast is unchecked: a chip holder must be given a QVBoxLayout, as addTile does.
  auto* layout = static_cast<QVBoxLayout*>(slot.chipHolder->layout());
  while (QLayoutItem* item = layout->takeAt(0)) {
    // The tapped chip may be on the stack: take the old row out now, delete it later.
    if (QWidget* w = item->widget()) {
      w->hide();
      // Out of the holder at once, so the old row takes no room beside the new one while its
      // deletion is pending.
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt hands the layout item over to the caller. Deleting it frees only the item; the widget
    // is dealt with above.
    delete item;
  }
  auto* flow = new ChipFlow(slot.chipHolder, 7);
  for (const auto& c : defs) flow->add(new FilterChip(c.label, c.selected, c.tap, c.icon, c.name));
  layout->addWidget(flow);
}

// Shows a share of its content's natural height, from none to all, and grows or shrinks
// to the other end over 300 ms; the content keeps its natural layout and is cut at the
// bottom. Closed, it is hidden.
class FilterGrowBox : public QWidget {
 public:
  FilterGrowBox(QWidget* content, bool open, QWidget* parent = nullptr) : QWidget(parent), content_(content), open_(open) {
    setObjectName(QStringLiteral("filterGrowBox"));
    content->setParent(this);
    // A layout asks for the height at a given width only when the policy says so, and the growing
    // depends on that question.
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // The first state is taken on without animation, so a panel built with the box open shows it
    // open at once.
    shown_ = open ? 1 : 0;
    if (!open) hide();
    anim_ = new QVariantAnimation(this);
    anim_->setObjectName(QStringLiteral("filterGrow"));
    anim_->setDuration(300);
    anim_->setEasingCurve(controls::easeOutCubic());
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      shown_ = v.toReal();
      // Tells the layout above that the wanted height has changed. Without it the animation would
      // run and the box would keep its size.
      updateGeometry();
    });
    connect(anim_, &QAbstractAnimation::finished, this, [this] {
      // Hidden only when the run ended closed; after opening it has to stay.
      if (!open_) hide();
    });
  }
  // Starts from the share now shown, so a change of mind at 0.4 goes on from there. The early
  // return also matters because refresh() sends the same state again and again.
  void setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    anim_->stop();
    anim_->setStartValue(shown_);
    anim_->setEndValue(open ? 1.0 : 0.0);
    // Shown before the start, because a layout gives a hidden widget no room and the growth would
    // not be seen.
    if (open) show();
    AnimationSpeed::start(anim_);
  }
  QSize sizeHint() const override { return {content_->sizeHint().width(), heightForWidth(content_->sizeHint().width())}; }
  // A minimum height of zero lets the layout squeeze the box below the minimum of its content.
  QSize minimumSizeHint() const override { return {content_->minimumSizeHint().width(), 0}; }
  bool hasHeightForWidth() const override { return true; }
  // The share of the natural height: content of 120 px at 0.5 asks for 60 px.
  int heightForWidth(int w) const override { return qRound(shown_ * natural(w)); }

 protected:
  // The content gets its full natural height even when the box is lower, and Qt clips a child at
  // its parent's edge. That is what cuts it at the bottom instead of pressing it together.
  void resizeEvent(QResizeEvent*) override { content_->setGeometry(0, 0, width(), natural(width())); }

 private:
  // Wrapped text needs the height for this width; content that does not depend on the width falls
  // back on its size hint.
  int natural(int w) const { return content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height(); }
  QWidget* content_;
  QVariantAnimation* anim_;
  qreal shown_ = 0;
  bool open_;
};

QLabel* filterPageNote(const QString& text, bool accent, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setFont(fontPx(12, 600));
  l->setContentsMargins(12, 10, 12, 10);
  const auto& t = sky();
  l->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:12px;color:%2;}")
                       .arg((accent ? t.selected : t.fill).name(QColor::HexArgb),
                            (accent ? t.primary : t.muted).name(QColor::HexArgb)));
  return l;
}

// A heading row for a group of tiles: title, a small tag and a line that fills the rest. The
// accent colours set the money report apart from the filters that combine.
QWidget* filterPageFamily(const QString& title, const QString& tag, bool accent, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(2, 8, 2, 2);
  row->setSpacing(8);
  const auto& t = sky();
  const QColor c = accent ? t.primary : t.muted;
  // The title in capitals on at most two lines, then an ellipsis.
  auto* head = new AutoText(labelContent(title.toUpper(), fontPx(11.5, 800), c, 2), w);
  head->setObjectName(QStringLiteral("filterFamilyHead"));
  head->setMaximumWidth(220);
  row->addWidget(head);
  auto* pill = new QLabel(tag, w);
  pill->setFont(fontPx(10.5, 700));
  pill->setContentsMargins(7, 2, 7, 2);
  pill->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:8px;color:%2;}")
                          .arg((accent ? t.selected : t.fill).name(QColor::HexArgb), c.name(QColor::HexArgb)));
  row->addWidget(pill);
  auto* rule = new QFrame(w);
  rule->setFrameShape(QFrame::HLine);
  rule->setStyleSheet(QStringLiteral("color:%1;").arg(t.line.name(QColor::HexArgb)));
  // The line alone has a stretch, so it takes the width that the title and the tag leave over.
  row->addWidget(rule, 1);
  return w;
}

}  // namespace

// ---- the page --------------------------------------------------------------------------------------

KhataFilterPage::KhataFilterPage(KhatasScreen* board, QWidget* parent) : QWidget(parent), board_(board) {
  // The widgets are made from top to bottom, but the first panel is built only near the end,
  // because its refresh needs the tabs, the scroll area and the clear button.
  setObjectName(QStringLiteral("khataFilterPage"));
  const Strings& s = currentStrings();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);

  auto* header = new QHBoxLayout;
  auto* back = new QPushButton(this);
  back->setObjectName(QStringLiteral("filterBack"));
  back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 20, sky().ink)));
  back->setProperty("qirvaneButton", QStringLiteral("text"));
  back->setFixedSize(40, 40);
  connect(back, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop();
  });
  header->addWidget(back);
  auto* title = new QLabel(QStringLiteral("Filters"), this);
  title->setFont(fontPx(17, 800));
  header->addWidget(title, 1);
  auto* help = new QPushButton(this);
  help->setObjectName(QStringLiteral("filterHelp"));
  help->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/info"), 20, sky().ink)));
  help->setProperty("qirvaneButton", QStringLiteral("text"));
  help->setToolTip(s[Txt::howFiltersWork]);
  help->setFixedSize(40, 40);
  connect(help, &QPushButton::clicked, this, [this] { spawn(showKhataFilterHelp(this), this, QStringLiteral("filter help")); });
  header->addWidget(help);
  auto* clear = new QPushButton(s[Txt::clear], this);
  clear->setObjectName(QStringLiteral("filterClearAll"));
  clear->setProperty("qirvaneButton", QStringLiteral("text"));
  // Clearing takes the same road as a tapped chip, so it goes through the same snapshot and
  // displaced check.
  connect(clear, &QPushButton::clicked, this, [this] { change(QStringLiteral("clear"), [](KhataFilterVm& vm) { vm.clearAll(); }); });
  // Kept because refresh() shows the button only while some filter is active.
  clear_ = clear;
  header->addWidget(clear);
  col->addLayout(header);

  QPointer<KhataFilterPage> self(this);
  // The place in this list is the tab number used by selectTab, tabDot and the switch in
  // buildPanel, so a new tab means a change in each of them.
  tabs_ = new KhataFilterTabs({s[Txt::pAll], s[Txt::expStatus], QStringLiteral("Due"), s[Txt::moneyFilterGroup], s[Txt::navMore]},
                              [self](int i) {
                                if (self) self->selectTab(i);
                              },
                              this);
  col->addWidget(tabs_);

  area_ = new QScrollArea(this);
  area_->setObjectName(QStringLiteral("filterPanels"));
  area_->setFrameShape(QFrame::NoFrame);
  area_->setWidgetResizable(true);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Presses, releases and resizes inside the scroll area arrive at its viewport, not at the area,
  // so that is where swipes are watched.
  area_->viewport()->installEventFilter(this);
  new SheetPullToClose(area_);
  col->addWidget(area_, 1);

  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setStyleSheet(QStringLiteral("color:%1;").arg(sky().line.name(QColor::HexArgb)));
  col->addWidget(rule);
  auto* bottom = new QHBoxLayout;
  auto* sums = new QVBoxLayout;
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("filterCount"));
  count_->setFont(fontPx(14, 800));
  owed_ = new QLabel(this);
  owed_->setObjectName(QStringLiteral("filterOwed"));
  owed_->setFont(fontPx(12.5, 600));
  sums->addWidget(count_);
  sums->addWidget(owed_);
  bottom->addLayout(sums, 1);
  auto* done = new QPushButton(s[Txt::done], this);
  done->setObjectName(QStringLiteral("filterDone"));
  done->setProperty("qirvaneButton", QStringLiteral("filled"));
  done->setMinimumSize(120, 48);
  connect(done, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop();
  });
  bottom->addWidget(done);
  col->addLayout(bottom);

  // Has to come after the tabs and the clear button exist, since buildPanel ends in refresh(),
  // which uses both.
  buildPanel();
  if (board_)
    connect(board_, &KhatasScreen::boardChanged, this, [this] {
      // The board also signals changes that did not start here. The count and the amount are
      // renewed only on this signal, not by change() itself.
      refresh();
      refreshSummary();
    });
  // No signal has come yet, so the first count and amount are fetched here.
  refreshSummary();
}

// Stops a running countdown of the undo pill, so it does not outlive the page.
KhataFilterPage::~KhataFilterPage() { TimerSource::current().cancel(hideTimer_); }

// The order counts: picture of the old view, removal of any earlier fade, new panel, then the new
// fade on top. The direction is worked out before tab_ is overwritten.
void KhataFilterPage::selectTab(int tab) {
  // Tabs run from 0 to 4. A tap on the current tab ends here, which keeps its panel and its scroll
  // position.
  if (tab < 0 || tab > 4 || tab == tab_) return;
  direction_ = tab < tab_ ? -1 : 1;
  tab_ = tab;
  tabs_->setCurrent(tab);
  QWidget* viewport = area_->viewport();
  // Without a visible page or with instant animations the panel is simply swapped, and no picture
  // is taken.
  const bool fades = viewport->isVisible() && !AnimationSpeed::instant();
  // What shows now, a change still under way included, is what fades out.
  const QPixmap outgoing = fades ? viewport->grab() : QPixmap();
  // Removed only after the picture above, which includes it, and before the next fade is laid over
  // the same viewport. Deleting a null pointer does nothing.
  delete fade_.data();
  buildPanel();
  if (!fades || !area_->widget()) return;
  // The panel's own background colour, because the fade paints opaquely and another shade would
  // show as a flash.
  const QColor background = area_->widget()->palette().color(area_->widget()->backgroundRole());
  // The fade is a child of the viewport and lies over the live panel, which is already in place
  // below it.
  fade_ = new KhataPanelFade(outgoing, panelPicture(), background, direction_, viewport);
  fade_->setGeometry(viewport->rect());
  fade_->raise();
  fade_->show();
  fade_->animation()->start();
}

// Speed is in pixels per second, negative to the left. A swipe of 100 px to the left in 200 ms is
// -500 and opens the next tab; the same way in 500 ms is -200 and does nothing. At the first and
// last tab there is no wrapping round.
void KhataFilterPage::fling(double velocityX) {
  if (velocityX < -250 && tab_ < 4) selectTab(tab_ + 1);
  else if (velocityX > 250 && tab_ > 0) selectTab(tab_ - 1);
}

// Only looks on: the events go on to the base class and then to the viewport, so scrolling and
// presses work as before.
bool KhataFilterPage::eventFilter(QObject* o, QEvent* e) {
  if (o == area_->viewport()) {
    if (e->type() == QEvent::Resize && fade_) {
      // A scroll bar came or went with the new panel, or the page took another size: the
      // picture is taken again once the panel has its new size.
      QMetaObject::invokeMethod(
          this,
          [this] {
            // Checked again because this runs later from the event queue, and the fade may have
            // ended by then.
            if (!fade_) return;
            fade_->setGeometry(area_->viewport()->rect());
            fade_->setIncoming(panelPicture());
          },
          Qt::QueuedConnection);
    } else if (e->type() == QEvent::MouseButtonPress) {
      pressPos_ = static_cast<QMouseEvent*>(e)->position().toPoint();
      pressMs_ = Clock::current().now().toMSecsSinceEpoch();
    } else if (e->type() == QEvent::MouseButtonRelease) {
      const QPoint d = static_cast<QMouseEvent*>(e)->position().toPoint() - pressPos_;
      // At least 1 ms, so a press and release within the same millisecond does not divide by zero.
      const qint64 ms = std::max<qint64>(1, Clock::current().now().toMSecsSinceEpoch() - pressMs_);
      // A swipe must be longer than 40 px and more than twice as wide as it is high, so 90 by 40
      // counts and 90 by 50 is taken for scrolling.
      if (std::abs(d.x()) > 2 * std::abs(d.y()) && std::abs(d.x()) > 40) {
        // The panel under the finger is replaced: change tabs once this event is done.
        const double v = d.x() * 1000.0 / double(ms);
        QMetaObject::invokeMethod(this, [this, v] { fling(v); }, Qt::QueuedConnection);
      }
    }
  }
  return QWidget::eventFilter(o, e);
}

// Draws just the part of the panel that is in view. Scrolled down by 120 px the panel sits at y =
// -120, so the rectangle begins at 120. Without a panel the picture is empty.
QPixmap KhataFilterPage::panelPicture() const {
  QWidget* panel = area_->widget();
  return panel ? panel->grab(QRect(-panel->pos(), area_->viewport()->size())) : QPixmap();
}

bool KhataFilterPage::tabDot(int tab) const { return board_ && filterTabDot(board_->filterVm(), tab); }

// Runs on each build but listens only once: a staff watch that is already set ends it. A later
// change of names or groups builds the panel again, because the tiles hold copies of those lists.
void KhataFilterPage::followLists() {
  if (!board_ || staffWatch_) return;
  staffWatch_ = board_->staffWatchForFilter();
  groupsWatch_ = board_->groupsWatchForFilter();
  // The first answer only says what the panel was built with.
  if (staffWatch_)
    staffWatch_->listen(this, [this](const QList<db::BusinessMember>& rows) {
      QStringList sig;
      // Only the id and the shown name count. Other changes to a member leave the signature equal
      // and the panel untouched; a member without a name counts as an empty one.
      for (const db::BusinessMember& m : rows) sig << m.userId() + u'=' + kbEmployeeName(m.permissionsJson()).value_or(QString());
      const QString now = sig.join(u'|');
      // With no earlier signature this is false, so the first answer never rebuilds, and a
      // listener that answers at once cannot call back into the build that is still running.
      const bool changed = staffSig_ && *staffSig_ != now;
      staffSig_ = now;
      if (changed) buildPanel();
    });
  if (groupsWatch_)
    groupsWatch_->listen(this, [this](const QList<std::pair<db::KhataGroup, qint64>>& rows) {
      QStringList sig;
      // The number that comes with each group is left out, so the panel is not rebuilt when only
      // that number changes.
      for (const auto& [group, n] : rows) sig << group.id() + u'=' + group.name();
      const QString now = sig.join(u'|');
      const bool changed = groupsSig_ && *groupsSig_ != now;
      groupsSig_ = now;
      if (changed) buildPanel();
    });
}

void KhataFilterPage::buildPanel() {
  // The slots go first, before their widgets are deleted with the old panel further down.
  tiles_.clear();
  if (!board_) return;
  followLists();
  // Closures below capture s by reference. That refers to the strings object itself and not to
  // this local name, so the object has to outlive the panel.
  const Strings& s = currentStrings();
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("filterPanel%1").arg(tab_));
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(0, 4, 0, 90);
  col->setSpacing(10);
  QPointer<KhataFilterPage> self(this);
  QPointer<KhatasScreen> board = board_;
  // Makes the tap of a chip: filter key and mutation are kept by copy and handed to change() when
  // tapped, if the page is still there.
  auto act = [self](const QString& key, std::function<void(KhataFilterVm&)> m) {
    return [self, key, m] {
      if (self) self->change(key, m);
    };
  };
  // Makes the tap that opens a date sheet. The string must be one that openDates and
  // filterDatesChange know.
  auto dates = [self](const QString& which) {
    return [self, which] {
      if (self) spawn(self->openDates(which), self, QStringLiteral("filter dates"));
    };
  };
  auto vm = [board]() { return board->filterVm(); };
  const QString veilNote = s[Txt::notUsedForSettled];

  // Builds one tile and its slot. look and chips are kept as functions of the model, so refresh()
  // can ask them again without building the tile anew; extra is a part placed below the chips, and
  // extraRefresh keeps it in step.
  auto addTile = [&](const QString& key, const QString& icon, const QString& title, const QString& subtitle, bool money,
                     std::function<KhataTileLook(const KhataFilterVm&)> look,
                     std::function<QList<KhataFilterChipDef>(const KhataFilterVm&)> chips, QWidget* extra = nullptr,
                     std::function<void(const KhataFilterVm&)> extraRefresh = {}) {
    auto slot = std::make_unique<KhataFilterTileSlot>();
    slot->key = key;
    auto* controls = new QWidget;
    auto* cl = new QVBoxLayout(controls);
    cl->setContentsMargins(0, 0, 0, 0);
    // An extra part keeps its 8 px from the chips inside it, so one that grows in starts
    // from nothing.
    cl->setSpacing(0);
    auto* holder = new QWidget(controls);
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(holder);
    if (extra) cl->addWidget(extra);
    slot->chipHolder = holder;
    // Reads the model through the board at each call. There is no null check here, so callers must
    // know the board is alive, as refresh() and buildPanel() do.
    slot->state = [board, look, money, veilNote]() {
      const KhataTileLook l = look(board->filterVm());
      FilterTileState st;
      st.active = l.on;
      st.summary = l.badge;
      st.money = money;
      st.veiled = l.veiled;
      if (l.veiled) st.veilNote = veilNote;
      return st;
    };
    slot->chips = [board, chips] { return chips(board->filterVm()); };
    if (extraRefresh) slot->extra = [board, extraRefresh] { extraRefresh(board->filterVm()); };
    const FilterTileState st = slot->state();
    auto* tile = new FilterTile(icon, title, subtitle, st.active, st.summary, money, st.veiled, st.veilNote, controls);
    tile->setObjectName(QStringLiteral("tile:") + key + u':' + title);
    // A tile built again after a displacement starts with the current counter if its key was hit,
    // and with 0 otherwise, by the same rule as in refresh().
    auto* pulse = new FilterPulse(pulseKeys_.contains(key) ? pulseCounter_ : 0, tile, panel);
    slot->tile = tile;
    slot->pulse = pulse;
    // The slot's signature is still empty, so this call builds the first chips.
    filterPageRebuildChips(*slot);
    if (slot->extra) slot->extra();
    col->addWidget(pulse);
    tiles_.push_back(std::move(slot));
  };
  // The icon comes last because many chips have none; the name given to the chip comes before it,
  // in the reverse order of the struct.
  auto chip = [](QString label, bool selected, std::function<void()> tap, QString name, QString icon = {}) {
    return KhataFilterChipDef{std::move(label), selected, std::move(icon), std::move(name), std::move(tap)};
  };

  auto balanceTile = [&] {
    auto* extra = new QWidget;
    auto* el = new QVBoxLayout(extra);
    el->setContentsMargins(0, 12, 0, 0);
    auto* line = new QFrame(extra);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:%1;").arg(sky().line.name(QColor::HexArgb)));
    el->addWidget(line);
    auto* hide = new ProductSwitch(s[Txt::hideSettledRs0], extra);
    hide->setObjectName(QStringLiteral("hideSettled"));
    el->addWidget(hide);
    // clicked comes from the user only. The setChecked call made on a refresh does not raise it,
    // so model and switch cannot chase each other.
    QObject::connect(hide, &QCheckBox::clicked, extra, [self](bool on) {
      if (self) self->change(QStringLiteral("hideSettled"), [on](KhataFilterVm& m) { m.setHideSettled(on); });
    });
    QPointer<QCheckBox> hp(hide);
    addTile(QStringLiteral("balance"), QStringLiteral("outlined/wallet"), s[Txt::colBalance], s[Txt::whoStillHasToPay], false,
            [&s](const KhataFilterVm& v) { return balanceTileLook(s, v); },
            [&s, act, chip](const KhataFilterVm& v) {
              QList<KhataFilterChipDef> out;
              out << chip(s[Txt::pAll], v.status == u"all", act(QStringLiteral("balance"), [](KhataFilterVm& m) { m.status = QStringLiteral("all"); }),
                          QStringLiteral("status:all"));
              const QList<std::pair<QString, QString>> picks{{QStringLiteral("owing"), s[Txt::toReceive]},
                                                             {QStringLiteral("advance"), QStringLiteral("Advance")},
                                                             {QStringLiteral("settled"), s[Txt::navSettled]}};
              for (const auto& [value, label] : picks) {
                // A copy made on each pass, so the tap keeps its own value after the list of
                // choices is gone.
                const QString v2 = value;
                out << chip(label, v.status == v2, act(QStringLiteral("balance"), [v2](KhataFilterVm& m) { m.pickStatus(v2); }),
                            QStringLiteral("status:") + v2);
              }
              return out;
            },
            extra, [hp](const KhataFilterVm& v) {
              if (hp && hp->isChecked() != v.hideSettled) hp->setChecked(v.hideSettled);
            });
  };
  // Works under the key "due" because the calling list and the due filter share one key: a change
  // in either is reported as a change of "due".
  auto callsTile = [&] {
    addTile(QStringLiteral("due"), QStringLiteral("round/phone"), QStringLiteral("Calling List"), s[Txt::callingListSub],
            false, [&s](const KhataFilterVm& v) { return callsTileLook(s, v, filterPageToday()); },
            [&s, act, chip, dates](const KhataFilterVm& v) {
              const bool todayLike = callsDayTodayLike(v, filterPageToday());
              const bool wasOn = v.callsOn();
              QList<KhataFilterChipDef> out;
              // While the calling list is off this chip does nothing. clearDueAll would also reach
              // a choice made in the due tile, which a tap on an already selected "off" should
              // leave alone.
              out << chip(s[Txt::callOff], !v.callsOn(),
                          wasOn ? act(QStringLiteral("due"), [](KhataFilterVm& m) { m.clearDueAll(); }) : std::function<void()>([] {}),
                          QStringLiteral("calls:off"));
              out << chip(s[Txt::recToday], v.callsOn() && todayLike,
                          act(QStringLiteral("due"), [](KhataFilterVm& m) { m.pickCalls(std::nullopt); }), QStringLiteral("calls:today"));
              // Shows the chosen day only when it is not counted as today; otherwise it invites a
              // choice. The date is read without a check, so the day must be set whenever the list
              // is on and not like today.
              out << chip(v.callsOn() && !todayLike ? formatDateShort(*v.callsThrough) : s[Txt::chooseDay], v.callsOn() && !todayLike,
                          dates(QStringLiteral("calls")), QStringLiteral("calls:day"), QStringLiteral("outlined/calendar_month"));
              return out;
            });
  };
  auto dueTile = [&] {
    addTile(QStringLiteral("due"), QStringLiteral("outlined/schedule"), s[Txt::colDueStatus], s[Txt::lateOrDueHelp], false,
            [&s](const KhataFilterVm& v) { return dueTileLook(s, v); },
            [&s, act, chip, dates](const KhataFilterVm& v) {
              const QDateTime today = filterPageToday();
              const bool on = dueTileLook(s, v).on;
              QList<KhataFilterChipDef> out;
              // The counterpart of the "off" chip above: while the calling list is on, a tap on
              // "any" does nothing, so it does not switch that list off.
              out << chip(s[Txt::dueAny], !on,
                          v.callsOn() ? std::function<void()>([] {}) : act(QStringLiteral("due"), [](KhataFilterVm& m) { m.clearDueAll(); }),
                          QStringLiteral("due:any"));
              // Late and Due open separate sheets, though both write to the same due filter. The
              // labels and the selection are worked out against today, so they can change at
              // midnight with no tap.
              out << chip(dueLateChipLabel(s, v, today), dueLateSideOn(v, today), dates(QStringLiteral("late")), QStringLiteral("due:late"),
                          QStringLiteral("outlined/history"));
              out << chip(dueDueChipLabel(s, v, today), dueDueSideOn(v, today), dates(QStringLiteral("due")), QStringLiteral("due:due"),
                          QStringLiteral("outlined/calendar_month"));
              return out;
            });
  };
  auto noPayTile = [&] {
    auto* extra = new QWidget;
    auto* el = new QVBoxLayout(extra);
    el->setContentsMargins(0, 8, 0, 0);
    auto* row = new QHBoxLayout;
    // The text of the fields lives in objects that belong to the model. The line edits built here
    // are only views, so the typed text survives a rebuild of the panel.
    const KhataFilterFields fields = board_->filterVm().fields();
    auto field = [&](BoundText* bound, const QString& label) {
      auto* f = new QLineEdit(bound ? bound->text() : QString(), extra);
      f->setPlaceholderText(label);
      f->setMinimumHeight(38);
      f->setObjectName(QStringLiteral("np:") + label);
      QObject::connect(f, &QLineEdit::textEdited, extra, [self, bound](const QString& t) {
        // The text goes in before the change is announced, so the model holds the new number when
        // it is read.
        if (bound) bound->setText(t);
        if (self) self->change(QStringLiteral("noPay"), [](KhataFilterVm& m) { m.touchNoPayCustom(); });
      });
      if (bound)
        QObject::connect(bound, &BoundText::changed, f, [f](const QString& t) {
          // The typed text comes back through this signal. Setting an equal text would move the
          // cursor to the end while someone edits in the middle.
          if (f->text() != t) f->setText(t);
        });
      row->addWidget(f, 1);
      auto* suffix = new QLabel(s[Txt::dueDays].toLower(), extra);
      row->addWidget(suffix);
    };
    field(fields.npFrom, s[Txt::expFrom]);
    field(fields.npTo, s[Txt::expTo]);
    el->addLayout(row);
    auto* hint = new QLabel(s[Txt::noPaymentRangeHint], extra);
    hint->setWordWrap(true);
    hint->setFont(fontPx(11.5, 500));
    el->addWidget(hint);
    // The fields and the hint grow in while the choice is "custom" and out after.
    auto* grow = new FilterGrowBox(extra, board_->filterVm().npChoice == u"custom");
    grow->setObjectName(QStringLiteral("np:customBox"));
    QPointer<FilterGrowBox> gp(grow);
    addTile(QStringLiteral("noPay"), QStringLiteral("outlined/money_off"), s[Txt::noPaymentReceived], s[Txt::quietKhatasHelp], false,
            [&s](const KhataFilterVm& v) { return noPayTileLook(s, v); },
            [&s, act, chip](const KhataFilterVm& v) {
              QList<KhataFilterChipDef> out;
              for (const QString& c : {QString(), QStringLiteral("30-60"), QStringLiteral("60-90"), QStringLiteral("custom")})
                out << chip(c.isEmpty() ? s[Txt::dueAny] : noPayChoiceLabel(s, c), v.npChoice == c,
                            act(QStringLiteral("noPay"), [c](KhataFilterVm& m) { m.pickNoPay(c); }),
                            QStringLiteral("np:") + (c.isEmpty() ? QStringLiteral("any") : c));
              return out;
            },
            grow, [gp](const KhataFilterVm& v) {
              // Called on each refresh; the box itself ignores a state it already has.
              if (gp) gp->setOpen(v.npChoice == u"custom");
            });
  };
  auto typeTile = [&] {
    addTile(QStringLiteral("type"), QStringLiteral("outlined/event_repeat"), s[Txt::colType], s[Txt::paidCreditPlanHelp], false,
            [&s](const KhataFilterVm& v) { return typeTileLook(s, v); },
            [&s, act, chip](const KhataFilterVm& v) {
              QList<KhataFilterChipDef> out;
              for (const QString& t : {QStringLiteral("any"), QStringLiteral("fullPay"), QStringLiteral("oneTime"), QStringLiteral("installment")})
                out << chip(t == u"any" ? s[Txt::dueAny] : typeChoiceLabel(s, t), v.type == t,
                            act(QStringLiteral("type"), [t](KhataFilterVm& m) { m.pickType(t); }), QStringLiteral("type:") + t);
              return out;
            });
  };
  struct MoneyTileDef {
    QString key, icon, title, subtitle;
  };
  // One body serves recovery, sale and discount. The key picks the fields, and whatever is not
  // "rec" or "sale" reads the discount ones, just as in openDates.
  auto moneyTile = [&](const MoneyTileDef& d) {
    addTile(d.key, d.icon, d.title, d.subtitle, true,
            [&s, d](const KhataFilterVm& v) {
              const QString choice = d.key == u"rec" ? v.recChoice : d.key == u"sale" ? v.saleChoice : v.discChoice;
              const auto from = d.key == u"rec" ? v.recFrom : d.key == u"sale" ? v.saleFrom : v.discFrom;
              const auto to = d.key == u"rec" ? v.recTo : d.key == u"sale" ? v.saleTo : v.discTo;
              // The tile counts as on as soon as a choice is stored, and its badge is made from
              // that choice and its dates. Money tiles are never veiled.
              return KhataTileLook{!choice.isEmpty(), moneyChoiceLabel(s, choice, from, to), false};
            },
            [&s, d, act, chip, dates](const KhataFilterVm& v) {
              const QString choice = d.key == u"rec" ? v.recChoice : d.key == u"sale" ? v.saleChoice : v.discChoice;
              const auto from = d.key == u"rec" ? v.recFrom : d.key == u"sale" ? v.saleFrom : v.discFrom;
              const auto to = d.key == u"rec" ? v.recTo : d.key == u"sale" ? v.saleTo : v.discTo;
              const QString key = d.key;
              QList<KhataFilterChipDef> out;
              out << chip(s[Txt::callOff], choice.isEmpty(), act(key, [key](KhataFilterVm& m) {
                            if (key == u"rec") m.clearRec();
                            else if (key == u"sale") m.clearSale();
                            else m.clearDisc();
                          }),
                          key + QStringLiteral(":off"));
              // One chip does both jobs: it invites a choice while none is made and afterwards
              // shows the window, still opening the same sheet. The tile's key doubles as the name
              // of that sheet.
              out << chip(choice.isEmpty() ? s[Txt::chooseDates] : moneyChoiceLabel(s, choice, from, to), !choice.isEmpty(), dates(key),
                          key + QStringLiteral(":dates"), QStringLiteral("outlined/calendar_month"));
              return out;
            });
  };
  // Taken from filterKeyLabel, so the tile and the undo pill use the same name.
  const QString discTitle = filterKeyLabel(QStringLiteral("disc"));
  auto recTile = [&] { moneyTile({QStringLiteral("rec"), QStringLiteral("outlined/payments"), s[Txt::recoveredInTheseDates], s[Txt::recoveredFilterHelp]}); };
  auto saleTile = [&] { moneyTile({QStringLiteral("sale"), QStringLiteral("outlined/local_offer"), s[Txt::soldInTheseDates], s[Txt::saleFilterHelp]}); };
  auto discTile = [&] {
    moneyTile({QStringLiteral("disc"), QStringLiteral("outlined/percent"), discTitle,
               textOr(s.extraTexts(), QStringLiteral("kbDiscTileSub"), QStringLiteral("Khatas you gave a discount on, in the dates you pick"))});
  };
  auto openedTile = [&] {
    addTile(QStringLiteral("opened"), QStringLiteral("outlined/today"), s[Txt::colOpened], s[Txt::whenKhataCreatedHelp], false,
            [&s](const KhataFilterVm& v) { return openedTileLook(s, v); },
            [&s, act, chip, dates](const KhataFilterVm& v) {
              const KhataTileLook l = openedTileLook(s, v);
              // Clearing is written as a range with no ends, so the opened filter has a single way
              // of being set.
              return QList<KhataFilterChipDef>{
                  chip(s[Txt::dueAny], !l.on, act(QStringLiteral("opened"), [](KhataFilterVm& m) { m.applyOpenedRange(std::nullopt, std::nullopt); }),
                       QStringLiteral("opened:any")),
                  chip(l.on ? l.badge : s[Txt::chooseDates], l.on, dates(QStringLiteral("opened")), QStringLiteral("opened:dates"),
                       QStringLiteral("outlined/calendar_month"))};
            });
  };
  auto addedByTile = [&] {
    // A copy made at build time. A change in the staff list reaches this tile through the rebuild
    // in followLists.
    const auto staff = board_->staffForFilter();
    const auto me = currentUserId();
    auto nameOf = [staff, me, &s](const std::optional<QString>& id) -> QString {
      if (!id) return {};
      // The user's own id is tested first, so it reads as "me" even when it also stands in the
      // staff list under a name.
      if (me && *id == *me) return s[Txt::me];
      for (const auto& [uid, name] : staff)
        if (uid == *id) return name.value_or(QString());
      // An id that is not in the list gives an empty name; the tile is still active, just without
      // a name in its badge.
      return {};
    };
    addTile(QStringLiteral("addedBy"), QStringLiteral("filled/person"), s[Txt::addedBy], s[Txt::whichStaffCreated], false,
            [nameOf](const KhataFilterVm& v) { return KhataTileLook{bool(v.createdBy), v.createdBy ? nameOf(v.createdBy) : QString(), false}; },
            [&s, act, chip, staff, me](const KhataFilterVm& v) {
              QList<KhataFilterChipDef> out;
              out << chip(s[Txt::pAll], !v.createdBy,
                          act(QStringLiteral("addedBy"), [](KhataFilterVm& m) { m.pickCreatedBy(std::nullopt); }), QStringLiteral("by:all"));
              if (me)
                out << chip(s[Txt::me], v.createdBy == me, act(QStringLiteral("addedBy"), [me](KhataFilterVm& m) { m.pickCreatedBy(me); }),
                            QStringLiteral("by:me"));
              for (const auto& [uid, name] : staff) {
                // Someone without a name gets no chip, since there would be nothing to show on it.
                if (!name) continue;
                const QString id = uid;
                out << chip(*name, v.createdBy == id, act(QStringLiteral("addedBy"), [id](KhataFilterVm& m) { m.pickCreatedBy(id); }),
                            QStringLiteral("by:") + id);
              }
              return out;
            });
  };
  auto groupTile = [&] {
    const auto groups = board_->groupsForFilter();
    // Without groups there is no tile. When the first one appears, the watch on the groups builds
    // the panel again and the tile with it.
    if (groups.isEmpty()) return;
    addTile(QStringLiteral("group"), QStringLiteral("outlined/menu_book"), QStringLiteral("Group"), s[Txt::onlyKhatasInGroups], false,
            [](const KhataFilterVm& v) { return KhataTileLook{bool(v.groupId), v.groupName.value_or(QString()), false}; },
            [&s, act, chip, groups](const KhataFilterVm& v) {
              QList<KhataFilterChipDef> out;
              out << chip(s[Txt::pAll], !v.groupId,
                          act(QStringLiteral("group"), [](KhataFilterVm& m) { m.pickGroup(std::nullopt, std::nullopt); }),
                          QStringLiteral("group:all"));
              for (const auto& [group, n] : groups) {
                const QString id = group.id(), name = group.name();
                // The name is stored along with the id, so the badge can show it without looking
                // through the groups.
                out << chip(name, v.groupId == id, act(QStringLiteral("group"), [id, name](KhataFilterVm& m) { m.pickGroup(id, name); }),
                            QStringLiteral("group:") + id);
              }
              return out;
            });
  };
  auto khataNoTile = [&] {
    auto* extra = new QWidget;
    auto* row = new QHBoxLayout(extra);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(10);
    const KhataFilterFields fields = board_->filterVm().fields();
    for (const auto& [bound, label] : {std::pair{fields.khataNoFrom, s[Txt::expFrom]}, std::pair{fields.khataNoTo, s[Txt::expTo]}}) {
      // A plain copy for the closures below. It may be null, and then the field still takes text
      // but has nowhere to store it.
      BoundText* b = bound;
      auto* f = new QLineEdit(b ? b->text() : QString(), extra);
      f->setPlaceholderText(label);
      f->setObjectName(QStringLiteral("khataNo:") + label);
      f->setMinimumHeight(38);
      QObject::connect(f, &QLineEdit::textEdited, extra, [self, b](const QString& t) {
        if (b) b->setText(t);
        // The field holds the new text already; the change lets the board read it.
        if (self) self->change(QStringLiteral("khataNo"), [](KhataFilterVm&) {});
      });
      if (b)
        QObject::connect(b, &BoundText::changed, f, [f](const QString& t) {
          if (f->text() != t) f->setText(t);
        });
      row->addWidget(f, 1);
    }
    addTile(QStringLiteral("khataNo"), QStringLiteral("round/tag"), QStringLiteral("Khata number"), s[Txt::oneFilterWorksInside], false,
            [](const KhataFilterVm& v) { return khataNoTileLook(v); }, [](const KhataFilterVm&) { return QList<KhataFilterChipDef>{}; },
            extra);
  };
  auto friends = [&] { col->addWidget(filterPageNote(s[Txt::listFiltersFriends], false, panel)); };

  // The order of the calls is the order on screen. Tab 0 holds the whole set, and each tile stands
  // on exactly one further tab, so a new tile needs two entries, plus a matching rule for the dot
  // of its tab.
  switch (tab_) {
    case 0:
      col->addWidget(filterPageFamily(s[Txt::narrowTheList], s[Txt::combineFreely], false, panel));
      balanceTile();
      callsTile();
      dueTile();
      col->addWidget(filterPageFamily(QStringLiteral("Money report"), s[Txt::worksAlone], true, panel));
      recTile();
      saleTile();
      discTile();
      col->addWidget(filterPageFamily(s[Txt::moreFilters], s[Txt::combineFreely], false, panel));
      noPayTile();
      typeTile();
      openedTile();
      addedByTile();
      groupTile();
      khataNoTile();
      break;
    case 1:
      friends();
      balanceTile();
      typeTile();
      break;
    case 2:
      friends();
      callsTile();
      dueTile();
      noPayTile();
      break;
    case 3:
      col->addWidget(filterPageNote(s[Txt::moneyReportFiltersHelp], true, panel));
      recTile();
      saleTile();
      discTile();
      break;
    default:
      friends();
      openedTile();
      khataNoTile();
      addedByTile();
      groupTile();
      break;
  }
  col->addStretch(1);
  Q_UNUSED(vm);
  // The scroll area takes the new panel over and deletes the old one with its tiles, whose slots
  // were cleared at the start.
  area_->setWidget(panel);
  // Late, Due and the calling list's "Today" compare with today: a new day redraws them.
  if (ProviderContainer* c = board->container()) onNewDay(*c, this, [this](const QDate&) { refresh(); });
  // Needed even after a fresh build: the dots of the tabs and the clear button lie outside the
  // panel and are set only here.
  refresh();
}

// Brings the tiles in line with the model without building them anew, so focus, scroll position
// and running animations survive. It writes nothing back, which makes it fit to be called from the
// board's signal as well as after a change.
void KhataFilterPage::refresh() {
  if (!board_) return;
  for (auto& slot : tiles_) {
    if (slot->tile) {
      slot->tile->setState(slot->state());
      // The tile dims its controls with an opacity effect; around the drop shadow of a
      // selected chip that effect keeps the chip from painting, so the controls go
      // without it (a veiled tile still locks them and shows its note).
      if (QWidget* c = slot->tile->controls(); c && c->graphicsEffect()) c->setGraphicsEffect(nullptr);
    }
    filterPageRebuildChips(*slot);
    if (slot->extra) slot->extra();
    // The counter grows with each displacement, so a tile hit twice in a row gets a new number the
    // second time. Tiles that were not hit are set to 0.
    if (slot->pulse) slot->pulse->setTrigger(pulseKeys_.contains(slot->key) ? pulseCounter_ : 0);
  }
  QList<bool> dots;
  // The dots are asked for the five tabs, not only for the one in view, so a filter set on another
  // tab stays noticeable.
  for (int i = 0; i < 5; ++i) dots << tabDot(i);
  tabs_->setDots(dots);
  clear_->setVisible(board_->filtersActive());
}

void KhataFilterPage::refreshSummary() {
  if (!board_) return;
  const Strings& s = currentStrings();
  const auto sum = board_->summary();
  // Until the board has a summary, a dash stands in place of the number and the amount is hidden,
  // so a missing answer does not look like zero.
  count_->setText(sum ? countText(sum->khataCount, s[Txt::nKhatasOne], QStringLiteral("{n} ") + s[Txt::khatas].toLower())
                      : QStringLiteral("— ") + s[Txt::khatas].toLower());
  owed_->setVisible(bool(sum));
  if (sum) owed_->setText(formatPaisa(sum->owedPaisa, board_->currency()));
}

// The way in for chips, fields, the clear button and the date sheets. Changing the model past it
// would leave the user without the pulse and without the undo offer.
void KhataFilterPage::change(const QString& key, const std::function<void(KhataFilterVm&)>& mutation) {
  if (!board_) return;
  // Taken before the mutation; it serves both to find what was displaced and to go back.
  const KhataFilterSnap before = board_->filterVm().snapshot();
  QStringList displaced;
  board_->withVm([&](KhataFilterVm& vm) {
    mutation(vm);
    // Compared inside the same call, right after the mutation. The key names the filter the user
    // touched, so the comparison can tell it from the others.
    displaced = vm.displacedSince(before, key);
  });
  if (displaced.isEmpty()) {
    // An older undo offer is withdrawn here: its snapshot was taken before this change, so using
    // it would throw this change away too.
    hideUndo();
    refresh();
    return;
  }
  snap_ = before;
  displaced_ = displaced;
  ++pillCounter_;
  // Only the latest displacement pulses; the keys of an earlier one are replaced.
  pulseKeys_ = QSet<QString>(displaced.begin(), displaced.end());
  ++pulseCounter_;
  QStringList labels;
  for (const QString& k : displaced) labels << filterKeyLabel(k);
  // Deleted later instead of at once, in case the old pill is still handling an event.
  if (pill_) pill_->deleteLater();
  if (const auto text = filtersTurnedOffText(currentStrings(), labels)) {
    pill_ = new FilterUndoPill(text->title, text->subtitle, currentStrings()[Txt::undo], [this] { undo(); }, this);
    pill_->setObjectName(QStringLiteral("filterUndoPill"));
    pill_->show();
    pill_->raise();
  }
  // The old countdown has to stop first. If a second change came after 4 seconds, the first timer
  // would otherwise hide the new pill after only 1 second.
  TimerSource::current().cancel(hideTimer_);
  QPointer<KhataFilterPage> self(this);
  hideTimer_ = TimerSource::current().start(5000, this, [self] {
    if (!self) return;
    // This timer has already fired, so its id is dropped before hideUndo() cancels whatever id is
    // stored.
    self->hideTimer_ = 0;
    self->hideUndo();
  });
  refresh();
}

// Ends the offer as a whole: countdown, snapshot and pill. The pill is only told to hide; it is
// deleted when the next one replaces it or with the page.
void KhataFilterPage::hideUndo() {
  TimerSource::current().cancel(hideTimer_);
  hideTimer_ = 0;
  snap_.reset();
  displaced_.clear();
  if (pill_) pill_->setShown(false);
}

// Puts back the whole snapshot, so the user's own change is undone along with the filters it
// displaced. It goes straight to the model and not through change(), which would offer an undo of
// the undo. Without a stored snapshot a tap does nothing.
void KhataFilterPage::undo() {
  if (!board_ || !snap_) return;
  // A copy, so the value being restored does not depend on snap_, which is cleared when the offer
  // ends.
  const KhataFilterSnap snap = *snap_;
  board_->withVm([&](KhataFilterVm& vm) { vm.restore(snap); });
  hideUndo();
  showSnack(this, currentStrings()[Txt::filtersRestored]);
  refresh();
}

void KhataFilterPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Keeps the pill above the other children, since it floats over the page outside the layout.
  if (pill_) pill_->raise();
}

QCoro::Task<> showKhataFilterPage(KhatasScreen* board) {
  QPointer<KhatasScreen> b(board);
  // The board may be gone by the time the sheet is built. The page then gets a null board, and its
  // methods return early, leaving the tabs without a panel.
  SheetBuilder build = [b]() -> QWidget* { return new KhataFilterPage(b); };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.maxHeight = 0.86;
  auto shown = showAppSheet(board, build, options);
  // Waits until the sheet is done. The changes have reached the board by then, tap by tap, so
  // there is no result to hand back.
  co_await shown;
}

}  // namespace qirvane
