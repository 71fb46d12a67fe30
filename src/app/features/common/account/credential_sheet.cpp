/*
 * Turns a username and password into everything the login sheet shows, copies and shares, then
 * shows it. showCredentialSheet gathers the business name and links, credentialContent derives the
 * QR text, the link forms and the share text from them, and CredentialSheet only lays out that
 * finished content. The buttons work on strings copied from it, so the copied text, the shared
 * text and the QR code agree. The sharing actions run as coroutines started from the sheet and may
 * still be running when it closes.
 */
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/fit_text.h"
#include "features/common/account/credential_sheet.h"

#include <QFontMetrics>
#include <QTimer>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QtMath>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/app_config_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/language_follow.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/qr_code.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {

using controls::fontPx;

const SeamProvider<AppLinkSeam> appLinkSeamProvider{QStringLiteral("appLinkSeamProvider")};

void bindAppLinkSeam(ProviderContainer& container) {
  // The footer is read at each call, so a configuration that arrives after binding is used the
  // next time a sheet opens. Nothing of the container is captured.
  container.read(appLinkSeamProvider).appDownloadLink = [] { return AppConfigRepo::currentFooter().appDownloadLink(); };
}

namespace {
// Lets Qt do the JSON escaping: the text is written as an array of one, and the first and last
// byte, the brackets, are cut off. The text a"b becomes ["a\"b"] and then "a\"b", with its quotes
// kept.
QString jsonString(const QString& s) {
  const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// Cuts exactly the length of the prefix that matched, 8 or 7 characters. A link with neither
// prefix comes back unchanged. The result is for display; opening and copying use the full link.
QString withoutScheme(QString link) {
  if (link.startsWith(QLatin1String("https://"))) return link.mid(8);
  if (link.startsWith(QLatin1String("http://"))) return link.mid(7);
  return link;
}

// The image is made first, so when it fails nothing has been shared yet. The text is then shared
// and awaited before the file, so the two do not run at once. The sheet is needed only to show the
// message and may be gone.
QCoro::Task<> shareQr(QPointer<QWidget> sheet, QString qrText, QString shareText) {
  const QByteArray png = qrPng(qrText);
  if (png.isEmpty()) {
    if (sheet) showSnack(sheet, currentStrings()[Txt::somethingWentWrong]);
    co_return;
  }
  Share share;
  auto text = share.shareText(shareText);
  co_await text;
  auto file = share.shareFile(png, QStringLiteral("qirvane-login-qr.png"));
  co_await file;
}

QCoro::Task<> whatsApp(QString phone, QString text) {
  auto open = openWhatsApp(phone, text);
  co_await open;
}
}  // namespace

// Joins the object by hand so that the keys keep this order, while both values pass through
// jsonString. Username ali with password x"1 gives
// {"app":"qirvane","t":"login","u":"ali","p":"x\"1"}. A reader of the code depends on these key
// names.
QString loginQrText(const QString& username, const QString& password) {
  return QStringLiteral("{\"app\":\"qirvane\",\"t\":\"login\",\"u\":") + jsonString(username) + QStringLiteral(",\"p\":") +
         jsonString(password) + u'}';
}

// The environment is looked up at each call; an unset variable and an empty one both give the
// built-in link.
QString customerHowToVideoUrl() {
  const QByteArray env = qgetenv("QIRVANE_CUSTOMER_VIDEO_URL");
  return env.isEmpty() ? QStringLiteral("https://qirvane.app/how-to-login") : QString::fromUtf8(env);
}

// Works from its arguments alone, without widgets or database. The labels inside the share text
// are taken from s now, so that text stays in this language even if the app's language changes
// while the sheet is open.
CredentialContent credentialContent(const Strings& s, const QString& username, const QString& password, bool customer,
                                    const QString& businessName, const QString& appLink, const QString& videoLink) {
  CredentialContent c;
  c.username = username;
  c.password = password;
  c.customer = customer;
  c.qrText = loginQrText(username, password);
  c.businessName = businessName.isEmpty() ? QStringLiteral("Qirvane") : businessName;
  c.appLink = appLink.trimmed();
  c.showAppLink = c.appLink.size() > 8 && c.appLink.startsWith(QLatin1String("http"));
  c.shortAppLink = withoutScheme(c.appLink);
  c.videoLink = videoLink;
  // The text is the app name, then one line each for username and password. The app link adds a
  // line only when its row is shown too, and customers get the video link after a blank line.
  QString t = s[Txt::appName] + u'\n' + s[Txt::username] + QStringLiteral(": ") + username + u'\n' + s[Txt::password] +
              QStringLiteral(": ") + password;
  if (c.showAppLink) t += u'\n' + s[Txt::getTheApp] + QStringLiteral(": ") + c.appLink;
  if (customer) t += QStringLiteral("\n\n") + s[Txt::loginVideoLine] + u'\n' + videoLink;
  c.shareText = t;
  return c;
}

namespace {
// The widest a link row's text is drawn, so that a long address never widens the sheet.
constexpr int kLinkWidth = 300;

// A value shown whole and selectable: it wraps where it must (a login name has no
// spaces) and grows to its lines, so it never widens the sheet.
class CredentialValueText : public QTextEdit {
 public:
  CredentialValueText(const QString& text, const QFont& font, QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(font);
    // Without the default margin the value lines up with the caption above it, and the measured
    // height is that of the text alone.
    document()->setDocumentMargin(0);
    setPlainText(text);
    setProperty("text", text);  // read like a label's
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    viewport()->setAutoFillBackground(false);
    // The ignored width keeps the text from asking for room, so the row decides the width and the
    // height follows from it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    fitHeight(kLinkWidth);  // until the row gives it its width
  }

