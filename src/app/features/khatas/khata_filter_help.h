#pragma once
// The help sheet of the khata filters: twelve numbered cards in plain words on the two
// families of filters, what each filter counts and leaves out, and how the export
// follows the filters. It changes nothing.
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/l10n/strings.h"

namespace qirvane {

struct KhataFilterHelpRule {
  bool counted = true;  // a tick; else a cross
  QString text;
};

struct KhataFilterHelpCard {
  QString title;
  QString body;
  QList<KhataFilterHelpRule> rules;
};

QList<KhataFilterHelpCard> khataFilterHelpCards(const Strings& s);

class KhataFilterHelp : public QWidget {
  Q_OBJECT
 public:
  explicit KhataFilterHelp(const Strings& s, QWidget* parent = nullptr);
};

QCoro::Task<> showKhataFilterHelp(QWidget* context);

}  // namespace qirvane
