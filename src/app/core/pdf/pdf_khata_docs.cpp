#include "core/pdf/pdf_khata_docs.h"

#include <QBuffer>
#include <QHash>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <algorithm>
#include <cmath>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/pdf/pdf_stamps.h"
#include "core/pdf/pdf_text.h"
#include "core/util/clock.h"

namespace qirvane::pdf {

namespace {
constexpr double kMm = 72.0 / 25.4;

BlockPtr txt(const QString& t, double size, bool bold = false, QColor c = QColor(0, 0, 0), Qt::Alignment a = Qt::AlignLeft) {
  return std::make_shared<TextBlock>(pdfSafeText(t), TextStyle{size, bold, c, 0}, a);
}
UrduTextOptions uo(QColor c = QColor(0, 0, 0), bool bold = false) {
  UrduTextOptions o;
  o.color = c;
  o.bold = bold;
  return o;
}
QString ascii(qint64 p, const QString& cur) { return formatPaisaAscii(p, cur); }
}  // namespace

QDateTime DocEnv::nowOr() const { return now.isValid() ? now : qirvane::now(); }

QString docMoney(qint64 paisa, const QString& currency) {
  QString s = formatPaisa(paisa, currency);
  s.replace(QChar(0x2212), QLatin1Char('-'));
  return s;
}

Fold foldEntries(const QList<DocEntry>& entries, const std::optional<QString>& principalId, qint64 markup) {
  Fold f;
  for (const DocEntry& e : entries) {
    // The standing profit rides on the principal line; the profit lines and the profit
    // booked back from an earlier plan go out of sight together, so the balance holds.
    if (markup > 0 && e.type == u"gave" && e.note == kInstallmentProfitNote) continue;
    if (markup > 0 && e.type == u"received" && e.settlement == u"markup") continue;
    qint64 amount = e.amountPaisa;
    if (markup > 0 && principalId && e.id == *principalId) amount += markup;
    if (e.type == u"received") {
      if (e.settlement.isEmpty()) f.received += amount;
      else f.settled += amount;
    } else {
      f.given += amount;
    }
    f.rows << StatementRow{amount, e};
  }
  return f;
}

QHash<QString, QDateTime> installmentPayDates(const QList<DocEntry>& entries, qint64 downPayment, QList<DocInstallment> installments) {
  QList<DocEntry> receipts;
  for (const auto& e : entries)
    if (e.type == u"received") receipts << e;
  std::stable_sort(receipts.begin(), receipts.end(), [](const DocEntry& a, const DocEntry& b) { return a.entryDate < b.entryDate; });
  std::stable_sort(installments.begin(), installments.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; });
  QList<qint64> cumulative;
  qint64 run = 0;
  for (const auto& i : installments) cumulative << (run += i.amountPaisa);
  QHash<QString, QDateTime> out;
  qint64 paid = 0;
  int next = 0;
  for (const auto& r : receipts) {
    paid += r.amountPaisa;
    while (next < installments.size() && paid - downPayment >= cumulative[next]) out.insert(installments[next++].id, r.entryDate);
  }
  return out;
}

BlockPtr buildInstallmentScheduleTable(QColor accent, const PdfDocConfig& c, const QString& currency,
                                       const QList<DocInstallment>& installments, const QHash<QString, QDateTime>& payDates,
                                       double width, const QDateTime& now) {
  if (installments.isEmpty()) return nullptr;
  QStringList headers;
  QSet<int> right;
  if (c.schedShowSeq) headers << QStringLiteral("#");
  headers << QStringLiteral("Due date");
  right << headers.size();
  headers << QStringLiteral("Amount");
  if (c.schedShowPaid) {
    right << headers.size();
    headers << QStringLiteral("Paid");
  }
  headers << QStringLiteral("Payment date");
  if (c.schedShowStatus) headers << QStringLiteral("Status");
  QList<QStringList> rows;
  for (const auto& i : installments) {
    QStringList r;
    if (c.schedShowSeq) r << QString::number(i.seq);
    r << formatDate(i.dueDate) << docMoney(i.amountPaisa, currency);
    if (c.schedShowPaid) r << docMoney(i.paidPaisa, currency);
    r << (payDates.contains(i.id) ? formatDate(payDates.value(i.id)) : QString());
    if (c.schedShowStatus)
      r << (i.paidPaisa >= i.amountPaisa ? QStringLiteral("Paid") : installmentLate(i, now) ? QStringLiteral("Late") : QStringLiteral("Due"));
    rows << r;
  }
  UrduTableOptions o;
  o.zebra = colors::cardFill;
  return pdfUrduTable(accent, headers, right, rows, width, o);
}

