/*
 * Draws the tick-able permission tiles and lays them out, two to a row, under a count of those
 * that are on. The grid keeps no on/off state of its own: it asks isOn for each value, and a tile
 * holds just the last answer for painting. Its texts and tiles first appear with refresh, which
 * stores the language and strings and then rebuilds; typing in the search box rebuilds with the
 * same stored values. A click goes out through onToggle, and the clicked key is then read back
 * from isOn.
 */
#include "features/team/perm_check_grid.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/team/perm_search_words.h"

namespace qirvane {

namespace {
// The tick box of a tile: filled in the accent colour with a white tick when on, an
// empty muted square when off.
class PermTickBox : public QWidget {
 public:
  explicit PermTickBox(QWidget* parent) : QWidget(parent) {
    setFixedSize(22, 22);
    // The tile behind is the button, so the box must let clicks fall through to it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setOn(bool on) {
    on_ = on;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 22 px widget leaves an 18 px square running from 2 to 20 on both axes.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (!on_) {
      p.setPen(QPen(t.muted, 2));
      p.setBrush(Qt::NoBrush);
      // The 2 px pen is centred on its path, so one more pixel of inset puts the outline's outer
      // edge at 2, level with the filled square's edge.
      p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
      return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(t.accent);
    p.drawRoundedRect(box, 3, 3);
    // The tick's corners are fractions of the square: with left 2 and width 18 it starts at x
    // 5.96, turns at 9.56 and ends at 16.04.
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
    tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  }

 private:
  bool on_ = false;
};

// Makes a named, still empty text line for a tile; the text comes with each set(). Like the tick
// box it passes mouse events on, so a press on the words also reaches the button.
AutoText* permTileLine(QWidget* parent, const QString& name) {
  auto* l = new AutoText(parent);
  l->setObjectName(name);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return l;
}

}  // namespace

// Whether a key has a note depends on the key alone, not on the language. The tile constructor
// relies on this when it decides once, with the English strings, whether to create the line.
std::optional<QString> permNoteOf(const QString& key, const Strings& s) {
  if (key == u"view_supplier_rates") return s[Txt::purchaseRatesOwnNote];
  return std::nullopt;
}

// An empty Urdu title falls back to the English one, so a missing translation still shows words.
QString permTitleOf(const QString& en, const QString& ur, AppLanguage l) { return l == AppLanguage::ur && !ur.isEmpty() ? ur : en; }

QString permAreaIcon(const QString& name) {
  static const QHash<QString, QString> icons = {
      {QStringLiteral("book"), QStringLiteral("outlined/menu_book")},
      {QStringLiteral("people"), QStringLiteral("outlined/groups")},
      {QStringLiteral("inventory"), QStringLiteral("outlined/inventory_2")},
      {QStringLiteral("wallet"), QStringLiteral("outlined/account_balance_wallet")},
      {QStringLiteral("calendar"), QStringLiteral("outlined/calendar_month")},
      {QStringLiteral("receipt"), QStringLiteral("outlined/receipt_long")},
      {QStringLiteral("truck"), QStringLiteral("outlined/local_shipping")},
      {QStringLiteral("badge"), QStringLiteral("outlined/badge")},
      {QStringLiteral("handshake"), QStringLiteral("outlined/handshake")},
      {QStringLiteral("chart"), QStringLiteral("outlined/bar_chart")},
      {QStringLiteral("chat"), QStringLiteral("round/chat")},
      {QStringLiteral("store"), QStringLiteral("outlined/storefront")},
      {QStringLiteral("document"), QStringLiteral("outlined/description")},
  };
  // A name outside the table gives an empty string, which callers must expect.
  return icons.value(name);
}

// Both flags are needed: Qt also marks a new widget as hidden, and only the explicit flag shows
// that someone asked for it. They are read before setParent, because reparenting hides the widget
// itself. One that was never shown or hidden therefore ends up visible.
void movePermExtra(QWidget* extra, QWidget* to) {
  const bool hidden = extra->testAttribute(Qt::WA_WState_ExplicitShowHide) && extra->testAttribute(Qt::WA_WState_Hidden);
  extra->setParent(to);
  extra->setVisible(!hidden);
}

// ---- tile ----

PermCheckTile::PermCheckTile(const PermInfo& info, QWidget* parent) : QAbstractButton(parent), info_(info) {
  setObjectName(QStringLiteral("perm_") + info.key);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(10, 8, 10, 8);
  h->setSpacing(10);
  box_ = new PermTickBox(this);
  // Top alignment keeps the box beside the first line when the label wraps or a note follows.
  h->addWidget(box_, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  label_ = permTileLine(this, QStringLiteral("permLabel_") + info.key);
  path_ = permTileLine(this, QStringLiteral("permPath_") + info.key);
  col->addWidget(label_);
  col->addWidget(path_);
  // Only a permission that explains itself has the line for it.
  if (permNoteOf(info.key, Strings::english())) {
    note_ = permTileLine(this, QStringLiteral("permNote_") + info.key);
    col->addWidget(note_);
  }
  h->addLayout(col, 1);
}

void PermCheckTile::set(bool on, AppLanguage language, const Strings& s, const QString& pathLabel) {
  const SkyTokens& t = sky();
  on_ = on;
  // The header knows the box only as a QWidget, since its class is local here; the cast holds
  // because the constructor puts nothing else in box_.
  static_cast<PermTickBox*>(box_)->setOn(on);
  QFont lf = font();
  lf.setWeight(on ? QFont::DemiBold : QFont::Normal);
  // The label on two lines at most, where it lives on one, the note on four; each
  // ends in an ellipsis when its words run on.
  AutoTextContent label = controls::labelContent(info_.label(language), lf, t.ink, 2);
  label.style.color.reset();  // the tile's text colour, as the theme has it
  label_->setContent(label);
  QFont pf = font();
  pf.setBold(true);
  pf.setPointSizeF(pf.pointSizeF() * 0.85);
  path_->setContent(controls::labelContent(pathLabel, pf, t.muted, 1));
  // Without a path the line is hidden, so it takes no height in the column.
  path_->setVisible(!pathLabel.isEmpty());
  if (note_) {
    QFont nf = font();
    nf.setPointSizeF(nf.pointSizeF() * 0.9);
    note_->setContent(controls::labelContent(permNoteOf(info_.key, s).value_or(QString()), nf, t.muted, 4));
  }
  setAccessibleName(info_.label(language));
  // New text or a heavier weight can wrap differently, so the parent layout has to ask for the
  // height again.
  updateGeometry();
  update();
}

QSize PermCheckTile::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(200, 40); }

int PermCheckTile::heightForWidth(int w) const { return layout() ? layout()->totalHeightForWidth(w) : 40; }

void PermCheckTile::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = on_ ? t.accent : t.fill;
  // On: a 10% accent tint. Off: the plain fill under the mouse, fully transparent otherwise.
  fill.setAlphaF(on_ ? 0.10 : (underMouse() ? 1.0 : 0.0));
  p.setPen(QPen(on_ ? t.accent : t.line, 1));
  p.setBrush(fill);
  p.drawRoundedRect(r, 10, 10);
  if (hasFocus()) {
    p.setPen(QPen(t.accent, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 9, 9);
  }
}

// ---- grid ----

bool PermCheckGrid::matches(const PermInfo& info, const QString& query) {
  if (query.isEmpty()) return true;
  return info.labelEn.toLower().contains(query) || info.labelUr.toLower().contains(query) || info.key.contains(query) ||
         permSearchWords(info.key).contains(query);
}

PermCheckGrid::PermCheckGrid(PermGridInputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* head = new QHBoxLayout;
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("gridCount"));
  count_->setWordWrap(true);
  QFont cf = count_->font();
  cf.setBold(true);
  count_->setFont(cf);
  head->addWidget(count_, 1);
  all_ = new QPushButton(this);
  all_->setObjectName(QStringLiteral("gridSelectAll"));
  all_->setFlat(true);
  clear_ = new QPushButton(this);
  clear_->setObjectName(QStringLiteral("gridClear"));
  clear_->setFlat(true);
  head->addWidget(all_);
  head->addWidget(clear_);
  v->addLayout(head);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  v->addWidget(line);
  list_ = new QVBoxLayout;
  list_->setSpacing(10);
  v->addLayout(list_);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("gridSearch"));
  search_->addAction(IconRegistry::pixmap(QStringLiteral("round/search"), 18, sky().muted), QLineEdit::LeadingPosition);
  search_->setVisible(in_.showSearch);
  // The order in this list matters: search box at 0, empty-result line at 1, extras last. Hidden
  // widgets keep their places, so rebuild() can insert the tiles at index 2.
  list_->addWidget(search_);
  none_ = new QLabel(this);
  none_->setObjectName(QStringLiteral("gridNoResults"));
  none_->setAlignment(Qt::AlignCenter);
  none_->setContentsMargins(0, 24, 0, 24);
  none_->hide();
  list_->addWidget(none_);
  if (in_.extras) {
    movePermExtra(in_.extras, this);
    list_->addWidget(in_.extras);
  }
  v->addStretch(1);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text.trimmed().toLower();
    rebuild();
  });
  // This and Clear only tell the owner. The grid does not redraw here, so the owner has to call
  // refresh() for the tiles and count to follow.
  connect(all_, &QPushButton::clicked, this, [this] {
    if (in_.onSelectAll) in_.onSelectAll();
  });
  connect(clear_, &QPushButton::clicked, this, [this] {
    if (in_.onClear) in_.onClear();
  });
}

