// The customer page's tabs: khatas with their filter and search, guarantees, and the
// details of the party.
#include "features/parties/customer_detail_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <functional>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "core/text/auto_text.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/customer_transfer.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/master_detail_host.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_records.h"
#include "core/pdf/pdf_share.h"
#include "core/repos/repo_base.h"
#include "core/util/payload.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/account/approval_gate.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/account/credential_sheet.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/outside_links.h"
#include "features/common/people/party_balance_card.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/khata/khata_calls.h"
#include "features/common/people/customer_login.h"
#include "features/common/people/customer_quick_view.h"
#include "features/common/people/party_alerts.h"
#include "features/parties/customer_khata_row.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/highlight_pulse.h"

#include "features/parties/customer_detail_logic.h"
#include "features/parties/customer_detail_widgets.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {
// The review in its own dialog: trimmed, an empty text removes it; the stars stay.
QCoro::Task<> editReview(QPointer<QWidget> context, QPointer<ProviderContainer> c, QString partyId, QString current) {
  // The coroutine holds both pointers as QPointer copies because the screen or the container may
  // go away while the dialog is open. Nothing read before the await is written back except the
  // party id; the typed text comes out of the dialog.
  const Strings& s = currentStrings();
  ReasonDialogText text;
  text.start = current;
  text.hint = s[Txt::review];
  text.minLines = 2;
  text.maxLines = 5;
  auto asking = askOptionalReason(context, s[Txt::review], s[Txt::save],
                                  {QStringLiteral("custReviewDialog"), QStringLiteral("custReviewField"),
                                   QStringLiteral("custReviewCancel"), QStringLiteral("custReviewSave")},
                                  true, text);
  // No value means the dialog was left without saving, and nothing is written. A value that is
  // empty is an answer too: it passes this point and becomes a null review below. The pointers are
  // tested here because this is where the coroutine resumes.
  const std::optional<QString> typed = co_await asking;
  if (!typed || !context || !c) co_return;
  std::optional<QString> kept;
  if (!typed->isEmpty()) kept = *typed;
  // The dialog edits the review only: the stars go with it as they are stored now, not as
  // they stood when it opened (another device's stars, arrived meanwhile, stay).
  const auto stored = Phase1Queries(c->read(dbProvider)).getParty(partyId);
  // setRating takes stars and review together, so the stars have to be passed along or the write
  // would drop them. A party stored with 4 stars and a new text goes in as 4 plus that text; an
  // unrated one stays unrated.
  const std::optional<qint64> stars = stored ? stored->rating() : std::nullopt;
  PartyRepo& parties = c->read(partyRepoProvider);
  // A false result means the write was refused, so the sync request is skipped: there is nothing
  // new to send.
  if (!runUserWrite(context, [&] { parties.setRating(partyId, stars, kept); }, QStringLiteral("customer review"))) co_return;
  requestSync(*c, context);
}
}  // namespace

