/*
 * Keeps the order and the on or off state of the product form's sections for each business, with
 * separate layouts for editing and for creating a product. The providers watch the stored text and
 * turn it into a complete list, filling in missing sections and forcing the fixed rules. The
 * customize page starts from such a list, builds a changed copy for each switch, drag or reset,
 * stores it whole and then draws itself again. Sections it does not list stay in the full list, so
 * positions on the page must be translated before rows are moved.
 */
#include "features/common/stock/product_form_settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/customize_frame.h"
#include "features/common/money/money_screen_kit.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/watch_cell.h"

namespace qirvane {

// This order is both the default layout and the place where a section missing from a stored layout
// is put back, so moving an id here affects both.
const QStringList& productFormSectionIds() {
  static const QStringList ids{QStringLiteral("photos"),     QStringLiteral("core"),     QStringLiteral("unit"),
                               QStringLiteral("description"), QStringLiteral("folder"),   QStringLiteral("itemCode"),
                               QStringLiteral("barcode"),    QStringLiteral("wholesale"), QStringLiteral("kharid"),
                               QStringLiteral("variations"), QStringLiteral("stock"),    QStringLiteral("harPiece"),
                               QStringLiteral("showcase"),   QStringLiteral("moreInfo")};
  return ids;
}

// Leaves out folder, wholesale, kharid, stock and harPiece. In a create layout these are kept as
// rows but held off, whatever the stored text says.
bool productFormCreateAllowed(const QString& id) {
  static const QSet<QString> allowed{QStringLiteral("photos"),   QStringLiteral("core"),       QStringLiteral("unit"),
                                     QStringLiteral("description"), QStringLiteral("itemCode"), QStringLiteral("barcode"),
                                     QStringLiteral("variations"), QStringLiteral("showcase"), QStringLiteral("moreInfo")};
  return allowed.contains(id);
}

// Hidden here means not listed on the customize page; the rows stay in the layout with their place
// and state.
bool productFormSectionHidden(const QString& id) { return id == u"harPiece" || id == u"wholesale"; }

ProductFormLayout defaultProductFormLayout() {
  ProductFormLayout out;
  for (const QString& id : productFormSectionIds()) out.append({id, true});
  return out;
}

ProductFormLayout defaultProductFormCreateLayout() {
  ProductFormLayout out;
  // Sections that are not allowed are added switched off rather than skipped, so that both kinds
  // of layout hold the same set of ids.
  for (const QString& id : productFormSectionIds()) out.append({id, productFormCreateAllowed(id)});
  return out;
}

// Works in three steps: take the stored rows in the user's order, add the sections they lack, then
// force the flags that are not the user's to choose. If no rows are read, the second step alone
// builds the whole default layout.
ProductFormLayout parseProductFormLayout(const std::optional<QString>& text, bool create) {
  const QStringList& ids = productFormSectionIds();
  ProductFormLayout result = readStoredLayout(text, ids);
  QSet<QString> seen;
  for (const LayoutEntry& e : result) seen.insert(e.id);
  for (int i = 0; i < ids.size(); ++i) {
    if (seen.contains(ids[i])) continue;
    // A missing section goes to its default index, or to the end of a shorter list. If only
    // moreInfo was read, photos goes in at 0, core at 1 and so on, and moreInfo is pushed along to
    // the last place. Added sections start on, except those a create layout does not allow.
    result.insert(std::min<qsizetype>(i, result.size()), {ids[i], !create || productFormCreateAllowed(ids[i])});
    seen.insert(ids[i]);
  }
  // Runs last so that it overrides stored flags as well: core is on in both kinds of layout, and a
  // create layout cannot switch on a section that is not allowed.
  for (LayoutEntry& e : result) {
    if (e.id == u"core") e.on = true;
    else if (create && !productFormCreateAllowed(e.id)) e.on = false;
  }
  return result;
}

// Builds the first create layout from the text under the earlier key, keeping its order and
// switches; blank or absent text gives the plain default.
ProductFormLayout seedProductFormCreateLayout(const std::optional<QString>& oldText) {
  if (!oldText || oldText->trimmed().isEmpty()) return defaultProductFormCreateLayout();
  ProductFormLayout out = parseProductFormLayout(oldText, true);
  // Variations is turned on even if the earlier text had it off; the other switches carry over as
  // parsed.
  for (LayoutEntry& e : out)
    if (e.id == u"variations") e.on = true;
  return out;
}

QString productFormLayoutKey(const QString& b) { return QStringLiteral("products.form.layout:") + b; }
QString productFormCreateLayoutKey(const QString& b) { return QStringLiteral("products.form.layout.create2:") + b; }
// Read only to seed the create layout; setProductFormLayout writes to the other two keys.
QString productFormCreateLayoutV1Key(const QString& b) { return QStringLiteral("products.form.layout.create:") + b; }

// Expects the full list with the unlisted rows included. Storing only the visible ones would lose
// the place and state of the rest, and parsing would put them back at their defaults.
void setProductFormLayout(UserPrefs& prefs, const QString& businessId, bool create, const ProductFormLayout& rows) {
  prefs.set(create ? productFormCreateLayoutKey(businessId) : productFormLayoutKey(businessId), encodePartyFormLayout(rows));
}

QString productFormSectionName(const Strings& s, const QString& id) {
  if (id == u"photos") return keyedText(s, "formPhotos", "");
  if (id == u"core") return keyedText(s, "formBasics", "");
  if (id == u"unit") return keyedText(s, "unitTile", "");
  if (id == u"description") return s[Txt::description];
  if (id == u"folder") return keyedText(s, "formFolderKeep", "");
  if (id == u"itemCode") return keyedText(s, "itemCode", "");
  if (id == u"barcode") return QStringLiteral("Barcode");
  if (id == u"wholesale") return keyedText(s, "wsToggle", "");
  if (id == u"kharid") return keyedText(s, "kharidRate", "");
  if (id == u"variations") return keyedText(s, "varStagedTitle", "");
  if (id == u"stock") return keyedText(s, "formStock", "");
  if (id == u"harPiece") return keyedText(s, "imeiCard", "");
  if (id == u"showcase") return keyedText(s, "formShowcaseCard", "");
  if (id == u"moreInfo") return keyedText(s, "formMore", "");
  // An unknown id serves as its own name, so its row would still have a label.
  return id;
}

QString productFormSectionIcon(const QString& id) {
  static const QHash<QString, QString> icons{
      {QStringLiteral("photos"), QStringLiteral("outlined/photo_library")},
      {QStringLiteral("core"), QStringLiteral("round/inventory_2")},
      {QStringLiteral("unit"), QStringLiteral("outlined/ruler")},
      {QStringLiteral("description"), QStringLiteral("outlined/description")},
      {QStringLiteral("folder"), QStringLiteral("outlined/folder")},
      {QStringLiteral("itemCode"), QStringLiteral("round/tag")},
      {QStringLiteral("barcode"), QStringLiteral("round/qr_code_2")},
      {QStringLiteral("kharid"), QStringLiteral("outlined/shopping_bag")},
      {QStringLiteral("variations"), QStringLiteral("outlined/palette")},
      {QStringLiteral("stock"), QStringLiteral("outlined/inventory_2")},
      {QStringLiteral("showcase"), QStringLiteral("outlined/storefront")},
      {QStringLiteral("moreInfo"), QStringLiteral("outlined/label")},
  };
  // wholesale and harPiece have no icon of their own and would get this one, but the page does not
  // list them.
  return icons.value(id, QStringLiteral("round/more_horiz"));
}

// Keeps the order of the full list. The row numbers on the customize page count in this filtered
// list, not in the stored one.
ProductFormLayout productFormVisibleRows(const ProductFormLayout& rows, bool create) {
  ProductFormLayout out;
  for (const LayoutEntry& e : rows)
    if (!productFormSectionHidden(e.id) && (!create || productFormCreateAllowed(e.id))) out.append(e);
  return out;
}

// Both indexes count visible rows, and newIndex is the row dropped before, counted while the moved
// row is still in place. An oldIndex out of range returns the rows unchanged.
ProductFormLayout reorderProductFormLayout(ProductFormLayout rows, bool create, int oldIndex, int newIndex) {
  const ProductFormLayout visible = productFormVisibleRows(rows, create);
  if (oldIndex < 0 || oldIndex >= visible.size()) return rows;
  // Taking the row out shifts later ones up by one. For A B C D with A dropped before D, the
  // indexes 0 and 3 become 0 and 2; without A, position 2 is D, and the result is B C A D. A move
  // upwards needs no correction.
  if (oldIndex < newIndex) --newIndex;
  const LayoutEntry moved = visible[oldIndex];
  ProductFormLayout rest = visible;
  rest.removeAt(oldIndex);
  rows.removeIf([&](const LayoutEntry& e) { return e.id == moved.id; });
  if (newIndex >= 0 && newIndex < rest.size()) {
    // The target is found by id in the full list, because unlisted rows between the visible ones
    // make the two sets of positions differ.
    const QString before = rest[newIndex].id;
    for (qsizetype i = 0; i < rows.size(); ++i)
      if (rows[i].id == before) {
        rows.insert(i, moved);
        return rows;
      }
  }
  // Reached when the row is dropped past the last visible one; it then goes after any unlisted
  // rows at the end too.
  rows.append(moved);
  return rows;
}

const Family<AsyncCell<ProductFormLayout>, ProductFormLayoutKey> productFormLayoutProvider{
    QStringLiteral("productFormLayoutProvider"), [](Ref& ref, const ProductFormLayoutKey& key) {
      // Without a business there is nothing stored to watch, so the cell gets the default at once
      // and the preferences are not touched.
      if (key.bizId.isEmpty()) {
        auto cell = std::make_shared<AsyncCell<ProductFormLayout>>();
        cell->setData(defaultProductFormLayout());
        return cell;
      }
      UserPrefs& prefs = ref.watch(userPrefsProvider);
      return watchCell(ref, prefs.watch(productFormLayoutKey(key.bizId)),
                       [](const std::optional<QString>& v) { return parseProductFormLayout(v, false); });
    }};

const Family<AsyncCell<ProductFormLayout>, ProductFormLayoutKey> productFormCreateLayoutProvider{
    QStringLiteral("productFormCreateLayoutProvider"), [](Ref& ref, const ProductFormLayoutKey& key) {
      if (key.bizId.isEmpty()) {
        auto cell = std::make_shared<AsyncCell<ProductFormLayout>>();
        cell->setData(defaultProductFormCreateLayout());
        return cell;
      }
      UserPrefs* prefs = &ref.watch(userPrefsProvider);
      // Copied because key is only a reference to the caller's value, while the callback below
      // runs again whenever the stored text changes.
      const QString biz = key.bizId;
      // Only the newer key is watched. While it is blank the earlier key is read each time the
      // callback runs, and once it has text the earlier key no longer matters.
      return watchCell(ref, prefs->watch(productFormCreateLayoutKey(biz)), [prefs, biz](const std::optional<QString>& v) {
        if (v && !v->trimmed().isEmpty()) return parseProductFormLayout(v, true);
        // Seeding writes nothing: the newer key stays unset until the user customises.
        return seedProductFormCreateLayout(prefs->get(productFormCreateLayoutV1Key(biz)));
      });
    }};


// ---- the customize page ------------------------------------------------------------

bool ProductFormCustomizePage::dragsFrom(const QPoint& viewportPos) const {
  // The cast holds because the constructor creates list_ as a CustomizeList.
  return static_cast<const CustomizeList*>(list_)->onHandle(viewportPos);
}

ProductFormCustomizePage::ProductFormCustomizePage(ProviderContainer& container, QString businessId, ProductFormLayout current,
                                                   bool create, QWidget* parent)
    : Screen(parent), container_(&container), businessId_(std::move(businessId)), rows_(std::move(current)), create_(create) {
  setObjectName(QStringLiteral("ProductFormCustomizePage"));
  paintCanvas(this);
  list_ = new CustomizeList(QStringLiteral("pfSecHandle"), this);
  const CustomizeFrame frame = buildCustomizeFrame(this, list_, QStringLiteral("pfCustomize"));
  bar_ = frame.bar;
  sub_ = frame.sub;
  reset_ = frame.reset;
  // The list reports the row a dragged row is dropped before, counted before the move.
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this, [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
    // Only a drag by the user may be stored; while render refills the list, rebuilding_ keeps its
    // changes from being taken for one.
    if (!rebuilding_) reorder(start, row);
  });
  connect(reset_, &QPushButton::clicked, this, [this] { resetToDefault(); });
  // The section names and page texts depend on the language, so a change of language draws the
  // page again.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  scheduleRender();
}

