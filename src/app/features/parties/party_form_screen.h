#pragma once
// The one form that adds or edits a customer, guarantor or supplier. Its sections
// follow the user's layout for the kind; the save is one action (see
// party_form_logic.h) and a failure is shown, leaving the form as it was.
#include <QHash>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "features/parties/party_form_logic.h"
#include "features/common/people/party_form_settings.h"
#include "db/tables/tags.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class AutoFormField;
class AutoText;
class ChipFlow;
class WalletSaveButton;

class PartyFormScreen : public Screen {
  Q_OBJECT
 public:
  PartyFormScreen(ProviderContainer& container, QString kind, std::optional<QString> partyId, QWidget* parent = nullptr);

  const PartyFormValues& values() const { return form_; }
  PartyFormValues& mutableValues() { return form_; }
  const PartyFormLayout& layout() const { return layout_; }
  bool isSaving() const { return saving_; }
  bool canSave() const;
  // Whether leaving would lose typed input (a new form with a name or a phone).
  bool dirty() const;
  QString title() const;
  // Runs the save; completes when it has ended on any road.
  QCoro::Task<> save();
  // The form's own actions, as the controls run them.
  void addPhone();
  void removePhone(int index);
  void setPhone(int index, const QString& text);
  void setWhatsApp(const QString& text);
  void addCustomRow(const QString& label, const QString& type, bool saveForAll);
  QCoro::Task<> removeCustomRow(int index);
  // Images dropped on or pasted into the profile photo: the first one is edited and staged.
  QCoro::Task<> addProfileBytes(QList<QByteArray> images);
  void rebuildBody();

 protected:
  void render() override;

 private:
  static QCoro::Task<> runSave(QPointer<PartyFormScreen> self);
  static QCoro::Task<> askAddField(QPointer<PartyFormScreen> self);
  static QCoro::Task<> openGroupsSheet(QPointer<PartyFormScreen> self);
  static QCoro::Task<> tapImage(QPointer<PartyFormScreen> self, QString slot, int row);
  static QCoro::Task<> offerLogin(QPointer<PartyFormScreen> self, QString partyId, QString businessId, QString phone);
  static QCoro::Task<DuplicateAnswer> askDuplicate(QPointer<PartyFormScreen> self, DuplicateDialogButtons b);
  bool validateAll();
  ImageSlot* slotFor(const QString& slot, int row);
  AutoFormField* addField(QVBoxLayout* into, const QString& key, const QString& hint, const QString& text,
                          std::function<void(const QString&)> onChange, std::function<QString(const QString&)> check = {});
  QWidget* imageButton(const QString& slot, int row, const QString& caption, int size);
  // The groups tile's chips from the business's live groups (a group renamed or deleted
  // elsewhere shows at once).
  void fillGroupChips();
  void closeWith(std::optional<QVariant> value);

  QPointer<ProviderContainer> container_;
  std::optional<QString> businessId_;
  PartyFormValues form_;
  PartyFormLayout layout_;
  bool loaded_ = false;
  bool saving_ = false;
  bool cnicShown_ = false;
  bool fatherShown_ = false;
  bool whatsappByHand_ = false;
  bool autovalidate_ = false;
  bool nameFocusPending_ = false;  // a new party's name takes the keys once the page is in
  QHash<QString, AutoFormField*> fields_;
  QHash<QString, QLabel*> errors_;
  AutoText* title_ = nullptr;
  QToolButton* back_ = nullptr;
  QToolButton* customize_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  WalletSaveButton* save_ = nullptr;
  std::shared_ptr<Watch<QList<db::Tag>>> tagsWatch_;
  QList<db::Tag> tags_;
  QPointer<ChipFlow> groupChips_;
  QPointer<QLabel> groupsNone_;
};

// Registers the form for "/party/new" and "/party/:id/edit", and the pickers' way
// to open it.
void registerPartyFormScreens(ProviderContainer& container);

}  // namespace qirvane
