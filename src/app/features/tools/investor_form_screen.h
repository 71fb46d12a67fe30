#pragma once
// "/tools/investor/new" and "/tools/investor/:id/edit": an investor's name, shop,
// phone and WhatsApp number, starting money (new investors only; afterwards capital
// changes only through his ledger), sleeping or working partner with the work share,
// a note and his stored custom fields. An edit never writes the capital: the
// repository keeps it with the ledger.
#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

#include "core/nav/screen.h"
#include "core/repos/investor_repo.h"
#include "features/common/money/tools_support.h"

class QLabel;
class QPushButton;

namespace qirvane {

class AutoFormField;
class CalcField;
class CalcSaveButton;
class CalcSegmented;
class ProviderContainer;

// The work share to store: 0 for a sleeping partner; paisa for an amount; basis points
// (percent × 100, rounded, 0..10000) for a percent.
qint64 investorWorkShareValue(bool working, WorkShareKind kind, const QString& text);
// Basis points as the percent field shows them: 2500 → "25", 1250 → "12.50".
QString workSharePercentText(qint64 basisPoints);

class InvestorFormScreen : public Screen {
  Q_OBJECT
 public:
  InvestorFormScreen(ProviderContainer& container, std::optional<QString> id, QWidget* parent = nullptr);
  bool dirty() const;
  bool notFound() const { return notFound_; }
  bool locked() const { return locked_; }
  AutoFormField* nameField() const { return name_; }
  AutoFormField* phoneField() const { return phone_; }
  AutoFormField* whatsappField() const { return whatsapp_; }
  AutoFormField* startField() const { return start_; }
  AutoFormField* workShareField() const { return workValue_; }
  void setWorking(bool working);
  void setWorkShareKind(WorkShareKind kind);
  // Validates and writes; answers whether it was written.
  bool save();
  QCoro::Task<> deleteInvestor();

  // One custom field of the form: a text or number row edits its value in place, a
  // photo row holds a staged object key; defId names the saved field it came from.
  struct FieldRow {
    QString label;
    QString type;
    AutoFormField* input = nullptr;
    std::optional<QString> photo;
    std::optional<QString> defId;
    QByteArray photoBytes;  // the photo picked in this form, shown before it uploads
  };
  const QList<FieldRow>& fieldRows() const { return rows_; }
  // "Add extra field": the dialog, a saved field when asked for, then a row at the end.
  QCoro::Task<> addFieldRow();
  // A row without a saved field goes at once; one with a saved field asks first and
  // stops the field being added to new investors.
  QCoro::Task<> removeRow(int index);
  // A photo row's photo: picked, edited and staged for upload.
  QCoro::Task<> pickRowPhoto(int index);
  // A tap on a photo row: picks while it is empty; else shows the photo with
  // "Change" (pick anew) and "Delete" (the row stays, empty).
  void tapRowPhoto(int index);
  QWidget* whatsappOpenButton() const { return waOpen_; }

 protected:
  void render() override;

 private:
  void load();
  void addSavedFieldRows();
  void appendRow(const QString& label, const QString& type, const QString& value, std::optional<QString> defId);
  void build();
  void buildFieldRows();
  QWidget* photoRowTile(const FieldRow& r, int index, std::function<void()> remove);
  QPointer<ProviderContainer> container_;
  std::optional<QString> id_;
  std::optional<db::Investor> loaded_;
  QList<FieldRow> rows_;
  ToolsPage page_;
  QWidget* foot_ = nullptr;  // the bar under the scrolled body that holds Save
  AutoFormField* name_;
  AutoFormField* shop_;
  AutoFormField* phone_;
  AutoFormField* whatsapp_;
  AutoFormField* start_;
  AutoFormField* note_;
  AutoFormField* workValue_;
  QPointer<QWidget> waOpen_;
  CalcField* nameBox_ = nullptr;
  bool validateAsTyped_ = false;
  InvestorKind kind_ = InvestorKind::sleeping;
  WorkShareKind workKind_ = WorkShareKind::amount;
  bool whatsappTyped_ = false;
  bool notFound_ = false;
  bool locked_ = false;
  bool saving_ = false;
  bool saved_ = false;
  QString currency_ = QStringLiteral("PKR");
};

void registerInvestorFormScreen(ProviderContainer& container);

}  // namespace qirvane
