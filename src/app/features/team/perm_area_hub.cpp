/*
 * Shows switchable keys grouped into areas: a front page with one card per area and a search over
 * the keys, and a second page with the grid of one area. The hub keeps no on/off state of its own;
 * it asks isOn and reports clicks through the callbacks in its inputs, so counts and tiles follow
 * a change only after a refresh. refresh() also stores the language and texts that result tiles
 * and the area page need. openArea() and closeArea() swap the two stacked pages and move an area's
 * extra controls between a hidden holder and the grid.
 */
#include "features/team/perm_area_hub.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "core/l10n/count_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/team/perm_check_grid.h"
#include "features/team/perm_search_words.h"

namespace qirvane {

namespace {
constexpr int kHubCardGap = 10;

// The result points into the list passed in, so it holds only while that list is alive and
// unchanged. An unknown id gives null.
const PermArea* hubAreaById(const QList<PermArea>& areas, const QString& id) {
  for (const PermArea& a : areas)
    if (a.id == id) return &a;
  return nullptr;
}

// An unset isOn counts as "nothing is on", so the callers need no check of their own.
int hubOnCountOf(const QStringList& keys, const std::function<bool(const QString&)>& isOn) {
  int n = 0;
  for (const QString& k : keys) n += isOn && isOn(k) ? 1 : 0;
  return n;
}
}  // namespace

// ---- area card ----

PermAreaCard::PermAreaCard(const PermArea& area, QWidget* parent) : QAbstractButton(parent), icon_(permAreaIcon(area.icon)) {
  setObjectName(QStringLiteral("hubArea_") + area.id);
  setCursor(Qt::PointingHandCursor);
  // The Ignored width lets the grid columns alone decide how wide a card is, so a long title
  // cannot push its column wider; the text is fitted in paintEvent() instead.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setFixedHeight(sizeHint().height());
}

void PermAreaCard::set(const QString& title, int on, int total, const QString& badge) {
  title_ = title;
  on_ = on;
  total_ = total;
  badge_ = badge;
  // The card draws its own text, which a screen reader cannot see, so title and count are repeated
  // here, for example "Sales 3 / 12". The badge is not part of it.
  setAccessibleName(title + QStringLiteral(" ") + QString::number(on) + QStringLiteral(" / ") + QString::number(total));
  update();
}

void PermAreaCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const bool some = on_ > 0;
  // An area without keys is not "all on": 0 / 0 stays in the muted colour.
  const bool all = total_ > 0 && on_ == total_;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half pixel inset puts the centre of a 1 px pen on pixel centres, which keeps the border
  // sharp and inside the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor border = some ? t.accent : t.line;
  if (some) border.setAlphaF(0.55);
  p.setPen(QPen(border, some ? 1.5 : 1));
  p.setBrush(underMouse() ? t.fill : t.card);
  p.drawRoundedRect(r, 14, 14);
  const qreal pad = 12;
  // The icon tile: the accent gradient with a white icon when some are on.
  const QRectF tile(r.left() + pad, r.top() + pad, 48, 48);
  if (some) {
    QLinearGradient g(tile.topLeft(), tile.bottomRight());
    g.setColorAt(0, t.accent);
    g.setColorAt(1, t.brand);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(t.fill);
  }
  p.drawRoundedRect(tile, 12, 12);
  if (!icon_.isEmpty()) IconRegistry::paint(&p, tile, icon_, 26, some ? QColor(Qt::white) : t.muted);
  // From here y walks down the card in fixed steps: title at 68.5, count at 87.5, badge at 104.5,
  // and the bar from 124.5 to 127.5. The height is fixed in the constructor, so a larger step must
  // still fit into it.
  qreal y = tile.bottom() + 8;
  const qreal w = r.width() - 2 * pad;
  // The title on one line, shrunk to fit.
  QFont tf = font();
  tf.setBold(true);
  tf.setPixelSize(14);
  while (tf.pixelSize() > 9 && QFontMetricsF(tf).horizontalAdvance(title_) > w) tf.setPixelSize(tf.pixelSize() - 1);
  p.setFont(tf);
  p.setPen(t.ink);
  // The size goes down from 14 to 9 px at most; a title that is still too wide at 9 px is cut with
  // an ellipsis.
  p.drawText(QRectF(r.left() + pad, y, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(tf).elidedText(title_, Qt::ElideRight, w));
  y += 19;
  QFont cf = font();
  cf.setPixelSize(12);
  cf.setWeight(QFont::DemiBold);
  p.setFont(cf);
  p.setPen(all ? t.good : some ? t.accent : t.muted);
  p.drawText(QRectF(r.left() + pad, y, w, 16), Qt::AlignLeft | Qt::AlignVCenter,
             QString::number(on_) + QStringLiteral(" / ") + QString::number(total_));
  y += 17;
  // The badge line keeps its height whether or not it holds a text.
  if (!badge_.isEmpty()) {
    QFont bf = font();
    bf.setPixelSize(11);
    while (bf.pixelSize() > 8 && QFontMetricsF(bf).horizontalAdvance(badge_) > w) bf.setPixelSize(bf.pixelSize() - 1);
    p.setFont(bf);
    p.setPen(t.muted);
    p.drawText(QRectF(r.left() + pad, y, w, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(bf).elidedText(badge_, Qt::ElideRight, w));
  }
  y += 14 + 6;
  const QRectF bar(r.left() + pad, y, w, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(t.line);
  p.drawRoundedRect(bar, 1.5, 1.5);
  // The check on total_ also guards the division below. With 3 of 12 on, the filled part is a
  // quarter of the bar's width.
  if (total_ > 0 && on_ > 0) {
    p.setBrush(all ? t.good : t.accent);
    p.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * on_ / total_, bar.height()), 1.5, 1.5);
  }
  if (hasFocus()) {
    p.setPen(QPen(t.accent, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 13, 13);
  }
}

// ---- hub ----

PermAreaHub::PermAreaHub(PermHubInputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
  stack_ = new QStackedLayout(this);
  front_ = new QWidget(this);
  front_->setObjectName(QStringLiteral("hubFront"));
  auto* v = new QVBoxLayout(front_);
  v->setContentsMargins(0, 8, 0, 8);
  v->setSpacing(10);
  auto* top = new QHBoxLayout;
  count_ = new QLabel(front_);
  count_->setObjectName(QStringLiteral("hubCount"));
  count_->setWordWrap(true);  // a narrow window keeps both buttons beside it
  QFont cf = count_->font();
  cf.setBold(true);
  count_->setFont(cf);
  top->addWidget(count_, 1);
  all_ = new QPushButton(front_);
  all_->setObjectName(QStringLiteral("hubSelectAll"));
  all_->setFlat(true);
  clear_ = new QPushButton(front_);
  clear_->setObjectName(QStringLiteral("hubClear"));
  clear_->setFlat(true);
  top->addWidget(all_);
  top->addWidget(clear_);
  v->addLayout(top);
  note_ = new QLabel(front_);
  note_->setObjectName(QStringLiteral("hubNote"));
  note_->setWordWrap(true);
  note_->setVisible(!in_.note.isEmpty());
  v->addWidget(note_);
  auto* line = new QFrame(front_);
  line->setFrameShape(QFrame::HLine);
  v->addWidget(line);
  header_ = new QLabel(front_);
  header_->setObjectName(QStringLiteral("hubHeader"));
  header_->setWordWrap(true);
  header_->setVisible(!in_.header.isEmpty());
  v->addWidget(header_);
  search_ = new QLineEdit(front_);
  search_->setObjectName(QStringLiteral("hubSearch"));
  search_->setClearButtonEnabled(true);
  search_->addAction(IconRegistry::pixmap(QStringLiteral("round/search"), 18, sky().muted), QLineEdit::LeadingPosition);
  v->addWidget(search_);
  // Each edit of the text rebuilds the result list at once. The callbacks connected here capture
  // this, and the hub as context object drops the connections when it is destroyed.
  connect(search_, &QLineEdit::textChanged, this, [this] { filter(); });
  results_ = new QWidget(front_);
  results_->setObjectName(QStringLiteral("hubResults"));
  resultRows_ = new QVBoxLayout(results_);
  resultRows_->setContentsMargins(0, 0, 0, 0);
  resultRows_->setSpacing(8);
  results_->hide();
  v->addWidget(results_);
  hint_ = new QLabel(front_);
  hint_->setObjectName(QStringLiteral("hubHint"));
  hint_->setWordWrap(true);
  v->addWidget(hint_);
  cardBox_ = new QWidget(front_);
  cardBox_->setObjectName(QStringLiteral("hubCards"));
  cardGrid_ = new QGridLayout(cardBox_);
  cardGrid_->setContentsMargins(0, 0, 0, 0);
  cardGrid_->setSpacing(kHubCardGap);
  v->addWidget(cardBox_);
  v->addStretch(1);
  connect(all_, &QPushButton::clicked, this, [this] {
    if (in_.onSelectAll) in_.onSelectAll();
  });
  connect(clear_, &QPushButton::clicked, this, [this] {
    if (in_.onClear) in_.onClear();
  });
  // The cards are only created here; layCards() puts them into the grid. Area ids must be unique
  // and stay the same afterwards, because refresh() and layCards() look up a card by id and use it
  // without a null check.
  for (const PermArea& area : in_.areas) {
    auto* card = new PermAreaCard(area, cardBox_);
    cards_.insert(area.id, card);
    const QString id = area.id;
    connect(card, &QAbstractButton::clicked, this, [this, id] { openArea(id); });
  }
  stack_->addWidget(front_);

  // The area page: the area's icon and title over its grid.
  page_ = new QWidget(this);
  page_->setObjectName(QStringLiteral("hubPage"));
  auto* pv = new QVBoxLayout(page_);
  pv->setContentsMargins(0, 8, 0, 8);
  pv->setSpacing(10);
  auto* bar = new QHBoxLayout;
  bar->setSpacing(8);
  back_ = new QPushButton(page_);
  back_->setObjectName(QStringLiteral("hubPageBack"));
  back_->setFlat(true);
  back_->setIconSize(QSize(22, 22));
  back_->setFixedSize(36, 36);
  pageIcon_ = new QLabel(page_);
  pageIcon_->setObjectName(QStringLiteral("hubPageIcon"));
  pageIcon_->setFixedSize(24, 24);
  pageTitle_ = new QLabel(page_);
  pageTitle_->setObjectName(QStringLiteral("hubPageTitle"));
  QFont pf = pageTitle_->font();
  pf.setBold(true);
  pf.setPointSizeF(pf.pointSizeF() * 1.2);
  pageTitle_->setFont(pf);
  bar->addWidget(back_);
  bar->addWidget(pageIcon_);
  bar->addWidget(pageTitle_, 1);
  pv->addLayout(bar);
  pageBody_ = new QVBoxLayout;
  pv->addLayout(pageBody_, 1);
  stack_->addWidget(page_);
  connect(back_, &QPushButton::clicked, this, [this] { closeArea(); });

  // Each area's own controls live on its page; until it opens they wait in a hidden
  // holder, so that their owner finds and fills them all the same.
  parked_ = new QWidget(this);
  parked_->setObjectName(QStringLiteral("hubParked"));
  parked_->hide();
  // The permArea property ties a control to its area: openArea() picks the control by it, and
  // closeArea() uses it to tell such controls from the grid's own children. Both search direct
  // children only, so a control has to be created directly under the parent it is given. An area
  // without controls may return null.
  if (in_.areaExtras)
    for (const PermArea& area : in_.areas)
      if (QWidget* extra = in_.areaExtras(area.id, parked_)) extra->setProperty("permArea", area.id);
}

int PermAreaHub::onCount() const {
  int n = 0;
  for (const PermArea& a : in_.areas) n += hubOnCountOf(a.keys(), in_.isOn);
  return n;
}

int PermAreaHub::keyCount() const {
  int m = 0;
  for (const PermArea& a : in_.areas) m += int(a.keys().size());
  return m;
}

// isHidden() asks for the widget's own flag, not whether it is on screen, so the answer is the
// same before the window has been shown.
bool PermAreaHub::areaShown(const QString& areaId) const {
  PermAreaCard* card = cards_.value(areaId);
  return card && openArea_.isEmpty() && !cardBox_->isHidden() && !card->isHidden();
}

// The open area's grid is asked first, then the search results; null means that the key has no
// tile at the moment.
PermCheckTile* PermAreaHub::keyTile(const QString& key) const {
  if (grid_)
    if (PermCheckTile* t = grid_->tile(key)) return t;
  return resultTiles_.value(key);
}

// Every word of the query must occur somewhere in a key's text, in any order and also inside a
// longer word. Both languages are searched whatever language is shown. An empty or blank query
// finds nothing rather than everything.
QStringList PermAreaHub::results(const QString& query) const {
  const QString q = query.trimmed().toLower();
  const QStringList terms = q.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (terms.isEmpty()) return {};
  struct Hit {
    int rank;
    int order;
    QString key;
  };
  QList<Hit> hits;
  int order = 0;
  for (const PermArea& area : in_.areas)
    for (const PermGroup& g : area.groups)
      for (const PermInfo& info : g.items) {
        // The area's and the group's titles belong to the text too, so the name of an area finds
        // all the keys in it. The joining space keeps a word from matching across the end of one
        // field and the start of the next.
        const QString hay = QStringList{info.labelEn, info.labelUr, info.key, area.titleEn, area.titleUr, area.keywords,
                                        g.titleEn, g.titleUr, permSearchWords(info.key)}
                                .join(QLatin1Char(' '))
                                .toLower();
        ++order;
        bool all = true;
        for (const QString& t : terms) all = all && hay.contains(t);
        if (!all) continue;
        const QString label = info.label(language_).toLower();
        // The rank looks at the whole query, not at single words. For "add sale", the label "Add
        // sale" gets 0, "Quick add sale" gets 1, and "Sale: add item" gets 3 unless its key holds
        // the query. Hits of equal rank keep the order of the areas.
        const int rank = label.startsWith(q) ? 0 : label.contains(q) ? 1 : info.key.contains(q) ? 2 : 3;
        hits.append({rank, order, info.key});
      }
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rank != b.rank ? a.rank < b.rank : a.order < b.order; });
  QStringList keys;
  for (const Hit& h : hits) keys << h.key;
  return keys;
}

