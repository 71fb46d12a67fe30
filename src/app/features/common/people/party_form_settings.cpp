/*
 * Keeps which sections the customer, supplier and loan forms show and in what order, and offers
 * the page where the user changes this. A layout is stored as JSON text in the user preferences,
 * one per form kind and business. Reading goes through parsePartyFormLayout(), which fits the
 * stored text to the current sections, so callers get a complete layout even from missing or
 * damaged text. The page works on its own copy, rows_: a switch, a drag or a reset builds a new
 * layout, write() stores it, and rebuild() makes the list again from rows_.
 */
#include "features/common/people/party_form_settings.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollArea>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/watch_cell.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {
// The order here is the default order of the form. A kind other than "supplier" gets the
// customer's sections.
QStringList partyOrSupplierSections(const QString& kind) {
  if (kind == QLatin1String("supplier"))
    return {QStringLiteral("photo"), QStringLiteral("name"),  QStringLiteral("shopName"), QStringLiteral("address"),
            QStringLiteral("phone"), QStringLiteral("whatsapp"), QStringLiteral("cnic"), QStringLiteral("email"),
            QStringLiteral("opening"), QStringLiteral("extras")};
  return {QStringLiteral("photo"), QStringLiteral("name"),       QStringLiteral("address"), QStringLiteral("phone"),
          QStringLiteral("whatsapp"), QStringLiteral("cnic"),   QStringLiteral("profession"), QStringLiteral("email"),
          QStringLiteral("groups"), QStringLiteral("extras")};
}
}  // namespace

// The ids are also what stored layouts contain. If one is renamed, the stored entry under the old
// id is dropped on reading and the new id comes in switched on at its default place, so the user's
// choice for it is lost.
QStringList partyFormSectionsFor(const QString& kind) {
  if (kind == QLatin1String("loan"))
    return {QStringLiteral("photo"),    QStringLiteral("name"),    QStringLiteral("pickfrom"),   QStringLiteral("phone"),
            QStringLiteral("whatsapp"), QStringLiteral("address"), QStringLiteral("cnic"),       QStringLiteral("profession"),
            QStringLiteral("guarantors"), QStringLiteral("note"),  QStringLiteral("extras")};
  return partyOrSupplierSections(kind);
}

PartyFormLayout defaultPartyFormLayout(const QString& kind) {
  PartyFormLayout out;
  for (const QString& id : partyFormSectionsFor(kind)) out.append({id, true});
  return out;
}

// The rule is applied in three places: parsing switches these sections on, setOn() ignores them,
// and their rows get a lock instead of a switch.
bool isMandatorySection(const QString& id) { return id == QLatin1String("name") || id == QLatin1String("phone"); }

// The writer and the provider both build the key here; if they differed, a saved layout would not
// be seen. A loan form of business "b1" uses "party.form.layout.loan:b1".
QString partyFormLayoutKey(const QString& kind, const QString& businessId) {
  return QStringLiteral("party.form.layout.") + kind + QLatin1Char(':') + businessId;
}

// Missing, blank or unreadable text gives an empty list, not an error; parsePartyFormLayout() then
// fills it up to the default layout. The order of the stored entries is kept.
QList<LayoutEntry> readStoredLayout(const std::optional<QString>& stored, const QStringList& catalogue) {
  QList<LayoutEntry> result;
  if (!stored || stored->trimmed().isEmpty()) return result;
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return result;
  QSet<QString> seen;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    const QJsonValue idv = o.value(QStringLiteral("id"));
    if (idv.isUndefined() || idv.isNull()) continue;
    // An id that is not a string is turned into text first, so it simply fails the catalogue check
    // below.
    const QString id = idv.isString() ? idv.toString() : idv.toVariant().toString();
    // Sections this kind does not have are dropped, and of two entries with one id the first wins.
    // Later code can therefore rely on ids being unique.
    if (!catalogue.contains(id) || seen.contains(id)) continue;
    seen.insert(id);
    const QJsonValue on = o.value(QStringLiteral("on"));
    // Only an explicit false switches a section off; a missing value or one of another type counts
    // as on.
    result.append({id, !(on.isBool() && !on.toBool())});
  }
  return result;
}