// Builds the tab anew on each call, so whatever must outlive a rebuild is kept in members:
// searchText_ for the field, filter_ for the chips, and query_ with searched_ for the rows. The
// field's text and the applied query differ while the search delay runs. Needs container_ to be
// alive.
QWidget* CustomerDetailScreen::khatasTab(QWidget* parent) {
  const Strings& s = currentStrings();
  AppDb& db = container_->read(dbProvider);
  // Without this right the rows are still listed, with title and subtitle, but their amount and
  // its colour are left unset.
  const bool balances = partyHasPerm(*container_, QStringLiteral("view_balances"));
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("custKhatasTab"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  auto* search = new QLineEdit(w);
  search->setObjectName(QStringLiteral("custKhataSearch"));
  search->setPlaceholderText(s[Txt::searchKhataNoOrDesc]);
  // The text is put back before textChanged is connected. QLineEdit also emits that signal for
  // setText, so in the other order each rebuild would count as typing and restart the search
  // delay.
  search->setText(searchText_);
  search->setMinimumHeight(38);
  search->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)), QLineEdit::LeadingPosition);
  connect(search, &QLineEdit::textChanged, this, &CustomerDetailScreen::onKhataSearch);
  l->addWidget(search);
  auto* chips = new QHBoxLayout;
  chips->addStretch(1);
  // The position in this list is the filter's number: it is compared with filter_, handed to
  // setKhataFilter and later to filterKhatas. Reordering the labels without changing filterKhatas
  // would make a chip select the wrong khatas.
  const QStringList labels{QStringLiteral("Active"), s[Txt::pAll], s[Txt::navSettled]};
  for (int i = 0; i < 3; ++i) {
    auto* chip = new QPushButton(labels[i], w);
    chip->setObjectName(QStringLiteral("custKhataFilter") + QString::number(i));
    chip->setProperty("qirvaneButton", i == filter_ ? QStringLiteral("filled") : QStringLiteral("outlined"));
    connect(chip, &QPushButton::clicked, this, [this, i] { setKhataFilter(i); });
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  l->addLayout(chips);
  // Keeps "not answered yet" apart from "no match". After a new query such as "12", searched_ is
  // empty until the watch delivers, and showing the empty text then would be a false answer.
  // Without a query the rows come from khatas_ and no search is awaited.
  const bool delivered = query_.isEmpty() ? true : searchedDelivered_;
  // Search and filter combine: the query has already narrowed searched_, and the chip then narrows
  // that result. With 10 khatas, 4 of them matching the search and 1 of those 4 passing the
  // filter, one row is shown.
  const QList<db::Khata> kept = filterKhatas(query_.isEmpty() ? khatas_ : searched_, filter_);
  if (delivered && kept.isEmpty()) {
    auto* none = cust_ui::label(w, cust_ui::noEntriesText(s), 13, false, sky().muted);
    none->setObjectName(QStringLiteral("custKhatasNone"));
    none->setAlignment(Qt::AlignCenter);
    l->addWidget(none);
  }
  RedesignHomeQueries rq(db);
  Phase1Queries q(db);
  for (const db::Khata& k : kept) {
    // Two lookups run here for every row on every build, one for the khata's items and one for its
    // entry count, so 20 kept khatas mean 40 calls. Keep this in mind before adding more work per
    // row or more rebuilds.
    const KhataCardText text = khataCardText(s, k, rq.khataItems(k.id()), q.entryCountOfKhata(k.id()));
    CustomerKhataRowView view;
    view.icon = k.balancePaisa() == 0 ? QStringLiteral("outlined/check_circle") : QStringLiteral("outlined/receipt_long");
    view.title = text.title;
    view.subtitle = text.subtitle;
    if (balances) {
      // The text carries the size of the balance without its sign; the sign reaches the user
      // through the colour, which is chosen from the signed value. Balances of 5000 and -5000
      // paisa therefore read the same and are told apart by forAmount.
      view.amount = formatPaisa(std::abs(k.balancePaisa()), currency());
      view.amountColor = money().forAmount(k.balancePaisa());
    }
    auto* b = new CustomerKhataRow(std::move(view), w);
    b->setObjectName(QStringLiteral("custKhata_") + k.id());
    // Copied out because k refers into the local list kept, which is gone by the time the row is
    // clicked.
    const QString id = k.id();
    connect(b, &QAbstractButton::clicked, this, [id] { AppRouter::instance().pushLocation(QStringLiteral("/ledger/") + id); });
    l->addWidget(b);
  }
  return w;
}

// Returns null when nothing is hidden, so the caller must test the result before adding it to a
// layout. The sentence depends on the count, while the button depends on the list of groups.
QWidget* CustomerDetailScreen::hiddenNotice(QWidget* parent) {
  if (hidden_.count <= 0) return nullptr;
  const Strings& s = currentStrings();
  auto* w = cust_ui::card(parent);
  w->setObjectName(QStringLiteral("custHiddenNotice"));
  QPalette p = w->palette();
  QColor tint = sky().warn;
  // One tenth opacity turns the warning colour into a light tint; the icon below uses the same
  // colour at full strength.
  tint.setAlphaF(0.1);
  p.setColor(QPalette::Window, tint);
  w->setPalette(p);
  auto* l = new QHBoxLayout(w);
  // One hidden khata has its own sentence, since the plural text cannot serve for it. For the rest
  // the number replaces the {n} mark, so a count of 3 puts "3" in its place.
  const QString text = hidden_.count == 1 ? s[Txt::oneKhataHiddenInGroup]
                                          : fill(s[Txt::nKhatasHiddenInGroup], {{QStringLiteral("{n}"), QString::number(hidden_.count)}});
  auto* eye = new QLabel(w);
  eye->setObjectName(QStringLiteral("custHiddenIcon"));
  eye->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/visibility_off"), 20, sky().warn, w->devicePixelRatioF()));
  l->addWidget(eye, 0, Qt::AlignTop);
  auto* t = cust_ui::label(w, text, 13, false, sky().ink);
  t->setObjectName(QStringLiteral("custHiddenText"));
  l->addWidget(t, 1);
  // Count and groups are held by separate watches, so the count can be known while the groups are
  // still empty. The notice then appears without its button instead of calling first() on an empty
  // list.
  if (!hiddenGroups_.isEmpty()) {
    auto* see = new QPushButton(s[Txt::seeGroup], w);
    see->setProperty("qirvaneButton", QStringLiteral("text"));
    // With several hidden groups the button leads to the first one in the list. The id is copied
    // so the click does not depend on hiddenGroups_, which may have changed by then.
    const QString id = hiddenGroups_.first().id();
    connect(see, &QPushButton::clicked, this, [id] { AppRouter::instance().pushLocation(QStringLiteral("/khata-group/") + id); });
    l->addWidget(see);
  }
  return w;
}

