#pragma once
// "/new-khata" and "/khata/:id/edit": the one form through which a khata is opened for
// a customer (full payment, credit or installments, with item lines, an advance, a due
// date, an installment plan and guarantors) and later corrected. Saving runs the checks
// of core/khata/khata_form.h and writes as one action.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/khata/installment_draft.h"
#include "core/khata/khata_draft.h"
#include "core/khata/khata_extras.h"
#include "core/khata/item_lines.h"
#include "core/khata/khata_form.h"
#include "core/nav/screen.h"
#include "db/tables/parties.h"
#include "features/common/money/payment_leg_resolver.h"

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ItemPickDoors;
class ReplyBox;

struct PickedItem;
struct KhataProductLine;
template <typename T>
class Watch;

class NkActionRow;
class NkInputBox;
class PaymentSplitCard;
class Strings;
class ProviderContainer;

class NewKhataScreen : public Screen {
  Q_OBJECT
 public:
  struct Args {
    std::optional<QString> party;  // create: the customer is fixed
    std::optional<QString> item;   // create: a product as the first line
    std::optional<QString> id;     // edit
  };
  NewKhataScreen(ProviderContainer& container, Args args, QWidget* parent = nullptr);
  ~NewKhataScreen() override;

  // The unfinished form: kept when the app is paused, offered when the form opens.
  khata::KhataDraft snapshotDraft() const;
  void saveDraft();
  void restoreDraft(const khata::KhataDraft& draft);
  void clearDraft();

  bool isEdit() const { return args_.id.has_value(); }
  khata::KhataKind kind() const { return mode_; }
  void setKind(khata::KhataKind kind);
  void setParty(const db::Party& party);
  void addGuarantor(const db::Party& party);
  void addManualLine();
  void setLine(int index, const QString& name, const QString& qty, const QString& rate);
  // What the planner hands back: it becomes the form's plan; with item lines its total
  // is spread onto them.
  void applyPlannerResult(const khata::InstallmentDraft& draft);
  const QList<khata::ItemLine>& lines() const { return lines_; }
  const std::optional<khata::InstallmentDraft>& plan() const { return planDraft_; }
  void setAdvanceSplit(const PaymentSplit& split);
  const PaymentSplit& advanceSplit() const { return advanceSplit_; }
  bool amountsLocked() const;
  // Where a locked amount is changed: the plan, or the ledger when later entries lock it.
  QString amountLockMessage() const;
  void showAmountLock();
  // Unsaved input: a create form with anything chosen or typed; an edit form that
  // differs from what was loaded (or last saved).
  bool dirty() const;
  khata::KhataForm formValues() const;
  // The save button: the checks, then the one action; true when written.
  QCoro::Task<bool> save();

  // "Extra fields": the khata's own fields. `uid` names a row for as long as it is on
  // the form (a row's place changes when another goes).
  struct ExtraField {
    int uid = 0;
    khata::KhataExtra data;
    QByteArray photoBytes;  // a photo taken while the form is open, shown at once
    bool hasPhoto() const { return !photoBytes.isEmpty() || data.photoKey.has_value(); }
  };
  const QList<ExtraField>& extras() const { return extras_; }
  int extraUid(int index) const { return index >= 0 && index < extras_.size() ? extras_[index].uid : -1; }
  // The add-field dialog; completes when the field was added or the dialog closed.
  QCoro::Task<> addExtraField();
  // What the dialog's "Save" does: a blank name adds nothing; saved for all future
  // khatas, the definition is written at once.
  void appendExtra(const QString& label, const QString& type, bool saveForAll);
  // Asks first for a field saved for all khatas; that answer stops its auto-add.
  QCoro::Task<> removeExtra(int uid);
  void setExtraText(int uid, const QString& text);
  // One photo for a photo field, from a file; then the photo editor and the media queue.
  QCoro::Task<> pickBillPhoto(int uid);
  // Dropped or pasted images: the first one goes to the field.
  QCoro::Task<> addFieldBytes(int uid, QList<QByteArray> images);
  void clearExtraPhoto(int uid);