namespace {

BlockPtr titleRow(const QString& title, qint64 balance, const QString& cur, bool customerView) {
  QString caption;
  QColor color;
  if (!customerView) {
    caption = balance >= 0 ? QStringLiteral("To receive (Lena)") : QStringLiteral("To pay (Dena)");
    color = balance >= 0 ? colors::green : colors::red;
  } else {
    caption = balance >= 0 ? QStringLiteral("To pay") : QStringLiteral("In your favour");
    color = balance >= 0 ? colors::red : colors::green;
  }
  auto right = std::make_shared<ColumnBlock>(
      QList<BlockPtr>{txt(ascii(std::llabs(balance), cur), 16, true, color, Qt::AlignRight), txt(caption, 9, false, color, Qt::AlignRight)},
      Align::End);
  return column({row({flexed(txt(title, 15, true)), right}, Align::Start), vspace(12)});
}

BlockPtr statBand(const PdfDocConfig& c, qint64 total, qint64 paid, qint64 remaining, qint64 late, const QString& cur) {
  QList<BlockPtr> boxes;
  auto add = [&](const QString& label, qint64 v, QColor color) {
    BoxStyle st;
    st.fill = QColor(0xF4, 0xF8, 0xFB);
    st.border = QColor(0xD9, 0xE6, 0xEF);
    st.borderWidth = 0.6;
    st.radius = 8;
    st.padding = QMarginsF(10, 8, 10, 8);
    if (!boxes.isEmpty()) boxes << hspace(8);
    boxes << flexed(box(column({txt(label, 8.5, false, colors::grey), vspace(3), txt(ascii(std::llabs(v), cur), 12, true, color)}), st));
  };
  if (c.sumShowTotal) add(QStringLiteral("Total"), total, c.accent());
  if (c.sumShowPaid) add(QStringLiteral("Paid"), paid, colors::green);
  if (c.sumShowOutstanding) add(QStringLiteral("Remaining"), remaining, remaining <= 0 ? colors::green : colors::red);
  if (c.sumShowOverdue) add(QStringLiteral("Late"), late, late <= 0 ? colors::grey : colors::red);
  if (boxes.isEmpty()) return nullptr;
  return column({row(boxes, Align::Stretch), vspace(12)});
}

BlockPtr ledgerTable(const PdfDocConfig& c, const QList<StatementRow>& rows, const QString& cur, bool customerView,
                     const Strings& strings, double width) {
  QStringList headers{QStringLiteral("Date")};
  QSet<int> right;
  if (c.colNote) headers << QStringLiteral("Note");
  if (c.colGave) {
    right << headers.size();
    headers << (customerView ? QStringLiteral("Purchase") : QStringLiteral("Gave (-)"));
  }
  if (c.colReceived) {
    right << headers.size();
    headers << (customerView ? QStringLiteral("Paid") : QStringLiteral("Received (+)"));
  }
  if (c.colPaymentType) headers << QStringLiteral("Type");
  if (c.colBalance) {
    right << headers.size();
    headers << QStringLiteral("Balance");
  }
  const QString discount = textOr(strings.extraTexts(), QStringLiteral("khClosedDiscTag"), QStringLiteral("Discount"));
  const QString settled = textOr(strings.extraTexts(), QStringLiteral("stmtSettledNote"), QStringLiteral("Settled"));
  QList<QStringList> out;
  out.reserve(rows.size());
  qint64 running = 0;
  for (const auto& r : rows) {
    const bool received = r.entry.type == u"received";
    running += received ? -r.amount : r.amount;
    QStringList cells{formatDate(r.entry.entryDate)};
    if (c.colNote) {
      QString note;
      if (r.entry.settlement.isEmpty()) note = (r.entry.type == u"opening" && r.entry.note.isEmpty()) ? QStringLiteral("Opening balance") : r.entry.note;
      else note = r.entry.settlement == u"discount" ? discount : settled;
      cells << note;
    }
    if (c.colGave) cells << (received ? QString() : docMoney(std::llabs(r.amount), cur));
    if (c.colReceived) cells << (received ? docMoney(std::llabs(r.amount), cur) : QString());
    if (c.colPaymentType) {
      const QString& t = r.entry.paymentType;
      cells << (t == u"cash" ? QStringLiteral("Cash") : t == u"online" ? QStringLiteral("Online") : t == u"card" ? QStringLiteral("Card") : QString());
    }
    if (c.colBalance) cells << docMoney(running, cur);
    out << cells;
  }
  UrduTableOptions o;
  o.zebra = colors::cardFill;
  o.repeatHeader = true;
  return pdfUrduTable(c.accent(), headers, right, out, width, o);
}

BlockPtr signatureBlockOf(const PdfChrome& chrome) {
  if (!chrome.signature) return nullptr;
  return column({vspace(26), aligned(chrome.signature, Qt::AlignRight)});
}

}  // namespace

QString statementFileName(const QString& partyName) { return QStringLiteral("qirvane-") + fileNamePart(partyName) + QStringLiteral(".pdf"); }
QString partyStatementFileName(const QString& partyName) {
  return QStringLiteral("qirvane-") + fileNamePart(partyName) + QStringLiteral("-all.pdf");
}

QByteArray buildStatementPdfBytes(const DocEnv& env, const KhataDocData& d, const DocParty& given, const StatementOptions& o) {
  const DocParty party = docPartyFor(given, d);
  ChromeOptions co;
  co.configOverride = o.configOverride;
  co.forceNoSignature = o.noSignature;
  const PdfChrome chrome = loadPdfChrome(env.chrome, QStringLiteral("statement_khata"), co);
  const PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  const double W = fmt.width - 48;
  std::optional<QString> principalId;
  if (d.markupPaisa >= 1 && d.principal) principalId = d.principal->id;
  const Fold f = foldEntries(d.entries, principalId, d.markupPaisa >= 1 ? d.markupPaisa : 0);
  const QDateTime now = env.nowOr();
  const Strings& strings = stringsFor(env.language);
  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  doc.header = [chrome](const PageContext& p) { return chrome.headerFor(p); };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };
  doc.content << titleRow(QStringLiteral("Khata Statement"), f.balance(), env.currency, o.customerView);
  if (c.statementShowSummary)
    if (auto band = statBand(c, f.given, f.received, f.balance(), d.overduePaisa, env.currency)) doc.content << band;
  if (c.detailPhone || c.detailAddress || c.detailCnic || c.detailKhataNo || c.detailItem || c.detailDates) {
    QList<QPair<QString, QString>> rows;
    if (c.detailKhataNo && d.khata) rows << qMakePair(QStringLiteral("Khata"), QStringLiteral("#") + d.khata->label);
    if (c.detailItem && !d.items.isEmpty()) rows << qMakePair(QStringLiteral("Item"), d.items.mid(0, 2).join(QStringLiteral(", ")));
    if (c.detailDates && !d.entries.isEmpty())
      rows << qMakePair(QStringLiteral("Period"), formatDate(d.entries.first().entryDate) + QStringLiteral(" - ") + formatDate(d.entries.last().entryDate));
    if (c.detailCnic && !party.cnic.isEmpty()) rows << qMakePair(QStringLiteral("CNIC"), party.cnic);
    doc.content << buildInfoCard(party.name, QStringLiteral("Statement for"), rows, c.detailAddress ? party.address : QString(), W,
                                 (c.detailPhone && !party.phones.isEmpty()) ? party.phones.first() : QString());
  }
  if (!d.installments.isEmpty()) {
    doc.content << txt(QStringLiteral("Installment schedule"), 12, true, c.accent()) << vspace(6);
    doc.content << buildInstallmentScheduleTable(c.accent(), c, env.currency, d.installments,
                                                 installmentPayDates(d.entries, d.plan ? d.plan->downPaymentPaisa : 0, d.installments), W, now);
  } else {
    doc.content << ledgerTable(c, f.rows, env.currency, o.customerView, strings, W);
  }
  if (auto s = signatureBlockOf(chrome)) doc.content << s;
  return renderPdf(doc, QStringLiteral("Khata Statement"));
}

