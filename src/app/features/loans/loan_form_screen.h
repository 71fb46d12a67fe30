#pragma once
// "/loan/new" and "/loan/:id/edit": a loan person's name, father's name, phones,
// WhatsApp, address, identity card number with its two pictures, photo, work, note,
// custom fields, guarantors and the link to a customer or supplier, in the order of
// the "loan" form layout.
#include <QByteArray>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "features/common/money/loan_reads.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class AutoFormField;
class ProviderContainer;
class ReplyBox;
class WalletAppBar;
class WalletSaveButton;

// One picture of the form (the person's photo, the identity card's front or back):
// what Save stores, what the person had when the form opened, and the bytes picked
// here (shown at once).
struct LoanPictureSlot {
  std::optional<QString> current, loaded;
  QByteArray bytes;
  bool has() const { return !bytes.isEmpty() || current.has_value(); }
};
enum class LoanPicture { photo = 0, cnicFront = 1, cnicBack = 2 };
// Sends picked bytes now and answers their object key (empty when that failed).
using LoanUploadNow = std::function<QString(const QByteArray& bytes)>;
// What Save stores for a slot: none once removed; a staged object key as it is; a
// local placeholder of an older row with bytes picked here: the bytes sent now; when
// that cannot be, what the person had.
std::optional<QString> loanResolvePicture(const LoanPictureSlot& slot, const LoanUploadNow& uploadNow = {});

// The phone check of the form: empty passes; otherwise, without blanks, "-" and "+",
// at least 7 characters that read as a whole number in 64 bits.
bool loanPhoneOk(const QString& text);

class LoanFormScreen : public Screen {
  Q_OBJECT
 public:
  // One custom field of the person: a text or number box, or a picture slot; defId
  // names the saved field ("Save for all future people") it came from.
  struct FieldRow {
    int serial = 0;  // stays with the row while others come and go
    QString label;
    QString type;  // "text", "number" or "photo"
    std::optional<QString> defId;
    AutoFormField* input = nullptr;  // text and number rows
    LoanPictureSlot picture;     // photo rows
  };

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
  const LoanPictureSlot& picture(LoanPicture which) const { return pictures_[int(which)]; }
  // Picks, edits and stages a picture for the slot (kind "party_photo").
  QCoro::Task<> pickPicture(LoanPicture which);
  void clearPicture(LoanPicture which);
  bool cnicPicturesShown() const { return cnicShown_; }
  void toggleCnicPictures();

  const QList<FieldRow>& fieldRows() const { return rows_; }
  // The "Add extra field" dialog; a row is added once it closes with Save and a name.
  QCoro::Task<> addFieldRow();
  // What the dialog's Save does: with saveForAll and a business, the field is saved for
  // every new person at once (no row when that write fails).
  void appendFieldRow(const QString& name, const QString& type, bool saveForAll);
  // Removes a row; a row of a saved field asks first and stops adding that field to new people.
  QCoro::Task<> removeRow(int index);
  QCoro::Task<> pickRowImage(int index);
  void clearRowPicture(int index);
  // The custom fields as Save stores them in extra_json.
  QString fieldsJson() const;

 protected:
  void render() override;

 private:
  void load();
  void rebuildSections();
  QLineEdit* makeField(const QString& key, QWidget* parent);
  void pickGuarantor();
  void pickLink();
  QWidget* pictureTile(LoanPicture which, const QString& key, const QString& label, QSize size, bool round);
  void tapPicture(LoanPicture which);
  QWidget* rowPhotoTile(int index);
  QWidget* addFieldBtn();
  void tapRowPicture(int index);
  int rowIndex(int serial) const;
  // The upload of picked bytes at Save, as "party_photo" of the active business.
  LoanUploadNow uploadNow() const;
  FieldRow newRow(const QString& label, const QString& type, const std::optional<QString>& defId, const QString& value);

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
  std::array<LoanPictureSlot, 3> pictures_;
  bool cnicShown_ = false;
  int pictureTurn_ = 0;  // changes with every picture or custom row change, so the sections redraw
  QList<FieldRow> rows_;
  int nextSerial_ = 0;

  WalletAppBar* bar_;
  QToolButton* customize_;
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* sections_;
  QLineEdit *name_, *father_, *whatsapp_, *address_, *cnic_, *profession_;
  ReplyBox* note_;  // up to three lines
  QList<QLineEdit*> phones_;
  QLabel* nameError_;
  QList<QLabel*> phoneErrors_;  // one under each phone box, made with the sections
  WalletSaveButton* save_;
};

void registerLoanFormScreen(ProviderContainer& container);

}  // namespace qirvane
