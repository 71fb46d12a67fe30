/*
 * Builds the extra-field form in code, runs it as a coroutine and turns what the user left in it
 * into an optional choice. The widgets all belong to the dialog, and the inputs are read only once
 * runDialog has given its result. The picked type lives outside the widgets, in a shared string
 * that the type selector's callback writes. The dialog itself is held through a QPointer, because
 * it can be destroyed while the coroutine waits.
 */
#include "features/common/money/extra_field_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/l10n/language_notifier.h"
#include "features/common/kit/control_support.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
// Works on a copy of the widget's palette and puts it back, so the other colour roles keep their
// values.
void ink(QWidget* w, const QColor& c, qreal px, int weight) {
  w->setFont(walletFont(px, weight));
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}
}  // namespace

// The braces fill ExtraFieldTexts by position. All nine members are QStrings, so two swapped
// entries would still compile and show the wrong words; keep this order equal to the struct's.
ExtraFieldTexts extraFieldTexts(const Strings& s, QString forAll) {
  return {s[Txt::addExtraField], s[Txt::fieldName], s[Txt::pType], s[Txt::text], QStringLiteral("Number"), QStringLiteral("Photo"),
          std::move(forAll), s[Txt::cancel], s[Txt::save]};
}

// The texts and the prefix come by value, so the coroutine holds its own strings across the wait.
QCoro::Task<std::optional<ExtraFieldChoice>> askExtraField(QWidget* parent, ExtraFieldTexts texts, QString namePrefix) {
  QPointer<QDialog> dlg = new QDialog(parent);
  dlg->setObjectName(namePrefix + QStringLiteral("AddFieldDialog"));
  dlg->setWindowTitle(texts.title);
  paintCanvas(dlg);
  auto* col = new QVBoxLayout(dlg);
  col->setContentsMargins(20, 18, 20, 16);
  col->setSpacing(10);
  auto* title = new QLabel(texts.title, dlg);
  ink(title, sky().ink, 17, 800);
  col->addWidget(title);
  // The input's label stands over it and stays while the name is typed.
  auto* nameLabel = new AutoText(controls::labelContent(texts.nameHint, controls::fontPx(12.5, 600), sky().muted, 1), dlg);
  nameLabel->setObjectName(namePrefix + QStringLiteral("FieldNameLabel"));
  col->addWidget(nameLabel);
  auto* name = new QLineEdit(dlg);
  name->setObjectName(namePrefix + QStringLiteral("FieldName"));
  name->setPlaceholderText(texts.nameHint);
  name->setAccessibleName(texts.nameHint);
  name->setMinimumHeight(44);
  col->addWidget(name);
  auto* caption = new QLabel(texts.typeCaption, dlg);
  ink(caption, sky().muted, 12.5, 600);
  col->addWidget(caption);
  // Starts as "text", the same value the selector is given as its selection, so saving without
  // touching the selector yields "text".
  auto type = std::make_shared<QString>(QStringLiteral("text"));
  // The callback needs the selector, which does not exist until its constructor returns. It
  // captures this empty holder instead, which is filled right after construction. The inner
  // QPointer does not own the selector.
  auto typesRef = std::make_shared<QPointer<CalcSegmented>>();
  auto* types = new CalcSegmented({{QStringLiteral("round/text_fields"), texts.text, QStringLiteral("text")},
                                   {QStringLiteral("round/tag"), texts.number, QStringLiteral("number")},
                                   {QStringLiteral("outlined/photo_camera"), texts.photo, QStringLiteral("photo")}},
                                  *type,
                                  [type, typesRef](const QVariant& v) {
                                    *type = v.toString();
                                    if (*typesRef) (*typesRef)->setSelected(v);
                                  },
                                  dlg);
  *typesRef = types;
  types->setObjectName(namePrefix + QStringLiteral("FieldType"));
  col->addWidget(types);
  auto* forAll = new QCheckBox(texts.forAll, dlg);
  forAll->setObjectName(namePrefix + QStringLiteral("FieldForAll"));
  col->addWidget(forAll);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(texts.cancel, dlg);
  cancel->setObjectName(namePrefix + QStringLiteral("FieldCancel"));
  auto* ok = new QPushButton(texts.save, dlg);
  ok->setObjectName(namePrefix + QStringLiteral("FieldSave"));
  ok->setDefault(true);
  QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  col->addLayout(buttons);
  // Leaves 32 px of the parent's width free, then keeps the minimum between 280 and 420: a parent
  // of 360 gives 328, one of 300 gives 268 and so 280, one of 1000 gives 420.
  const int room = parent ? parent->width() - 32 : 420;
  dlg->setMinimumWidth(std::min(420, std::max(280, room)));
  name->setFocus();
  auto running = runDialog(dlg);
  const int result = co_await running;
  // A dialog destroyed during the wait takes the name input and the checkbox with it, so this must
  // come before they are read.
  if (!dlg) co_return std::nullopt;
  // Read while the widgets still exist; the dialog is handed to deleteLater only afterwards.
  const ExtraFieldChoice choice{name->text().trimmed(), *type, forAll->isChecked()};
  dlg->deleteLater();
  // A name of spaces alone trims to empty and ends like a cancel, even after Save.
  if (result != QDialog::Accepted || choice.label.isEmpty()) co_return std::nullopt;
  co_return choice;
}

}  // namespace qirvane