std::optional<QByteArray> buildPartyStatementPdfBytes(const DocEnv& env, QList<KhataDocData> khatas, const DocParty& given,
                                                      const StatementOptions& o) {
  DocParty party = given;
  for (const KhataDocData& k : khatas)
    if (k.party && k.party->id == given.id) {
      party = *k.party;
      break;
    }
  struct View {
    QString label;
    QString items;
    Fold fold;
    qint64 overdue;
    const KhataDocData* data;
  };
  khatas.erase(std::remove_if(khatas.begin(), khatas.end(), [](const KhataDocData& k) { return !k.khata || k.khata->status == u"closed" || k.entries.isEmpty(); }),
               khatas.end());
  std::stable_sort(khatas.begin(), khatas.end(), [](const auto& a, const auto& b) { return a.khata->number < b.khata->number; });
  if (khatas.isEmpty()) return std::nullopt;
  QList<View> views;
  for (const auto& k : khatas) {
    std::optional<QString> pid;
    if (k.markupPaisa >= 1 && k.principal) pid = k.principal->id;
    views << View{k.khata->label, k.items.mid(0, 2).join(QStringLiteral(", ")), foldEntries(k.entries, pid, k.markupPaisa >= 1 ? k.markupPaisa : 0),
                  k.overduePaisa, &k};
  }
  ChromeOptions co;
  co.configOverride = o.configOverride;
  co.forceNoSignature = o.noSignature;
  const PdfChrome chrome = loadPdfChrome(env.chrome, QStringLiteral("statement_person"), co);
  const PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  const double W = fmt.width - 48;
  if (c.sectionHideZeroKhatas)
    views.erase(std::remove_if(views.begin(), views.end(), [](const View& v) { return v.fold.balance() == 0; }), views.end());
  qint64 total = 0, paid = 0, balance = 0, late = 0;
  for (const auto& v : views) {
    total += v.fold.given;
    paid += v.fold.received;
    balance += v.fold.balance();
    late += v.overdue;
  }
  const Strings& strings = stringsFor(env.language);
  MultiPage doc;
  doc.format = {fmt.width, fmt.height, 24};
  doc.header = [chrome](const PageContext& p) { return chrome.headerFor(p); };
  doc.footer = [chrome](const PageContext& p) { return chrome.footerFor(p); };
  doc.content << titleRow(QStringLiteral("Statement (all khatas)"), balance, env.currency, o.customerView);
  if (c.statementShowSummary)
    if (auto band = statBand(c, total, paid, balance, late, env.currency)) doc.content << band;
  if (c.detailPhone || c.detailAddress || c.detailCnic || c.detailKhataNo || c.detailItem || c.detailDates) {
    QList<QPair<QString, QString>> rows{qMakePair(QStringLiteral("Khatas"), QString::number(views.size()))};
    if (c.detailCnic && !party.cnic.isEmpty()) rows << qMakePair(QStringLiteral("CNIC"), party.cnic);
    doc.content << buildInfoCard(party.name, QStringLiteral("Statement for"), rows, c.detailAddress ? party.address : QString(), W,
                                 (c.detailPhone && !party.phones.isEmpty()) ? party.phones.first() : QString());
  }
  if (!views.isEmpty()) doc.content << vspace(6) << rule(2, colors::grey) << vspace(16);
  const QColor accent = c.accent();
  for (int i = 0; i < views.size(); ++i) {
    const View& v = views[i];
    BoxStyle bar;
    bar.fill = accent;
    bar.radius = 5;
    bar.padding = QMarginsF(10, 6, 10, 6);
    bar.margin = QMarginsF(0, 0, 0, 7);
    bar.clip = true;
    QList<BlockPtr> head{txt(QStringLiteral("Khata #") + v.label, 11.5, true, Qt::white)};
    // The items follow the number after three spaces of their own size.
    if (!v.items.isEmpty())
      head << hspace(textWidth(QStringLiteral("   "), 9.5, false, 0))
           << flexed(std::make_shared<TextBlock>(pdfSafeText(v.items),
                                                 TextStyle{9.5, false, QColor(0xE8, 0xF1, 0xF8), 0}, Qt::AlignLeft, 1));
    QList<BlockPtr> section{box(row(head, Align::Center), bar)};
    if (c.sectionPerKhataSummary) {
      QList<BlockPtr> figs;
      auto add = [&](const QString& l, qint64 amt, QColor col) {
        figs << std::make_shared<RowBlock>(QList<BlockPtr>{txt(l + QStringLiteral("  "), 8.5, false, colors::grey), txt(ascii(std::llabs(amt), env.currency), 9, true, col)},
                                           Align::End);
      };
      const qint64 bal = v.fold.balance();
      if (c.sumShowTotal) add(QStringLiteral("Total"), v.fold.given, colors::grey);
      if (c.sumShowPaid) add(QStringLiteral("Paid"), v.fold.received, colors::green);
      if (c.sumShowOutstanding) add(QStringLiteral("Remaining"), bal, bal <= 0 ? colors::green : colors::red);
      if (c.sumShowOverdue) add(QStringLiteral("Late"), v.overdue, v.overdue <= 0 ? colors::grey : colors::red);
      // With every figure switched off the line stays, empty, with its room above and below.
      section << padded(figs.isEmpty() ? vspace(0) : std::make_shared<WrapBlock>(figs, 18, 3), QMarginsF(0, 2, 0, 8));
    }
    doc.content << column(section);
    BlockPtr table;
    if (!v.data->installments.isEmpty()) {
      table = buildInstallmentScheduleTable(accent, c, env.currency, v.data->installments,
                                            installmentPayDates(v.data->entries, v.data->plan ? v.data->plan->downPaymentPaisa : 0, v.data->installments),
                                            W, env.nowOr());
    } else if (c.sectionPerKhataEntries) {
      table = ledgerTable(c, v.fold.rows, env.currency, o.customerView, strings, W);
    }
    if (table) doc.content << vspace(2) << table;
    if (i + 1 == views.size()) doc.content << vspace(10);
    else doc.content << vspace(16) << rule(2, colors::grey) << vspace(18);
  }
  if (auto s = signatureBlockOf(chrome)) doc.content << s;
  return renderPdf(doc, QStringLiteral("Statement (all khatas)"));
}