 protected:
  void render() override;
  // A tap on a locked total or advance says where the amount is changed.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A press on empty space takes the keyboard focus off the fields.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void load();
  // An edited khata's private note, read once the user may see it (at load, or when the
  // right is given while the form is open).
  void readPrivateNote();
  QString editSignature() const;
  void rebuildLines();
  // The item doors: "New item" beside the catalogue and the scanner, none reacting beside
  // lines kept as stored.
  void presentDoors();
  void addFreeLineParts(QWidget* card, QVBoxLayout* v, int index);
  void addPickedLines(const QList<PickedItem>& picks);
  // The due box: the date, or "Optional" without one.
  // The khata's day and the due day (or "Optional") in their boxes.
  void showDates();
  QCoro::Task<> pickOpening();
  QCoro::Task<> pickDue();
  void recalcLines();
  void refreshTotals();
  // The all-items discount: its door at the total field and its row.
  void refreshBulkDiscount();
  void applyBulkDiscount();
  bool mayTakePayment() const;
  void refreshSplitCard();
  // Stored legs as the split card's rows; none when an account is gone.
  std::optional<PaymentSplit> splitOfLegs(const QList<khata::DraftLeg>& legs) const;
  void showRefusal(khata::FormRefusal r);
  QCoro::Task<> pickCustomer();
  // Catalogue products through the item picker, each as a line of its own.
  QCoro::Task<> pickProduct();
  // The product the route names, as the first line once the draft offer is answered: not
  // one of another business or in the trash; with variants the shopkeeper picks one.
  QCoro::Task<> preloadItem();
  // The item scanner the stock area lends; each scanned item becomes a catalogue line.
  QCoro::Task<> scanProduct();
  QCoro::Task<> pickGuarantor();
  QCoro::Task<> openPlanner();
  // Asks before an edited khata's stored plan is removed; true once it is marked for removal.
  QCoro::Task<bool> confirmRemovePlan(bool resetType);
  // The locked items' chips: the sold lines, else the principal entry's item note.
  QStringList lockedItemChips(int* itemCount);
  QCoro::Task<> leaveStoredPlan(khata::KhataKind kind);
  void applyKind(khata::KhataKind kind);
  // Checks the card of the chosen kind only, at once (a tap checks the tapped card).
  void showKindOnCards();
  QCoro::Task<bool> confirmFutureDate();
  // A new Credit or Installments khata without an amount is allowed, after asking.
  QCoro::Task<bool> confirmNoAmount();
  QCoro::Task<> offerDraft();
  void rebuildExtras();
  QWidget* extraRow(int index);
  QWidget* photoFieldTile(int index);
  QCoro::Task<> stageFieldPhoto(int uid, QByteArray bytes);
  QCoro::Task<> openFieldPhoto(int uid);
  ExtraField* extraByUid(int uid);
  void setExtras(const QList<khata::KhataExtra>& extras);
  const LedgerPermissions& perms() const;
  std::optional<QString> businessId() const;

  QPointer<ProviderContainer> container_;
  Args args_;
  // The form.
  khata::KhataKind mode_ = khata::KhataKind::FullPayment;
  std::optional<db::Party> party_;
  // The chosen customer as the database holds it: trashed (or gone) while the form is
  // open, the customer row says so at once.
  std::shared_ptr<Watch<std::optional<db::Party>>> partyWatch_;
  QString watchedPartyId_;
  bool partyGone_ = false;
  QList<db::Party> guarantors_;
  QList<khata::ItemLine> lines_;
  std::optional<khata::InstallmentDraft> planDraft_;
  QDateTime openedAt_;
  std::optional<QDateTime> dueDate_;
  QString itemsError_;
  PaymentSplit advanceSplit_{{PaymentLeg{std::nullopt, 0}}};
  std::optional<QString> splitError_;
  // Edit: the advance's accounts were read back into the split (only then may the edit
  // move its money).
  bool advanceLegsLoaded_ = false;
  bool saving_ = false;
  bool spreading_ = false;
  bool offeringDraft_ = false;
  bool draftSaved_ = false;
  // An edited khata's sold products and its opening sale's item note, watched for the
  // locked items' chips.
  std::shared_ptr<Watch<QList<KhataProductLine>>> soldWatch_;
  std::shared_ptr<Watch<std::optional<QString>>> itemNoteWatch_;
  bool noteRead_ = false;  // the edited khata's private note is in the form
  bool closingWithTheProgram_ = false;  // the window closed: the draft stays for the next start
  // Edit mode.
  khata::LoadedKhata loaded_;
  bool hasStoredPlan_ = false;
  // The opening sale and advance as loaded; the fields go back to them when a stored plan is removed.
  qint64 openingTotalPaisa_ = 0;
  qint64 openingAdvancePaisa_ = 0;
  bool hasLaterEntries_ = false;
  QString name_ = QStringLiteral("Khata");
  QString editBaseline_;

