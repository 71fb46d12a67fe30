/*
 * Lets the signed-in user draw, upload or remove a signature and records the result on the
 * profile. The flow reads the stored reference, shows a sheet that closes with one word, obtains
 * picture bytes for "draw" or "upload", stages them to get a key, and writes that key. A removal
 * skips the picture steps and writes an empty reference instead. Because the user may take long
 * over each step, the flow checks that the widget and the container still exist before it goes on.
 */
#include "features/common/kit/button_text_align.h"
#include "features/common/documents/signature_manager.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/repo_base.h"
#include "core/repos/team_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/sync/request_sync.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/image_picking.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/signature_pad.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {

// The white box the current signature is shown in.
class SignatureFrame : public QWidget {
 public:
  explicit SignatureFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("signaturePreview"));
    setFixedHeight(90);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the outline follows the theme; the fill below stays white in dark mode too, so the
    // signature is always seen on a white ground.
    p.setPen(QPen(sky().brightness == Brightness::dark ? QColor(0x2E, 0x4E, 0x5F) : QColor(0xCC, 0xDB, 0xE4), 1));
    p.setBrush(Qt::white);
    // A 1 wide pen is centred on its path, so the half pixel inset keeps the whole stroke inside
    // the widget: at 90 high the path runs from 0.5 to 89.5 and the stroke covers 0 to 90.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

// One choice: its icon, then its text.
QPushButton* choiceRow(const QString& icon, const QColor& ink, const QString& text, const QString& key, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  // The key is more than a label: the sheet's keyboard handling finds its rows by this object
  // name.
  b->setObjectName(key);
  b->setIcon(QIcon(IconRegistry::pixmap(icon, 22, ink, parent->devicePixelRatioF())));
  b->setIconSize(QSize(22, 22));
  b->setProperty("qirvaneButton", QStringLiteral("text"));
  b->setMinimumHeight(48);
  alignButtonTextLeft(b, 12);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// The picked photo, no wider than `maxWidth`, as it was when already small enough.
QByteArray fitWidth(const QByteArray& bytes, int maxWidth) {
  QImage image;
  // Bytes that do not decode as an image come back unchanged, and so does a picture of exactly
  // `maxWidth`, which avoids encoding it again. With a limit of 1200, a 3000 x 1500 photo becomes
  // 1200 x 600.
  if (!image.loadFromData(bytes) || image.width() <= maxWidth) return bytes;
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.scaledToWidth(maxWidth, Qt::SmoothTransformation).save(&buffer, "JPG", 90);
  // If the encoder wrote nothing, the full-size original is used rather than losing the picture.
  return out.isEmpty() ? bytes : out;
}

}  // namespace

SignatureChoiceSheet::SignatureChoiceSheet(ProviderContainer& container, QString signatureRef, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("signatureChoiceSheet"));
  const Strings& s = currentStrings();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(4);
  // An empty reference means no signature, and then both the preview and the "remove" row are left
  // out.
  const bool has = !signatureRef.isEmpty();
  if (has) {
    auto* frame = new SignatureFrame(this);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(6, 6, 6, 6);
    inner->addWidget(new UploadableImage(container, signatureRef, ImageFit::contain, std::nullopt, frame));
    column->addWidget(frame);
    column->addSpacing(8);
    preview_ = frame;
  }
  auto* draw = choiceRow(QStringLiteral("outlined/edit"), sky().primary, s[Txt::signature], QStringLiteral("signatureDraw"), this);
  connect(draw, &QPushButton::clicked, this, [this] { choose(QStringLiteral("draw")); });
  column->addWidget(draw);
  // Each word is added right after its row, so `choices_` keeps the order on screen.
  choices_ << QStringLiteral("draw");
  auto* upload = choiceRow(QStringLiteral("outlined/photo_library"), sky().primary, QStringLiteral("Upload from gallery"),
                           QStringLiteral("signatureUpload"), this);
  connect(upload, &QPushButton::clicked, this, [this] { choose(QStringLiteral("upload")); });
  column->addWidget(upload);
  choices_ << QStringLiteral("upload");
  if (has) {
    const QColor red = sky().brightness == Brightness::dark ? QColor(0xFF, 0x83, 0x8B) : QColor(0xDC, 0x26, 0x26);
    auto* remove = choiceRow(QStringLiteral("outlined/delete"), red, s[Txt::remove], QStringLiteral("signatureRemove"), this);
    // Appended to the style the row already has, since setting a style sheet replaces the former
    // one.
    remove->setStyleSheet(remove->styleSheet() + QStringLiteral("color:%1;").arg(red.name()));
    connect(remove, &QPushButton::clicked, this, [this] { choose(QStringLiteral("remove")); });
    column->addWidget(remove);
    choices_ << QStringLiteral("remove");
  }
  // Looks the rows up by name at each call, in screen order. A sheet without "remove" yields two
  // rows, so row 2 then does not exist.
  const auto rows = [this] {
    QList<QWidget*> out;
    for (const char* name : {"signatureDraw", "signatureUpload", "signatureRemove"})
      if (auto* b = findChild<QPushButton*>(QString::fromLatin1(name))) out << b;
    return out;
  };
  new ListSheetKeys(this, nullptr, rows, [rows](int row) {
    // `value` gives null for a row out of range and the cast passes null on, so such an index
    // clicks nothing.
    if (auto* b = qobject_cast<QPushButton*>(rows().value(row))) b->click();
  });
}