// ---- Receipts -------------------------------------------------------------------------------

namespace {

BlockPtr line(const QString& label, const QString& value, bool bold = false, std::optional<QColor> color = std::nullopt, double k = 1) {
  const BlockPtr l = bold ? txt(label, 9.5 * k, true) : txt(label, 8.5 * k, false, colors::grey);
  const BlockPtr v = txt(value, (bold ? 10.5 : 9) * k, bold, color.value_or(QColor(0, 0, 0)), Qt::AlignRight);
  return padded(row({l, flexed(aligned(v, Qt::AlignRight))}, Align::Center), QMarginsF(0, 2 * k, 0, 2 * k));
}

BlockPtr wrapRow(const QString& label, BlockPtr block, double k = 1) {
  return padded(row({txt(label, 8.5 * k, false, colors::grey), hspace(6), flexed(aligned(std::move(block), Qt::AlignRight))}, Align::Start),
                QMarginsF(0, 2 * k, 0, 2 * k));
}

BlockPtr divider(double k = 1) {
  return std::make_shared<CustomBlock>(0, 8 * k, [](QPainter& p, const QRectF& r) {
    p.fillRect(QRectF(r.left(), r.center().y() - 0.25, r.width(), 0.5), colors::grey);
  }, true);
}

BlockPtr billTo(const BlockPtr& nameBlock, double k = 1) {
  return row({txt(QStringLiteral("Bill to: "), 9 * k, true), flexed(nameBlock)}, Align::Center);
}

}  // namespace

BlockPtr receiptLine(const QString& label, const QString& value, bool bold, std::optional<QColor> color) {
  return line(label, value, bold, color);
}
BlockPtr receiptRule() {
  // A 1 pt line centred in its 8 pt band, a little stronger than the receipt's own divider.
  return std::make_shared<CustomBlock>(0, 8, [](QPainter& p, const QRectF& r) {
    p.fillRect(QRectF(r.left(), r.center().y() - 0.5, r.width(), 1), colors::grey);
  }, true);
}

QByteArray renderRollPage(const PageFormat& roll, const QList<BlockPtr>& body) {
  const BlockPtr col = column(body);
  const double h = col->heightFor(roll.contentWidth());
  const double pageH = roll.margin + h + roll.margin + 2;
  if (pageH <= kMaxPagePt) return renderSinglePage(SinglePage{{roll.width, pageH, roll.margin}, col});
  // Longer than any page a viewer accepts: continue on further roll pages.
  MultiPage doc;
  doc.format = {roll.width, kMaxPagePt, roll.margin};
  doc.content = body;
  return renderPdf(doc);
}

QString entryInvoiceFileName(const DocEntry& entry, const QString& partyName) {
  return (entry.type == u"received" ? QStringLiteral("receipt-") : QStringLiteral("invoice-")) + fileNamePart(partyName) +
         QLatin1Char('-') + entry.id.left(6) + QStringLiteral(".pdf");
}

