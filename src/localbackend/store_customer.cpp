// The customer rule of the store: a customer login reads its own party's rows and the
// shop's face (live payment methods, showcase products, running offers, the visibility
// switches that apply to it, the khatas it guarantees), and writes only what the portal
// sends as that customer: payment reports, disputes, complaints and their messages, and
// its chat. What stays the shop's (a report's status, a dispute's answer, a complaint's
// status, a chat block) a customer's write never changes.
#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

namespace {

bool live(const std::optional<Payload>& row) { return row && !row->optStr(QStringLiteral("deleted_at")); }

QString textOf(const Payload& row, const char* key) { return row.optStr(QString::fromLatin1(key)).value_or(QString()); }

// A text column written by the customer equals the stored one (both may be empty).
bool unchanged(const Payload& row, const std::optional<Payload>& existing, const char* key) {
  return textOf(row, key) == (existing ? textOf(*existing, key) : QString());
}

}  // namespace

QString BackendStore::customerReadCondition(const Identity& who, const TableLayout& tbl, QList<QVariant>* binds) const {
  const QString& t = tbl.name;
  const QString notDeleted = QStringLiteral("json_extract(body, '$.deleted_at') IS NULL");
  if (t == QLatin1String("payment_methods")) return notDeleted;
  if (t == QLatin1String("products"))
    return notDeleted + QStringLiteral(" AND coalesce(json_extract(body, '$.is_visible_in_showcase'), 0) IN (1, 'true')");
  if (t == QLatin1String("offers"))
    return notDeleted + QStringLiteral(
                            " AND coalesce(json_extract(body, '$.is_active'), 1) IN (1, 'true')"
                            " AND (json_extract(body, '$.ends_at') IS NULL OR julianday(json_extract(body, '$.ends_at')) >= julianday('now'))");
  if (t == QLatin1String("customer_visibility_settings")) {
    // The shop-wide switches, the ones of the customer's own party and of its tags.
    binds->append(who.partyId);
    binds->append(who.partyId);
    return QStringLiteral(
        "(json_extract(body, '$.scope') = 'all'"
        " OR (json_extract(body, '$.scope') = 'party' AND json_extract(body, '$.party_id') = ?)"
        " OR (json_extract(body, '$.scope') = 'tag' AND json_extract(body, '$.tag_id') IN"
        " (SELECT json_extract(body, '$.tag_id') FROM rest_party_tags WHERE json_extract(body, '$.party_id') = ?"
        " AND json_extract(body, '$.deleted_at') IS NULL)))");
  }
  if (t == QLatin1String("khatas")) {
    binds->append(who.partyId);
    binds->append(who.partyId);
    return QStringLiteral(
        "(json_extract(body, '$.party_id') = ? OR row_id IN (SELECT json_extract(body, '$.khata_id') FROM rest_khata_guarantors"
        " WHERE json_extract(body, '$.guarantor_party_id') = ? AND json_extract(body, '$.deleted_at') IS NULL))");
  }
  // The rows under a khata the customer may read (its own party's, or one it guarantees,
  // unless the shop hides the khata from customers): the entries and the installment
  // plans with their installments. Trashed rows come too, so a device learns that the
  // shop took an entry back. A hidden khata's own row still comes, marked hidden.
  const auto readableKhatas = [&] {
    binds->append(who.businessId);
    binds->append(who.partyId);
    binds->append(who.businessId);
    binds->append(who.partyId);
    return QStringLiteral(
        "(SELECT row_id FROM rest_khatas WHERE business_id = ? AND row_id IN (SELECT row_id FROM rest_khatas"
        " WHERE json_extract(body, '$.party_id') = ? UNION SELECT json_extract(body, '$.khata_id') FROM rest_khata_guarantors"
        " WHERE business_id = ? AND json_extract(body, '$.guarantor_party_id') = ? AND json_extract(body, '$.deleted_at') IS NULL)"
        " AND coalesce(json_extract(body, '$.hidden_for_customer'), 0) NOT IN (1, 'true'))");
  };
  if (t == QLatin1String("entries") || t == QLatin1String("installment_plans"))
    return QStringLiteral("json_extract(body, '$.khata_id') IN ") + readableKhatas();
  if (t == QLatin1String("installments"))
    return QStringLiteral("json_extract(body, '$.plan_id') IN (SELECT row_id FROM rest_installment_plans WHERE json_extract(body, '$.khata_id') IN ") +
           readableKhatas() + QLatin1Char(')');
  if (t == QLatin1String("deleted_rows")) {
    // The tombstones of rows the customer could read when they were deleted, and no others.
    binds->append(who.partyId);
    return QStringLiteral("row_id IN (SELECT tomb_id FROM tomb_readers WHERE party_id = ?)");
  }
  if (t == QLatin1String("khata_guarantors")) {
    binds->append(who.partyId);
    return QStringLiteral("json_extract(body, '$.guarantor_party_id') = ?");
  }
  if (t == QLatin1String("messages")) {
    // The messages of the customer's own conversation with the shop.
    binds->append(who.partyId);
    return QStringLiteral(
        "json_extract(body, '$.conversation_id') IN (SELECT row_id FROM rest_conversations WHERE json_extract(body, '$.party_id') = ?)");
  }
  return {};
}