// The filter works on rows already in memory, so the search watch is left running and a rebuild is
// enough. The value is stored unchecked; the chips pass 0, 1 or 2.
void CustomerDetailScreen::setKhataFilter(int f) {
  filter_ = f;
  rebuild();
}

// The raw text is stored at once and its use is delayed. If the page is rebuilt during the wait,
// for instance because search rows arrive, khatasTab can still refill the field with what was
// typed, spaces included. Every further key starts the wait again, so a quickly typed word leads
// to one query.
void CustomerDetailScreen::onKhataSearch(const QString& text) {
  searchText_ = text;
  searchWait_.restart();
}

// Compares trimmed text, so going from "12" to "12 " starts no new query. The order matters:
// watchSearch reads query_, so that is set first. The rebuild comes last and is needed even
// without a listener: when the field is cleared nothing is watched, and the rebuild brings the
// full list back.
void CustomerDetailScreen::applyKhataSearch() {
  const QString next = searchText_.trimmed();
  if (next == query_) return;
  query_ = next;
  watchSearch();
  rebuild();
}

// Replaces the running search with one for the present query_. The old listener's context goes
// first, then its watch, then the rows it left. Without clearing these, the matches for "ab" would
// be listed under "abc" until the new rows came.
void CustomerDetailScreen::watchSearch() {
  delete searchCtx_.data();
  searchWatch_.reset();
  searched_.clear();
  searchedDelivered_ = false;
  // An empty query needs no watch because khatasTab then reads khatas_. The fields are already
  // reset at this point, so an early return leaves no old result behind.
  if (query_.isEmpty() || !container_) return;
  // The context is a child of the screen, so it is destroyed with the screen at the latest, and
  // the listener, which captures this, is tied to it. The QPointer turns null by itself when the
  // context is deleted.
  searchCtx_ = new QObject(this);
  searchWatch_ = Phase1Queries(container_->read(dbProvider)).watchKhatasOfParty(id_, query_);
  // This runs for the first result and again for later ones, so a matching khata that changes
  // while the search is open redraws the list. The flag is set even for zero rows; that is what
  // lets the empty text appear.
  searchWatch_->listen(searchCtx_, [this](const QList<db::Khata>& rows) {
    searched_ = rows;
    searchedDelivered_ = true;
    rebuild();
  });
}

