#pragma once
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>

namespace qirvane {

class PluginRegistry;

// Where WhatsApp's click-to-chat links start; the international number is the path.
struct OutsideLinkSettings {
  QString whatsAppBase = QStringLiteral("https://wa.me/");
  static OutsideLinkSettings& current();
};

// The number with its digits in ASCII (any script's digits folded) and everything
// but digits and "+" removed.
QString filterPhone(const QString& phone);
// The international digits WhatsApp expects: "+" dropped, a leading "00" (the
// international prefix) dropped, a single leading "0" replaced by the country code 92.
QString whatsAppDigits(const QString& phone);

// The links themselves (no launching). Empty when the call would do nothing: a
// number with no digit in it gives none (an empty WhatsApp number still gives a
// share that WhatsApp sends to whoever the user picks).
QUrl whatsAppLink(const QString& phone, const std::optional<QString>& text = std::nullopt);
QUrl telLink(const QString& phone);
QUrl smsLink(const QString& phone, const QString& body);
// The address is trimmed and percent-encoded as a whole, so "?" or "&" inside it
// can never add headers or a body.
QUrl mailtoLink(const QString& address);

// Hand-offs to other applications through the URL launcher. openWhatsApp lets a
// launch failure reach the caller; the others never fail and do nothing for an
// empty number or address.
QCoro::Task<> openWhatsApp(QString phone, std::optional<QString> text = std::nullopt, PluginRegistry* registry = nullptr);
QCoro::Task<> dialPhone(QString phone, PluginRegistry* registry = nullptr);
QCoro::Task<> openSms(QString phone, QString body, PluginRegistry* registry = nullptr);
QCoro::Task<> openEmail(QString address, PluginRegistry* registry = nullptr);

}  // namespace qirvane
