/*
 * Turns one loan person's record into a read-only page of blocks. Free functions decide what there
 * is to show: they take the record, drop blank values and hand back plain rows, tiles and names.
 * The screen listens to the language, two permissions and the person, and each change asks for a
 * render. render settles what is visible, and rebuild lays the blocks into one column from those
 * functions. They share person_, which the listener fills, and shownKey_, which remembers what the
 * column was last built for.
 */
#include "features/loans/loan_person_details_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "core/repos/investor_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/stored_image.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/loan_providers.h"
#include "features/common/money/loan_reads.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {
QString loanTrimmed(const std::optional<QString>& v) { return v.value_or(QString()).trimmed(); }

void loanInk(QLabel* l, const QColor& c, qreal px, int weight = 400) {
  l->setFont(walletFont(px, weight));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

// A stored picture that opens the preview when tapped, with an optional caption at its
// bottom start corner; round when asked.
class LoanPictureTile : public QWidget {
 public:
  LoanPictureTile(ProviderContainer& c, QString key, QString caption, bool round, QWidget* parent)
      : QWidget(parent), key_(std::move(key)), caption_(std::move(caption)), round_(round) {
    setCursor(Qt::PointingHandCursor);
    image_ = new R2Image(c, key_, ImageFit::cover, std::nullopt, this);
    // The image ignores the mouse, so a tap on it lands on the tile, which opens the preview.
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const QString& key() const { return key_; }

 protected:
  // Geometry, mask and caption place all depend on the tile's size, so they are set again at each
  // resize. When round, the mask is an ellipse, which is a circle only if the tile is square, as
  // with the 84 by 84 picture in rebuild.
  void resizeEvent(QResizeEvent*) override {
    image_->setGeometry(rect());
    QPainterPath path;
    if (round_) path.addEllipse(QRectF(rect()));
    else path.addRoundedRect(QRectF(rect()), 12, 12);
    image_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    if (caption_.isEmpty()) return;
    if (!label_) {
      label_ = new QLabel(caption_, this);
      label_->setObjectName(QStringLiteral("loanPhotoCaption"));
      label_->setStyleSheet(QStringLiteral("background: rgba(0,0,0,140); color: white; border-radius: 6px; padding: 2px 6px;"));
      label_->setFont(walletFont(11, 600));
    }
    // The size must be settled before the move, since the position counts up from the bottom: in a
    // tile 90 high a label 20 high goes to y = 90 - 20 - 8 = 62. raise keeps it above the image.
    label_->adjustSize();
    label_->move(8, height() - label_->height() - 8);
    label_->raise();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
      spawn(showImagePreview(this, std::nullopt, key_), this, QStringLiteral("loan photo preview"));
  }

 private:
  QString key_, caption_;
  bool round_;
  R2Image* image_;
  QLabel* label_ = nullptr;
};
}  // namespace

QList<LoanInfoRow> loanInfoRows(const Strings& s, const db::LoanPerson& p) {
  QList<LoanInfoRow> rows;
  const QString father = loanTrimmed(p.fatherName());
  if (!father.isEmpty()) rows << LoanInfoRow{QStringLiteral("father"), s[Txt::fatherName], father, {}};
  // The main number goes first, then the further ones from the JSON list. Labels are numbered only
  // when there are several: a lone number is labelled Phone, while one main and two more get 1, 2
  // and 3. With a blank main number, the first further one is number 1.
  QStringList numbers;
  const QString main = loanTrimmed(p.phone());
  if (!main.isEmpty()) numbers << main;
  numbers << decodeLoanPhones(p.phonesJson());
  for (int i = 0; i < numbers.size(); ++i)
    rows << LoanInfoRow{QStringLiteral("phone"),
                        numbers.size() == 1 ? QStringLiteral("Phone") : s[Txt::phone] + QLatin1Char(' ') + QString::number(i + 1),
                        numbers[i], QStringLiteral("call")};
  const QString wa = loanTrimmed(p.whatsapp());
  if (!wa.isEmpty()) rows << LoanInfoRow{QStringLiteral("whatsapp"), s[Txt::whatsappNumber], wa, QStringLiteral("whatsapp")};
  const QString address = loanTrimmed(p.address());
  if (!address.isEmpty()) rows << LoanInfoRow{QStringLiteral("address"), s[Txt::address], address, {}};
  const QString cnic = loanTrimmed(p.cnic());
  // A picture alone is enough for this row, with a dash in place of the number, because rebuild
  // hangs the card pictures under the row keyed cnic and would not draw them without it.
  if (!cnic.isEmpty() || p.cnicPhotoUrl() || p.cnicPhotoBackUrl())
    rows << LoanInfoRow{QStringLiteral("cnic"), s[Txt::cnicNumber], cnic.isEmpty() ? QStringLiteral("\u2014") : cnic, {}};
  const QString work = loanTrimmed(p.profession());
  if (!work.isEmpty()) rows << LoanInfoRow{QStringLiteral("profession"), loanText(s, "professionLabel", "Work"), work, {}};
  const QString note = loanTrimmed(p.note());
  if (!note.isEmpty()) rows << LoanInfoRow{QStringLiteral("note"), QStringLiteral("Note"), note, {}};
  return rows;
}

QList<LoanPhotoTile> loanCardPhotos(const Strings& s, const db::LoanPerson& p) {
  QList<LoanPhotoTile> tiles;
  if (p.cnicPhotoUrl() && !p.cnicPhotoUrl()->isEmpty()) tiles << LoanPhotoTile{s[Txt::cnicFront], *p.cnicPhotoUrl()};
  if (p.cnicPhotoBackUrl() && !p.cnicPhotoBackUrl()->isEmpty()) tiles << LoanPhotoTile{s[Txt::cnicBack], *p.cnicPhotoBackUrl()};
  return tiles;
}

QList<LoanFieldItem> loanFieldItems(const db::LoanPerson& p) {
  QList<LoanFieldItem> items;
  for (const InvestorField& f : decodeInvestorFields(p.extraJson())) {
    const QString value = f.value.trimmed();
    if (value.isEmpty()) continue;
    // Exactly one of row and photo is filled for each item; rebuild relies on this when it reads
    // photo without a check. For a field of type photo the value is the key of the stored picture,
    // otherwise it is the text to show.
    LoanFieldItem item;
    if (f.type == u"photo") item.photo = LoanPhotoTile{f.label, value};
    else item.row = LoanInfoRow{QStringLiteral("field"), f.label, value, {}};
    items << item;
  }
  return items;
}

QStringList loanGuarantorNames(const db::LoanPerson& p) {
  QStringList names;
  for (const LoanGuarantor& g : decodeLoanGuarantors(p.guarantorsJson()))
    names << (g.name.trimmed().isEmpty() ? QStringLiteral("\u2014") : g.name);
  return names;
}

LoanPersonDetailsScreen::LoanPersonDetailsScreen(ProviderContainer& container, QString personId, QWidget* parent)
    : Screen(parent), container_(&container), personId_(std::move(personId)) {
  setObjectName(QStringLiteral("LoanPersonDetailsScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  edit_ = bar_->addAction(QStringLiteral("loanDetailsEditBtn"), QStringLiteral("round/edit"), QString());
  connect(edit_, &QToolButton::clicked, this, &LoanPersonDetailsScreen::openEdit);
  denied_ = loanLockLabel(this, QStringLiteral("loanDetailsDenied"));
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("loanDetailsBody"));
  body_->setMaximumWidth(720);
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(16, 16, 16, 28);
  column_->setSpacing(10);
  scroll_ = centredScroll(this, body_, QStringLiteral("loanDetailsScroll"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  // The lock label and the scroll area both have stretch 1, but render shows at most one of them,
  // so the visible one gets the space under the bar.
  l->addWidget(denied_, 1);
  l->addWidget(scroll_, 1);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  for (const Provider<bool>* p : {&canSeeLoansProvider, &canManageLoansProvider})
    container.listen(*p, this, [this](bool&) { scheduleRender(); });
  container.listen(
      loanPersonProvider(personId_), this,
      [this](AsyncCell<std::optional<db::LoanPerson>>& cell) {
        // A cell that holds no value counts as no person, so render then hides the body and the
        // edit button.
        person_ = cell.value().valueOr(std::nullopt);
        scheduleRender();
      },
      true);
}

void LoanPersonDetailsScreen::openEdit() {
  AppRouter::instance().pushLocation(QStringLiteral("/loan/") + personId_ + QStringLiteral("/edit"));
}

QStringList LoanPersonDetailsScreen::shownBlocks() const {
  QStringList out;
  // isVisibleTo answers relative to this screen, so the list is also right while the screen itself
  // is not on display. Blocks left in the column behind a hidden scroll area are not reported.
  if (!scroll_->isVisibleTo(this)) return out;
  for (int i = 0; i < column_->count(); ++i)
    if (QWidget* w = column_->itemAt(i)->widget()) out << w->objectName();
  return out;
}

void LoanPersonDetailsScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(s[Txt::details]);
  edit_->setToolTip(loanText(s, "loanEditPerson", "Edit person"));
  const bool allowed = container_->read(canSeeLoansProvider);
  // Content needs permission to see loans, a loaded person and no deletion mark; the edit button
  // also needs permission to manage. With permission but no person, both the label and the body
  // stay hidden.
  const bool live = allowed && person_ && !person_->deletedAt();
  denied_->setVisible(!allowed);
  denied_->setText(allowed ? QString() : loanText(s, "loanNotAllowed", "You do not have permission to see loans."));
  setMutedText(denied_);
  scroll_->setVisible(live);
  edit_->setVisible(live && container_->read(canManageLoansProvider));
  if (!live) {
    // Forgetting the key makes the next live render build the blocks anew. The old ones are only
    // hidden until then.
    shownKey_.clear();
    return;
  }
  rebuild(s);
}

void LoanPersonDetailsScreen::rebuild(const Strings& s) {
  const db::LoanPerson& p = *person_;
  const SkyTokens& t = sky();
  // The key joins the record's update time and id, the brightness and the language. Colours and
  // words are fixed into the widgets as they are made, so a change of theme or language needs new
  // ones, while a render with the same key leaves the blocks untouched.
  const QString key = QStringList{p.updatedAt().toString(Qt::ISODateWithMs), p.id(), QString::number(int(t.brightness)),
                                  QString::number(int(s.language()))}
                          .join(QLatin1Char('|'));
  if (key == shownKey_) return;
  shownKey_ = key;
  // takeAt hands over the layout item but not its widget, so both are disposed of. deleteLater
  // puts the widget's end off to the event loop, so it is not destroyed in the middle of one of
  // its own signals.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  ProviderContainer& c = *container_;

  // The picture and the name.
  const QString photo = loanTrimmed(p.photoUrl());
  QWidget* picture = nullptr;
  if (!photo.isEmpty()) picture = new LoanPictureTile(c, photo, QString(), true, body_);
  else picture = new AvatarCircle(p.name(), 42, std::nullopt, body_);
  picture->setObjectName(QStringLiteral("loanDetailsPicture"));
  picture->setFixedSize(84, 84);
  column_->addWidget(picture, 0, Qt::AlignHCenter);
  auto* name = new QLabel(p.name(), body_);
  name->setObjectName(QStringLiteral("loanDetailsName"));
  name->setAlignment(Qt::AlignCenter);
  name->setWordWrap(true);
  loanInk(name, t.ink, 19, 800);
  column_->addWidget(name);

  // Adds one bordered card for a row: icon, label over value, and a round button if the row has an
  // action. The object name doubles as the id selector of the style sheet, which keeps the border
  // off the labels inside, so it must be valid as a selector.
  auto card = [&](const LoanInfoRow& r, const QString& objectName) {
    auto* w = new QWidget(body_);
    w->setObjectName(objectName);
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                         .arg(objectName, t.card.name(), t.line.name()));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(14, 10, 10, 10);
    h->setSpacing(12);
    if (r.key == u"whatsapp") {
      h->addWidget(new WhatsAppIcon(20, w), 0, Qt::AlignVCenter);
    } else {
      static const QHash<QString, QString> icons{{QStringLiteral("father"), QStringLiteral("outlined/person_outline")},
                                                 {QStringLiteral("phone"), QStringLiteral("round/phone")},
                                                 {QStringLiteral("address"), QStringLiteral("outlined/home")},
                                                 {QStringLiteral("cnic"), QStringLiteral("outlined/badge")},
                                                 {QStringLiteral("profession"), QStringLiteral("outlined/work_outline")},
                                                 {QStringLiteral("note"), QStringLiteral("outlined/note_alt")},
                                                 {QStringLiteral("field"), QStringLiteral("outlined/edit_note")},
                                                 {QStringLiteral("guarantor"), QStringLiteral("outlined/handshake")}};
      auto* icon = new QLabel(w);
      icon->setPixmap(IconRegistry::pixmap(icons.value(r.key, QStringLiteral("outlined/edit_note")), 20, t.muted, devicePixelRatioF()));
      h->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    auto* label = new QLabel(r.label, w);
    loanInk(label, t.muted, 11.5, 600);
    auto* value = new QLabel(r.value, w);
    value->setObjectName(QStringLiteral("loanInfoValue"));
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    loanInk(value, t.ink, 14.5, 600);
    v->addWidget(label);
    v->addWidget(value);
    h->addLayout(v, 1);
    if (!r.action.isEmpty()) {
      auto* b = new QPushButton(w);
      b->setObjectName(QStringLiteral("loanInfoAction_") + r.action);
      b->setFixedSize(40, 40);
      b->setCursor(Qt::PointingHandCursor);
      // Only call is tested for; a non-empty action of another name gets the WhatsApp button, so a
      // new action needs a branch here and in the click handler.
      const bool call = r.action == u"call";
      b->setToolTip(call ? s[Txt::call] : s[Txt::whatsappNumber]);
      b->setAccessibleName(b->toolTip());
      b->setIcon(QIcon(IconRegistry::pixmap(call ? QStringLiteral("round/phone") : QStringLiteral("round/chat"), 20,
                                            call ? money().positive : QColor(0x25, 0xD3, 0x66), devicePixelRatioF())));
      QColor tint = call ? money().positive : QColor(0x25, 0xD3, 0x66);
      tint.setAlphaF(0.14);
      b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 20px; }").arg(tint.name(QColor::HexArgb)));
      // The click comes after the row list is gone, so the handler keeps its own copy of the
      // number.
      const QString number = r.value;
      connect(b, &QPushButton::clicked, this, [this, call, number] {
        if (call) spawn(dialPhone(number), this, QStringLiteral("loan details call"));
        else spawn(openWhatsApp(number), this, QStringLiteral("loan details whatsapp"));
      });
      h->addWidget(b, 0, Qt::AlignVCenter);
    }
    column_->addWidget(w);
  };
  auto photoRow = [&](const QList<LoanPhotoTile>& tiles, const QString& objectName) {
    auto* row = new QWidget(body_);
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(11);
    for (const LoanPhotoTile& tile : tiles) {
      auto* w = new LoanPictureTile(c, tile.key, tile.caption, false, row);
      w->setObjectName(QStringLiteral("loanPhotoTile"));
      w->setFixedHeight(90);
      h->addWidget(w, 1);
    }
    // A single tile shares the row with a stretch of equal weight and so takes about half the
    // width, much as it would beside a second one.
    if (tiles.size() == 1) h->addStretch(1);
    column_->addWidget(row);
  };

  int n = 0;
  for (const LoanInfoRow& r : loanInfoRows(s, p)) {
    // One counter runs over all rows, so names stay distinct when a key repeats: a father and two
    // phones give loanInfo_father_0, loanInfo_phone_1 and loanInfo_phone_2.
    card(r, QStringLiteral("loanInfo_%1_%2").arg(r.key).arg(n++));
    if (r.key == u"cnic") {
      const QList<LoanPhotoTile> cards = loanCardPhotos(s, p);
      if (!cards.isEmpty()) photoRow(cards, QStringLiteral("loanCardPhotos"));
    }
  }
  // Rows and pictures share this counter, which gives the place among the shown fields: text,
  // picture, text become loanField_0, loanFieldPhoto_1 and loanField_2.
  int f = 0;
  for (const LoanFieldItem& item : loanFieldItems(p)) {
    if (item.row) card(*item.row, QStringLiteral("loanField_%1").arg(f++));
    else photoRow({*item.photo}, QStringLiteral("loanFieldPhoto_%1").arg(f++));
  }
  const QStringList guarantors = loanGuarantorNames(p);
  if (!guarantors.isEmpty()) {
    auto* head = new QLabel(s[Txt::guarantors], body_);
    head->setObjectName(QStringLiteral("loanDetailsGuarantors"));
    loanInk(head, t.ink, 15, 800);
    head->setContentsMargins(2, 8, 0, 0);
    column_->addWidget(head);
    int g = 0;
    for (const QString& who : guarantors)
      card(LoanInfoRow{QStringLiteral("guarantor"), loanText(s, "loanGuarantor", "Guarantor"), who, {}},
           QStringLiteral("loanGuarantorRow_%1").arg(g++));
  }
  // Takes up the spare height so that the blocks stay at the top; the clearing loop removes it on
  // the next build.
  column_->addStretch(1);
}

void registerLoanPersonDetailsScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("LoanPersonDetailsScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new LoanPersonDetailsScreen(c, m.args.str(QStringLiteral("id")), parent);
                 });
}

}  // namespace qirvane
