#pragma once
// "/loan/:id/details": everything recorded about a loan person apart from the money:
// photo, name, father's name, phone numbers with a call button, WhatsApp, address,
// identity card number and pictures, work, note, custom fields and guarantors. It
// only reads; the edit button leads to the person form.
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

#include "core/nav/screen.h"
#include "db/tables/loan_people.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class Strings;
class WalletAppBar;

// One information row: what it is, its label and value, and the action of its round
// button ("call", "whatsapp" or none).
struct LoanInfoRow {
  QString key;  // "father", "phone", "whatsapp", "address", "cnic", "profession", "note", "field"
  QString label;
  QString value;
  QString action;
  friend bool operator==(const LoanInfoRow&, const LoanInfoRow&) = default;
};
// A stored picture with its caption.
struct LoanPhotoTile {
  QString caption;
  QString key;
  friend bool operator==(const LoanPhotoTile&, const LoanPhotoTile&) = default;
};
// One custom field as shown: an information row or a picture.
struct LoanFieldItem {
  std::optional<LoanInfoRow> row;
  std::optional<LoanPhotoTile> photo;
};

// The rows from the father's name to the note, in order, each only when it has a value;
// the card pictures are their own tiles.
QList<LoanInfoRow> loanInfoRows(const Strings& s, const db::LoanPerson& p);
QList<LoanPhotoTile> loanCardPhotos(const Strings& s, const db::LoanPerson& p);
// The custom fields with a value, in stored order.
QList<LoanFieldItem> loanFieldItems(const db::LoanPerson& p);
// The guarantors' names, "—" for a blank one.
QStringList loanGuarantorNames(const db::LoanPerson& p);

class LoanPersonDetailsScreen : public Screen {
  Q_OBJECT
 public:
  LoanPersonDetailsScreen(ProviderContainer& container, QString personId, QWidget* parent = nullptr);

  const std::optional<db::LoanPerson>& person() const { return person_; }
  QToolButton* editButton() const { return edit_; }
  QLabel* denied() const { return denied_; }
  QWidget* body() const { return body_; }
  // What the page shows now, by object name of each block.
  QStringList shownBlocks() const;
  void openEdit();

 protected:
  void render() override;

 private:
  void rebuild(const Strings& s);
  QPointer<ProviderContainer> container_;
  QString personId_;
  std::optional<db::LoanPerson> person_;
  WalletAppBar* bar_;
  QToolButton* edit_;
  QLabel* denied_;
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* column_;
  QString shownKey_;
};

void registerLoanPersonDetailsScreen(ProviderContainer& container);

}  // namespace qirvane
