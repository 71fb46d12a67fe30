/*
 * Turns a grid of customer or guarantor rows into a preview and then creates the parties one at a
 * time. customersFromRows writes nothing: it finds columns by header, collects row errors and
 * gives the ParsedCustomer list that CsvImporter::run takes. The run keeps its progress in
 * app_settings under a key made from the business and a fingerprint of the rows, so the same list
 * given again goes on where it stopped. unfinishedCustomerImport reads that same setting back.
 * Duplicate phones are found by their normPhone form, both within a row and against the business.
 */
#include "core/import/customer_import.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/db/transaction.h"
#include "core/format/khata_phone.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/util/errors.h"
#include "core/util/uuid.h"

namespace qirvane::importing {

// The product repository goes in by address because it is optional to the importer: without it run
// still works, but runProducts throws.
const Provider<CsvImporter> csvImporterProvider{QStringLiteral("csvImporterProvider"), [](Ref& ref) {
                                                  return std::make_shared<CsvImporter>(ref.read(dbProvider),
                                                                                       ref.read(partyRepoProvider),
                                                                                       &ref.read(productRepoProvider));
                                                }};

// "300-1234567" has the ten digits 3001234567 and becomes "03001234567". "0300 1234567" has eleven
// digits, so it keeps its spacing, and a text with a "+" is returned before any digits are
// counted.
QString repairPhoneForStore(const QString& text) {
  const QString t = asciiDigits(text.trimmed());
  if (t.contains(QLatin1Char('+'))) return t;
  QString digits;
  for (const QChar c : t)
    if (c.isDigit() && c.unicode() < 128) digits += c;
  if (digits.size() == 10 && digits.startsWith(QLatin1Char('3'))) return QLatin1Char('0') + digits;
  return t;
}

// Decides whether a custom column can be a number field. "0.5" and "-12" pass; "007" fails because
// a number would lose its zeros, and so does a run of ten digits such as a phone number.
bool looksLikeQuantity(const QString& value) {
  static const QRegularExpression number(QStringLiteral("^-?\\d{1,9}(\\.\\d+)?$"));
  static const QRegularExpression leadingZero(QStringLiteral("^-?0\\d"));
  const QString v = value.trimmed();
  return number.match(v).hasMatch() && !leadingZero.match(v).hasMatch();
}

namespace {

const QStringList& knownCustomerHeaders() {
  static const QStringList known = {
      "full name", "name", "address", "phone", "phones", "phone 1", "phone 2", "phone 3", "phone 4",
      "phone1", "phone2", "phone3", "phone4", "phone_1", "phone_2", "phone_3", "phone_4", "whatsapp",
      "whatsapp number", "cnic", "cnic number", "profession", "email", "email address", "opening_amount", "opening_type"};
  return known;
}

// The order of `names` decides, not the order of the columns: "full name" wins over "name" even
// when it stands further right.
int firstColumn(const QHash<QString, int>& index, const QStringList& names) {
  for (const QString& n : names)
    if (index.contains(n)) return index.value(n);
  return -1;
}

std::optional<QString> optionalCell(const QStringList& row, int column) {
  if (column < 0) return std::nullopt;
  const QString v = cellAt(row, column).trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

}  // namespace

ImportPreview customersFromRows(const RowGrid& grid) {
  ImportPreview out;
  // Our own customer and guarantor files guard cells that a spreadsheet would read as a
  // formula; the guard comes off here so that such a file reads back into the same fields.
  RowGrid rows = grid;
  // The header row is unguarded too, so this has to come before the header is indexed.
  for (QStringList& row : rows)
    for (QString& cell : row) cell = unguardedCell(cell);
  if (rows.isEmpty()) {
    out.errors << QStringLiteral("Empty file");
    return out;
  }
  const QStringList& header = rows.first();
  const QHash<QString, int> index = headerIndex(header);
  const int nameCol = firstColumn(index, {QStringLiteral("full name"), QStringLiteral("name")});
  if (nameCol < 0) {
    out.errors << QStringLiteral("Missing \"Full Name\" column");
    return out;
  }
  // Column order sets phone order: phone 1 to 4 first, then "phone", then the parts of "phones".
  // Where two columns hold the same number, the first one's spelling is kept.
  QList<int> phoneCols;
  for (int n = 1; n <= 4; ++n)
    for (const QString& form : {QStringLiteral("phone %1"), QStringLiteral("phone%1"), QStringLiteral("phone_%1")})
      if (index.contains(form.arg(n))) phoneCols << index.value(form.arg(n));
  if (index.contains(QStringLiteral("phone"))) phoneCols << index.value(QStringLiteral("phone"));
  const int phonesCol = index.value(QStringLiteral("phones"), -1);
  const int whatsappCol = firstColumn(index, {QStringLiteral("whatsapp"), QStringLiteral("whatsapp number")});
  const int emailCol = firstColumn(index, {QStringLiteral("email"), QStringLiteral("email address")});
  const int cnicCol = firstColumn(index, {QStringLiteral("cnic"), QStringLiteral("cnic number")});
  const int addressCol = index.value(QStringLiteral("address"), -1);
  const int professionCol = index.value(QStringLiteral("profession"), -1);
  QList<int> extraCols;
  QSet<QString> extraSeen;
  // What is left becomes a custom field. Of two extra columns whose labels differ only in case,
  // the first is read and the later one ignored.
  for (int i = 0; i < header.size(); ++i) {
    const QString lower = header[i].trimmed().toLower();
    if (i == nameCol || header[i].isEmpty() || knownCustomerHeaders().contains(lower) || extraSeen.contains(lower)) continue;
    extraSeen.insert(lower);
    extraCols << i;
  }
  for (int r = 1; r < rows.size(); ++r) {
    const QStringList& row = rows[r];
    if (isBlankRow(row)) continue;
    // Numbered as in the sheet: the header is row 1, so the first data row is row 2, and blank
    // rows still count.
    const int rowNumber = r + 1;
    ParsedCustomer c;
    c.rowNumber = rowNumber;
    c.name = cellAt(row, nameCol).trimmed();
    if (c.name.isEmpty()) {
      out.errors << QStringLiteral("Row %1: missing Full Name").arg(rowNumber);
      continue;
    }
    QSet<QString> seen;
    // Compares by the normalised form but stores the display form, so two spellings that normalise
    // alike give one phone.
    auto addPhone = [&](const QString& raw) {
      const QString t = raw.trimmed();
      if (t.isEmpty()) return;
      const QString norm = normPhone(t);
      if (seen.contains(norm)) return;
      seen.insert(norm);
      c.phones << repairPhoneForStore(t);
    };
    for (int col : phoneCols) addPhone(cellAt(row, col));
    if (phonesCol >= 0)
      for (const QString& part : cellAt(row, phonesCol).split(QRegularExpression(QStringLiteral("[;,]")))) addPhone(part);
    for (int col : extraCols) {
      const QString v = cellAt(row, col).trimmed();
      if (!v.isEmpty()) c.extras.append(std::make_pair(header[col], v));
    }
    c.whatsapp = optionalCell(row, whatsappCol);
    if (c.whatsapp) c.whatsapp = asciiDigits(*c.whatsapp);
    c.email = optionalCell(row, emailCol);
    c.cnic = optionalCell(row, cnicCol);
    c.address = optionalCell(row, addressCol);
    c.profession = optionalCell(row, professionCol);
    out.customers << c;
  }
  return out;
}

namespace {

const QString kImportMarkPrefix = QStringLiteral("customer_import:");

// The same rows give the same fingerprint, whatever file or paste they came from.
QString rowsFingerprint(const QString& kind, const QList<ParsedCustomer>& customers) {
  // The separators keep neighbouring fields from running together, and the leading "1" or "0"
  // tells an empty value from an absent one. Row numbers are hashed as well, so the same people on
  // other rows count as a different import.
  QCryptographicHash h(QCryptographicHash::Sha256);
  const auto add = [&h](const QString& t) {
    h.addData(t.toUtf8());
    h.addData(QByteArrayView("\x1f"));
  };
  const auto addOpt = [&](const std::optional<QString>& t) { add(t ? QStringLiteral("1") + *t : QStringLiteral("0")); };
  add(kind);
  for (const ParsedCustomer& c : customers) {
    add(QString::number(c.rowNumber));
    add(c.name);
    add(c.phones.join(QChar(0x1e)));
    for (const auto* o : {&c.whatsapp, &c.email, &c.cnic, &c.address, &c.profession}) addOpt(*o);
    for (const auto& e : c.extras) add(e.first + QChar(0x1e) + e.second);
    h.addData(QByteArrayView("\x1d"));
  }
  // Half of the 64 hex digits, 128 bits, is kept for the settings key.
  return QString::fromLatin1(h.result().toHex().left(32));
}

QString markValue(int done, int total) {
  return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("done"), done}, {QStringLiteral("total"), total}}).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object reads as 0 of 0, which makes run start at the first row and
// unfinishedCustomerImport report nothing.
UnfinishedImport readMark(const QString& value) {
  const QJsonObject o = QJsonDocument::fromJson(value.toUtf8()).object();
  return {o.value(QStringLiteral("done")).toInt(), o.value(QStringLiteral("total")).toInt()};
}

}  // namespace