ProductFormLayout ProductFormCustomizePage::listed() const { return productFormVisibleRows(rows_, create_); }

void ProductFormCustomizePage::setOn(const QString& id, bool on) {
  if (id == u"core") return;  // "Basics" moves but never goes
  // The change is made on a copy, since rows_ must keep the stored layout in case the write is
  // refused.
  ProductFormLayout next = rows_;
  for (LayoutEntry& e : next)
    if (e.id == id) {
      e.on = on;
      break;
    }
  write(std::move(next));
}

void ProductFormCustomizePage::reorder(int oldIndex, int newIndex) {
  // The indexes come from the list widget and so count listed rows; one out of range is dropped
  // here before anything is stored.
  if (oldIndex < 0 || oldIndex >= listed().size()) return;
  write(reorderProductFormLayout(rows_, create_, oldIndex, newIndex));
}

void ProductFormCustomizePage::resetToDefault() {
  // Stores the default as a layout of its own instead of clearing the key, so a create layout that
  // is reset is not seeded again from the earlier key.
  write(create_ ? defaultProductFormCreateLayout() : defaultProductFormLayout());
}

// With no container or no business id nothing is stored, and the change lives only in this page.
// Otherwise rows_ takes the new list only after runUserWrite reports success; the move must come
// after the write, which reads the same list.
void ProductFormCustomizePage::write(ProductFormLayout next) {
  // The page takes the change once it is stored: a refused write leaves it on the
  // layout it showed, which is the stored one.
  if (!container_ || businessId_.isEmpty() ||
      runUserWrite(this, [&] { setProductFormLayout(container_->read(userPrefsProvider), businessId_, create_, next); },
                   QStringLiteral("product form layout")))
    rows_ = std::move(next);
  // Needed after a refusal as well: the list already shows the dragged row or flipped switch in
  // its new state, and drawing again from rows_ puts it back.
  scheduleRender();
}

