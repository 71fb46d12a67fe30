#pragma once
// A list of permission areas, each with its switches by group, a count, a switch for
// the whole area and, where given, extra controls and a short line. A search box
// narrows the areas; "Select all" and "Clear" act on every key.
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

#include "core/auth/permissions.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

struct PermHubInputs {
  QList<PermArea> areas;
  std::function<bool(const QString&)> isOn;
  std::function<void(const QString&, bool)> onToggle;
  std::function<void()> onSelectAll;
  std::function<void()> onClear;
  std::function<void(const PermArea&, bool)> onSetArea;
  QString note;
  QString header;
  std::function<QWidget*(const QString& areaId, QWidget* parent)> areaExtras;
  std::function<QString(const QString& areaId)> areaBadge;
};

class PermAreaHub : public QWidget {
  Q_OBJECT
 public:
  PermAreaHub(PermHubInputs inputs, QWidget* parent = nullptr);
  // Brings the switches, counts and lines in line with the inputs.
  void refresh(AppLanguage language, const Strings& s);
  // The note under the count and the header line, in the current language.
  void setTexts(const QString& note, const QString& header);
  QCheckBox* keySwitch(const QString& key) const { return keys_.value(key); }
  QCheckBox* areaSwitch(const QString& areaId) const { return areaSwitches_.value(areaId); }
  QLineEdit* search() const { return search_; }
  int onCount() const;
  int keyCount() const { return int(keys_.size()); }
  bool areaShown(const QString& areaId) const;
  // The keys matching the query, best first: labels that start with it, labels that
  // hold it, keys that hold it, then the rest (every term found in the row's texts).
  QStringList results(const QString& query) const;
  QWidget* resultsBox() const { return results_; }

 private:
  void filter();
  void showResults();
  PermHubInputs in_;
  QLineEdit* search_;
  QLabel* header_;
  QLabel* count_;
  QLabel* note_;
  QWidget* results_;
  QVBoxLayout* resultRows_;
  const Strings* strings_ = nullptr;
  QPushButton* all_;
  QPushButton* clear_;
  QHash<QString, QCheckBox*> keys_;
  QHash<QString, QLabel*> notes_;  // the lines under the switches that have one
  QHash<QString, QCheckBox*> areaSwitches_;
  QHash<QString, QWidget*> areaCards_;
  QHash<QString, QLabel*> areaTitles_;
  QHash<QString, QLabel*> areaBadges_;
  QHash<QString, QList<QLabel*>> groupTitles_;
  AppLanguage language_ = AppLanguage::en;
};

}  // namespace qirvane
