#pragma once
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/providers/provider_container.h"

namespace qirvane {

// The choice sheet of the signature manager: the current signature (when there is
// one) and the rows "draw", "upload" and "remove". Closes with the chosen word.
class SignatureChoiceSheet : public QWidget {
  Q_OBJECT
 public:
  SignatureChoiceSheet(ProviderContainer& container, QString signatureRef, QWidget* parent = nullptr);
  QStringList choices() const;  // the rows it offers, in order
  bool showsPreview() const { return preview_ != nullptr; }
  void choose(const QString& choice);

 private:
  QWidget* preview_ = nullptr;
  QStringList choices_;
};

// The one place where the user's signature is drawn, uploaded, replaced or removed.
// The reference is the profile's "signature_url" (an object key; empty text when
// removed). `onChanged` runs after each successful save or removal.
QCoro::Task<> manageMySignature(QWidget* context, ProviderContainer& container, std::function<void()> onChanged = {});

// Stores `value` as the signed-in user's signature reference and says "Done". Given
// `asShown` (the signature the user saw), the write is refused with ChangedMeanwhile,
// nothing written, when the stored one is another by then.
void saveSignature(QWidget* context, ProviderContainer& container, const QString& value,
                   const std::function<void()>& onChanged, const std::optional<QString>& asShown = std::nullopt);

}  // namespace qirvane