 protected:
  // A new width wraps the text differently, so the height is measured again. Setting the height
  // may cause another resize, but the width is then the same, since both scroll bars are off, and
  // the same height comes out, so this settles.
  void resizeEvent(QResizeEvent* e) override {
    QTextEdit::resizeEvent(e);
    fitHeight(viewport()->width());
  }

 private:
  // The wrap width must be set before the size is read. The height is rounded up, for example 37.2
  // to 38, so the last line is not cut.
  void fitHeight(int width) {
    document()->setTextWidth(width);
    setFixedHeight(qCeil(document()->size().height()));
  }
};
}  // namespace

CredentialSheet::CredentialSheet(CredentialContent content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)) {
  setObjectName(QStringLiteral("credentialSheet"));
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(18, 12, 18, 12);
  col->setSpacing(8);
  auto* title = new QLabel(QStringLiteral("App login"), this);
  title->setFont(fontPx(18, 800));
  col->addWidget(title);

  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("credentialCard"));
  // The selector names the card by its object name, so the border is not drawn around the labels
  // and rows inside it.
  card->setStyleSheet(QStringLiteral("#credentialCard { border: 1px solid %1; border-radius: 16px; }").arg(t.line.name()));
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(12, 6, 6, 6);
  rows->setSpacing(0);
  // Adds one row to the card. copyValue is what the copy button takes, while shown may be a
  // shortened form of it. An empty open gives selectable text, a filled one gives a link button.
  // The lambda refers to the constructor's locals, so it must not be kept beyond the constructor.
  auto detailRow = [&](const QString& key, const QString& copyValue, const QString& icon, const QString& label,
                       const QString& shown, std::function<void()> open) {
    // A line is drawn before each row but the first, so the card never ends in a line, whichever
    // of the optional rows are present.
    if (rows->count() > 0) {
      auto* line = new QFrame(card);
      line->setFixedHeight(1);
      line->setStyleSheet(QStringLiteral("background: %1; margin-left: 58px;").arg(t.line.name()));
      rows->addWidget(line);
    }
    auto* row = new QWidget(card);
    row->setObjectName(QStringLiteral("credentialRow_") + key);
    auto* h = new QHBoxLayout(row);
    // Tight rows: a login name on three lines still leaves "Done" in an 800 px window.
    h->setContentsMargins(0, 5, 0, 5);
    auto* tile = new QLabel(row);
    // The pixmap holds device pixels but is drawn in logical ones: at a ratio of 2 it is 72 by 72
    // pixels and the painter still works in 36 by 36. The ratio has to be set before painting.
    QPixmap pm(QSize(36, 36) * devicePixelRatioF());
    pm.setDevicePixelRatio(devicePixelRatioF());
    pm.fill(Qt::transparent);
    {
      // The painter lives in its own block so that it has finished with the pixmap before the
      // label takes it.
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(t.fill);
      p.drawRoundedRect(QRectF(0, 0, 36, 36), 11, 11);
      // The offset centres the icon in the tile: 8.5 + 19 + 8.5 = 36. The tile colour comes from
      // the theme, the icon colour is fixed.
      IconRegistry::paint(&p, QRectF(8.5, 8.5, 19, 19), icon, 19, QColor(0xFF0369A1));
    }
    tile->setPixmap(pm);
    h->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* l = new QLabel(label, row);
    kit::followShownText(l);
    l->setFont(fontPx(11.5, 600));
    l->setWordWrap(true);
    QPalette lp = l->palette();
    lp.setColor(QPalette::WindowText, t.muted);
    l->setPalette(lp);
    texts->addWidget(l);
    QWidget* v = nullptr;
    if (open) {
      // A link row: the value in the accent colour on one line; tapping opens it.
      auto* link = new QPushButton(row);
      link->setProperty("qirvaneButton", QStringLiteral("text"));
      link->setProperty("qirvaneOwnFont", true);  // the value's own type, not the plain button text
      link->setFont(fontPx(14, 700));
      // A long address ends in an ellipsis at the width the row gives it (the tooltip
      // has it whole), following every resize.
      link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      link->setFixedHeight(24);  // one line, as tall as the values above it
      link->setCursor(Qt::PointingHandCursor);
      link->installEventFilter(new ElideButtonText(link));
      ElideButtonText::setFullText(link, shown);
      // In the accent colour: the card's own style sheet would otherwise paint it as plain text.
      link->setStyleSheet(QStringLiteral("color: %1;").arg(t.primary.name()));
      alignButtonTextLeft(link);
      QObject::connect(link, &QPushButton::clicked, row, open);
      v = link;
    } else {
      v = new CredentialValueText(shown, fontPx(15.5, 700), row);
    }
    v->setObjectName(QStringLiteral("credentialValue_") + key);
    texts->addWidget(v);
    h->addLayout(texts, 1);
    auto* copyButton = new QToolButton(row);
    copyButton->setObjectName(QStringLiteral("credentialCopy_") + key);
    copyButton->setAutoRaise(true);
    copyButton->setToolTip(QStringLiteral("Copy"));
    copyButton->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/content_copy"), 18, t.muted, devicePixelRatioF())));
    // The handler copies the value, because the parameter is a reference that ends with the call
    // to detailRow.
    QObject::connect(copyButton, &QToolButton::clicked, this, [this, copyValue] { copy(copyValue); });
    h->addWidget(copyButton);
    rows->addWidget(row);
  };
  detailRow(QStringLiteral("username"), content_.username, QStringLiteral("filled/person"), QStringLiteral("Username"),
            content_.username, {});
  detailRow(QStringLiteral("password"), content_.password, QStringLiteral("outlined/key"), QStringLiteral("Password"),
            content_.password, {});
  if (content_.showAppLink) {
    // A local copy for the click handler, which runs long after this block has ended. The full
    // link is copied and opened; the row shows the short one.
    const QString link = content_.appLink;
    detailRow(QStringLiteral("app"), link, QStringLiteral("round/download"), s[Txt::getTheApp], content_.shortAppLink,
              [link] { QDesktopServices::openUrl(QUrl(link)); });
  }
  if (content_.customer) {
    const QString link = content_.videoLink;
    detailRow(QStringLiteral("video"), link, QStringLiteral("outlined/play_circle"),
              s[Txt::loginVideoTitle], withoutScheme(link),
              [link] { QDesktopServices::openUrl(QUrl(link)); });
  }
  col->addWidget(card);

  auto* copyAllButton = new QPushButton(QStringLiteral("Copy all details"), this);
  copyAllButton->setObjectName(QStringLiteral("credentialCopyAll"));
  copyAllButton->setProperty("qirvaneButton", QStringLiteral("text"));
  copyAllButton->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/copy_all"), 18, t.primary, devicePixelRatioF())));
  connect(copyAllButton, &QPushButton::clicked, this, &CredentialSheet::copyAll);
  col->addWidget(copyAllButton, 0, Qt::AlignRight);

  // The QR card: the code on white inside a white rounded box, the business name under it.
  auto* qrCard = new QFrame(this);
  qrCard->setObjectName(QStringLiteral("credentialQrCard"));
  qrCard->setStyleSheet(QStringLiteral("#credentialQrCard { background: %1; border-radius: 18px; }").arg(t.fill.name()));
  auto* qv = new QVBoxLayout(qrCard);
  qv->setContentsMargins(16, 16, 16, 12);
  auto* qr = new QLabel(qrCard);
  qr->setObjectName(QStringLiteral("credentialQr"));
  qr->setFixedSize(168 + 24, 168 + 24);
  qr->setAlignment(Qt::AlignCenter);
  qr->setStyleSheet(QStringLiteral("background: white; border-radius: 14px;"));
  // The code is asked for in device pixels, so at a ratio of 1.5 it is 252 pixels wide. Setting
  // the same ratio on the image brings it back to 168 logical pixels, sharp, with 12 pixels of
  // white on each side of the 192 pixel label.
  QImage code = qrImage(content_.qrText, int(168 * devicePixelRatioF()));
  // When no image could be made, the white box stays empty and the rest of the sheet still works.
  if (!code.isNull()) {
    code.setDevicePixelRatio(devicePixelRatioF());
    qr->setPixmap(QPixmap::fromImage(code));
  }
  qv->addWidget(qr, 0, Qt::AlignHCenter);
  auto* biz = new QLabel(content_.businessName, qrCard);
  biz->setObjectName(QStringLiteral("credentialBusiness"));
  biz->setFont(fontPx(13, 700));
  biz->setAlignment(Qt::AlignCenter);
  qv->addWidget(biz);
  col->addWidget(qrCard, 0, Qt::AlignHCenter);
  auto* hint = new QLabel(QStringLiteral("Scan in the app: Login \u2192 Scan QR"), this);
  hint->setAlignment(Qt::AlignCenter);
  hint->setFont(fontPx(12));
  QPalette hp = hint->palette();
  hp.setColor(QPalette::WindowText, t.muted);
  hint->setPalette(hp);
  col->addWidget(hint);

  auto* wa = new QPushButton(s[Txt::shareOnWhatsapp], this);
  wa->setObjectName(QStringLiteral("credentialWhatsApp"));
  kit::setTextFollowing(wa, Txt::shareOnWhatsapp);
  wa->setProperty("qirvaneButton", QStringLiteral("filled"));
  wa->setIcon(QIcon(WhatsAppIcon::mark(18, devicePixelRatioF())));
  const QString user = content_.username, text = content_.shareText;
  // The username is passed as the phone number of the WhatsApp chat, and the whole share text as
  // its message.
  connect(wa, &QPushButton::clicked, this, [this, user, text] { spawn(whatsApp(user, text), this, QStringLiteral("whatsapp login")); });
  // The two ways to share side by side, so the sheet fits a 800 px window whole; on a
  // phone-width window they stand one above the other, each the full width.
  auto* shareRow = new QHBoxLayout;
  // showCredentialSheet finds the layout by this name to stack the buttons on a narrow window, so
  // change the name in both places.
  shareRow->setObjectName(QStringLiteral("credentialShareRow"));
  shareRow->setSpacing(10);
  shareRow->addWidget(wa, 1);
  auto* shareQrButton = new QPushButton(QStringLiteral("Share QR code"), this);
  shareQrButton->setObjectName(QStringLiteral("credentialShareQr"));
  shareQrButton->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/qr_code"), 18, t.ink, devicePixelRatioF())));
  const QString qrText = content_.qrText;
  // The task gets a guarded pointer because the sheet can be closed while sharing is still going
  // on.
  connect(shareQrButton, &QPushButton::clicked, this, [this, qrText, text] {
    spawn(shareQr(QPointer<QWidget>(this), qrText, text), this, QStringLiteral("share login qr"));
  });
  shareRow->addWidget(shareQrButton, 1);
  col->addLayout(shareRow);
  auto* done = new QPushButton(s[Txt::done], this);
  done->setObjectName(QStringLiteral("credentialDone"));
  kit::setTextFollowing(done, Txt::done);
  done->setProperty("qirvaneButton", QStringLiteral("text"));
  // Outside a NavStack there is nothing to pop and the button does nothing.
  connect(done, &QPushButton::clicked, this, [this] {
    if (NavStack* nav = NavStack::of(this)) nav->pop();
  });
  col->addWidget(done, 0, Qt::AlignRight);
}

