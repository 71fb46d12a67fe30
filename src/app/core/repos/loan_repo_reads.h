#pragma once
// The loan repository's whole-business reads on a given connection (a background
// run's own): the live people in board order, and the live lines by person.
#include <QHash>
#include <QList>
#include <QString>

#include "db/tables/loan_people.h"
#include "db/tables/loan_txns.h"

namespace qirvane {

namespace sqlite {
class Connection;
}

QList<db::LoanPerson> loanPeopleOn(sqlite::Connection& connection, const QString& businessId);
QHash<QString, QList<db::LoanTxn>> loanTxnsOn(sqlite::Connection& connection, const QString& businessId);

}  // namespace qirvane