// The result holds each section of the kind exactly once, in the user's order as far as it was
// stored.
PartyFormLayout parsePartyFormLayout(const std::optional<QString>& stored, const QString& kind) {
  const QStringList catalogue = partyFormSectionsFor(kind);
  PartyFormLayout result = readStoredLayout(stored, catalogue);
  QSet<QString> seen;
  for (const LayoutEntry& e : result) seen.insert(e.id);
  for (int i = 0; i < catalogue.size(); ++i) {
    if (seen.contains(catalogue[i])) continue;
    const LayoutEntry e{catalogue[i], true};
    // A section absent from the stored text goes in at its catalogue position, so a newly added
    // one appears near its default place instead of at the end. For a supplier with phone and name
    // stored, photo goes in at 0 and shopName at 2, giving photo, phone, shopName, name before the
    // rest follow.
    if (i <= result.size()) result.insert(i, e);
    else result.append(e);
  }
  // Stored text may say that name or phone is off; this overrules it.
  for (LayoutEntry& e : result)
    if (isMandatorySection(e.id)) e.on = true;
  return result;
}

// Sections that are off are written too, because an entry left out would come back switched on
// when the layout is read.
QString encodePartyFormLayout(const PartyFormLayout& layout) {
  QJsonArray arr;
  for (const LayoutEntry& e : layout) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), e.id);
    o.insert(QStringLiteral("on"), e.on);
    arr.append(o);
  }
  return QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact));
}

void setPartyFormLayout(UserPrefs& prefs, const QString& businessId, const QString& kind, const PartyFormLayout& layout) {
  prefs.set(partyFormLayoutKey(kind, businessId), encodePartyFormLayout(layout));
}

// newIndex is the gap the row is dropped into, counted while the row is still in its old place. An
// oldIndex outside the list leaves the layout unchanged.
PartyFormLayout reorderPartyFormLayout(PartyFormLayout rows, int oldIndex, int newIndex) {
  if (oldIndex < 0 || oldIndex >= rows.size()) return rows;
  // Taking the row out moves the later gaps up by one. Moving a in a, b, c, d from 0 to gap 2
  // becomes index 1 and gives b, a, c, d.
  if (oldIndex < newIndex) --newIndex;
  const LayoutEntry e = rows.takeAt(oldIndex);
  // The size is read after the removal, so the highest index allowed puts the row at the end.
  rows.insert(std::clamp(newIndex, 0, int(rows.size())), e);
  return rows;
}

QString partyFormSectionName(const Strings& s, const QString& id, const QString& kind) {
  const auto& x = s.extraTexts();
  if (id == QLatin1String("photo")) return s[Txt::photos];
  if (id == QLatin1String("name")) return s[Txt::pFullName];
  if (id == QLatin1String("shopName")) return s[Txt::shopName];
  if (id == QLatin1String("address")) return s[Txt::address];
  if (id == QLatin1String("phone")) return s[Txt::phone];
  if (id == QLatin1String("whatsapp")) return s[Txt::whatsappNumber];
  if (id == QLatin1String("cnic")) return s[Txt::cnicNumber];
  // The one section whose name depends on the form kind.
  if (id == QLatin1String("profession"))
    return kind == QLatin1String("loan") ? textOr(x, QStringLiteral("professionLabel"), QStringLiteral("Work"))
                                         : s[Txt::ptyProfession];
  if (id == QLatin1String("email")) return s[Txt::email];
  if (id == QLatin1String("opening")) return s[Txt::startingBalance];
  if (id == QLatin1String("groups")) return s[Txt::toolbarGroups];
  if (id == QLatin1String("note")) return s[Txt::note];
  if (id == QLatin1String("pickfrom"))
    return textOr(x, QStringLiteral("loanPickFromSection"), QStringLiteral("Pick from customers / suppliers"));
  if (id == QLatin1String("guarantors")) return s[Txt::guarantors];
  if (id == QLatin1String("extras")) return textOr(x, QStringLiteral("formMore"), QString());
  // An id without a name is shown as it is, so its row is not blank.
  return id;
}

