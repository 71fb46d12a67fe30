#pragma once
// "/coming-soon": the larger features being built, as the remote configuration lists
// them, and the sheet that sends a feature suggestion to the team.
#include <QPointer>
#include <QWidget>

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "core/repos/remote_content.h"
#include "features/common/money/expense_screen_kit.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qirvane {

using ComingSoonPtr = std::shared_ptr<const ComingSoonData>;
// Loaded once per account; the built-in list while loading or failed.
extern const Provider<AsyncCell<ComingSoonPtr>> comingSoonProvider;

// The vendored icon for an item's icon name.
QString comingSoonIcon(const ComingSoonItem& item);

class ComingSoonScreen : public Screen {
  Q_OBJECT
 public:
  explicit ComingSoonScreen(ProviderContainer& container, QWidget* parent = nullptr);
  QStringList itemTitles() const { return titles_; }
  QPushButton* suggestButton() const { return suggest_; }

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  ExpensePage page_;
  QStringList titles_;
  QPushButton* suggest_ = nullptr;
};

// The suggestion form: a category, the idea, and sending to "feature-suggestion".
class SuggestSheet : public QWidget {
  Q_OBJECT
 public:
  explicit SuggestSheet(ProviderContainer& container, QWidget* parent = nullptr);
  void setCategory(const QString& key);
  QString category() const { return category_; }
  void setText(const QString& text);
  QCoro::Task<> send();
  bool sending() const { return sending_; }
  bool sent() const { return sent_; }
  bool replied() const { return replied_; }
  QString thanksText() const;

 private:
  void relook();
  QPointer<ProviderContainer> container_;
  QString category_ = QStringLiteral("feature");
  bool sending_ = false;
  bool sent_ = false;
  bool replied_ = false;
  QWidget* form_;
  QWidget* done_;
  QPlainTextEdit* text_;
  QPushButton* send_;
  QLabel* thanks_;
  QList<QWidget*> chips_;
};

// Opens the sheet; completes when it closes.
QCoro::Task<> showSuggestSheet(QPointer<QWidget> context);

}  // namespace qirvane