// Cards and results take turns on the front page. refresh() comes through here as well, so an
// active search survives a refresh and its tiles are rebuilt with the current state.
void PermAreaHub::filter() {
  const bool searching = !search_->text().trimmed().isEmpty();
  cardBox_->setHidden(searching);
  hint_->setHidden(searching);
  results_->setVisible(searching);
  showResults();
}

void PermAreaHub::showResults() {
  // Cleared before the widgets go, so that keyTile() cannot return a deleted tile.
  resultTiles_.clear();
  while (QLayoutItem* item = resultRows_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // A tile whose own click led here goes once that click has ended.
      if (w == clicking_) {
        // Deleting the tile here would destroy the sender while its clicked signal is still being
        // delivered. It has already left the layout, so it is hidden until the event loop deletes
        // it.
        w->hide();
        w->deleteLater();
      } else {
        delete w;
      }
    }
    delete item;
  }
  // Before the first refresh() there are no texts to build tiles with, so the list just stays
  // empty.
  if (!strings_ || search_->text().trimmed().isEmpty()) return;
  const Strings& s = *strings_;
  const QStringList keys = results(search_->text());
  if (keys.isEmpty()) {
    auto* none = new QLabel(s[Txt::noResults], results_);
    none->setObjectName(QStringLiteral("hubNoResults"));
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(0, 32, 0, 32);
    resultRows_->addWidget(none);
    return;
  }
  auto* caption = new QLabel(countText(s, keys.size(), Txt::nMatchesOne, Txt::nMatches), results_);
  caption->setObjectName(QStringLiteral("hubMatches"));
  QPalette muted = caption->palette();
  muted.setColor(QPalette::WindowText, sky().muted);
  caption->setPalette(muted);
  resultRows_->addWidget(caption);
  for (const QString& key : keys)
    for (const PermArea& area : in_.areas)
      for (const PermGroup& g : area.groups)
        for (const PermInfo& info : g.items) {
          if (info.key != key) continue;
          QString path = permTitleOf(area.titleEn, area.titleUr, language_);
          // The group is named only where an area has several; with a single group the area's
          // title says enough.
          if (area.groups.size() > 1) path += QStringLiteral("  \u203A  ") + permTitleOf(g.titleEn, g.titleUr, language_);
          auto* tile = new PermCheckTile(info, results_);
          tile->setObjectName(QStringLiteral("hubResult_") + key);
          tile->set(in_.isOn && in_.isOn(key), language_, s, path);
          resultTiles_.insert(key, tile);
          connect(tile, &QAbstractButton::clicked, this, [this, key, tile] {
            // Has to be set before onToggle, because the owner may call refresh() from inside it,
            // and that rebuilds the list holding this very tile. It is reset only after the
            // refresh below, which does the same.
            clicking_ = tile;
            // The current state is read at the time of the click, so the new value does not depend
            // on what the tile was last drawn with.
            if (in_.onToggle) in_.onToggle(key, !(in_.isOn && in_.isOn(key)));
            if (strings_) refresh(language_, *strings_);
            clicking_ = nullptr;
          });
          resultRows_->addWidget(tile);
        }
}

