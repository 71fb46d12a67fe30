#pragma once
// "/insights/profit/customize" and "/insights/worth/customize": which parts count, one
// switch per part. Each toggle stores the whole set for the active business at once;
// once toggled the screen shows its own set rather than later stored changes.
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

#include "core/nav/screen.h"
#include "features/insights/insight_page.h"

class QCheckBox;

namespace qirvane {

class ProviderContainer;
class Strings;

// One switch row: the part, its label, its explanation (empty: the sign is shown) and
// whether it adds (none: neither, the investors' band).
struct PartsRow {
  QString key;
  QString label;
  QString explanation;
  QString icon;
  std::optional<bool> adds;
};
QList<PartsRow> profitCustomizeRows(const Strings& s);
QList<PartsRow> worthCustomizeRows(const Strings& s, const QStringList& offered);

class PartsCustomizeScreen : public Screen {
  Q_OBJECT
 public:
  // The shown set: the local one, else the stored one.
  QSet<QString> shown() const;
  void toggle(const QString& key, bool on);
  QCheckBox* switchOf(const QString& key) const;
  QLabel* message() const { return page_.message; }

 protected:
  PartsCustomizeScreen(ProviderContainer& container, bool worth, QWidget* parent);
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  bool worth_;
  InsightPage page_;
  bool owner_ = false;
  std::optional<QSet<QString>> local_;
  std::optional<QSet<QString>> stored_;
  QLabel* strip_;
  QWidget* card_;
  QString rowsSig_;
  QList<QPointer<QCheckBox>> switches_;
};

class ProfitCustomizeScreen : public PartsCustomizeScreen {
  Q_OBJECT
 public:
  ProfitCustomizeScreen(ProviderContainer& container, QWidget* parent = nullptr);
};

class WorthCustomizeScreen : public PartsCustomizeScreen {
  Q_OBJECT
 public:
  WorthCustomizeScreen(ProviderContainer& container, QWidget* parent = nullptr);
};

void registerInsightCustomizeScreens(ProviderContainer& container);

}  // namespace qirvane
