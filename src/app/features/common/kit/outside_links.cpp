/*
 * Turns phone numbers, message texts and e-mail addresses into links and hands them to
 * UrlLauncher. Each opener builds its link first and stops when the result is an empty URL.
 * Failures differ: openWhatsApp lets an exception reach its caller, while the other openers
 * swallow it, and calls and e-mail also ask a second time when the first launch returns false.
 */
#include "features/common/kit/outside_links.h"

#include <QRegularExpression>
#include <algorithm>

#include "core/format/khata_phone.h"
#include "core/platform/facades.h"

namespace qirvane {

namespace {
// Escapes characters such as & and # too, so a message stays one query value.
QString uriComponent(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

// Asks once in the external mode and, when the platform says it did not open the
// link, once more; every failure is swallowed.
QCoro::Task<> launchQuietlyTwice(QUrl url, PluginRegistry* registry) {
  UrlLauncher launcher(registry);
  try {
    auto first = launcher.launch(url);
    const bool opened = co_await first;
    if (opened) co_return;
  } catch (...) {
    // An exception ends the attempt; only a plain false leads to the second launch.
    co_return;
  }
  try {
    auto second = launcher.launch(url);
    co_await second;
  } catch (...) {
  }
}
}  // namespace

OutsideLinkSettings& OutsideLinkSettings::current() {
  static OutsideLinkSettings s;
  return s;
}

QString filterPhone(const QString& phone) {
  static const QRegularExpression notDialable(QStringLiteral("[^0-9+]"));
  // Runs before the filter, which drops every digit outside 0-9. "+92 (300) 12-34" ends as
  // "+923001234".
  QString s = asciiDigits(phone);
  s.remove(notDialable);
  return s;
}

namespace {
// A number with no digit left dials nobody: it gives no link. (An empty number
// is a share without a recipient, which WhatsApp offers to send to someone.)
bool noDigits(const QString& dialable) {
  // Also true for an empty string, so both "" and "+" count as having no digits.
  return std::none_of(dialable.cbegin(), dialable.cend(), [](QChar c) { return c != u'+'; });
}
}  // namespace

QString whatsAppDigits(const QString& phone) {
  QString s = filterPhone(phone);
  if (s.startsWith(u'+')) return s.mid(1);
  // Must precede the single-zero case, or "0092300" would become "92092300". As written, "+92300",
  // "0092300" and "0300" all give "92300"; a number with no such prefix passes unchanged.
  if (s.startsWith(QStringLiteral("00"))) return s.mid(2);
  if (s.startsWith(u'0')) return QStringLiteral("92") + s.mid(1);
  return s;
}

QUrl whatsAppLink(const QString& phone, const std::optional<QString>& text) {
  // A blank phone passes on to a link without a recipient, but "abc", which filters down to
  // nothing, gives no link.
  if (!phone.trimmed().isEmpty() && noDigits(filterPhone(phone))) return {};
  QString link = OutsideLinkSettings::current().whatsAppBase + whatsAppDigits(phone);
  if (text) link += QStringLiteral("?text=") + uriComponent(*text);
  return QUrl(link, QUrl::StrictMode);
}

QUrl telLink(const QString& phone) {
  const QString n = filterPhone(phone);
  if (noDigits(n)) return {};
  return QUrl(QStringLiteral("tel:") + n, QUrl::StrictMode);
}

QUrl smsLink(const QString& phone, const QString& body) {
  const QString n = filterPhone(phone);
  if (noDigits(n)) return {};
  const QString encoded = uriComponent(body);
  QString link = QStringLiteral("sms:") + n;
  if (!encoded.isEmpty()) link += QStringLiteral("?body=") + encoded;
  return QUrl(link, QUrl::StrictMode);
}

QUrl mailtoLink(const QString& address) {
  const QString a = address.trimmed();
  if (a.isEmpty()) return {};
  return QUrl(QStringLiteral("mailto:") + uriComponent(a), QUrl::StrictMode);
}

QCoro::Task<> openWhatsApp(QString phone, std::optional<QString> text, PluginRegistry* registry) {
  const QUrl url = whatsAppLink(phone, text);
  if (url.isEmpty()) co_return;
  UrlLauncher launcher(registry);
  auto launching = launcher.launch(url);
  co_await launching;
}

QCoro::Task<> dialPhone(QString phone, PluginRegistry* registry) {
  const QUrl url = telLink(phone);
  if (url.isEmpty()) co_return;
  auto t = launchQuietlyTwice(url, registry);
  co_await t;
}

QCoro::Task<> openEmail(QString address, PluginRegistry* registry) {
  const QUrl url = mailtoLink(address);
  if (url.isEmpty()) co_return;
  auto t = launchQuietlyTwice(url, registry);
  co_await t;
}

QCoro::Task<> openSms(QString phone, QString body, PluginRegistry* registry) {
  const QUrl url = smsLink(phone, body);
  if (url.isEmpty()) co_return;
  UrlLauncher launcher(registry);
  try {
    // Launched once with the result ignored, unlike dialPhone.
    auto launching = launcher.launch(url);
    co_await launching;
  } catch (...) {
  }
}

}  // namespace qirvane