void PermAreaHub::openArea(const QString& areaId) {
  const PermArea* area = hubAreaById(in_.areas, areaId);
  // Checked before closeArea(), so an unknown id leaves the page that is open as it is.
  if (!area) return;
  closeArea();
  openArea_ = areaId;
  PermGridInputs g;
  g.groups = area->groups;
  g.isOn = in_.isOn;
  g.onToggle = in_.onToggle;
  const PermArea copy = *area;
  // The area is captured by value, so the callback does not rely on a pointer into the list. Only
  // the page is refreshed here; the counts on the front page catch up in closeArea().
  g.onSelectAll = [this, copy] {
    if (in_.onSetArea) in_.onSetArea(copy, true);
    refreshPage();
  };
  g.onClear = [this, copy] {
    if (in_.onSetArea) in_.onSetArea(copy, false);
    refreshPage();
  };
  for (QWidget* extra : parked_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (extra->property("permArea").toString() == areaId) g.extras = extra;
  g.showGroupHeaders = area->groups.size() > 1;
  // A grid of 10 keys has no search field; one of 11 has.
  g.showSearch = area->keys().size() > 10;
  grid_ = new PermCheckGrid(g, page_);
  grid_->setObjectName(QStringLiteral("hubGrid_") + areaId);
  pageBody_->addWidget(grid_);
  stack_->setCurrentWidget(page_);
  refreshPage();
}

void PermAreaHub::closeArea() {
  if (grid_) {
    // The area's own controls go back to wait in the hub.
    for (QWidget* extra : grid_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (extra->property("permArea").isValid()) movePermExtra(extra, parked_);
    pageBody_->removeWidget(grid_);
    grid_->hide();
    // Deleted later rather than at once, so closing also works from a signal that comes from
    // inside the grid.
    grid_->deleteLater();
    grid_ = nullptr;
  }
  const bool wasOpen = !openArea_.isEmpty();
  // Cleared before the refresh below, which ends in refreshPage(); with grid_ and openArea_ empty
  // that call returns early.
  openArea_.clear();
  stack_->setCurrentWidget(front_);
  // The counts follow what changed on the page.
  if (wasOpen && strings_) refresh(language_, *strings_);
}

void PermAreaHub::refreshPage() {
  if (!grid_ || !strings_) return;
  const PermArea* area = hubAreaById(in_.areas, openArea_);
  if (!area) return;
  const SkyTokens& t = sky();
  // Icons are drawn again on each refresh because their colour comes from the theme and their
  // resolution from the screen the window is on.
  back_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, t.ink, devicePixelRatioF())));
  back_->setAccessibleName(QStringLiteral("\u2190"));
  const QString icon = permAreaIcon(area->icon);
  pageIcon_->setPixmap(icon.isEmpty() ? QPixmap() : IconRegistry::pixmap(icon, 24, t.accent, devicePixelRatioF()));
  pageTitle_->setText(permTitleOf(area->titleEn, area->titleUr, language_));
  grid_->refresh(language_, *strings_);
}