QString partyFormSectionIcon(const QString& id) {
  static const QHash<QString, QString> icons{
      {QStringLiteral("photo"), QStringLiteral("outlined/account_circle")},
      {QStringLiteral("name"), QStringLiteral("filled/person")},
      {QStringLiteral("shopName"), QStringLiteral("outlined/storefront")},
      {QStringLiteral("address"), QStringLiteral("round/location_on")},
      {QStringLiteral("phone"), QStringLiteral("round/phone")},
      {QStringLiteral("whatsapp"), QStringLiteral("outlined/chat_bubble")},
      {QStringLiteral("cnic"), QStringLiteral("outlined/badge")},
      {QStringLiteral("profession"), QStringLiteral("round/work")},
      {QStringLiteral("email"), QStringLiteral("round/alternate_email")},
      {QStringLiteral("opening"), QStringLiteral("outlined/wallet")},
      {QStringLiteral("groups"), QStringLiteral("round/tag")},
      {QStringLiteral("note"), QStringLiteral("outlined/sticky_note_2")},
      {QStringLiteral("pickfrom"), QStringLiteral("outlined/person_search")},
      {QStringLiteral("guarantors"), QStringLiteral("outlined/handshake")},
  };
  // Also the icon of "extras", which has no entry in the table.
  return icons.value(id, QStringLiteral("outlined/local_offer"));
}

const Family<AsyncCell<PartyFormLayout>, PartyFormLayoutKey> partyFormLayoutProvider{
    QStringLiteral("partyFormLayoutProvider"), [](Ref& ref, const PartyFormLayoutKey& key) {
      // Without a business there is no key to store under, so the cell holds the default layout
      // and the preferences are not watched.
      if (key.bizId.isEmpty()) {
        auto cell = std::make_shared<AsyncCell<PartyFormLayout>>();
        cell->setData(defaultPartyFormLayout(key.kind));
        return cell;
      }
      UserPrefs& prefs = ref.watch(userPrefsProvider);
      // Copied because the reader below runs again on later changes, when the key reference may no
      // longer be valid.
      const QString kind = key.kind;
      // Each new stored value is parsed in full, so users of the provider do not see the raw text.
      return watchCell(ref, prefs.watch(partyFormLayoutKey(key.kind, key.bizId)),
                       [kind](const std::optional<QString>& v) { return parsePartyFormLayout(v, kind); });
    }};

// ---- customise page --------------------------------------------------------------------

namespace {

// A section's name on one line, cut with an ellipsis when the row is too narrow.
class OneLineName : public QLabel {
 public:
  OneLineName(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
    // The text's width must not drive the layout, or a long name would push the switch out of the
    // row. The full name stays readable in the tooltip.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(full_);
    setText(full_);
  }
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    // Cut from the full name each time, not from the shown text, so letters come back when the row
    // grows wider.
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, contentsRect().width())));
  }

 private:
  QString full_;
};

