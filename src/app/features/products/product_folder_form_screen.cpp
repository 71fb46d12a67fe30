/*
 * Edits one folder's name, icon and colour, either for a new folder or for an existing one named
 * by id_. The constructor hands the base form a set of callbacks for the preview, the icon cells
 * and the swatches, then listens for rights and folders. Changes lead to render(), which decides
 * between the form and a message and fills the fields once from the stored folder. save() checks
 * the name, writes through the folder repo and gives the outcome to endSave(). The fields name_,
 * icon_ and colour_ are the working state that the preview, the cells and save() share.
 */
#include "features/products/product_folder_form_screen.h"
#include "core/nav/page_in_focus.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/folder_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/member_rights.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/money/look_form_kit.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/products/product_folder_icon_picker_screen.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/products/product_variations_manager_screen.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::ProductFolder;

// The result has six entries in both cases. "kitchen" is a quick icon, so the list comes back
// unchanged and the cells do not jump; "pets" is not, so it goes first, the five from "folder" to
// "kitchen" follow and "two_wheeler" drops out.
QStringList folderIconCells(const QString& icon) {
  static const QStringList quick{"folder", "smartphone", "checkroom", "local_grocery_store", "kitchen", "two_wheeler"};
  if (quick.contains(icon)) return quick;
  return QStringList{icon} + quick.mid(0, 5);
}

QString folderIconPickerRoute(const QString& icon, const std::optional<QString>& color) {
  // Stored values arrive through sync: "#", "&" or "=" in them must not cut the query.
  const auto enc = [](const QString& v) { return QString::fromUtf8(QUrl::toPercentEncoding(v)); };
  // With no colour chosen the query still carries "color=", with nothing after it.
  return QStringLiteral("/products/folders/icons?icon=") + enc(icon) + QStringLiteral("&color=") +
         enc(color.value_or(QString()));
}

namespace {

QString formText(const Strings& s, const char* key, const char* english) { return keyedText(s, key, english); }

// "None" and the ten palette colours as round swatches, wrapping onto more rows.
class FolderSwatches : public SwatchGrid {
 public:
  // Cell 0 stands for no colour and cells 1 to 10 for palette entries 0 to 9, hence the i - 1 here
  // and in paintCell(). The chosen colour is asked for through a function, so the swatches hold no
  // copy that could fall behind the form.
  FolderSwatches(std::function<std::optional<QString>()> chosen, std::function<void(std::optional<QString>)> pick,
                 QWidget* parent)
      : SwatchGrid(QStringLiteral("folderFormSwatches"), {11, kCell, kCell + 6, 10},
                   [pick = std::move(pick)](int i) { pick(i == 0 ? std::nullopt : std::optional<QString>(hexOf(i - 1))); },
                   std::move(chosen), parent) {}
  void setNoneCaption(const QString& caption) {
    none_ = caption;
    update();
  }

 protected:
  void paintCell(QPainter& p, int i, const QRectF& cell, const std::optional<QString>& chosen,
                 const SkyTokens& t) override {
    // The circle of 34 is centred in the cell of 40, leaving 3 on each side: a cell starting at x
    // = 0 has its circle from 3 to 37.
    const QRectF r(cell.center().x() - kSize / 2.0, cell.top() + 1, kSize, kSize);
    const std::optional<QString> value = i == 0 ? std::nullopt : std::optional<QString>(hexOf(i - 1));
    // Two empty optionals compare equal, so "None" is marked when the form has no colour. A stored
    // colour that is not in the palette marks no swatch.
    const bool on = value == chosen;
    p.setPen(on ? QPen(t.ink, 2.5) : QPen(t.line, 1));
    p.setBrush(i == 0 ? t.fill : expCatPalette()[i - 1]);
    p.drawEllipse(r);
    if (on) IconRegistry::paint(&p, r, QStringLiteral("round/check"), 18, i == 0 ? t.ink : QColor(Qt::white));
    else if (i == 0) IconRegistry::paint(&p, r, QStringLiteral("round/block"), 18, t.muted);
    if (i == 0) {
      p.setPen(t.muted);
      p.setFont(walletFont(11, 600));
      // The caption may reach 6 px past the cell on both sides, 52 px in all. The font is set
      // before this call because the shortening measures with the painter's current font.
      p.drawText(QRectF(cell.left() - 6, r.bottom() + 2, cell.width() + 12, 14), Qt::AlignHCenter | Qt::AlignTop,
                 p.fontMetrics().elidedText(none_, Qt::ElideRight, int(cell.width()) + 12));
    }
  }