QByteArray buildEntryInvoicePdfBytes(const DocEnv& env, qint64 balance, const DocEntry& entry, const KhataDocData& kd,
                                     const DocParty& party, const EntryInvoiceOptions& o) {
  const bool isReceipt = entry.type == u"received";
  const PdfDocConfig pre = o.configOverride ? *o.configOverride
                                            : pdfDocConfig(env.chrome.business ? env.chrome.business->settingsJson : QString(), QStringLiteral("entry_invoice"));
  const bool isRoll = PdfDocType::isRollSize(pre.paperSize);
  ChromeOptions co;
  co.compact = isRoll;
  co.configOverride = o.configOverride;
  co.forceNoSignature = o.noSignature;
  co.headerTrailing = pdfDocMeta(isReceipt ? QStringLiteral("RECEIPT") : QStringLiteral("INVOICE"), {formatDate(entry.entryDate)}, isRoll);
  const PdfChrome chrome = loadPdfChrome(env.chrome, QStringLiteral("entry_invoice"), co);
  const PdfDocConfig& c = chrome.config;
  const double textW = isRoll ? 150 : 320;
  std::optional<QString> khataNo;
  if (c.entryShowKhataNo && kd.khata) khataNo = kd.khata->label;
  const qint64 late = c.entryShowOverdue ? kd.overduePaisa : 0;
  QString itemText;
  if (c.entryShowItem && kd.principal) itemText = kd.principal->note.trimmed();
  std::optional<QDateTime> nextDue;
  if (c.entryShowNextDue && kd.plan && kd.plan->status == u"active") {
    QList<DocInstallment> unpaid;
    for (const auto& i : kd.installments)
      if (i.paidPaisa < i.amountPaisa) unpaid << i;
    std::stable_sort(unpaid.begin(), unpaid.end(), [](const auto& a, const auto& b) { return a.dueDate < b.dueDate; });
    if (!unpaid.isEmpty()) nextDue = unpaid.first().dueDate;
  }
  const QString note = entry.note.trimmed();
  const BlockPtr noteBlock = (c.entryShowNote && !note.isEmpty()) ? pdfUrduText(note, textW, 9) : nullptr;
  const BlockPtr itemBlock = itemText.isEmpty() ? nullptr : pdfUrduText(itemText, textW, 9);
  const BlockPtr nameBlock = pdfUrduText(party.name, textW, 9.5, uo(QColor(0, 0, 0), true));
  QString typeText = QStringLiteral("Sale");
  if (isReceipt) typeText = entry.paymentType == u"online" ? QStringLiteral("Online") : entry.paymentType == u"card" ? QStringLiteral("Card") : QStringLiteral("Cash");
  const bool payment = isReceipt && c.stampPayment;
  const bool closed = isReceipt && balance == 0 && c.stampClosed && khataClosedStampAllowed(env.appMode, env.khataClosedStampPerm);
  const auto overlay = buildInvoiceStampOverlay(closed, c.stampColor, c.stampDate ? formatDate(entry.entryDate) : QString(), payment);
  const QColor tone = isReceipt ? colors::green : colors::red;
  auto parts = [&](double k) {
    QList<BlockPtr> b{chrome.header, vspace(8 * k), billTo(nameBlock, k)};
    if (khataNo) b << line(QStringLiteral("Khata"), QStringLiteral("#") + *khataNo, false, std::nullopt, k);
    if (itemBlock) b << wrapRow(QStringLiteral("Item"), itemBlock, k);
    b << vspace(4 * k) << line(QStringLiteral("Type"), typeText, false, tone, k)
      << line(isReceipt ? QStringLiteral("Amount received") : QStringLiteral("Amount"), ascii(std::llabs(entry.amountPaisa), env.currency), true, tone, k);
    if (c.entryShowBalance)
      b << divider(k) << line(QStringLiteral("Remaining"), ascii(std::llabs(balance), env.currency), true, balance <= 0 ? colors::green : colors::red, k);
    if (c.entryShowOverdue) b << line(QStringLiteral("Late"), ascii(late, env.currency), false, late <= 0 ? colors::green : colors::red, k);
    if (nextDue) b << line(QStringLiteral("Next installment date"), formatDate(*nextDue), false, std::nullopt, k);
    if (noteBlock) b << wrapRow(QStringLiteral("Note"), noteBlock, k);
    if (overlay) b << aligned(overlay->at(46), Qt::AlignHCenter);
    if (chrome.signature) b << vspace(4 * k) << aligned(chrome.signature, Qt::AlignRight);
    b << vspace(10 * k) << chrome.footer;
    return b;
  };
  if (isRoll) {
    const bool is58 = c.paperSize == u"58mm";
    return renderRollPage(PageFormat{(is58 ? 58 : 80) * kMm, 2400, (is58 ? 5 : 6) * kMm}, parts(1));
  }
  const PageFormat page = c.paperSize == u"a5" ? PageFormat{148 * kMm, 210 * kMm, 18} : PageFormat{595.28, 841.89, 24};
  auto pagesAt = [&](double k) { return countPages(MultiPage{page, {}, {}, parts(k)}); };
  double k = 1;
  if (pagesAt(1.0) != 1 && pagesAt(0.88) == 1) k = 0.88;
  return renderPdf(MultiPage{page, {}, {}, parts(k)});
}

QString closeReceiptFileName(const QString& khataLabel) {
  // The label comes from synced data: sanitised like every other document name.
  return QStringLiteral("khata-closed-") + fileNamePart(khataLabel) + QStringLiteral(".pdf");
}

