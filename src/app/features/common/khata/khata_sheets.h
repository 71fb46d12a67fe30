#pragma once
// The khata board's sheets: the sort picker, the presets sheet, the group picker
// and the name prompt. Each completes when it closes.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "db/tables/khata_groups.h"
#include "features/common/khata/khata_board_logic.h"

namespace qirvane {

class SyncEngine;
class UserPrefs;

// The sort picker; the chosen sort id, or nothing when closed without a choice.
QCoro::Task<std::optional<QString>> pickKbSort(QWidget* context, QString current);

// The group picker: a group id, "__new__" for a new group, or nothing.
QCoro::Task<std::optional<QString>> pickKhataGroup(QWidget* context, QList<std::pair<db::KhataGroup, qint64>> groups);

// A one-line name prompt ("New group", or a setup's name); the untrimmed text or nothing.
QCoro::Task<std::optional<QString>> askName(QWidget* context, QString title, QString hint, QString start);
// The same prompt with the field's name as a label above it (not a placeholder) and a
// cancel button of the given text.
struct NamePromptLook {
  QString fieldLabel;
  QString cancelText;
  QString hint;  // the field's placeholder when it has no label
  bool capitaliseWords = false;  // each typed word starts with a capital
};
QCoro::Task<std::optional<QString>> askName(QWidget* context, QString title, QString start, NamePromptLook look);
QCoro::Task<std::optional<QString>> askKhataGroupName(QWidget* context);

// What the presets sheet needs of the board.
struct PresetsSheetPorts {
  UserPrefs* prefs = nullptr;
  bool ready = false;
  std::function<KbExportTemplate(const QString& id, const QString& name)> capture;
  std::function<void(const KbExportTemplate&)> apply;
};

// The presets sheet's list and its changes, apart from the widgets.
class PresetsModel {
 public:
  explicit PresetsModel(PresetsSheetPorts ports);
  const QList<KbExportTemplate>& saved() const { return saved_; }
  const QStringList& hidden() const { return hidden_; }
  QList<KbExportTemplate> visible(const Strings& s) const { return visibleKbPresets(s, saved_, hidden_); }
  bool canSave() const { return ports_.ready && saved_.size() < kMaxSavedSetups; }
  // Each answers false (and stores nothing) when the stored list could not hold the result.
  bool saveNew(const QString& name);
  bool update(const KbExportTemplate& view);
  bool rename(const KbExportTemplate& view, const QString& name);
  void remove(const QString& id);
  void reset();

 private:
  bool persist(const QList<KbExportTemplate>& list);
  PresetsSheetPorts ports_;
  QList<KbExportTemplate> saved_;
  QStringList hidden_;
};

QCoro::Task<> openPresetsSheet(QWidget* context, PresetsSheetPorts ports);


}  // namespace qirvane
