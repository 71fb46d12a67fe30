#pragma once
// The party form's sections per kind of form, and each user's own order and
// visibility of them per business (a preference holding a JSON array of
// {"id", "on"} entries). "name" and "phone" are always shown.
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "core/providers/provider_container.h"

class QListWidget;
class QVBoxLayout;

class QPushButton;

namespace qirvane {

class AutoText;
class UserPrefs;
class Strings;

struct LayoutEntry {
  QString id;
  bool on = true;
  friend bool operator==(const LayoutEntry&, const LayoutEntry&) = default;
};
using PartyFormLayout = QList<LayoutEntry>;

// The sections of a kind of form, in their default order.
QStringList partyFormSectionsFor(const QString& kind);
PartyFormLayout defaultPartyFormLayout(const QString& kind);
bool isMandatorySection(const QString& id);
// "party.form.layout." + kind + ":" + business id.
QString partyFormLayoutKey(const QString& kind, const QString& businessId);
// Never fails: bad text gives the default, unknown ids are dropped, missing ones come
// back near their default place, the first of duplicate ids wins.
PartyFormLayout parsePartyFormLayout(const std::optional<QString>& stored, const QString& kind);
QString encodePartyFormLayout(const PartyFormLayout& layout);

// The entries of a stored layout (a JSON list of {"id", "on"}) whose ids the catalogue
// knows, each once, in stored order; "on" is false only when stored as false. Unreadable
// text gives none.
QList<LayoutEntry> readStoredLayout(const std::optional<QString>& stored, const QStringList& catalogue);
void setPartyFormLayout(UserPrefs& prefs, const QString& businessId, const QString& kind, const PartyFormLayout& layout);
// Moves an entry as a drag does (the target index counts the list before removal).
PartyFormLayout reorderPartyFormLayout(PartyFormLayout rows, int oldIndex, int newIndex);

// The name and icon of a section on the customise page.
QString partyFormSectionName(const Strings& s, const QString& id, const QString& kind);
QString partyFormSectionIcon(const QString& id);

struct PartyFormLayoutKey {
  QString bizId;
  QString kind;
  friend bool operator==(const PartyFormLayoutKey&, const PartyFormLayoutKey&) = default;
};
inline size_t qHash(const PartyFormLayoutKey& k, size_t seed = 0) { return qHashMulti(seed, k.bizId, k.kind); }

// The layout a form shows: the default for an empty business id, otherwise the
// user's stored layout, followed as it changes.
extern const Family<AsyncCell<PartyFormLayout>, PartyFormLayoutKey> partyFormLayoutProvider;

// Switches sections off and drags them into another order; every change is stored at once.
class PartyFormCustomizePage : public QWidget {
  Q_OBJECT
 public:
  PartyFormCustomizePage(ProviderContainer& container, QString businessId, QString kind, PartyFormLayout current,
                         QWidget* parent = nullptr);
  const PartyFormLayout& rows() const { return rows_; }
  void setOn(const QString& id, bool on);
  void reorder(int oldIndex, int newIndex);
  void resetToDefault();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void write(PartyFormLayout next);
  void rebuild();
  QPointer<ProviderContainer> container_;
  QString businessId_, kind_;
  PartyFormLayout rows_;
  AutoText* title_ = nullptr;
  AutoText* sub_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* reset_ = nullptr;
  bool rebuilding_ = false;
};

}  // namespace qirvane