// A row of the customise list: the drag handle, the section's icon and name, and at the
// end its switch, or a lock for a section that is always shown.
class PartyCustomizeRow : public QWidget {
 public:
  // Icons and colours are fixed here from the current theme and the on state. The row has no way
  // to update them; the page makes new rows instead.
  PartyCustomizeRow(const QString& name, const QString& icon, bool on, bool locked, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(8, 6, 12, 6);
    h->setSpacing(10);
    handle_ = new QLabel(this);
    handle_->setObjectName(QStringLiteral("partyCustomizeHandle"));
    handle_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/drag_indicator"), 20, sky().muted, devicePixelRatioF()));
    handle_->setCursor(Qt::OpenHandCursor);
    h->addWidget(handle_);
    auto* mark = new QLabel(this);
    mark->setPixmap(IconRegistry::pixmap(icon, 20, on ? sky().brand : sky().muted, devicePixelRatioF()));
    h->addWidget(mark);
    auto* label = new OneLineName(name, this);
    label->setObjectName(QStringLiteral("partyCustomizeName"));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, on ? sky().ink : sky().muted);
    label->setPalette(p);
    h->addWidget(label, 1);
    if (locked) {
      // Name and phone are always on: a lock where the switch would be.
      auto* lock = new QLabel(this);
      lock->setObjectName(QStringLiteral("partyCustomizeLock"));
      lock->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 20, sky().muted, devicePixelRatioF()));
      h->addWidget(lock);
    } else {
      toggle_ = new ProductSwitch(QString(), this);
      // Set before the page connects to the switch, so the starting state is not taken for a
      // click.
      toggle_->setChecked(on);
      h->addWidget(toggle_);
    }
  }

 protected:
  // Only the handle starts a drag: a press anywhere else stays with the row.
  void mousePressEvent(QMouseEvent* e) override {
    // An ignored press travels on to the list, which can then start the drag; an accepted one ends
    // here.
    if (handle_->geometry().contains(e->position().toPoint()))
      e->ignore();
    else
      e->accept();
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    // The same test as for the press, so that movement over the rest of the row does not reach the
    // list either.
    if (handle_->geometry().contains(e->position().toPoint()))
      e->ignore();
    else
      e->accept();
  }

 public:
  // Null for a locked row, so callers have to check.
  QCheckBox* toggle() const { return toggle_; }

 private:
  QLabel* handle_ = nullptr;
  QCheckBox* toggle_ = nullptr;
};

}  // namespace

PartyFormCustomizePage::PartyFormCustomizePage(ProviderContainer& container, QString businessId, QString kind,
                                               PartyFormLayout current, QWidget* parent)
    : QWidget(parent), container_(&container), businessId_(std::move(businessId)), kind_(std::move(kind)),
      rows_(std::move(current)) {
  setObjectName(QStringLiteral("PartyFormCustomizePage"));
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* back = new QToolButton(this);
  back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 20, sky().ink)));
  connect(back, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
  title_ = new AutoText(this);
  bar->addWidget(back);
  bar->addWidget(title_, 1);
  outer->addLayout(bar);
  // The body is at most 720 wide and the page scrolls as a whole; the list itself never does.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("partyCustomizeScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget(scroll);
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(0, 0, 0, 0);
  auto* column = new QWidget(holder);
  column->setObjectName(QStringLiteral("partyCustomizeBody"));
  column->setMaximumWidth(720);
  // The empty stretches take up width only once the column has reached its maximum, which then
  // centres it.
  centre->addStretch(0);
  centre->addWidget(column, 1);
  centre->addStretch(0);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(0, 0, 0, 0);
  sub_ = new AutoText(column);
  l->addWidget(sub_);
  list_ = new QListWidget(column);
  list_->setObjectName(QStringLiteral("partyCustomizeList"));
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setDefaultDropAction(Qt::MoveAction);
  // The list needs no scroll bar because rebuild() fixes its height to hold all rows.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  l->addWidget(list_);
  // The model reports the target as the gap before the move, which is how reorderPartyFormLayout()
  // counts: dragging the first row below the second arrives as 0 and 2.
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
            if (rebuilding_) return;
            reorder(start, row);
          });
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // rebuild() sets data on items already in the list, which raises this signal too. The items
    // carry no check state, so without this guard they would be read as switched off and stored
    // that way.
    if (rebuilding_) return;
    setOn(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
  });
  reset_ = new QPushButton(column);
  reset_->setObjectName(QStringLiteral("partyCustomizeReset"));
  reset_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/restart_alt"), 20, sky().ink)));
  connect(reset_, &QPushButton::clicked, this, &PartyFormCustomizePage::resetToDefault);
  l->addWidget(reset_, 0, Qt::AlignLeft);
  l->addStretch(1);
  // Comes last because it fills the title, subtitle, list and reset button made above.
  rebuild();
}

void PartyFormCustomizePage::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Texts, icons and colours are set once per rebuild, so a new language or theme needs the whole
  // content made again.
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) rebuild();
}

