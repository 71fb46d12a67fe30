#pragma once
// "/loan/new" and "/loan/:id/edit": a loan person's name, father's name, phones,
// WhatsApp, address, identity card number, work, note, guarantors and the link to a
// customer or supplier, in the order of the "loan" form layout.
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <optional>

#include "core/nav/screen.h"
#include "features/loans/loan_reads.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
class WalletSaveButton;

// The phone check of the form: empty passes; otherwise, without blanks, "-" and "+",
// at least 7 characters that read as a whole number in 64 bits.
bool loanPhoneOk(const QString& text);

class LoanFormScreen : public Screen {
  Q_OBJECT
 public:
  LoanFormScreen(ProviderContainer& container, std::optional<QString> id, QWidget* parent = nullptr);
  ~LoanFormScreen() override;

  bool isNew() const { return !id_.has_value(); }
  bool busy() const { return busy_; }
  QLineEdit* field(const QString& key) const;
  QStringList phoneTexts() const;
  void addPhoneBox();
  void removePhoneBox(int index);
  void toggleFather();
  bool fatherShown() const { return fatherShown_; }
  const QList<LoanGuarantor>& guarantors() const { return guarantors_; }
  void addGuarantor(const LoanGuarantor& g);
  void removeGuarantor(int index);
  // Links the person to a picked party (fills a blank name and first phone).
  void linkParty(const QString& partyId, const QString& kind, const QString& name, const std::optional<QString>& phone);
  const std::optional<QString>& linkedPartyId() const { return partyId_; }
  // Back asks only for a new person with a name or a phone typed.
  bool dirty() const;
  void save();

 protected:
  void render() override;

 private:
  void load();
  void rebuildSections();
  QLineEdit* makeField(const QString& key, QWidget* parent);
  void pickGuarantor();
  void pickLink();

  QPointer<ProviderContainer> container_;
  std::optional<QString> id_;
  bool loaded_ = false;
  bool busy_ = false;
  bool checking_ = false;
  bool fatherShown_ = false;
  bool whatsappByHand_ = false;
  bool filling_ = false;
  std::optional<db::LoanPerson> row_;
  QList<LoanGuarantor> guarantors_;
  QSet<QString> twins_;
  std::optional<QString> partyId_, partyKind_;
  QString builtKey_;

  WalletAppBar* bar_;
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* sections_;
  QLineEdit *name_, *father_, *whatsapp_, *address_, *cnic_, *profession_, *note_;
  QList<QLineEdit*> phones_;
  QLabel* nameError_;
  QLabel* phoneError_;
  WalletSaveButton* save_;
};

void registerLoanFormScreen(ProviderContainer& container);

}  // namespace qirvane
