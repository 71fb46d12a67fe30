#pragma once
// The cards of the document settings form as data: which cards each document type
// shows, in form order, and for every control its kind, text, the configuration field
// and stored key it writes, its default and when it shows. The form draws these rows;
// nothing about a card is decided anywhere else. Fixed English texts.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/pdf/pdf_doc_config.h"

namespace qirvane {

enum class DocCtl {
  toggle,          // a switch on `field` (or `headerField`)
  note,            // an explanatory line
  designTiles,     // "Cards" / "Slim rows" (wallet_compact_style)
  businessLink,    // opens the business profile
  signatureChips,  // none / digital / line (signature_mode + footer_show_signature)
  signatureTile,   // the user's own signature
  signatureNote,   // the line that explains the chosen signature
  stampCard,       // the business's own stamp and its switch
  stampColours,    // the four swatches of the round marks (stamp_color)
  footerNote,      // the footer note editor
  terms,           // the terms editor
  extraTable,      // the extra info table editors
  paperChips,      // paper sizes (paper_size)
  accentPicker,    // seven accent swatches (accent_color)
};

enum class DocSection { page, signing, footer };

struct DocControl {
  DocCtl kind = DocCtl::toggle;
  QString label;  // the switch's label or the note's text
  QString key;    // stored key; "header/<key>" for header switches
  bool pdf::PdfDocConfig::*field = nullptr;
  bool pdf::PdfHeaderConfig::*headerField = nullptr;
  bool defaultOn = false;
  QStringList flippedFor;  // types whose default is the opposite of defaultOn
  bool inset = false;
  QStringList onlyFor;  // empty: every type of the card
  std::function<bool(const pdf::PdfDocConfig&)> shownWhen;  // empty: always

  bool defaultFor(const QString& docType) const { return flippedFor.contains(docType) ? !defaultOn : defaultOn; }
  bool appliesTo(const QString& docType) const { return onlyFor.isEmpty() || onlyFor.contains(docType); }
  bool shown(const pdf::PdfDocConfig& c) const { return !shownWhen || shownWhen(c); }
  bool value(const pdf::PdfDocConfig& c) const;
  pdf::PdfDocConfig with(const pdf::PdfDocConfig& c, bool on) const;
};

struct DocCard {
  QString title;
  QString subtitle;
  QString icon;
  DocSection section = DocSection::page;
  QStringList types;
  QList<DocControl> controls;
};

// Every card in form order.
const QList<DocCard>& docSettingsCards();
// The cards one document type shows, in order, with only the controls that apply to it.
QList<DocCard> docSettingsCardsFor(const QString& docType);
QString docSectionTitle(DocSection s);

// Choice rows of the form: (stored value, label).
using DocChoice = QPair<QString, QString>;
QList<DocChoice> docPaperChoices(const QString& docType);
// The paper chip shown as selected: the stored value when offered, "80mm" for the
// older "roll80", otherwise the first offered value (the stored value stays).
QString docNormPaper(const QString& docType, const QString& paperSize);
const QList<DocChoice>& docSignatureChoices();
QString docSignatureNote(const QString& mode);
pdf::PdfDocConfig withSignatureMode(const pdf::PdfDocConfig& c, const QString& mode);
// (value, name) of the accent swatches; the colour of "" is 0369A1.
const QList<DocChoice>& docAccentChoices();
QColor docHexColor(const QString& hex);
// (key, colour) of the stamp-colour swatches; "" is the red default.
const QList<QPair<QString, QColor>>& docStampColours();
// "rows" when the style is "rows", otherwise "cards".
QString docDesignKey(const QString& style);

}  // namespace qirvane
