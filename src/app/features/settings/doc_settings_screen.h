#pragma once
// The document settings page ("/document-settings?type=..."): one document type's
// settings as cards that save at once, beside (or under) the live preview. Without a
// known type the route shows the document picker.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "features/common/kit/delayed_input.h"
#include "features/settings/doc_settings_table.h"

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class DocPreviewView;
class PaperZoom;
class DocSettingsEditor;
class DocSwitch;
class ProviderContainer;
class ScrollTopFab;
class WalletAppBar;

class DocSettingsPage : public Screen {
  Q_OBJECT
 public:
  DocSettingsPage(ProviderContainer& container, QString docType, QWidget* parent = nullptr);
  ~DocSettingsPage() override;

  DocSettingsEditor* editor() const { return editor_; }
  DocPreviewView* preview() const { return preview_; }
  QString title() const;
  // Titles of the cards shown now, in order.
  QStringList cardTitles() const;
  // The switch of a stored key ("header/show_logo" for header switches) in the open form.
  DocSwitch* toggle(const QString& key) const;
  bool showsTopButtons() const { return topButtons_; }
  void changeDoc();
  // The preview over the window; a page that is not a roll is drawn again sharper once
  // the view has stayed open a moment, and swapped in while it is still open.
  void openPreviewZoom();
  PaperZoom* zoomView() const;
  bool zoomSharpened() const { return zoomSharpened_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildForm();
  void syncForm();
  void commitDrafts();
  QWidget* buildControl(const DocControl& c, QWidget* card);
  QWidget* buildStampCard(QWidget* card);
  QWidget* buildExtraTable(QWidget* card);
  void rebuildExtraRows();
  QWidget* chipRow(QWidget* parent, const QList<DocChoice>& choices, std::function<QString()> current,
                   std::function<void(QString)> pick, const QString& name);
  void place();
  void updateFabs();
  static QCoro::Task<> openStampMaker(QPointer<DocSettingsPage> self);
  static QCoro::Task<> sharpenZoom(QPointer<DocSettingsPage> self, QPointer<PaperZoom> view);

  QPointer<ProviderContainer> container_;
  DocSettingsEditor* editor_;
  WalletAppBar* bar_;
  QToolButton* swap_;
  QScrollArea* scroll_;
  QWidget* formHost_;
  QVBoxLayout* column_;
  QWidget* divider_;
  QWidget* paneHost_;
  QHBoxLayout* row_;
  DocPreviewView* preview_;
  ScrollTopFab* topFab_;
  QWidget* seeFab_;
  QWidget* extraRows_ = nullptr;
  QWidget* addRow_ = nullptr;
  QPlainTextEdit* note_ = nullptr;
  QPlainTextEdit* terms_ = nullptr;
  QLineEdit* tableTitle_ = nullptr;
  QList<std::function<void()>> syncs_;
  std::shared_ptr<Watch<QString>> stampWatch_;  // the business's stamp, for the stamp card
  std::shared_ptr<Watch<QString>> signatureWatch_;  // the user's signature, for its tile
  bool wide_ = false;
  bool placed_ = false;
  bool topButtons_ = false;
  QPointer<PaperZoom> zoom_;  // set while the zoom view is open
  bool zoomSharpened_ = false;
  // The footer note, terms and extra table typed and not yet committed.
  DelayedInput drafts_{0, [this] { commitDrafts(); }};
};

class DocumentSettingsScreen : public QWidget {
  Q_OBJECT
 public:
  DocumentSettingsScreen(ProviderContainer& container, std::optional<QString> type, QWidget* parent = nullptr);
  // The editor page, or none when the picker is shown.
  DocSettingsPage* page() const { return page_; }
  QWidget* content() const { return content_; }

 private:
  DocSettingsPage* page_ = nullptr;
  QWidget* content_ = nullptr;
};

void registerDocSettingsScreens(ProviderContainer& container);

}  // namespace qirvane