std::optional<UnfinishedImport> unfinishedCustomerImport(AppDb& db, const QString& businessId) {
  const QString prefix = kImportMarkPrefix + businessId + QLatin1Char(':');
  // Comparing with substr takes the prefix literally, where LIKE would treat "_" and "%" as
  // wildcards.
  auto s = db.connection().prepare(QStringLiteral("SELECT value FROM app_settings WHERE substr(key, 1, ?) = ? ORDER BY rowid DESC LIMIT 1"));
  s->bind(1, qint64(prefix.size()));
  s->bind(2, prefix);
  if (!s->step()) return std::nullopt;
  const UnfinishedImport mark = readMark(s->text(0));
  s->reset();
  // Stopped after its last row, it has nothing left to take.
  if (mark.done >= mark.total) return std::nullopt;
  return mark;
}

QCoro::Task<ImportResult> CsvImporter::run(QString actorUserId, QString businessId, QString kind, QList<ParsedCustomer> customers,
                                           bool gateApproval) {
  ImportResult result;
  result.total = int(customers.size());
  const QString markKey = kImportMarkPrefix + businessId + QLatin1Char(':') + rowsFingerprint(kind, customers);
  // The clamp keeps the start index inside the list whatever number the mark holds.
  if (const std::optional<QString> mark = db_.getSetting(markKey))
    result.resumedAfter = std::clamp(readMark(*mark).done, 0, result.total);
  QSet<QString> knownPhones;
  for (const QString& p : Phase4Queries(db_).allPhones(businessId)) knownPhones.insert(normPhone(p));
  QHash<QString, QString> fields;  // lower-cased label -> definition id
  for (const auto& d : Phase1Queries(db_).fieldDefs(businessId)) fields.insert(d.label().toLower(), d.id());

  // The custom-field columns over all records, in order of first appearance.
  QStringList groupOrder;
  QHash<QString, QString> groupLabel;
  QHash<QString, QStringList> groupValues;
  for (const ParsedCustomer& c : customers)
    for (const auto& e : c.extras) {
      const QString key = e.first.toLower();
      if (!groupLabel.contains(key)) {
        groupOrder << key;
        groupLabel.insert(key, e.first);
      }
      groupValues[key] << e.second;
    }
  // One import is one operation group: its parties travel and undo together.
  OpGroupScope batch(uuidV4());
  // Definitions are made before the parties because the rows refer to them by id. The whole column
  // decides the type: "12", "" and "3.5" give a number field, while a single "007" or a column of
  // blanks gives text.
  for (const QString& key : groupOrder) {
    if (fields.contains(key)) continue;
    bool any = false, numbers = true;
    for (const QString& v : groupValues.value(key)) {
      if (v.trimmed().isEmpty()) continue;
      any = true;
      numbers = numbers && looksLikeQuantity(v);
    }
    // A failed definition does not stop the import: its label stays out of `fields`, and the party
    // loop then passes over that column's values.
    try {
      const QString id = parties_.createFieldDef(actorUserId, businessId, groupLabel.value(key),
                                                 any && numbers ? QStringLiteral("number") : QStringLiteral("text"));
      if (!id.isEmpty()) fields.insert(key, id);
    } catch (const std::exception&) {
    }
  }
  // The mark counts list positions, not created parties. With row 0 created, row 1 skipped and row
  // 2 created it says 3, and a resumed run starts at index 3. Rows skipped or failed after the
  // last created party are looked at again.
  for (int i = result.resumedAfter; i < customers.size(); ++i) {
    const ParsedCustomer& c = customers[i];
    const int n = c.rowNumber > 0 ? c.rowNumber : i + 1;
    if (c.name.trimmed().isEmpty()) {
      result.errors << QStringLiteral("Row %1: missing Full Name").arg(n);
      continue;
    }
    QStringList phones;
    for (const QString& p : c.phones)
      if (const QString norm = normPhone(p); !norm.isEmpty()) phones << norm;
    bool known = false;
    // One known phone is enough to skip the row. A row without phones cannot match, so it is
    // created even if its name is already there.
    for (const QString& p : phones) known = known || knownPhones.contains(p);
    if (known) {
      ++result.skipped;
      continue;
    }
    try {
      PartyFields f;
      f.name = c.name;
      f.email = c.email;
      f.whatsapp = c.whatsapp;
      f.cnicNumber = c.cnic;
      f.address = c.address;
      f.profession = c.profession;
      for (const auto& e : c.extras) {
        const QString key = e.first.toLower();
        if (fields.contains(key) && !e.second.trimmed().isEmpty()) f.customValues.append(std::make_pair(fields.value(key), e.second.trimmed()));
      }
      for (const QString& p : phones) f.phones << PhoneInput{p, std::nullopt};
      // The party and the mark of how far the import got go in one commit.
      db_.asOneAction([&] {
        parties_.createParty(actorUserId, businessId, kind, f, gateApproval, true);
        db_.setSetting(markKey, markValue(i + 1, result.total));
      });
      // Added only after the commit, so a repeat further down is skipped, while a row that failed
      // does not block a later one with the same phone.
      for (const QString& p : phones) knownPhones.insert(p);
      ++result.created;
    } catch (const std::exception& e) {
      const auto* app = dynamic_cast<const AppError*>(&e);
      result.errors << QStringLiteral("Row %1: %2").arg(n).arg(app ? app->message() : QString::fromUtf8(e.what()));
    }
  }
  // Reaching the end clears the mark even when some rows failed. Running the same rows again then
  // starts at the first one, and the phone check skips the people already created.
  db_.deleteSetting(markKey);
  co_return result;
}

}  // namespace qirvane::importing