 private:
  static constexpr int kSize = 34;
  static constexpr int kCell = 40;
  // Turns a colour into six upper-case digits without the "#", so 255, 87, 34 becomes "FF5722".
  // The comparison in paintCell() is by text, so a value in another form would not match.
  static QString hexOf(int i) { return expCatPalette()[i].name(QColor::HexRgb).mid(1).toUpper(); }
  QString none_;
};

}  // namespace

ProductFolderFormScreen::ProductFolderFormScreen(ProviderContainer& container, std::optional<QString> id,
                                                 std::optional<QString> parentId, QWidget* parent)
    : LookFormScreen(container, QStringLiteral("ProductFolderFormScreen"), std::move(id), QStringLiteral("folder"),
                     parent),
      biz_(container.read(activeBusinessIdProvider).value().value_or(QString())) {
  // The parent counts for a new folder alone; with an id it is dropped, since an edit leaves the
  // folder where it is. An empty parent is then treated as none, which makes the new folder a
  // top-level one.
  if (!id_) parentId_ = std::move(parentId);
  if (parentId_ && parentId_->isEmpty()) parentId_.reset();
  LookFormSetup setup;
  setup.prefix = QStringLiteral("folderForm");
  // The folder's badge, its name (or the placeholder) and, for a new folder inside
  // another, the "Inside" line.
  setup.paintPreview = [this](QPainter& p, const QRect& r) {
    const SkyTokens& t = sky();
    const Strings& s = currentStrings();
    p.setRenderHint(QPainter::Antialiasing);
    // At the height of 96 set below, the card is 88 high. The badge of 64 then has 12 above and
    // below it, and the text box is 88 - 16 = 72 high.
    const QRectF card = QRectF(r).adjusted(1, 4, -1, -4);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 16, 16);
    if (t.brightness == Brightness::light) {
      QColor shade = t.ink;
      shade.setAlphaF(0.06f);
      p.fillPath(cardPath.translated(0, 2), shade);
    }
    p.fillPath(cardPath, t.card);
    p.setPen(QPen(t.line, 1));
    p.drawPath(cardPath);
    const QColor a = accent();
    QColor soft = a;
    // The tint is made from the accent only when the colour can be read. With no colour, or one
    // that cannot be parsed, the theme's own selection colour is used, while the icon takes the
    // primary colour from accent().
    if (expCatHexColor(colour_)) soft.setAlphaF(t.brightness == Brightness::dark ? 0.22f : 0.16f);
    else soft = t.selected;
    const QRectF badge(card.left() + 14, card.center().y() - 32, 64, 64);
    QPainterPath path;
    path.addRoundedRect(badge, 16, 16);
    p.fillPath(path, soft);
    IconRegistry::paint(&p, badge, folderIconOf(icon_), 32, a);
    const QString typed = name_->edit()->text().trimmed();
    const QString inside = insideLine();
    const QRectF textBox(badge.right() + 14, card.top() + 8, card.right() - badge.right() - 28, card.height() - 16);
    // The "Inside" line takes 20 px from the bottom of the text box, so the name has 52 of the 72
    // px left when it is shown.
    const qreal nameH = inside.isEmpty() ? textBox.height() : textBox.height() - 20;
    const QString shown = typed.isEmpty() ? formText(s, "folderName", "Folder name") : typed;
    // The name on at most two lines, the second cut with an ellipsis.
    controls::drawText(&p, QRectF(textBox.left(), textBox.top(), textBox.width(), nameH), shown, walletFont(17, 800),
                       typed.isEmpty() ? t.muted : t.ink, 2, Qt::AlignLeft);
    if (!inside.isEmpty()) {
      const QRectF line(textBox.left(), textBox.bottom() - 20, textBox.width(), 18);
      IconRegistry::paint(&p, QRectF(line.left(), line.top(), 16, 18), QStringLiteral("round/subdirectory_arrow_right"),
                          16, t.muted);
      p.setFont(walletFont(12.5));
      p.setPen(t.muted);
      p.drawText(line.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                 p.fontMetrics().elidedText(inside, Qt::ElideRight, int(line.width()) - 20));
    }
  };
  setup.previewHeight = 96;
  setup.noteName = QStringLiteral("folderFormNote");
  setup.iconCells = 6;
  setup.iconSpacing = 8;
  setup.shapeCell = [](QToolButton* cell) {
    cell->setFixedHeight(52);
    cell->setMinimumWidth(40);
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cell->setIconSize(QSize(22, 22));
  };
  setup.cellsFill = true;
  setup.makeMore = [this](QWidget* body) {
    // Kept in more_ because render() gives the button its text, icon and colours; here it has none
    // of them yet.
    more_ = new QToolButton(body);
    more_->setObjectName(QStringLiteral("folderFormMoreIcons"));
    more_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    more_->setAutoRaise(true);
    more_->setCursor(Qt::PointingHandCursor);
    return more_;
  };
  setup.moreIcons = [this] { spawn(moreIcons(this), this, QStringLiteral("more icons")); };
  setup.makeSwatches = [this](QWidget* body) {
    return new FolderSwatches([this] { return colour_; }, [this](std::optional<QString> c) { setColour(c); }, body);
  };
  const LookFormBody form = build(setup);
  // Enter in the name field takes the same path as the save button, so save() itself has to refuse
  // calls that come at a wrong moment.
  connect(name_->edit(), &QLineEdit::returnPressed, this, &ProductFolderFormScreen::save);
  finish(form);

  redrawOnTextsAndRights(this, container);
  container.listen(hasPermProvider(QStringLiteral("edit_product")), this, [this](bool&) { scheduleRender(); });
  container.listen(
      productFoldersProvider(biz_), this,
      [this](AsyncCell<QList<ProductFolder>>& cell) {
        // A cell without a value leaves the last list in place, so an open form does not turn into
        // "gone" while the folders reload. loaded_ is never set back.
        if (!cell.value().hasValue()) return;
        folders_ = cell.value().value();
        loaded_ = true;
        scheduleRender();
      },
      true);
  scheduleRender();
}