void ProductFormCustomizePage::render() {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  renderCustomizeFrame({bar_, sub_, reset_}, keyedText(s, "formCustomize", "Customize this page"),
                       keyedText(s, "formCustomizeSub", "Turn off what you never use. Drag to reorder."),
                       keyedText(s, "formReset", "Reset to default"));
  // Raised around clearing and filling, so that a signal fired by building the rows cannot store a
  // layout or start another redraw.
  rebuilding_ = true;
  list_->clear();
  // One row a section: its mark, its name, its switch (a lock for "Basics") and the handle.
  for (const LayoutEntry& e : listed()) {
    // Copied so that the switch callback keeps its own id after this loop has ended.
    const QString id = e.id;
    // Core is passed as locked, which matches setOn refusing to change it.
    addCustomizeRow(list_, QStringLiteral("pfSec"), id, productFormSectionIcon(id), productFormSectionName(s, id), e.on,
                    id == u"core", t.accent, [this, id](bool on) {
                      if (!rebuilding_) setOn(id, on);
                    });
  }
  rebuilding_ = false;
}

// The business id and the layout are taken by value, so the coroutine owns them; the container is
// held by reference and must outlive the page.
QCoro::Task<> openProductFormCustomize(QWidget* context, ProviderContainer& container, QString businessId, ProductFormLayout current,
                                       bool create) {
  NavStack* nav = context ? NavStack::of(context) : nullptr;
  // With no navigation stack or no business id no page is made, so a page opened from here has a
  // business to store under.
  if (!nav || businessId.isEmpty()) co_return;
  auto* page = new ProductFormCustomizePage(container, std::move(businessId), std::move(current), create);
  co_await nav->push(page, QStringLiteral("ProductFormCustomizePage"));
}

}  // namespace qirvane