// Lists khatas that belong to other people, so a row's title is the owner's name, and a tap opens
// that owner's khata and not one of this customer's.
QWidget* CustomerDetailScreen::guaranteesTab(QWidget* parent) {
  const Strings& s = currentStrings();
  const bool balances = partyHasPerm(*container_, QStringLiteral("view_balances"));
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("custGuaranteesTab"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  // With nothing guaranteed the bare widget is returned, so no heading or totals stand over an
  // empty list. tabsAndBody leaves out the tab's button in the same case.
  if (guarantees_.isEmpty()) return w;
  // The heading: what this tab lists.
  auto* heading = new QWidget(w);
  heading->setObjectName(QStringLiteral("custGuaranteesHeading"));
  auto* hl = new QVBoxLayout(heading);
  hl->setContentsMargins(0, 4, 0, 4);
  hl->setSpacing(2);
  QLabel* title = cust_ui::label(heading, s[Txt::guaranteeingForOthers], 15, true, sky().ink);
  title->setObjectName(QStringLiteral("custGuaranteesTitle"));
  hl->addWidget(title);
  QLabel* line = cust_ui::label(heading, s[Txt::allKhatasGuaranteed], 12, false, sky().muted);
  line->setObjectName(QStringLiteral("custGuaranteesSubtitle"));
  hl->addWidget(line);
  l->addWidget(heading);
  // The totals of the khatas this customer stands guarantor for, seen from the shop's side.
  auto* summary = new PartyBalanceCard(*container_, id_, currency(), balances,
                                       CustomerHomeQueries(container_->read(dbProvider)).watchGuaranteeingSummary(id_),
                                       true, w);
  summary->setObjectName(QStringLiteral("custGuaranteeSummary"));
  l->addWidget(summary);
  for (const GuaranteedKhata& g : guarantees_) {
    CustomerKhataRowView view;
    view.icon = QStringLiteral("outlined/shield");
    view.title = g.ownerName;
    view.subtitle = s[Txt::navKhata] + QStringLiteral(" #") + khataNoLabel(g.khata.khataNoPrefix(), g.khata.khataNo(), g.khata.khataNoSuffix());
    if (balances) {
      // As in khatasTab, the amount is shown without its sign and the colour is taken from the
      // signed balance.
      view.amount = formatPaisa(std::abs(g.khata.balancePaisa()), currency());
      view.amountColor = money().forAmount(g.khata.balancePaisa());
    }
    auto* b = new CustomerKhataRow(std::move(view), w);
    b->setObjectName(QStringLiteral("custGuarantee_") + g.khata.id());
    const QString id = g.khata.id();
    connect(b, &QAbstractButton::clicked, this, [id] { AppRouter::instance().pushLocation(QStringLiteral("/ledger/") + id); });
    l->addWidget(b);
  }
  return w;
}

// Requires party_ to hold a value and container_ to be alive, as both are dereferenced straight
// away. The party's own fields come from party_, whereas phones, custom fields and group
// memberships are read from the database during the build, so a change to those shows at the next
// rebuild.
QWidget* CustomerDetailScreen::detailsTab(QWidget* parent) {
  const Strings& s = currentStrings();
  const db::Party& p = *party_;
  ProviderContainer& c = *container_;
  AppDb& db = c.read(dbProvider);
  // Decides whether group chips can be removed, whether the add chip and the alerts row appear,
  // and, together with a second right, whether the customer can be rated.
  const bool canEdit = partyHasPerm(c, QStringLiteral("edit_customer"));
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("custDetailsTab"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  // A row's own action at its end: dial the number, open the chat, start a mail.
  const auto rowAction = [this](const QString& key, const QString& icon, const QColor& colour, const QString& tip,
                                std::function<QCoro::Task<>()> act) {
    auto* b = new QToolButton;
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setIcon(QIcon(IconRegistry::pixmap(icon, 20, colour)));
    b->setToolTip(tip);
    // The row keeps a function and not a task, because a QCoro task starts running as soon as it
    // is created: a stored task would dial or open the chat while the page is being built. Each
    // tap calls act for a fresh task. The key serves both as object name and as the label given to
    // spawn.
    connect(b, &QToolButton::clicked, this, [this, act, key] { spawn(act(), this, key); });
    return b;
  };
  const bool contact = partyHasPerm(c, QStringLiteral("view_customer_contact"));
  if (contact) {
    const QList<db::PartyPhone> phones = Phase1Queries(db).phonesOfParty(p.id());
    // Starts at the second number; the first is not listed here. The label counts from one, so
    // phones[1] becomes "Phone 2" with the key custDial2. With no phone or just one the loop adds
    // nothing.
    for (int i = 1; i < phones.size(); ++i) {
      const QString number = phones[i].phone();
      l->addWidget(cust_ui::detailRow(w, QStringLiteral("outlined/record_voice_over"), s[Txt::phone] + QLatin1Char(' ') + QString::number(i + 1),
                                      number,
                                      rowAction(QStringLiteral("custDial%1").arg(i + 1), QStringLiteral("round/phone"), sky().brand,
                                                s[Txt::call], [number] { return dialPhone(number); })));
    }
    // A missing number and an empty one are treated alike, and neither gets a row. The same
    // pattern is used for the email, the CNIC number and the address below.
    const QString wa = p.whatsapp().value_or(QString());
    if (!wa.isEmpty())
      l->addWidget(cust_ui::detailRow(w, QStringLiteral("whatsapp"), s[Txt::whatsappNumber], wa,
                                      rowAction(QStringLiteral("custWhatsAppOpen"), QStringLiteral("round/open_in_new"),
                                                QColor(0x25, 0xD3, 0x66), s[Txt::messageOnWhatsapp],
                                                [wa] { return openWhatsApp(wa); })));
  }
  const QString email = p.email().value_or(QString());
  if (!email.isEmpty())
    l->addWidget(cust_ui::detailRow(w, QStringLiteral("round/alternate_email"), s[Txt::email], email,
                                    rowAction(QStringLiteral("custMailOpen"), QStringLiteral("round/email"), sky().brand,
                                              s[Txt::email], [email] { return openEmail(email); })));
  const QString cnic = p.cnicNumber().value_or(QString());
  const bool cnicPhotos = p.cnicPhotoUrl() || p.cnicPhotoBackUrl();
  // Either the number or a picture is enough for the row. If there is a picture but no number, a
  // dash stands in the number's place so the photos button still has a row to sit in.
  if (!cnic.isEmpty() || cnicPhotos) {
    // Stays null when no picture is stored, and the row is then made without a button at its end.
    QToolButton* photos = nullptr;
    if (cnicPhotos) {
      photos = new QToolButton;
      photos->setObjectName(QStringLiteral("custCnicPhotos"));
      photos->setAutoRaise(true);
      photos->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      photos->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_photo_alternate"), 18, sky().brand)));
      photos->setText(s[Txt::photos]);
      // The choice is kept in a member because the rebuild makes this whole tab again; a local
      // flag would be lost and the pictures would close at once.
      connect(photos, &QToolButton::clicked, this, [this] {
        cnicShown_ = !cnicShown_;
        rebuild();
      });
    }
    l->addWidget(cust_ui::detailRow(w, QStringLiteral("outlined/description"), s[Txt::cnicNumber], cnic.isEmpty() ? QStringLiteral("\u2014") : cnic, photos));
  }
  // cnicShown_ can still be true after the last picture has been removed, so the presence of a
  // picture is tested as well.
  if (cnicShown_ && cnicPhotos) {
    auto* row = new QHBoxLayout;
    const QList<std::tuple<QString, std::optional<QString>, QString>> cnicSlots{
        {QStringLiteral("cnic_front"), p.cnicPhotoUrl(), s[Txt::cnicFront]}, {QStringLiteral("cnic_back"), p.cnicPhotoBackUrl(), s[Txt::cnicBack]}};
    for (const auto& [slot, key, caption] : cnicSlots) {
      // One side may be stored without the other. The missing side gets no card, and this test
      // also guards the *key below.
      if (!key) continue;
      auto* box = new QWidget(w);
      box->setObjectName(QStringLiteral("custCnicThumb_") + slot);
      auto* bl = new QVBoxLayout(box);
      bl->setContentsMargins(0, 0, 0, 0);
      // A card filled with the picture, its caption on a dark band at its foot; the
      // whole card opens the preview.
      auto* open = new QPushButton(box);
      open->setObjectName(QStringLiteral("custCnicCard_") + slot);
      open->setFlat(true);
      open->setMinimumHeight(100);
      open->setToolTip(caption);
      open->setAccessibleName(caption);
      // Picture and band share the grid's single cell, so they overlap. The band is added after
      // the picture and lies over it, with AlignBottom keeping it at the foot instead of letting
      // it fill the card.
      auto* grid = new QGridLayout(open);
      grid->setContentsMargins(0, 0, 0, 0);
      auto* img = new R2Image(c, *key, ImageFit::cover, std::nullopt, open);
      // The picture covers the button, so it is made transparent to the mouse and a press lands on
      // the button beneath. The band needs the same.
      img->setAttribute(Qt::WA_TransparentForMouseEvents);
      grid->addWidget(img, 0, 0);
      auto* band = new QLabel(caption, open);
      band->setObjectName(QStringLiteral("custCnicBand_") + slot);
      band->setAttribute(Qt::WA_TransparentForMouseEvents);
      band->setStyleSheet(QStringLiteral("QLabel { background: rgba(0, 0, 0, 140); color: white; padding: 4px 8px; }"));
      grid->addWidget(band, 0, 0, Qt::AlignBottom);
      // A named copy for the click handler, since slot is a binding into the local list that ends
      // with this function.
      const QString sl = slot;
      connect(open, &QPushButton::clicked, this, [this, sl] { spawn(openPartyImage(sl), this, QStringLiteral("cnic photo")); });
      bl->addWidget(open);
      // Equal stretch gives two cards half the width each; a single card takes the full width.
      row->addWidget(box, 1);
    }
    l->addLayout(row);
  }
  const QString address = p.address().value_or(QString());
  if (!address.isEmpty()) l->addWidget(cust_ui::detailRow(w, QStringLiteral("outlined/home"), s[Txt::address], address));
  // Custom fields.
  QHash<QString, db::CustomFieldDef> defs;
  // Definitions are indexed by id so each stored value finds its label and type with one lookup
  // instead of a search through the list.
  for (const db::CustomFieldDef& d : Phase1Queries(db).fieldDefs(p.businessId())) defs.insert(d.id(), d);
  for (const db::CustomFieldValue& v : Phase1Queries(db).fieldValuesOfParty(p.id())) {
    const auto d = defs.constFind(v.defId());
    const QString value = v.value().value_or(QString());
    // A value whose definition is not among the business's fields has no label to show, and an
    // empty value has nothing to show; both are skipped. Testing the iterator here is what makes
    // the d-> uses below valid.
    if (d == defs.constEnd() || value.isEmpty()) continue;
    if (d->type() == QLatin1String("photo")) {
      // A small square thumbnail of the stored picture, the label and a chevron.
      auto* b = new QPushButton(w);
      b->setObjectName(QStringLiteral("custPhotoField_") + d->id());
      b->setProperty("qirvaneButton", QStringLiteral("outlined"));
      b->setAccessibleName(d->label());
      b->setMinimumHeight(56);
      {
        auto* h = new QHBoxLayout(b);
        h->setContentsMargins(8, 6, 8, 6);
        // For a photo field the stored value is the picture's key and not text to display, so it
        // goes to the image widget here and to the preview on a tap.
        auto* thumb = new R2Image(c, value, ImageFit::cover, std::nullopt, b);
        thumb->setObjectName(QStringLiteral("custPhotoFieldThumb"));
        thumb->setFixedSize(40, 40);
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(thumb);
        auto* label = new QLabel(d->label(), b);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(label, 1);
        auto* chevron = new QLabel(b);
        chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, sky().muted, b->devicePixelRatioF()));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(chevron);
      }
      connect(b, &QPushButton::clicked, this, [this, value] { spawn(showImagePreview(this, std::nullopt, value), this, QStringLiteral("photo")); });
      l->addWidget(b);
    } else {
      l->addWidget(cust_ui::detailRow(w, QStringLiteral("outlined/local_offer"), d->label(), value));
    }
  }
  // Groups.
  {
    auto* g = cust_ui::card(w);
    g->setObjectName(QStringLiteral("custGroupsCard"));
    auto* gl = new QVBoxLayout(g);
    {
      auto* head = new QHBoxLayout;
      auto* tag = new QLabel(g);
      tag->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/sell"), 18, sky().brand, g->devicePixelRatioF()));
      head->addWidget(tag);
      head->addWidget(cust_ui::label(g, QStringLiteral("Groups"), 14, true, sky().ink), 1);
      gl->addLayout(head);
    }
    // The chips wrap onto more lines rather than widen the card.
    auto* chips = new ChipFlow(g);
    chips->setObjectName(QStringLiteral("custGroupChips"));
    QSet<QString> mine;
    for (const db::PartyTag& t : Phase4Queries(db).partyTagsOf(p.id())) mine.insert(t.tagId());
    int shown = 0;
    // Walks the business's groups and picks the customer's, so the chips keep the order of
    // groups_. A membership whose group is not in groups_ gets no chip.
    for (const db::Tag& t : groups_) {
      if (!mine.contains(t.id())) continue;
      ++shown;
      const QString id = t.id();
      // Stays empty without the edit right, and the chip is then handed no remove action.
      std::function<void()> remove;
      // Queued: the rebuild that follows removes the mark that was pressed.
      if (canEdit)
        remove = [self = QPointer<CustomerDetailScreen>(this), id] {
          QMetaObject::invokeMethod(self, [self, id] { if (self) self->toggleGroup(id, false); }, Qt::QueuedConnection);
        };
      chips->add(cust_ui::groupChip(g, id, t.name(), std::move(remove)));
    }
    // Shown to those who cannot edit; a user with the right sees the add chip there instead, so
    // the card is not blank in either case.
    if (shown == 0 && !canEdit) chips->add(cust_ui::label(g, s[Txt::noGroupsYet], 13, false, sky().muted));
    if (canEdit) {
      // An action chip: a plus and the words, in a pill like the group chips beside it.
      auto* add = new QPushButton(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, sky().accent, g->devicePixelRatioF())),
                                  s[Txt::addGroup], g);
      add->setObjectName(QStringLiteral("custGroupAdd"));
      add->setIconSize(QSize(18, 18));
      add->setProperty("qirvaneButton", QStringLiteral("outlined"));
      add->setProperty("qirvaneRadius", 999);
      add->setCursor(Qt::PointingHandCursor);
      connect(add, &QPushButton::clicked, this, [this] {
        SheetBuilder builder = [this]() -> QWidget* {
    QWidget* parent = nullptr;
          auto* sheet = new QWidget(parent);
          sheet->setObjectName(QStringLiteral("custAddGroupSheet"));
          auto* sl = new QVBoxLayout(sheet);
          sl->addWidget(cust_ui::label(sheet, QStringLiteral("Groups"), 18, true));
          // The builder tests both again because it runs as a callback, apart from the checks made
          // when the page was built. If either is gone, the sheet has its title and nothing else.
          if (!container_ || !party_) return sheet;
          AppDb& db2 = container_->read(dbProvider);
          // Takes the current value of the groups and does not listen, so the sheet lists the
          // groups as they are while it is being built. Later taps are tracked by each chip's own
          // selection.
          const QList<db::Tag> all = Phase4Queries(db2).watchTags(party_->businessId())->value();
          QSet<QString> have;
          for (const db::PartyTag& t : Phase4Queries(db2).partyTagsOf(party_->id())) have.insert(t.tagId());
          if (all.isEmpty()) sl->addWidget(cust_ui::label(sheet, currentStrings()[Txt::noGroupsYet], 13, false, sky().muted));
          QPointer<CustomerDetailScreen> self(this);
          // The groups as selectable chips that wrap.
          auto* flow = new ChipFlow(sheet);
          flow->setObjectName(QStringLiteral("custGroupPicks"));
          for (const db::Tag& t : all) {
            const QString id = t.id();
            // The chip's callback needs the chip itself, which does not exist until its
            // constructor returns. The shared holder is captured empty and filled right
            // afterwards, and the QPointer inside it reads null once the chip is destroyed.
            auto held = std::make_shared<QPointer<FilterChip>>();
            auto* chip = new FilterChip(
                t.name(), have.contains(id),
                [self, id, held] {
                  FilterChip* cp = held->data();
                  if (!cp) return;
                  // The wanted state is the opposite of the present one and is shown before the
                  // write. On an unselected chip add is true and the chip turns on; if toggleGroup
                  // returns false it is set back to off. The holder is read again for that,
                  // because the chip may have gone during the call.
                  const bool add = !cp->isSelected();
                  cp->setSelected(add);
                  // A refused write leaves the chip as the membership stands.
                  if (self && !self->toggleGroup(id, add))
                    if (FilterChip* again = held->data()) again->setSelected(!add);
                },
                {}, QStringLiteral("custGroupPick_") + id, flow);
            *held = chip;
            flow->add(chip);
          }
          sl->addWidget(flow);
          auto* row = new QHBoxLayout;
          auto* name = new QLineEdit(sheet);
          name->setObjectName(QStringLiteral("custNewGroupName"));
          name->setPlaceholderText(currentStrings()[Txt::addGroup]);
          auto* addBtn = new QPushButton(currentStrings()[Txt::add], sheet);
          addBtn->setObjectName(QStringLiteral("custNewGroupAdd"));
          addBtn->setProperty("qirvaneButton", QStringLiteral("filled"));
          connect(addBtn, &QPushButton::clicked, sheet, [self, name, sheet] {
            const QString n = name->text().trimmed();
            // A blank name is ignored and the sheet stays open. The remaining tests cover a
            // screen, container or party that went away while the sheet was up.
            if (n.isEmpty() || !self || !self->container_ || !self->party_) return;
            ProviderContainer& cc = *self->container_;
            const QString business = self->party_->businessId();
            TagRepo& tags = cc.read(tagRepoProvider);
            const QString partyId = self->party_->id();
            // The group and its first member are one action: a refused write leaves no empty
            // group behind (a retry would make a second one) and keeps the typed name.
            AppDb& db = cc.read(dbProvider);
            // create has to come first because addMember needs the id it returns. The lambdas
            // capture by reference, which is fine as the result is used on the spot, before these
            // locals end.
            if (!runUserWrite(sheet, [&] {
                  db.asOneAction([&] {
                    const QString tag = tags.create(business, currentActorId(), n);
                    tags.addMember(business, tag, partyId, currentActorId());
                  });
                }, QStringLiteral("new group")))
              return;
            // Reached after both writes went through: sync is asked for, the field is emptied and
            // the sheet is closed. A refusal returns above and leaves the sheet open.
            requestSync(cc, &cc);
            name->clear();
            if (NavStack* nav = NavStack::of(sheet)) nav->pop();
          });
          row->addWidget(name, 1);
          row->addWidget(addBtn);
          sl->addLayout(row);
          sl->addStretch(1);
          return sheet;
        };
        SheetOptions opts;
        opts.showDragHandle = true;
        openAppSheet(this, builder, opts);
      });
      chips->add(add);
    }
    gl->addWidget(chips);
    l->addWidget(g);
  }
  // Customer alerts.
  if (!p.linkedUserId().value_or(QString()).isEmpty() && canEdit) {
    // The row sums up the preferences as a number. With 2 alerts off it reads "2" and the word for
    // off; with 0 it shows the text for all on.
    const int off = ownAlertsOff(decodePartyAlertPrefs(p.alertPrefs()));
    // A detail row: the bell, "Customer alerts" over how many are off, and a chevron.
    const QString value = off > 0 ? QString::number(off) + QLatin1Char(' ') + s[Txt::offLower] : s[Txt::allOn];
    auto* b = new QPushButton(w);
    b->setObjectName(QStringLiteral("custAlertsRow"));
    b->setProperty("qirvaneButton", QStringLiteral("outlined"));
    // The button has no text of its own, as its words are in child labels, so a screen reader
    // needs this name to announce both caption and state.
    b->setAccessibleName(s[Txt::customerAlerts] + QStringLiteral(": ") + value);
    b->setMinimumHeight(56);
    b->setCursor(Qt::PointingHandCursor);
    {
      auto* h = new QHBoxLayout(b);
      h->setContentsMargins(12, 6, 8, 6);
      h->setSpacing(12);
      auto* icon = new QLabel(b);
      icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/edit_notifications"), 20, sky().brand, b->devicePixelRatioF()));
      h->addWidget(icon);
      auto* col = new QVBoxLayout;
      col->setSpacing(0);
      auto* caption = cust_ui::label(b, s[Txt::customerAlerts], 12, false, sky().muted);
      caption->setObjectName(QStringLiteral("custAlertsCaption"));
      col->addWidget(caption);
      auto* shown = cust_ui::label(b, value, 14, true, sky().ink);
      shown->setObjectName(QStringLiteral("custAlertsValue"));
      col->addWidget(shown);
      h->addLayout(col, 1);
      auto* chevron = new QLabel(b);
      chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, sky().muted, b->devicePixelRatioF()));
      h->addWidget(chevron);
      // All four labels lie on top of the button; letting the mouse through makes the whole row
      // one target.
      for (QLabel* part : {icon, caption, shown, chevron}) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(b, &QPushButton::clicked, this, [this] { spawn(openAlertsSheet(), this, QStringLiteral("alerts")); });
    l->addWidget(b);
  }
  // Rating (private): the edit right, or the right to rate alone.
  {
    const bool canRate = canEdit || partyHasPerm(c, QStringLiteral("rate_customer"));
    auto* r = cust_ui::card(w);
    r->setObjectName(QStringLiteral("custRatingCard"));
    auto* rl = new QVBoxLayout(r);
    rl->addWidget(cust_ui::label(r, s[Txt::ratingPrivate], 13, true, sky().ink));
    auto* stars = new QHBoxLayout;
    // An unrated party counts as 0, so the loop below draws five outlines. A rating of 3 fills
    // stars 1 to 3 and leaves 4 and 5 as outlines.
    const qint64 rating = p.rating().value_or(0);
    for (int n = 1; n <= 5; ++n) {
      auto* st = new QToolButton(r);
      st->setObjectName(QStringLiteral("custStar") + QString::number(n));
      st->setAutoRaise(true);
      st->setEnabled(canRate);
      st->setIcon(QIcon(IconRegistry::pixmap(n <= rating ? QStringLiteral("round/star") : QStringLiteral("round/star_outline"), 24, sky().gold)));
      const QString id = p.id();
      // The review travels with the stars because setRating writes both; leaving it out would
      // remove the text. It is the stored note, untrimmed, unlike the one shown below.
      const std::optional<QString> note = p.ratingNote();
      connect(st, &QToolButton::clicked, this, [this, id, n, note] {
        if (!container_) return;
        PartyRepo& parties = container_->read(partyRepoProvider);
        if (!runUserWrite(this, [&] { parties.setRating(id, n, note); }, QStringLiteral("customer rating"))) return;
        requestSync(*container_, this);
      });
      stars->addWidget(st);
    }
    stars->addStretch(1);
    rl->addLayout(stars);
    // The review: the note, or "Review" in the muted colour; with the right a pencil ends
    // the line and a tap edits it.
    const QString note = p.ratingNote().value_or(QString()).trimmed();
    auto* review = new QToolButton(r);
    review->setObjectName(QStringLiteral("custReview"));
    review->setAutoRaise(true);
    review->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    review->setLayoutDirection(Qt::RightToLeft);  // the pencil at the line's end
    review->setText(note.isEmpty() ? s[Txt::review] : note);
    QPalette rp = review->palette();
    rp.setColor(QPalette::ButtonText, note.isEmpty() ? sky().muted : sky().ink);
    review->setPalette(rp);
    review->setEnabled(canRate);
    if (canRate) {
      review->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/edit"), 16, sky().muted)));
      const QString id = p.id();
      connect(review, &QToolButton::clicked, this, [this, id, note] {
        spawn(editReview(this, container_, id, note), this, QStringLiteral("edit review"));
      });
    }
    // Plain AlignLeft is mirrored in a right-to-left layout; AlignAbsolute keeps the button at the
    // physical left in every language.
    rl->addWidget(review, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    l->addWidget(r);
  }
  return w;
}

