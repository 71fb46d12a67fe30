#pragma once
// The product form's sections and each user's own order and visibility of them per
// business, kept apart for the create form (new products and copies) and the edit
// form. A layout is stored as a preference holding a JSON array of {"id", "on"}.
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QPointer>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "features/common/people/party_form_settings.h"

class QLabel;
class QListWidget;
class QPoint;
class QPushButton;

namespace qirvane {

class Strings;
class UserPrefs;
class WalletAppBar;

using ProductFormLayout = QList<LayoutEntry>;

// The 14 section ids in standard order.
const QStringList& productFormSectionIds();
// The sections a create layout may have on (and has on by default).
bool productFormCreateAllowed(const QString& id);
// Sections the customize page never lists ("harPiece", "wholesale").
bool productFormSectionHidden(const QString& id);

ProductFormLayout defaultProductFormLayout();
ProductFormLayout defaultProductFormCreateLayout();
// Never fails: text that is not a JSON array gives the default; unknown ids and
// repeats are skipped; missing ids are inserted at their standard index; "core" is
// always on; a create layout has only allowed sections on.
ProductFormLayout parseProductFormLayout(const std::optional<QString>& text, bool create = false);
// The create layout made from the older create key's text, with "variations" on.
ProductFormLayout seedProductFormCreateLayout(const std::optional<QString>& oldText);

QString productFormLayoutKey(const QString& businessId);
QString productFormCreateLayoutKey(const QString& businessId);
QString productFormCreateLayoutV1Key(const QString& businessId);

void setProductFormLayout(UserPrefs& prefs, const QString& businessId, bool create, const ProductFormLayout& rows);

// The name a section shows on the customize page, and its icon.
QString productFormSectionName(const Strings& s, const QString& id);
QString productFormSectionIcon(const QString& id);

// The rows the customize page lists: no hidden sections and, for the create form,
// only the allowed ones.
ProductFormLayout productFormVisibleRows(const ProductFormLayout& rows, bool create);
// Moves a listed row as a drag reports it (the new index counts the list before
// removal); unlisted entries keep their places relative to each other.
ProductFormLayout reorderProductFormLayout(ProductFormLayout rows, bool create, int oldIndex, int newIndex);

struct ProductFormLayoutKey {
  QString bizId;
  friend bool operator==(const ProductFormLayoutKey&, const ProductFormLayoutKey&) = default;
};
inline size_t qHash(const ProductFormLayoutKey& k, size_t seed = 0) { return qHashMulti(seed, k.bizId); }

// The edit form's layout (the default for an empty business id), followed as it changes.
extern const Family<AsyncCell<ProductFormLayout>, ProductFormLayoutKey> productFormLayoutProvider;
// The create form's layout; while its own key is blank, seeded from the older key.
extern const Family<AsyncCell<ProductFormLayout>, ProductFormLayoutKey> productFormCreateLayoutProvider;

// "Customize this page" of the create or the edit form: the listed sections in the
// layout's order, each with its switch ("Basics" has a lock instead), dragged into
// another order, and a reset to the mode's default. Every change writes the whole
// layout at once; the form follows the preference.
class ProductFormCustomizePage : public Screen {
  Q_OBJECT
 public:
  ProductFormCustomizePage(ProviderContainer& container, QString businessId, ProductFormLayout current, bool create,
                           QWidget* parent = nullptr);
  // All 14 entries, as last written.
  const ProductFormLayout& rows() const { return rows_; }
  // The entries the page lists, in order.
  ProductFormLayout listed() const;
  QListWidget* list() const { return list_; }
  // Whether a press at this point of the list's viewport may start a drag: only on a
  // row's handle.
  bool dragsFrom(const QPoint& viewportPos) const;
  void setOn(const QString& id, bool on);
  // Indexes into the listed entries, as a drag reports them.
  void reorder(int oldIndex, int newIndex);
  void resetToDefault();

 protected:
  void render() override;

 private:
  void write(ProductFormLayout next);
  QPointer<ProviderContainer> container_;
  QString businessId_;
  ProductFormLayout rows_;
  bool create_;
  bool rebuilding_ = false;
  WalletAppBar* bar_ = nullptr;
  QLabel* sub_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* reset_ = nullptr;
};

// Pushes the customize page over the form's page stack.
QCoro::Task<> openProductFormCustomize(QWidget* context, ProviderContainer& container, QString businessId, ProductFormLayout current,
                                       bool create);

}  // namespace qirvane