QByteArray buildKhataCloseReceiptPdfBytes(const DocEnv& env, const KhataDocData& kd, const DocParty& party) {
  const PdfDocConfig pre = pdfDocConfig(env.chrome.business ? env.chrome.business->settingsJson : QString(), QStringLiteral("entry_invoice"));
  const bool isRoll = PdfDocType::isRollSize(pre.paperSize);
  const QDateTime closing = kd.khata && kd.khata->closedAt.isValid() ? kd.khata->closedAt : env.nowOr();
  const QString label = kd.khata ? kd.khata->label : QString();
  qint64 total = 0, paid = 0, settled = 0;
  for (const auto& e : kd.entries) {
    if (e.type != u"received") total += e.amountPaisa;
    else if (e.settlement.isEmpty()) paid += e.amountPaisa;
    else settled += e.amountPaisa;
  }
  const qint64 balance = kd.khata ? kd.khata->balancePaisa : 0;
  const bool discount = kd.khata && kd.khata->closeReason == u"discount";
  ChromeOptions co;
  co.compact = isRoll;
  co.headerTrailing = pdfDocMeta(QStringLiteral("RECEIPT"), {QStringLiteral("# ") + label, formatDate(closing)}, isRoll);
  const PdfChrome chrome = loadPdfChrome(env.chrome, QStringLiteral("entry_invoice"), co);
  const PdfDocConfig& c = chrome.config;
  const bool closedMark = c.stampClosed && khataClosedStampAllowed(env.appMode, env.khataClosedStampPerm);
  const auto overlay = buildInvoiceStampOverlay(closedMark, c.stampColor, c.stampDate ? formatDate(closing) : QString(), false);
  QList<BlockPtr> b{chrome.header, vspace(8), billTo(pdfUrduText(party.name, isRoll ? 150 : 320, 9.5, uo(QColor(0, 0, 0), true))),
                    line(QStringLiteral("Khata"), QStringLiteral("#") + pdfSafeText(label)), vspace(4),
                    line(QStringLiteral("Total"), ascii(total, env.currency)), line(QStringLiteral("Paid"), ascii(paid, env.currency), false, colors::green)};
  if (settled >= 1)
    b << line(discount ? QStringLiteral("Discount") : QStringLiteral("Settled"), ascii(settled, env.currency), discount,
              discount ? colors::green : colors::grey);
  b << divider() << line(QStringLiteral("Remaining"), ascii(std::llabs(balance), env.currency), true, balance <= 0 ? colors::green : colors::red)
    << line(QStringLiteral("Khata closed"), formatDate(closing));
  if (overlay) b << aligned(overlay->at(46), Qt::AlignHCenter);
  if (chrome.signature) b << vspace(4) << aligned(chrome.signature, Qt::AlignRight);
  b << vspace(10) << chrome.footer;
  if (isRoll) {
    const bool is58 = c.paperSize == u"58mm";
    return renderRollPage(PageFormat{(is58 ? 58 : 80) * kMm, 2400, (is58 ? 5 : 6) * kMm}, b);
  }
  const PageFormat page = c.paperSize == u"a5" ? PageFormat{148 * kMm, 210 * kMm, 18} : PageFormat{595.28, 841.89, 24};
  return renderSinglePage(SinglePage{page, column(b)});
}

std::optional<double> pdfMeasureContentBottomPt(const QByteArray& pdf, double maxPt) {
  QBuffer buf;
  buf.setData(pdf);
  buf.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buf);
  if (doc.status() != QPdfDocument::Status::Ready || doc.pageCount() < 1) return std::nullopt;
  const QSizeF pt = doc.pagePointSize(0);
  const QSize px(std::max(1, int(std::lround(pt.width() / 72 * 96))), std::max(1, int(std::lround(pt.height() / 72 * 96))));
  const QImage img = doc.render(0, px).convertToFormat(QImage::Format_ARGB32);
  if (img.isNull()) return std::nullopt;
  for (int y = img.height() - 1; y >= 0; --y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 4; x <= img.width() - 5; ++x) {
      const QRgb c = line[x];
      if (qAlpha(c) > 128 && (qRed(c) < 240 || qGreen(c) < 240 || qBlue(c) < 240))
        return std::clamp((y + 1) / 96.0 * 72.0, 90.0, maxPt);
    }
  }
  return 0.0;
}

}  // namespace qirvane::pdf