QStringList SignatureChoiceSheet::choices() const { return choices_; }

void SignatureChoiceSheet::choose(const QString& choice) {
  // The word becomes the sheet's result, which `manageMySignature` reads from `picked.value` and
  // compares as text. A new choice needs a branch there as well.
  if (NavStack* nav = NavStack::of(this)) nav->pop(choice);
}

void saveSignature(QWidget* context, ProviderContainer& container, const QString& value,
                   const std::function<void()>& onChanged, const std::optional<QString>& asShown) {
  const std::optional<QString> userId = currentUserId();
  if (!userId) return;
  ProfileUpdate update;
  update.signatureUrl = value;
  AppDb& db = container.read(dbProvider);
  // A profile that cannot be written says so; nothing is reported as done. A removal
  // takes away only the signature it showed: one another device put in meanwhile stays,
  // and the user is told it changed.
  if (!runUserWrite(context, [&] {
        // The comparison and the update share one transaction, so the stored signature cannot
        // change between the check and the write.
        db.transaction([&] {
          if (asShown) {
            const std::optional<db::Profile> stored = Phase1Queries(db).getProfile(*userId);
            // A missing profile and a profile without a signature both count as empty text, the
            // same way `manageMySignature` computes what it showed. If "a" was shown and "b" is
            // stored now, the throw comes before the update.
            const QString now = stored && stored->signatureUrl() ? *stored->signatureUrl() : QString();
            if (now != *asShown) throw ChangedMeanwhile(QStringLiteral("profiles"), *userId);
          }
          container.read(profileRepoProvider).updateProfile(*userId, update);
        });
      }, QStringLiteral("save signature")))
    return;
  // Reached only after a successful write, so sync, the "Done" message and the callback never
  // follow a refused one.
  requestSync(container);
  if (context) showSnack(context, currentStrings()[Txt::done]);
  // Does not depend on `context`: the callback runs even when there is no widget left to show the
  // message.
  if (onChanged) onChanged();
}

QCoro::Task<> manageMySignature(QWidget* contextWidget, ProviderContainer& containerRef,
                                std::function<void()> onChanged) {
  // Guarded pointers turn null when their object is destroyed, which plain pointers kept across a
  // `co_await` would not show. They are tested again before later use.
  QPointer<QWidget> context = contextWidget;
  QPointer<ProviderContainer> container = &containerRef;
  const std::optional<QString> userId = currentUserId();
  if (!userId || !context) co_return;
  const std::optional<db::Profile> profile = Phase1Queries(container->read(dbProvider)).getProfile(*userId);
  const QString current = profile && profile->signatureUrl() ? *profile->signatureUrl() : QString();

  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  ProviderContainer* c = container.data();
  auto choosing = showAppSheet(
      context, [c, current] { return new SignatureChoiceSheet(*c, current); }, options);
  const NavResult picked = co_await choosing;
  if (picked.cancelled || !picked.value || !context || !container) co_return;
  const QString choice = picked.value->toString();

  if (choice == u"remove") {
    // Passes the reference read before the sheet opened, so the removal applies only to that
    // signature.
    saveSignature(context, *container, QString(), onChanged, current);
    co_return;
  }
  std::optional<QByteArray> bytes;
  const Strings& s = currentStrings();
  if (choice == u"draw") {
    auto drawing = drawSignature(context, s[Txt::deleteAction], s[Txt::save], s[Txt::signature]);
    bytes = co_await drawing;
  } else if (choice == u"upload") {
    auto choosingFile = pickOneImage(ImageSource::gallery, context, s[Txt::signature]);
    const std::optional<PickedImage> picked = co_await choosingFile;
    if (!picked || !context || !container) co_return;
    const QByteArray raw = fitWidth(picked->bytes, 1200);
    const MediaStageSeam& media = container->read(mediaStageSeamProvider);
    // Editing is an optional hook. Without it the fitted photo is used as it is.
    if (media.editImage) {
      auto editing = media.editImage(context, raw);
      bytes = co_await editing;
    } else {
      bytes = raw;
    }
  }
  // One check for both ways of getting a picture: no bytes, empty bytes, or a screen or container
  // that went during the wait all end here with the profile untouched.
  if (!bytes || bytes->isEmpty() || !context || !container) co_return;
  const std::optional<QString> businessId = container->read(activeBusinessIdProvider).value();
  if (!businessId) co_return;
  const MediaStageSeam& media = container->read(mediaStageSeamProvider);
  // Without the media queue there is nowhere to keep the picture.
  if (!media.stage) co_return;
  // The profile stores this key and not the picture, so staging has to come first; an empty key
  // ends the flow before the profile is written.
  const QString key = media.stage(*businessId, *bytes, QStringLiteral("business_signature"));
  if (key.isEmpty()) co_return;
  // No `asShown` here, so a new signature replaces whichever one is stored by now.
  saveSignature(context, *container, key, onChanged);
}

}  // namespace qirvane