// Only stores the texts; the labels change with the next refresh().
void PermAreaHub::setTexts(const QString& note, const QString& header) {
  in_.note = note;
  in_.header = header;
}

void PermAreaHub::layCards() {
  // A widget that has no width yet is laid out as if it were 600 px wide; resizeEvent() corrects
  // the columns later.
  const int room = width() > 0 ? width() : 600;
  const int per = cardsPerRow(room);
  // Nothing is done when the column count is unchanged and all cards are placed, which keeps
  // resizing cheap.
  if (per == columns_ && cardGrid_->count() == cards_.size()) return;
  columns_ = per;
  while (QLayoutItem* item = cardGrid_->takeAt(0)) delete item;
  int i = 0;
  for (const PermArea& area : in_.areas) {
    // Fills row by row: with 3 per row, the card at index 4 lands in row 1, column 1. Taking the
    // layout items out above did not delete the cards themselves.
    cardGrid_->addWidget(cards_.value(area.id), i / per, i % per);
    ++i;
  }
  // Columns that are no longer used need their stretch set back to 0, or they would keep taking a
  // share of the width after a change from 4 columns to 2.
  for (int c = 0; c < 4; ++c) cardGrid_->setColumnStretch(c, c < per ? 1 : 0);
}

void PermAreaHub::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layCards();
}