namespace qirvane::pdf {

QList<InvoiceItemLine> invoiceItemLines(const QList<DocItemSource>& sources, qint64 billed) {
  QList<InvoiceItemLine> out;
  double W = 0;
  for (const auto& s : sources) W += double(s.weightPaisa);
  qint64 used = 0;
  for (int i = 0; i < sources.size(); ++i) {
    qint64 amount;
    if (i + 1 == sources.size()) amount = billed - used;
    else amount = W == 0 ? 0 : static_cast<qint64>(std::round(double(billed) * double(sources[i].weightPaisa) / W));
    used += amount;
    out << InvoiceItemLine{amount, sources[i].name, sources[i].qty};
  }
  return out;
}

QString saleInvoiceFileName(const QString& partyName) { return QStringLiteral("invoice-") + fileNamePart(partyName) + QStringLiteral(".pdf"); }

namespace {
QString ordinal(int d) {
  const int m100 = d % 100;
  QString suf = QStringLiteral("th");
  if (m100 < 11 || m100 > 13) {
    if (d % 10 == 1) suf = QStringLiteral("st");
    else if (d % 10 == 2) suf = QStringLiteral("nd");
    else if (d % 10 == 3) suf = QStringLiteral("rd");
  }
  return QString::number(d) + suf;
}
QString qtyText(double q) {
  if (q == std::floor(q)) return QString::number(static_cast<qint64>(q));
  return QString::number(q, 'g', 15);
}
struct InvoiceSizes {
  double items, sub, label, value, rowSpace, cell, header, beforeItems, beforeCols, beforeMark, mark, termsHead, termsLine;
};
InvoiceSizes sizesFor(bool wide, bool compact) {
  if (wide && !compact) return {15, 13, 12.5, 13.5, 4, 12.5, 13, 6, 20, 14, 74, 11, 9.5};
  if (wide) return {12.5, 10.5, 10, 10.5, 2, 10.5, 11.5, 4, 9, 10, 56, 10, 8.5};
  if (!compact) return {12.5, 10.5, 10, 10.5, 2, 10.5, 11.5, 4, 9, 10, 58, 10, 9};
  return {11, 9, 9, 9.5, 1.5, 9.5, 10.5, 4, 7, 10, 56, 10, 8.5};
}
}  // namespace

QByteArray buildSaleInvoicePdfBytes(const DocEnv& env, const KhataDocData& d, const DocParty& given, std::optional<PdfDocConfig> configOverride) {
  const DocParty party = docPartyFor(given, d);
  const QDateTime now = env.nowOr();
  qint64 billed = 0, paid = 0, settled = 0;
  std::optional<QDateTime> lastPayment;
  for (const auto& e : d.entries) {
    if (e.type == u"gave" || e.type == u"opening") billed += e.amountPaisa;
    else if (e.type == u"received") {
      if (e.settlement.isEmpty()) {
        paid += e.amountPaisa;
        if (!lastPayment || e.entryDate > *lastPayment) lastPayment = e.entryDate;
      } else {
        settled += e.amountPaisa;
      }
    }
  }
  const qint64 remaining = billed - paid - settled;
  const qint64 advance = d.plan ? d.plan->downPaymentPaisa : 0;
  // Late: due before today and not fully paid, as everywhere else.
  const qint64 late = overdueOf(d.installments, now);
  const QString dateText = formatDate(d.principal ? d.principal->entryDate : now);
  QStringList metaLines;
  if (d.khata) metaLines << QStringLiteral("# ") + d.khata->label;
  metaLines << dateText;
  ChromeOptions co;
  co.configOverride = configOverride;
  co.headerTrailing = pdfDocMeta(QStringLiteral("INVOICE"), metaLines);
  const PdfChrome chrome = loadPdfChrome(env.chrome, QStringLiteral("sale_invoice"), co);
  const PdfDocConfig& c = chrome.config;
  const PageFormat fmt = paperFormat(c.paperSize);
  const double W = fmt.width - 48;
  const bool wide = fmt.width >= 500;
  const QColor accent = c.accent();
  QList<QPair<QString, QString>> cardRows;
  if (d.khata) cardRows << qMakePair(QStringLiteral("Khata"), QStringLiteral("#") + d.khata->label);
  cardRows << qMakePair(QStringLiteral("Date"), dateText);
  if (c.detailCnic && !party.cnic.isEmpty()) cardRows << qMakePair(QStringLiteral("CNIC"), party.cnic);
  const BlockPtr card = buildInfoCard(party.name, QStringLiteral("Bill to"), cardRows, c.detailAddress ? party.address : QString(), W,
                                      party.phones.isEmpty() ? QString() : party.phones.first());
  const QList<InvoiceItemLine> lines = d.principal ? invoiceItemLines(d.itemSources, billed) : QList<InvoiceItemLine>{};
  QList<QPair<QString, QString>> planRows;
  if (c.invoiceShowSchedule && !d.installments.isEmpty()) {
    // The amount met most often; of amounts met equally often, the one met first.
    QHash<qint64, int> freq;
    for (const auto& i : d.installments) ++freq[i.amountPaisa];
    qint64 best = d.installments.first().amountPaisa;
    for (const auto& i : d.installments)
      if (freq.value(i.amountPaisa) > freq.value(best)) best = i.amountPaisa;
    const QString f = d.plan ? d.plan->frequency : QStringLiteral("monthly");
    const bool monthly = f.isEmpty() || f == u"monthly";
    planRows << qMakePair(QStringLiteral("Monthly installment"), ascii(best, env.currency));
    planRows << qMakePair(QStringLiteral("Installment date"),
                          QStringLiteral("Every ") + (monthly ? ordinal(d.installments.first().dueDate.toLocalTime().date().day()) : f));
    planRows << qMakePair(QStringLiteral("Duration"), QString::number(d.installments.size()) + (monthly ? QStringLiteral(" months") : QStringLiteral(" payments")));
  }
  QList<QPair<QString, QString>> extraRows;
  for (const auto& [l, v] : c.extraTableRows) {
    const QString ll = pdfSafeText(l.trimmed()), vv = pdfSafeText(v.trimmed());
    if (ll.isEmpty() && vv.isEmpty()) continue;
    extraRows << qMakePair(ll, vv);
  }
  const QString extraTitle = pdfSafeText(c.extraTableTitle.trimmed());
  QStringList terms;
  for (const QString& t : c.termsText.trimmed().split(QLatin1Char('\n'))) {
    const QString tt = t.trimmed();
    if (!tt.isEmpty()) terms << pdfSafeText(tt);
  }
  terms = terms.mid(0, 3);
  const bool paymentMark = c.stampPayment && paid > 0;
  const bool closedMark = c.stampClosed && billed >= 1 && remaining == 0 && khataClosedStampAllowed(env.appMode, env.khataClosedStampPerm);
  const QString markDate = c.stampDate ? formatDate(lastPayment ? *lastPayment : d.principal ? d.principal->entryDate : now) : QString();
  const auto overlay = buildInvoiceStampOverlay(closedMark, c.stampColor, markDate, paymentMark);
  const QString settleLabel = (d.khata && d.khata->closeReason == u"discount") ? QStringLiteral("Discount") : QStringLiteral("Settled");

  auto body = [&](bool compact) {
    const InvoiceSizes z = sizesFor(wide, compact);
    QList<BlockPtr> sections;
    auto rowOf = [&](const QString& l, const QString& v, std::optional<QColor> col = std::nullopt) {
      return padded(row({txt(l, z.label, false, colors::grey), hspace(8), flexed(aligned(txt(v, z.value, true, col.value_or(QColor(0, 0, 0))), Qt::AlignRight))}, Align::Center),
                    QMarginsF(0, z.rowSpace, 0, z.rowSpace));
    };
    auto sub = [&](const QString& t) { return padded(txt(t, z.sub, true, accent), QMarginsF(0, 0, 0, 5)); };
    BlockPtr table;
    if (c.invoiceShowItems) {
      UrduTableOptions o;
      o.zebra = colors::cardFill;
      o.cellFont = z.cell;
      o.headerFont = z.header;
      if (!lines.isEmpty()) {
        QList<QStringList> rows;
        for (const auto& l : lines) rows << QStringList{l.name, qtyText(l.qty), docMoney(l.amountPaisa, env.currency)};
        table = pdfUrduTable(accent, {QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Amount")}, {1, 2}, rows, W, o);
      } else if (d.principal && !d.principal->note.trimmed().isEmpty()) {
        table = pdfUrduTable(accent, {QStringLiteral("Item"), QStringLiteral("Amount")}, {1},
                             {{d.principal->note.trimmed(), ascii(billed, env.currency)}}, W, o);
      }
    }
    if (table)
      sections << vspace(z.beforeItems) << txt(QStringLiteral("Items"), z.items, true, accent) << vspace(3)
               << std::make_shared<SpaceBlock>(44, 1.8, accent) << vspace(6) << table;
    BlockPtr left, right;
    if (!planRows.isEmpty() || !extraRows.isEmpty()) {
      QList<BlockPtr> col;
      if (!planRows.isEmpty()) {
        col << sub(QStringLiteral("Installment plan"));
        for (const auto& [l, v] : planRows) col << rowOf(l, v);
      }
      if (!extraRows.isEmpty()) {
        if (!extraTitle.isEmpty()) {
          if (!planRows.isEmpty()) col << vspace(wide ? 8 : 6);
          col << sub(extraTitle);
        }
        for (const auto& [l, v] : extraRows) col << rowOf(l, v);
      }
      left = column(col);
    }
    if (c.invoiceShowSummary) {
      QList<BlockPtr> col{sub(QStringLiteral("Payment breakdown")), rowOf(QStringLiteral("Total"), ascii(billed, env.currency))};
      if (advance > 0) col << rowOf(QStringLiteral("Advance"), ascii(advance, env.currency));
      col << rowOf(QStringLiteral("Paid"), ascii(paid, env.currency), colors::green);
      if (settled > 0) col << rowOf(settleLabel, ascii(settled, env.currency));
      if (late > 0) col << rowOf(QStringLiteral("Late"), ascii(late, env.currency), colors::red);
      const bool big = wide && !compact;
      BoxStyle pill;
      pill.fill = accent;
      pill.radius = 8;
      pill.padding = big ? QMarginsF(16, 9, 16, 9) : QMarginsF(12, 6, 12, 6);
      pill.stretchChild = false;
      col << vspace(big ? 12 : 9)
          << aligned(box(std::make_shared<RowBlock>(QList<BlockPtr>{txt(QStringLiteral("Remaining"), big ? 12 : 10, true, Qt::white), hspace(10),
                                                                    txt(ascii(remaining, env.currency), big ? 19 : 15, true, Qt::white)},
                                                    Align::Center),
                         pill),
                     Qt::AlignRight);
      right = column(col);
    }
    if (left || right) {
      sections << vspace(z.beforeCols);
      if (left && right) {
        BoxStyle edge;
        edge.padding = QMarginsF(14, 0, 0, 0);
        auto rightCol = box(right, edge);
        sections << std::make_shared<RowBlock>(QList<BlockPtr>{flexed(left), hspace(14),
                                                               flexed(std::make_shared<RowBlock>(QList<BlockPtr>{std::make_shared<SpaceBlock>(0.8, 0, colors::rule), flexed(rightCol)}, Align::Stretch))},
                                               Align::Start);
      } else {
        sections << (left ? left : right);
      }
    }
    if (overlay) sections << vspace(z.beforeMark) << aligned(overlay->at(z.mark), Qt::AlignHCenter);
    BlockPtr closing;
    BlockPtr termsBlock;
    if (c.invoiceShowTerms && !terms.isEmpty()) {
      const bool big = wide && !compact;
      QList<BlockPtr> col{txt(QStringLiteral("Terms & conditions"), z.termsHead, true, accent), vspace(big ? 4 : 3)};
      for (const QString& t : terms) {
        auto dot = std::make_shared<CustomBlock>(11, 8, [big](QPainter& p, const QRectF& r) {
          p.setRenderHint(QPainter::Antialiasing);
          p.setPen(Qt::NoPen);
          p.setBrush(colors::grey);
          p.drawEllipse(QRectF(r.left() + 2, r.top() + (big ? 5 : 4), 3, 3));
        });
        col << padded(row({dot, flexed(std::make_shared<TextBlock>(t, TextStyle{z.termsLine, false, colors::grey, 0}, Qt::AlignLeft, 2))}, Align::Start),
                      QMarginsF(0, 0, 0, big ? 3 : 2));
      }
      termsBlock = column(col);
    }
    if (termsBlock || chrome.signature) {
      QList<BlockPtr> r;
      r << flexed(termsBlock ? termsBlock : empty());
      if (chrome.signature) r << hspace(16) << chrome.signature;
      closing = row(r, Align::End);
    }
    return std::make_pair(sections, closing);
  };
  auto trialContent = [&](bool compact) {
    auto [sections, closing] = body(compact);
    QList<BlockPtr> content{chrome.header, vspace(10), card};
    content << sections;
    if (closing) content << vspace(wide ? 24 : 8) << closing;
    content << vspace(wide ? 18 : 10) << chrome.footer;
    return content;
  };
  const PageFormat page{fmt.width, fmt.height, 24};
  auto onePage = [&](bool compact) {
    auto [sections, closing] = body(compact);
    QList<BlockPtr> col{chrome.header, vspace(10), card};
    col << sections;
    col << flexed(vspace(0), 3);
    if (closing) col << closing;
    col << flexed(vspace(0), 2) << chrome.footer;
    return renderSinglePage(SinglePage{page, column(col)}, QStringLiteral("Invoice"));
  };
  if (countPages(MultiPage{page, {}, {}, trialContent(false)}) == 1) return onePage(false);
  if (countPages(MultiPage{page, {}, {}, trialContent(true)}) == 1) return onePage(true);
  auto [sections, closing] = body(false);
  MultiPage doc;
  doc.format = page;
  doc.header = [chrome](const PageContext& p) { return chrome.headerFor(p); };
  doc.footer = [chrome](const PageContext& p) { return chrome.pageNumberFooterFor(p); };
  doc.content << card << sections;
  if (closing) doc.content << vspace(wide ? 24 : 8) << closing;
  doc.content << vspace(wide ? 18 : 10) << chrome.footer;
  return renderPdf(doc, QStringLiteral("Invoice"));
}

}  // namespace qirvane::pdf
