#pragma once
// A customer's app login: create (after the customer has reached the server), show,
// reset, remove, and the sheet that offers them. Every place that creates a login
// goes through createCustomerLogin, so the failure texts are the same everywhere.
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

#include "core/providers/provider_container.h"
#include "db/tables/parties.h"

namespace qirvane {

class Strings;

// The message for a failure code of the login service.
QString mapLoginError(const Strings& s, const QString& code);

// busy(true) while a call runs and busy(false) when it ended (while the context lives).
using LoginBusy = std::function<void(bool)>;

QCoro::Task<> createCustomerLogin(QWidget* context, ProviderContainer& container, db::Party party, QString phone,
                                  LoginBusy busy = {});
// The app-login sheet: show / reset / remove for a customer with a login, create
// otherwise, then "What this customer sees".
QCoro::Task<> openAppLoginSheet(QWidget* context, ProviderContainer& container, db::Party party, LoginBusy busy = {});

}  // namespace qirvane