void PermAreaHub::refresh(AppLanguage language, const Strings& s) {
  language_ = language;
  // Only the address is kept, and later clicks and searches read through it, so the Strings object
  // has to outlive the hub or be replaced by another refresh() first.
  strings_ = &s;
  const SkyTokens& t = sky();
  header_->setText(in_.header);
  header_->setVisible(!in_.header.isEmpty());
  note_->setText(in_.note);
  note_->setVisible(!in_.note.isEmpty());
  all_->setText(s[Txt::selectAll]);
  clear_->setText(s[Txt::clear]);
  search_->setPlaceholderText(s[Txt::searchPermissions]);
  hint_->setText(s[Txt::tapFeatureToSet]);
  count_->setText(QString(s[Txt::nOfMOn])
                      .replace(QStringLiteral("{n}"), QString::number(onCount()))
                      .replace(QStringLiteral("{m}"), QString::number(keyCount())));
  QPalette muted = header_->palette();
  muted.setColor(QPalette::WindowText, t.muted);
  header_->setPalette(muted);
  note_->setPalette(muted);
  hint_->setPalette(muted);
  for (const PermArea& area : in_.areas) {
    const QStringList keys = area.keys();
    cards_.value(area.id)->set(permTitleOf(area.titleEn, area.titleUr, language), hubOnCountOf(keys, in_.isOn),
                               int(keys.size()), in_.areaBadge ? in_.areaBadge(area.id) : QString());
  }
  layCards();
  filter();
  refreshPage();
}

}  // namespace qirvane