void PermCheckGrid::refresh(AppLanguage language, const Strings& s) {
  language_ = language;
  // Only the address is kept, for later searches and clicks, so the strings must outlive their use
  // by the grid.
  strings_ = &s;
  all_->setText(s[Txt::selectAll]);
  clear_->setText(s[Txt::clear]);
  search_->setPlaceholderText(s[Txt::searchPermissions]);
  none_->setText(s[Txt::noResults]);
  rebuild();
}

// Counts over every group whatever the search, so filtering does not change the numbers: 3 on out
// of 8 stays so with two tiles showing. Needs strings_ to be set. Without isOn, everything counts
// as off.
void PermCheckGrid::updateCount() {
  int n = 0, m = 0;
  for (const PermGroup& g : in_.groups)
    for (const PermInfo& info : g.items) {
      ++m;
      if (in_.isOn && in_.isOn(info.key)) ++n;
    }
  count_->setText(QString((*strings_)[Txt::nOfMOn])
                      .replace(QStringLiteral("{n}"), QString::number(n))
                      .replace(QStringLiteral("{m}"), QString::number(m)));
}

void PermCheckGrid::rebuild() {
  // Text typed before the first refresh() is kept in query_ and takes effect once the strings
  // arrive.
  if (!strings_) return;
  const Strings& s = *strings_;
  updateCount();
  // The old tiles go at once, or, when a tile's own click led here, once it has ended.
  if (body_) {
    list_->removeWidget(body_);
    // Deleting the body now would destroy the tile that is still emitting clicked. Hiding it takes
    // it out of sight until the event loop deletes it.
    if (clicking_) {
      body_->hide();
      body_->deleteLater();
    } else {
      delete body_;
    }
  }
  // These pointers belong to the old body and must be dropped with it, or tile() would hand out
  // dead tiles.
  tiles_.clear();
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("gridBody"));
  auto* bv = new QVBoxLayout(body_);
  bv->setContentsMargins(0, 0, 0, 0);
  bv->setSpacing(10);
  bool any = false;
  for (const PermGroup& g : in_.groups) {
    QList<const PermInfo*> shown;
    for (const PermInfo& info : g.items)
      if (matches(info, query_)) shown << &info;
    // A group with no match leaves out its header as well.
    if (shown.isEmpty()) continue;
    any = true;
    if (in_.showGroupHeaders) {
      auto* title = new QLabel(permTitleOf(g.titleEn, g.titleUr, language_).toUpper(), body_);
      title->setObjectName(QStringLiteral("gridGroup"));
      QFont tf = title->font();
      tf.setBold(true);
      tf.setPointSizeF(tf.pointSizeF() * 0.85);
      title->setFont(tf);
      QPalette muted = title->palette();
      muted.setColor(QPalette::WindowText, sky().muted);
      title->setPalette(muted);
      bv->addWidget(title);
    }
    auto* cells = new QGridLayout;
    cells->setHorizontalSpacing(12);
    cells->setVerticalSpacing(12);
    cells->setColumnStretch(0, 1);
    cells->setColumnStretch(1, 1);
    for (int i = 0; i < shown.size(); ++i) {
      const PermInfo& info = *shown[i];
      auto* tile = new PermCheckTile(info, body_);
      tile->set(in_.isOn && in_.isOn(info.key), language_, s);
      tiles_.insert(info.key, tile);
      const QString key = info.key;
      connect(tile, &QAbstractButton::clicked, this, [this, key] {
        clicking_ = true;
        // The new value is the opposite of what the owner reports now, not of what the tile shows.
        // The owner may call refresh() from inside this call, which replaces every tile.
        if (in_.onToggle) in_.onToggle(key, !(in_.isOn && in_.isOn(key)));
        clicking_ = false;
        // Looked up again by key, because the clicked tile may have been replaced. Reading isOn
        // once more also covers an owner that did not refresh, or that refused the change: the
        // tile then shows the value that actually holds.
        if (PermCheckTile* t = tiles_.value(key); t && strings_) {
          t->set(in_.isOn && in_.isOn(key), language_, *strings_);
          updateCount();
        }
      });
      // Fills row by row: the third tile, i = 2, lands in row 1, column 0.
      cells->addWidget(tile, i / 2, i % 2);
    }
    bv->addLayout(cells);
  }
  // Without a query an empty grid shows no message, since nothing was searched for.
  none_->setVisible(!query_.isEmpty() && !any);
  // Extras, when present, move from index 2 to 3 and so stay below the last group.
  list_->insertWidget(2, body_);
}

}  // namespace qirvane