bool ProductFolderFormScreen::allowed() const {
  return container_ && !biz_.isEmpty() && container_->read(hasPermProvider(QStringLiteral("edit_product")));
}

// The pointer leads into folders_ and is valid only until the listener replaces that list, so
// callers use it at once and do not store it.
const ProductFolder* ProductFolderFormScreen::find(const std::optional<QString>& id) const {
  if (!id) return nullptr;
  for (const auto& f : folders_)
    if (f.id() == *id) return &f;
  return nullptr;
}

QColor ProductFolderFormScreen::accent() const { return expCatHexColor(colour_).value_or(sky().primary); }

// Empty for an edit, for a folder without a parent, and while the parent is not in the loaded
// list. The line is for show: save() passes parentId_ on whether or not the parent was found.
QString ProductFolderFormScreen::insideLine() const {
  const ProductFolder* p = id_ ? nullptr : find(parentId_);
  if (!p) return {};
  return fill(formText(currentStrings(), "folderSubOf", "Inside {x}"), {{QStringLiteral("{x}"), p->name()}});
}

// The page can be destroyed while the picker is open, so this is a static coroutine that holds a
// guarded pointer instead of using this, and tests it again after the wait. Leaving the picker
// without a choice keeps the icon as it was.
QCoro::Task<> ProductFolderFormScreen::moreIcons(QPointer<ProductFolderFormScreen> self) {
  if (!self) co_return;
  auto pushing = AppRouter::instance().push(folderIconPickerRoute(self->icon_, self->colour_));
  const NavResult r = co_await pushing;
  if (!self || r.cancelled || !r.value) co_return;
  self->setIcon(r.value->toString());
}