void BackendStore::checkCustomerWrite(const Identity& who, const TableLayout& tbl, const Payload& row,
                                      const std::optional<Payload>& existing) const {
  auto forbid = [&] {
    return refusal(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(tbl.name), 403);
  };
  const QString& t = tbl.name;
  // Always the customer's own shop; a row stored under another shop is never taken over.
  if (!tbl.businessScoped || textOf(row, "business_id") != who.businessId) throw forbid();
  if (existing && textOf(*existing, "business_id") != who.businessId) throw forbid();
  auto ownParty = [&] {
    if (textOf(row, "party_id") != who.partyId) throw forbid();
    if (existing && textOf(*existing, "party_id") != who.partyId) throw forbid();
  };
  auto rowOf = [&](const char* table, const QString& id) -> std::optional<Payload> {
    auto s = db_->prepare(QStringLiteral("SELECT body FROM \"%1\" WHERE row_id = ? AND business_id = ?").arg(storeTableName(QString::fromLatin1(table))));
    s->bindAll(id, who.businessId);
    std::optional<Payload> out;
    if (s->step()) out = Payload::parse(s->text(0));
    s->reset();
    return out;
  };

  if (t == QLatin1String("payment_submissions")) {
    // A report is the customer's until the shop answers it: it stays pending, and the
    // answer's columns are the shop's.
    ownParty();
    if (textOf(row, "status") != QLatin1String("pending")) throw forbid();
    if (existing && textOf(*existing, "status") != QLatin1String("pending")) throw forbid();
    if (!textOf(row, "confirmed_entry_id").isEmpty() || !unchanged(row, existing, "rejection_reason")) throw forbid();
    if (const QString k = textOf(row, "khata_id"); !k.isEmpty()) {
      const auto khata = rowOf("khatas", k);
      if (!khata || textOf(*khata, "party_id") != who.partyId) throw forbid();
    }
    return;
  }
  if (t == QLatin1String("disputes")) {
    // A dispute of an entry on one of the customer's own khatas; the answer is the shop's.
    ownParty();
    if (textOf(row, "status") != QLatin1String("open") || !textOf(row, "resolved_at").isEmpty()) throw forbid();
    if (existing && textOf(*existing, "status") != QLatin1String("open")) throw forbid();
    const auto entry = rowOf("entries", textOf(row, "entry_id"));
    const auto khata = entry ? rowOf("khatas", textOf(*entry, "khata_id")) : std::nullopt;
    if (!entry || !khata || textOf(*khata, "party_id") != who.partyId) throw forbid();
    return;
  }
  if (t == QLatin1String("complaints")) {
    // The status is the shop's: a new complaint is pending, a stored one keeps its own.
    ownParty();
    if (existing ? !unchanged(row, existing, "status") || !unchanged(row, existing, "status_changed_at")
                 : textOf(row, "status") != QLatin1String("pending"))
      throw forbid();
    return;
  }
  if (t == QLatin1String("complaint_updates")) {
    // Messages on the customer's own complaints; status changes are the shop's.
    ownParty();
    if (textOf(row, "kind") != QLatin1String("message") || !textOf(row, "new_status").isEmpty()) throw forbid();
    const auto complaint = rowOf("complaints", textOf(row, "complaint_id"));
    if (!live(complaint) || textOf(*complaint, "party_id") != who.partyId) throw forbid();
    // Written as the customer; the shop's replies are the shop's.
    if (textOf(row, "created_by") != who.userId) throw forbid();
    if (existing && textOf(*existing, "created_by") != who.userId) throw forbid();
    return;
  }
  if (t == QLatin1String("conversations")) {
    // Its own conversation, written beside each message; a block stays the shop's.
    ownParty();
    if (!unchanged(row, existing, "blocked_by_staff_at")) throw forbid();
    return;
  }
  if (t == QLatin1String("messages")) {
    const auto conversation = rowOf("conversations", textOf(row, "conversation_id"));
    if (!conversation || textOf(*conversation, "party_id") != who.partyId) throw forbid();
    if (existing && textOf(*existing, "conversation_id") != textOf(row, "conversation_id")) throw forbid();
    if (!existing) {
      // A conversation the shop blocked takes no message from the customer.
      if (textOf(row, "sender_user_id") != who.userId || !textOf(*conversation, "blocked_by_staff_at").isEmpty()) throw forbid();
      return;
    }
    // The customer's own message, or the shop's marked read: nothing else of it changes.
    if (textOf(*existing, "sender_user_id") == who.userId && textOf(row, "sender_user_id") == who.userId) return;
    for (const char* key : {"sender_user_id", "body", "image_url", "deleted_at"})
      if (!unchanged(row, existing, key)) throw forbid();
    return;
  }
  if (t == QLatin1String("notifications")) {
    // The notices the portal sends the shop: a dispute and a product report to the
    // owner, a chat message to the shop's side; a stored notice only its reader marks.
    if (existing) {
      if (!readsOwnNotice(who, row, *existing)) throw forbid();
      return;
    }
    const QString kind = textOf(row, "kind"), to = textOf(row, "user_id");
    const bool toOwner = isOwner(to, who.businessId);
    const bool toShop = toOwner || isStaffOf(to, who.businessId);
    if (!((kind == QLatin1String("product_report") && toOwner) ||
          ((kind == QLatin1String("dispute_raised") || kind == QLatin1String("chat_message")) && toShop)))
      throw forbid();
    return;
  }
  if (t == QLatin1String("product_reports")) {
    // A new report of a product the shop shows, as the customer; its handling is the shop's.
    if (existing || textOf(row, "reporter_user_id") != who.userId) throw forbid();
    if (const QString st = textOf(row, "status"); !st.isEmpty() && st != QLatin1String("open")) throw forbid();
    const auto product = rowOf("products", textOf(row, "product_id"));
    if (!live(product) || product->json().value("is_visible_in_showcase", Payload::Json()) != Payload::Json(true)) throw forbid();
    return;
  }
  throw forbid();
}

}  // namespace qirvane::localbackend
