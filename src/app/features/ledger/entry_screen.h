#pragma once
// The form that adds one entry to a khata or changes one: the side, the day, the
// amount, the payment accounts (one account or a typed split), the note and the
// private note. Saving writes through EntryRepo in one transaction and closes the
// page with true (or the new entry's id for a confirmed payment submission).
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/nav/nav_stack.h"
#include "core/hooks/entry_form_seam.h"
#include "core/nav/screen.h"
#include "db/tables/entries.h"
#include "features/common/money/payment_leg_resolver.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace qirvane {

class AutoText;
struct AddEntryArgs;
struct AddEntryResult;
class DiscardGuard;
class MoneyDirectionSwitch;
class AutoDirectionField;
class NoteSuggestBox;
class PaymentSplitCard;
class ProviderContainer;

// Sizes of the form.
struct EntryScreenStyle {
  int maxBodyWidth = 720;
  int groupGap = 14;
  int pagePadding = 16;
  int tileHeight = 52;
  int tileRadius = 14;
  int amountSize = 24;
  int saveHeight = 52;
  int saveTextSize = 16;
};

class EntryScreen : public Screen {
  Q_OBJECT
 public:
  EntryScreen(ProviderContainer& container, EntryScreenArgs args, QWidget* parent = nullptr);

  bool isEdit() const { return args_.entry.has_value(); }
  bool isReceived() const { return state_.type == QStringLiteral("received"); }
  bool dayIsFixed() const { return args_.entry && args_.entry->settlement(); }
  const QString& type() const { return state_.type; }
  const PaymentSplit& split() const { return state_.split; }
  const std::optional<QString>& splitError() const { return state_.splitError; }
  bool legsReady() const { return state_.legsReady; }
  bool legsLoading() const { return state_.legsLoading; }
  bool noAccountBefore() const { return state_.noAccountBefore; }
  bool canFlip() const { return state_.canFlip; }
  bool saving() const { return state_.saving; }
  QDateTime date() const { return state_.date; }
  const QStringList& notePool() const { return state_.notePool; }
  // Whether the back gesture would ask before leaving.
  bool hasTypedInput() const;

  void setType(const QString& side);
  void setSplit(const PaymentSplit& split);
  void setDate(const QDateTime& date);
  void save();

  // The amount the field holds, in paisa (0 for anything that is not a positive number).
  qint64 typedPaisa() const;

 protected:
  void render() override;
  // A press on empty space takes the keyboard focus off the fields.
  void mousePressEvent(QMouseEvent* e) override;

 private:
  struct LegChoice {
    std::optional<QList<WalletLeg>> legs;  // none: the cash wallet cannot be had yet
    std::optional<QString> paymentType;
  };
  void loadNotePool();
  void resolveFlipLock();
  void loadPrivateNote();
  void resolveEditLegs();
  LegChoice legsForSave(const QString& actor, qint64 total);
  bool paymentCardShown() const;
  bool walletsOn() const;
  bool mayViewPrivateNotes() const;
  bool privateNoteChanged() const;
  void close(const QVariant& result);
  void refuse(const QString& message);
  // The write of a checked save: the entry, its legs and its private note.
  void write(qint64 amount, bool accountsOn);
  // The save of a reported payment: the entry and the report's confirmation together.
  AddEntryResult confirmSubmission(const AddEntryArgs& a);

  struct State {
    QString type;
    QDateTime date;
    std::optional<QString> photoUrl;
    PaymentSplit split{{PaymentLeg{std::nullopt, 0}}};
    std::optional<QString> splitError;
    bool legsReady = false;
    bool noAccountBefore = false;
    bool legsLoading = false;
    bool saving = false;
    QStringList notePool;
    bool canFlip = true;
    std::optional<QString> flipLockReason;
  } state_;

  QPointer<ProviderContainer> container_;
  EntryScreenArgs args_;
  EntryScreenStyle style_;
  AutoText* title_;
  QPushButton* back_;
  MoneyDirectionSwitch* switcher_;
  QWidget* dateTile_;
  QLabel* dateLabel_;
  QLabel* dateValue_;
  QLabel* dateEditMark_ = nullptr;
  QDateEdit* datePicker_;
  QLabel* amountLabel_;
  QLabel* amountPrefix_;
  QLineEdit* amount_;
  PaymentSplitCard* card_ = nullptr;
  QWidget* cardHolder_;
  QLabel* oldMoneyNote_;
  QLabel* noteLabel_;
  AutoDirectionField* note_;
  NoteSuggestBox* suggest_ = nullptr;
  QWidget* suggestHolder_;
  QWidget* privateBox_;
  QLabel* privateLabel_;
  QLabel* privateSub_;
  AutoDirectionField* privateNote_;
  // The private note as it was read for the edited entry (empty for a new one).
  QString loadedPrivateNote_;
  QPushButton* save_;
};

// Pushes the entry form on the page stack of `from`; a new entry's page asks before
// leaving typed input. The slot completes with the form's result.
std::shared_ptr<NavResultSlot> pushEntryScreen(QWidget* from, ProviderContainer& container, EntryScreenArgs args);

}  // namespace qirvane
