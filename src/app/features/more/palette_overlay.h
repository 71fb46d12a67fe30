#pragma once
// The command palette of the desktop layout: a search box drawn over the window that
// finds customers and khatas of the active business as the user types.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/util/clock.h"
#include "features/common/kit/delayed_input.h"

class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;

struct PaletteHit {
  QString route;
  QString title;
  QString subtitle;
  QString icon;
  std::optional<QString> photoUrl;
  std::optional<QString> avatarName;
};

class CommandPalette : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDebounceMs = 140;
  static constexpr int kFadeMs = 140;  // the fade-in when it opens
  ~CommandPalette() override;

  // Opens the palette over the window of `from`; none when one is already open.
  static CommandPalette* open(QWidget* from, ProviderContainer& container);
  static bool isOpen();

  QLineEdit* field() const { return field_; }
  const QList<PaletteHit>& hits() const { return hits_; }
  int selected() const { return selected_; }
  int searches() const { return queries_; }
  QString emptyText() const;
  void move(int delta);
  void activate();
  void close();

 signals:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  CommandPalette(QWidget* host, ProviderContainer& container);
  void changed(const QString& text);
  void run(const QString& text);
  void runTyped();
  void renderHits();
  void markSelected();
  void place();

  QPointer<QWidget> host_;
  QPointer<ProviderContainer> container_;
  QFrame* panel_;
  QLineEdit* field_;
  QScrollArea* list_;
  QWidget* listBody_;
  QVBoxLayout* rows_;
  QLabel* empty_;
  QList<QWidget*> hitRows_;
  QList<PaletteHit> hits_;
  int selected_ = 0;
  int queries_ = 0;
  // The typed text, searched kDebounceMs after the last key.
  DelayedInput searchWait_{kDebounceMs, [this] { runTyped(); }};
};

// The shells' hook: opens the palette when a business is active.
void showCommandPalette(QWidget* from, ProviderContainer& container);

}  // namespace qirvane