void ProductFolderFormScreen::save() {
  // saving_ stops a second save while one is running, and formShown() stops Enter from saving when
  // a message stands in the form's place.
  if (saving_ || !container_ || !formShown()) return;
  const Strings& s = *container_->read(stringsProvider);
  const QString name = name_->edit()->text().trimmed();
  // The name is trimmed first, so one made of spaces counts as empty. The error is drawn at once,
  // and beginSave() has not been called yet, so there is nothing to end.
  if (name.isEmpty()) {
    nameError_ = formText(s, "folderNameRequired", "Write a folder name");
    scheduleRender();
    return renderNow();
  }
  const auto user = currentUserId();
  if (biz_.isEmpty() || !user) return;
  nameError_.reset();
  beginSave();
  FolderRepo& repo = container_->read(folderRepoProvider);
  std::optional<QString> savedId;
  // Set before the attempt, so it also covers a repo call that reports failure by returning false
  // and not by throwing.
  QString failed = formText(s, "folderFailed", "That did not work. Please try again.");
  try {
    // A new folder is made in one call. An edit takes two, and the look is written only if the
    // rename succeeded; !colour_ goes along as a flag that is true for "None".
    if (!id_) {
      savedId = repo.create(*user, biz_, name, colour_, icon_, parentId_);
    } else if (repo.rename(*id_, *user, name) && repo.setLook(*id_, !colour_, colour_, icon_)) {
      savedId = id_;
    }
  } catch (const NoAccess&) {
    failed = s[Txt::noAccessToThis];
  } catch (const std::exception& ex) {
    qWarning().noquote() << "folder save failed:" << ex.what();
  }
  // Success and the caught failures meet here, which pairs the beginSave() above. An empty savedId
  // is what marks a failure.
  endSave(savedId, failed);
}

void ProductFolderFormScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  renderFrame();
  const ProductFolder* e = find(id_);
  bool show = false;
  if (!allowed()) {
    bar_->setTitle(formText(s, "folderNew", "New folder"));
    message_->setText(s[Txt::noAccessToThis]);
  } else if (id_ && !e && (loaded_ || prefilled_)) {
    bar_->setTitle(formText(s, "folderEdit", "Edit folder"));
    message_->setText(formText(s, "folderGone", "This folder is gone"));
  } else if (id_ && !e) {
    bar_->setTitle(formText(s, "folderEdit", "Edit folder"));
    message_->setText(QString());
  } else {
    show = true;
    bar_->setTitle(id_ ? formText(s, "folderEdit", "Edit folder") : formText(s, "folderNew", "New folder"));
  }
  // Runs once per page. Without prefilled_, the next sync or theme change would write the stored
  // values over what the user has typed or picked.
  if (show && e && !prefilled_) {
    prefilled_ = true;
    name_->edit()->setText(e->name());
    icon_ = e->icon().value_or(QStringLiteral("folder"));
    colour_ = e->color();
  }
  showForm(show);
  if (!show) return;
  name_->setCaption(formText(s, "folderName", "Folder name"));
  name_->setError(nameError_);
  note_->setText(formText(s, "folderNameNote",
                      "This name also shows as the product category on older phones and for your customers."));
  setMutedText(note_);
  iconCaption_->setText(formText(s, "folderIcon", "Icon"));
  const QColor a = accent();
  const QStringList keys = folderIconCells(icon_);
  // The function borrows t and a from this call, so it must not be kept for later use.
  renderIconCells(keys, &folderIconOf, 22, a, true, [&t, &a](bool on, const QColor& soft) {
    return on ? QStringLiteral("QToolButton { background: %1; border: 2px solid %2; border-radius: 14px; }")
                    .arg(soft.name(QColor::HexArgb), a.name())
              : QStringLiteral("QToolButton { background: %1; border: none; border-radius: 14px; }").arg(t.fill.name());
  });
  more_->setText(formText(s, "folderIconMore", "Find more icons"));
  more_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/grid_view"), 18, t.primary, devicePixelRatioF())));
  more_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-weight: 600; padding: 6px 0; }")
                           .arg(t.primary.name()));
  colourCaption_->setText(formText(s, "folderColour", "Colour"));
  // The cast relies on makeSwatches in the constructor returning a FolderSwatches; a change there
  // must be matched here.
  static_cast<FolderSwatches*>(swatches_)->setNoneCaption(formText(s, "folderNoColour", "None"));
  renderSave();
}

void registerProductFolderScreens(ProviderContainer& container) {
  registerLookFormScreen<ProductFolderFormScreen>(container, QStringLiteral("ProductFolderFormScreen"));
  registerProductFolderIconPickerScreen(container);
  registerProductVariationsManagerScreen(container);
}

}  // namespace qirvane
