/*
 * Matches typed words against the app's doors, puts the matches in order and opens a chosen one.
 * featureSearchCandidates gathers the doors an access level may see, featureSearchRank scores and
 * sorts such a list, and openFeatureDoor acts on one door. Queries, labels and everyday words all
 * go through normalizeFeatureText before they are compared, so a change there shifts both sides
 * together. featureSearchScore gives one door the same score that ranking would. The only state
 * kept between calls is the constant synonym table; the text of each door is rebuilt for every
 * search.
 */
#include "features/more/feature_search.h"

#include <vector>

#include <QHash>
#include <QStringList>

#include <algorithm>

#include "core/l10n/strings.h"
#include "core/providers/provider_container.h"
#include "core/l10n/language_notifier.h"
#include "features/home/whats_new_dialog.h"

namespace qirvane {
namespace {

// Everyday words for each door, in the order they are tried.
const QHash<QString, QStringList>& featureSynonyms() {
  // Built on the first call and then shared. The words stay as written here and are normalised
  // when a door's corpus is made, so "2.5" is compared as "2 5" and "20%" as "20".
  static const QHash<QString, QStringList> table = [] {
    const std::pair<const char*, std::vector<const char*>> rows[] = {
    {"cash", {"galla", "wallet", "wallets", "bank", "account", "accounts", "paisa", "paise", "raqam", "nakad", "nagad", "tijori", "cash in hand"}},
    {"daybook", {"roznamcha", "day book", "daily", "din ka hisab", "aaj ka hisab", "rozana", "diary"}},
    {"kharche", {"kharcha", "kharch", "expense", "expenses", "akhrajat", "spending", "bills", "bijli", "kiraya", "rent"}},
    {"loans", {"loan", "qarz", "karz", "udhar liya", "borrow", "lend", "lena dena"}},
    {"new_loan", {"qarz dena", "loan dena", "add loan", "naya qarz"}},
    {"suppliers", {"supplier", "bazaar", "bazar", "wholesale", "mandi", "kharid", "purchase", "vendor", "dukandar"}},
    {"investors", {"investor", "partner", "hissa", "hissedar", "sarmaya", "invest", "shareek", "profit share"}},
    {"insights", {"profit", "munafa", "nafa", "faida", "report", "reports", "insight", "kamai", "earning", "sales report"}},
    {"tools", {"calculator", "business tools", "hisab kitab", "emi", "byaj"}},
    {"reminders", {"reminder", "reminders", "my reminders", "yaad", "yaad dehani", "yaddasht", "note", "notes", "todo", "to do", "task", "tasks", "alarm", "alert me", "remind", "remind me", "kaam", "list"}},
    {"zakat", {"zakat", "zakah", "zakaat", "zakhat", "charity", "sadqa", "khairat", "ramadan", "ramzan", "two point five", "2.5", "islamic", "chanda"}},
    {"confirmations", {"payment confirm", "tasdeeq", "confirm"}},
    {"payment_methods", {"payment method", "jazzcash", "easypaisa", "raast", "iban", "qr"}},
    {"khatas", {"khata", "udhaar", "udhar", "credit", "ledger", "hisab", "kitab", "baki", "balance", "khatey"}},
    {"new_khata", {"naya khata", "add khata", "khata kholein", "new credit"}},
    {"receive", {"wasooli", "wasool", "receive", "mila", "payment lena", "collection", "lena"}},
    {"add_entry", {"entry", "diya", "lena dena", "likhna", "record"}},
    {"customers", {"customer", "grahak", "gahak", "party", "log", "khata holder", "client"}},
    {"new_customer", {"naya customer", "add customer", "customer banayein"}},
    {"guarantors", {"guarantor", "zamin", "zamanat", "guarantee"}},
    {"new_guarantor", {"naya zamin", "add guarantor"}},
    {"staff", {"employee", "employees", "mulazim", "worker", "karmchari", "staff", "tankhwah", "salary", "hazri", "attendance", "team"}},
    {"team", {"staff login", "mulazim login", "employee account"}},
    {"users", {"logins", "devices", "account access"}},
    {"tags", {"group", "groups", "tag", "customer group"}},
    {"disputes", {"jhagra", "shikayat", "complaint", "dispute", "issue"}},
    {"complaints", {"shikayat", "complaint", "masla", "issue", "problem"}},
    {"products", {"stock", "saman", "samaan", "maal", "item", "items", "product", "inventory", "godown", "folder"}},
    {"new_product", {"naya product", "add item", "saman add"}},
    {"stock_in", {"kharid", "purchase", "stock in", "maal aya", "stock add", "bill"}},
    {"offers", {"offer", "sale", "discount", "scheme", "rait"}},
    {"showcase", {"dukan online", "catalog", "catalogue", "online shop"}},
    {"reported", {"report product", "flagged"}},
    {"messages", {"message", "chat", "paigham", "baat", "inbox", "sms"}},
    {"alerts", {"alert", "notification", "ittila", "khabar"}},
    {"approvals", {"approval", "manzoori", "ijazat", "permission request"}},
    {"broadcast", {"sab ko message", "elaan", "announcement", "bulk message"}},
    {"documents", {"pdf", "invoice", "bill", "statement", "paper", "kaghaz", "document", "print", "parcha"}},
    {"ready_documents", {"download", "ready pdf", "meri file"}},
    {"document_settings", {"pdf design", "logo", "stamp", "branding", "footer"}},
    {"import", {"csv", "excel", "file se", "purana data", "dusri app se"}},
    {"export", {"csv", "excel", "download data", "data nikalna"}},
    {"backup", {"backup", "restore", "wapis", "data save", "copy"}},
    {"logs", {"history", "tareekh", "kisne kya kiya", "activity"}},
    {"trash", {"delete", "deleted", "kachra", "bin", "hatana", "recycle"}},
    {"sections", {"home blocks", "sections"}},
    {"learn", {"seekh", "seekho", "sikhna", "video", "videos", "tutorial", "help", "madad", "guide", "kaise", "articles"}},
    {"settings", {"setting", "language", "zaban", "dark", "theme", "lock", "pin", "password", "currency"}},
    {"notification_prefs", {"notification", "alerts off", "awaz", "ittila band", "mute"}},
    {"business_profile", {"dukan", "shop", "business", "naam", "address", "logo", "profile"}},
    {"referral", {"referral", "invite", "refer", "commission", "earn", "reward", "dost ko bulao", "paise kamao", "code", "shopkeeper", "dukandar", "dukandar bulao", "20%", "cash"}},
    {"coming_soon", {"coming soon", "naya kya", "suggestion", "new features"}},
    {"danger_zone", {"delete account", "delete business", "danger", "khatam", "band", "remove data", "reset"}},
    };
    QHash<QString, QStringList> m;
    for (const auto& row : rows) {
      QStringList words;
      for (const char* w : row.second) words << QString::fromUtf8(w);
      // The key must equal the door's id exactly. A second row with the same id would replace the
      // first one's words, not add to them.
      m.insert(QString::fromLatin1(row.first), words);
    }
    return m;
  }();
  return table;
}

// Expects lower-case input, since only small letters are listed. A letter without a case comes
// back unchanged, and normalizeFeatureText then turns it into a space: "señor" becomes "se or",
// while "café" becomes "cafe".
char32_t featureFoldAccent(char32_t c) {
  switch (c) {
    case U'á': case U'à': case U'â': case U'ä': case U'ā': return U'a';
    case U'é': case U'è': case U'ê': case U'ë': case U'ē': return U'e';
    case U'í': case U'ì': case U'î': case U'ï': case U'ī': return U'i';
    case U'ó': case U'ò': case U'ô': case U'ö': case U'ō': return U'o';
    case U'ú': case U'ù': case U'û': case U'ü': case U'ū': return U'u';
    default: return c;
  }
}

// The searchable texts of one door.
struct FeatureCorpus {
  // All three fields hold normalised text, which the matching helpers below rely on: lower-case a
  // to z and digits, with single spaces between words.
  QString current;       // label in the current language
  QStringList labels;    // label in each of the three languages
  QStringList extras;    // everyday words, then the id as words
};

FeatureCorpus featureCorpusOf(const HomeDoor& door, const Strings& strings) {
  FeatureCorpus c;
  // A door with no label function is searched by its id, which also avoids calling an empty
  // std::function.
  const auto label = [&door](const Strings& s) { return door.label ? door.label(s) : door.id; };
  c.current = normalizeFeatureText(label(strings));
  for (const Strings* s : {&Strings::english(), &Strings::romanUrdu(), &Strings::hinglish()})
    c.labels << normalizeFeatureText(label(*s));
  // An id missing from the table yields an empty list, so such a door can still be found by its
  // labels and id.
  for (const QString& w : featureSynonyms().value(door.id)) c.extras << normalizeFeatureText(w);
  // The id is copied first because replace edits the string in place. "new_khata" adds the phrase
  // "new khata".
  c.extras << normalizeFeatureText(QString(door.id).replace(QLatin1Char('_'), QLatin1Char(' ')));
  return c;
}

// A phrase starting the text or a later word; three letters or more anywhere.
bool featurePhraseHit(const QString& text, const QString& q) {
  // The added space ties a short query to the start of a word: "in" hits "cash in hand", but "sh"
  // does not hit "cash". An empty query would hit every text, so both public callers return before
  // reaching this.
  if (text.startsWith(q) || text.contains(QLatin1Char(' ') + q)) return true;
  return q.size() >= 3 && text.contains(q);
}

// Same rule as featurePhraseHit, applied to a single word of the query: from three letters on it
// may sit inside a word, below that it must begin one.
bool tokenHitsEntry(const QString& token, const QString& entry) {
  if (token.size() >= 3 && entry.contains(token)) return true;
  const QStringList words = entry.split(QLatin1Char(' '));
  return std::any_of(words.begin(), words.end(), [&token](const QString& w) { return w.startsWith(token); });
}

// Every token must hit something, but each may hit a different text. "galla bank" matches the cash
// door through two separate everyday words.
bool featureTokensHit(const QStringList& tokens, const FeatureCorpus& c) {
  const QStringList pool = c.labels + c.extras;
  return std::all_of(tokens.begin(), tokens.end(), [&pool](const QString& t) {
    return std::any_of(pool.begin(), pool.end(), [&t](const QString& e) { return tokenHitsEntry(t, e); });
  });
}

// The tests run from strongest to weakest and the first that holds decides, so their order
// matters. For the khatas door, "udhar" is an everyday word and earns at least 40, while "udhar
// khata" is not a listed phrase and can still get 20 because each word hits by itself. That last
// step only matters for queries of several words, as a lone word that passes it has already passed
// a phrase test.
int featureScoreNormalised(const QString& q, const QStringList& tokens, const FeatureCorpus& c) {
  const auto any = [&q](const QStringList& texts) {
    return std::any_of(texts.begin(), texts.end(), [&q](const QString& t) { return featurePhraseHit(t, q); });
  };
  if (c.current == q) return 100;
  if (c.current.startsWith(q)) return 80;
  if (any(c.labels)) return 60;
  if (any(c.extras)) return 40;
  if (featureTokensHit(tokens, c)) return 20;
  return 0;
}

}  // namespace

QString normalizeFeatureText(const QString& text) {
  // Lowering comes before folding because the accent table and the a to z test know small letters
  // only.
  const QString lower = text.toLower();
  QString out;
  out.reserve(lower.size());
  // Working on whole code points keeps a character outside the basic plane in one piece, so an
  // emoji becomes one space and not two halves.
  const QList<uint> points = lower.toUcs4();
  for (uint read : points) {
    const char32_t folded = featureFoldAccent(char32_t(read));
    const bool digit = read >= '0' && read <= '9';
    // Only the first code unit of the folded character decides.
    const char16_t first = QChar::requiresSurrogates(folded) ? QChar::highSurrogate(folded) : char16_t(folded);
    if (digit || (first >= u'a' && first <= u'z')) out += QString::fromUcs4(&folded, 1);
    else out += QLatin1Char(' ');
  }
  // Trims the ends and collapses runs of spaces, so "Din-ka  Hisab!" gives "din ka hisab". Text
  // with no Latin letters or digits ends up empty, which the searches treat as no query.
  return out.simplified();
}

int featureSearchScore(const QString& query, const HomeDoor& door, const Strings& strings) {
  const QString q = normalizeFeatureText(query);
  // Zero means no match, and a query that is empty after normalising gets it too.
  if (q.isEmpty()) return 0;
  return featureScoreNormalised(q, q.split(QLatin1Char(' ')), featureCorpusOf(door, strings));
}

QList<HomeDoor> featureSearchRank(const QString& query, const QList<HomeDoor>& doors, const Strings& strings) {
  const QString q = normalizeFeatureText(query);
  if (q.isEmpty()) return {};
  // The query is normalised and split once here, outside the loop over the doors.
  const QStringList tokens = q.split(QLatin1Char(' '));
  struct Hit {
    int score;
    QString label;
    int index;
  };
  QList<Hit> hits;
  for (int i = 0; i < doors.size(); ++i) {
    const FeatureCorpus c = featureCorpusOf(doors[i], strings);
    // Doors scoring 0 are dropped. The others keep their index into doors, so the door itself is
    // copied only once the order is settled.
    if (const int score = featureScoreNormalised(q, tokens, c)) hits << Hit{score, c.current, i};
  }
  // Higher score first, then the normalised current label in plain code-unit order. Scores 40 "b",
  // 80 "z" and 40 "a" come out as z, a, b. The stable sort leaves full ties in the order the
  // caller gave.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.label < b.label;
  });
  QList<HomeDoor> out;
  out.reserve(hits.size());
  for (const Hit& h : hits) out << doors[h.index];
  return out;
}

