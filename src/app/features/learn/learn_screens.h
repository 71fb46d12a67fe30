#pragma once
// The learn hub ("/learn") and its five full lists: one playlist, all videos, the
// recent videos, the tutorial articles and the other articles. Every page follows
// the content, the posts, who is looking, the watched set and the language, and
// rebuilds its column from them.
#include <QIcon>
#include <QPointer>
#include <QString>

#include <optional>

#include "core/nav/screen.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/home/learn_controls.h"
#include "features/common/home/learn_providers.h"

class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class Strings;

class LearnPage : public Screen {
  Q_OBJECT
 public:
  LearnPage(ProviderContainer& container, const QString& name, QWidget* parent);

  struct Content {
    bool loading = true;
    bool failed = false;
    LearnDataPtr data;
    QList<BlogPost> posts;
    bool staff = false;
    LearnFlags flags;
    QString language = QStringLiteral("en");
  };
  const Content& content() const { return content_; }
  QString titleText() const;

 protected:
  void render() override;
  virtual QString pageTitle(const Strings& s) const = 0;
  // Fills the column from the loaded content.
  virtual void fill(QVBoxLayout* column, const Strings& s) = 0;
  // "Videos coming soon", centred and muted.
  QWidget* emptyView(const Strings& s, QWidget* parent) const;
  WalletAppBar* bar() const { return page_.bar; }
  QPointer<ProviderContainer> container_;
  Content content_;

 private:
  void follow();
  ExpensePage page_;
  QWidget* body_ = nullptr;
};

class LearnScreen : public LearnPage {
  Q_OBJECT
 public:
  LearnScreen(ProviderContainer& container, std::optional<QString> videoId = std::nullopt, QWidget* parent = nullptr);
  // Reloads the content and the posts (the bar's refresh button, or F5).
  void refresh();
  bool refreshing() const { return refreshing_; }

 protected:
  QString pageTitle(const Strings& s) const override;
  void fill(QVBoxLayout* column, const Strings& s) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::optional<QString> videoId_;
  // While reloading, the refresh button turns a ring in place of its icon.
  void showRefreshing(bool on);
  bool refreshing_ = false;
  QToolButton* refreshButton_ = nullptr;
  QIcon refreshIcon_;
};

class LearnPlaylistScreen : public LearnPage {
  Q_OBJECT
 public:
  LearnPlaylistScreen(ProviderContainer& container, QString playlistId, QWidget* parent = nullptr);
  // "course", "tips", "shorts", another key or "".
  static QString sectionOf(const LearnData& data, const QString& id);

 protected:
  QString pageTitle(const Strings& s) const override;
  void fill(QVBoxLayout* column, const Strings& s) override;

 private:
  QString id_;
};

class LearnAllVideosScreen : public LearnPage {
  Q_OBJECT
 public:
  explicit LearnAllVideosScreen(ProviderContainer& c, QWidget* parent = nullptr)
      : LearnPage(c, QStringLiteral("LearnAllVideosScreen"), parent) {}

 protected:
  QString pageTitle(const Strings& s) const override;
  void fill(QVBoxLayout* column, const Strings& s) override;
};

class LearnRecentVideosScreen : public LearnPage {
  Q_OBJECT
 public:
  explicit LearnRecentVideosScreen(ProviderContainer& c, QWidget* parent = nullptr)
      : LearnPage(c, QStringLiteral("LearnRecentVideosScreen"), parent) {}
  static constexpr int kShown = 15;

 protected:
  QString pageTitle(const Strings& s) const override;
  void fill(QVBoxLayout* column, const Strings& s) override;
};

class LearnTutorialsScreen : public LearnPage {
  Q_OBJECT
 public:
  explicit LearnTutorialsScreen(ProviderContainer& c, QWidget* parent = nullptr)
      : LearnPage(c, QStringLiteral("LearnTutorialsScreen"), parent) {}

 protected:
  QString pageTitle(const Strings& s) const override;
  void fill(QVBoxLayout* column, const Strings& s) override;
};

class LearnArticlesScreen : public LearnPage {
  Q_OBJECT
 public:
  explicit LearnArticlesScreen(ProviderContainer& c, QWidget* parent = nullptr)
      : LearnPage(c, QStringLiteral("LearnArticlesScreen"), parent) {}
  const std::optional<QString>& category() const { return category_; }
  void chooseCategory(std::optional<QString> category);

 protected:
  QString pageTitle(const Strings& s) const override;
  void fill(QVBoxLayout* column, const Strings& s) override;

 private:
  std::optional<QString> category_;
};

void registerLearnScreens(ProviderContainer& container);

}  // namespace qirvane