void CredentialSheet::copy(const QString& value) {
  QApplication::clipboard()->setText(value);
  showSnack(this, currentStrings()[Txt::copied]);
}

void CredentialSheet::copyAll() { copy(content_.shareText); }

// Gathers all the content before the sheet opens, so a later change of business or link does not
// alter an open sheet. Without an active business, or without a row for its id, the name stays
// empty and credentialContent puts the app's name in its place.
QCoro::Task<> showCredentialSheet(QWidget* context, ProviderContainer& container, QString username, QString password,
                                  bool customer) {
  QString businessName;
  if (const std::optional<QString> id = container.read(activeBusinessIdProvider).value())
    businessName = query::scalarOpt<QString>(container.read(dbProvider).connection(),
                                             QStringLiteral("SELECT name FROM businesses WHERE id = ?"), *id)
                       .value_or(QString());
  const AppLinkSeam links = container.read(appLinkSeamProvider);
  const CredentialContent content = credentialContent(currentStrings(), username, password, customer, businessName,
                                                      links.link(),
                                                      customerHowToVideoUrl());
  SheetOptions options;
  options.showDragHandle = true;
  // The width is judged once, on opening; resizing the window afterwards does not turn the share
  // buttons.
  const bool wide = isWide(context);
  auto sheet = showAppSheet(
      context,
      [content, wide] {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("credentialScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
        auto* sheet = new CredentialSheet(content);
        if (!wide)
          if (auto* share = sheet->findChild<QBoxLayout*>(QStringLiteral("credentialShareRow")))
            share->setDirection(QBoxLayout::TopToBottom);
        scroll->setWidget(sheet);
        // The sheet stands on the panel's surface, not on the page background.
        scroll->viewport()->setAutoFillBackground(false);
        // Must come after setWidget, which switches the background filling of its widget on.
        sheet->setAutoFillBackground(false);
        scroll->setMinimumHeight(560);
        // The keyboard goes to the sheet, so Escape closes it.
        sheet->setFocusPolicy(Qt::StrongFocus);
        // Focus is asked for on the next turn of the event loop, since the sheet is not yet on
        // screen while the builder runs. With the sheet as context, the call is dropped if the
        // sheet is deleted first.
        QTimer::singleShot(0, sheet, [sheet] { sheet->setFocus(Qt::PopupFocusReason); });
        return scroll;
      },
      options);
  co_await sheet;
}

}  // namespace qirvane