QList<HomeDoor> moreOnlySearchDoors(const FeatureSearchReferral& referral) {
  QList<HomeDoor> doors;
  // Returns a reference into the list, which the next add may invalidate by growing it. Finish
  // setting up one door before adding another.
  auto add = [&doors](const char* id, const char* icon, std::function<QString(const Strings&)> label) -> HomeDoor& {
    HomeDoor d;
    d.id = QString::fromLatin1(id);
    d.icon = QString::fromLatin1(icon);
    d.label = std::move(label);
    d.section = HomeDoorSection::system;
    doors << d;
    return doors.last();
  };
  // The release notes open their dialog (see openFeatureDoor), so this door has no route.
  add("whats_new", "outlined/auto_awesome", [](const Strings& s) { return s[Txt::whatsNew]; });
  add("coming_soon", "outlined/rocket_launch", [](const Strings&) { return QStringLiteral("Coming soon"); }).route =
      QStringLiteral("/coming-soon");
  // Needs both the permission and a title. Without a title the door still gets a fallback label,
  // but its visibleIf answers false.
  const bool allowed = referral.allowed && bool(referral.title);
  HomeDoor& ref = add("referral", "outlined/card_giftcard", referral.title ? referral.title : [](const Strings&) {
    return QStringLiteral("Refer & earn");
  });
  ref.route = QStringLiteral("/referral");
  // The flag is captured by value, so the door stays valid after the referral argument is gone.
  ref.visibleIf = [allowed](const HomeAccess&) { return allowed; };
  HomeDoor& danger = add("danger_zone", "round/warning_amber",
                         [](const Strings&) { return QStringLiteral("Delete business / data / account"); });
  danger.route = QStringLiteral("/danger-zone");
  danger.ownerOnly = true;
  return doors;
}

// Catalogue doors come before the extra ones, and that order decides full ties when the list is
// ranked. The "more" door is left out whatever the access.
QList<HomeDoor> featureSearchCandidates(const HomeAccess& access, const FeatureSearchReferral& referral) {
  QList<HomeDoor> out;
  for (const QList<HomeDoor>& list : {homeDoorCatalog(), moreOnlySearchDoors(referral)})
    for (const HomeDoor& d : list)
      if (d.id != u"more" && homeDoorAllowed(access, d)) out << d;
  return out;
}

void openFeatureDoor(const HomeDoor& door, QWidget* from, ProviderContainer& container) {
  // Must be tested before the general path, since this door carries no route to open.
  if (door.id == u"whats_new") {
    const Strings& s = *container.read(stringsProvider);
    showWhatsNewDialog(from, s, s.language() == AppLanguage::en);
    return;
  }
  openHomeDoor(door, from, container);
}

}  // namespace qirvane