// Builds the body of the current tab and no other, so the lookups of the other tabs are not run.
// The notice about hidden khatas stands above the tab bar and is therefore seen on all tabs.
QWidget* CustomerDetailScreen::tabsAndBody(QWidget* parent) {
  const Strings& s = currentStrings();
  auto* w = new QWidget(parent);
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  const bool hasGuarantees = !guarantees_.isEmpty();
  // The tab to draw comes from effectiveTab, not straight from tab_. The same value marks the
  // button and picks the body, so the two cannot disagree.
  const int eff = effectiveTab();
  if (QWidget* notice = hiddenNotice(w)) l->addWidget(notice);
  auto* bar = new QHBoxLayout;
  // The index names the tab and not its place in the bar: details stays 2 when guarantees is
  // absent and the bar holds 0 and 2. Object names, setTab and the choice of body rely on these
  // numbers. The inner handler copies index, since the outer lambda's references end with this
  // function.
  auto tabButton = [&](int index, const QString& text) {
    auto* b = new cust_ui::PageTab(text, index == eff, w);
    b->setObjectName(QStringLiteral("custTab") + QString::number(index));
    connect(b, &QPushButton::clicked, this, [this, index] { setTab(index); });
    bar->addWidget(b, 1);
  };
  // Counts the loaded khatas_, regardless of search and filter: with 12 khatas and a search that
  // matches 3, the tab still says 12.
  tabButton(0, s[Txt::khatas] + QStringLiteral(" (") + QString::number(khatas_.size()) + QLatin1Char(')'));
  if (hasGuarantees) tabButton(1, s[Txt::guarantees]);
  tabButton(2, s[Txt::details]);
  l->addLayout(bar);
  if (eff == 0) l->addWidget(khatasTab(w));
  else if (eff == 1) l->addWidget(guaranteesTab(w));
  else l->addWidget(detailsTab(w));
  return w;
}

}  // namespace qirvane