  QToolButton* back_;
  QLabel* title_;
  QLabel* customerLabel_;
  QPushButton* customer_;
  QLabel* typeLabel_;
  // The three type cards side by side, or one under another when the window is too narrow.
  QBoxLayout* typesRow_ = nullptr;
  QWidget* formViewport_ = nullptr;
  QList<QLayout*> formMargins_;
  void fitTypeRow();
  void orderTabs();
  void followParty();
  void scrollItemsIntoView();
  // The discount kind: a pill in two halves, "%" (key + "-pct") and the currency
  // (key + "-amt"); the chosen half is filled. A tap on the other half calls onChanged.
  // The tag mark that leads a discount row.
  QLabel* discountTagMark(QWidget* parent, const QString& name);
  static QWidget* discountKindPill(QWidget* parent, const QString& key, const QString& currency, bool pct,
                                   std::function<void(bool pct)> onChanged);
  QPushButton* typeFull_;
  QPushButton* typeCredit_;
  QPushButton* typeInst_;
  NkInputBox* noBox_;
  QLineEdit* khataNo_;
  NkInputBox* descBox_;
  ReplyBox* desc_;
  QLabel* itemsLabel_;
  QWidget* linesBox_;
  QVBoxLayout* linesLayout_;
  ItemPickDoors* doors_;
  QPushButton* addLine_;
  QPushButton* pickProduct_;
  QPushButton* scanProduct_;
  QToolButton* dueClear_;
  QLabel* itemsErrorLabel_;
  QLabel* itemNameLabel_;
  QLineEdit* itemName_;
  QWidget* itemChips_;
  QPushButton* changeProduct_;
  QLabel* discountLines_;
  NkInputBox* totalBox_;
  QLineEdit* total_;
  QAction* totalLock_ = nullptr;
  QAction* advanceLock_ = nullptr;
  QToolButton* bulkDoor_ = nullptr;
  QWidget* bulkBox_ = nullptr;
  QLineEdit* bulkText_ = nullptr;
  QLabel* bulkTag_ = nullptr;
  QWidget* bulkKind_ = nullptr;
  QHBoxLayout* bulkKindRow_ = nullptr;
  QPushButton* bulkApply_ = nullptr;
  bool bulkPct_ = true;
  bool bulkOpen_ = false;
  NkInputBox* planTotalBox_ = nullptr;
  QLineEdit* planTotal_ = nullptr;
  NkInputBox* advanceBox_;
  QLineEdit* advance_;
  QLabel* advanceWarn_;
  QFrame* advanceWarnStrip_;
  QLabel* advanceWarnIcon_;
  PaymentSplitCard* splitCard_ = nullptr;
  NkInputBox* openedBox_;
  QLabel* opened_;
  NkInputBox* dueBox_;
  QLabel* due_;
  NkActionRow* planButton_;
  QLabel* guarantorsLabel_;
  QLabel* guarantorList_;
  NkActionRow* addGuarantor_;
  QWidget* guarantorRows_;
  QVBoxLayout* guarantorRowsLayout_;
  int builtGuarantors_ = -1;
  QLabel* extrasLabel_;
  QWidget* extrasBox_;
  QVBoxLayout* extrasLayout_;
  QPushButton* addField_;
  QList<ExtraField> extras_;
  int nextExtraUid_ = 1;
  const Strings* extrasBuiltIn_ = nullptr;  // the language the rows were built in
  QLabel* noteLabel_;
  ReplyBox* privateNote_;
  NkInputBox* noteBox_;
  QPushButton* save_;
  int builtLines_ = -1;
};

void registerNewKhataScreens(ProviderContainer& container);

}  // namespace qirvane