void PartyFormCustomizePage::setOn(const QString& id, bool on) {
  // A switch for these sections would be undone at the next parse anyway, so nothing is written.
  if (isMandatorySection(id)) return;
  PartyFormLayout next = rows_;
  for (LayoutEntry& e : next)
    if (e.id == id) e.on = on;
  write(std::move(next));
}

void PartyFormCustomizePage::reorder(int oldIndex, int newIndex) { write(reorderPartyFormLayout(rows_, oldIndex, newIndex)); }

// Stores the default layout as an ordinary value and does not remove the key. Sections of other
// kinds are untouched, as the key includes the kind.
void PartyFormCustomizePage::resetToDefault() { write(defaultPartyFormLayout(kind_)); }

// Changes from switches, drags and the reset all end here. Without a container nothing is stored
// and the change lives in the page only. The layout is moved into rows_ only after the write,
// which still reads it by reference.
void PartyFormCustomizePage::write(PartyFormLayout next) {
  // The page shows a change once it is stored; refused, it stays on the stored layout.
  if (!container_ ||
      runUserWrite(this, [&] { setPartyFormLayout(container_->read(userPrefsProvider), businessId_, kind_, next); },
                   QStringLiteral("customer form layout")))
    rows_ = std::move(next);
  // Needed after a refusal as well: the switch or the dragged row has already changed on screen
  // and has to go back to rows_.
  rebuild();
}

void PartyFormCustomizePage::rebuild() {
  const Strings& s = currentStrings();
  // Stays set until the list is complete, so that the signals raised by filling it do not start
  // another write.
  rebuilding_ = true;
  QFont tf = font();
  tf.setPixelSize(20);
  tf.setWeight(QFont::Bold);
  AutoTextContent t;
  t.text = textOr(s.extraTexts(), QStringLiteral("formCustomize"), QStringLiteral("Customize this page"));
  t.style.font = tf;
  t.style.color = sky().ink;
  title_->setContent(t);
  AutoTextContent sub;
  sub.text = textOr(s.extraTexts(), QStringLiteral("formCustomizeSub"), QString());
  sub.style.font = font();
  sub.style.color = sky().muted;
  sub.maxLines = 3;
  sub_->setContent(sub);
  reset_->setText(textOr(s.extraTexts(), QStringLiteral("formReset"), s[Txt::resetToDefault]));
  list_->clear();
  // The height adds up the frame, the rows and their spacing. Ten rows of 40 with a frame of 1 and
  // no spacing give 402.
  int listHeight = 2 * list_->frameWidth();
  for (const LayoutEntry& e : rows_) {
    auto* item = new QListWidgetItem(list_);
    item->setData(Qt::UserRole, e.id);
    // The name is painted by the row widget and the item has no text, so screen readers get it
    // from here.
    item->setData(Qt::AccessibleTextRole, partyFormSectionName(s, e.id, kind_));
    // Without the drop flag a row can only be dropped between others, not onto one.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    if (isMandatorySection(e.id)) item->setData(Qt::UserRole + 1, true);
    auto* row = new PartyCustomizeRow(partyFormSectionName(s, e.id, kind_), partyFormSectionIcon(e.id), e.on,
                                      isMandatorySection(e.id), list_);
    row->setObjectName(QStringLiteral("partyCustomize_") + e.id);
    if (QCheckBox* sw = row->toggle()) {
      sw->setObjectName(QStringLiteral("partyCustomizeSwitch_") + e.id);
      const QString id = e.id;
      // Taken after the click: the rows are made again.
      connect(sw, &QCheckBox::toggled, this, [this, id](bool on) {
        // setOn() ends in rebuild(), which clears the list along with the switch that is still
        // sending this signal. The queued call lets the signal finish first, and the id is
        // captured by value because the loop entry is gone by then.
        QMetaObject::invokeMethod(this, [this, id, on] { setOn(id, on); }, Qt::QueuedConnection);
      });
    }
    // The list does not measure the widget placed on an item, so the item has to be given its
    // size.
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
    listHeight += row->sizeHint().height() + 2 * list_->spacing();
  }
  list_->setFixedHeight(listHeight);
  rebuilding_ = false;
}

}  // namespace qirvane
