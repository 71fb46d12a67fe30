#pragma once
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace qirvane {

// The largest amount typed input can produce: 9,999,999,999.99 rupees.
inline constexpr qint64 kMaxTypedPaisa = 999'999'999'999;

// An amount of paisa as display text: "Rs 1,234.50" style, "−" (U+2212) for a
// negative amount (in front of the symbol), decimals only when there are paisa.
// "PKR" shows "Rs", "INR" shows "₹" with Indian grouping (12,34,567), any other
// code shows itself. Allocates only the result.
QString formatPaisa(qint64 paisa, QStringView currency = u"PKR", bool withSymbol = true);

// formatPaisa with the symbol and an ASCII "-" instead of "−": for text that leaves
// the screen (PDF, CSV, spreadsheets, shared plain text).
QString formatPaisaAscii(qint64 paisa, QStringView currency = u"PKR");

// formatPaisa with the symbol, dropping a final "0" after the decimal point (Rs 12.5).
QString formatPaisaTenths(qint64 paisa, QStringView currency);

// Reads a typed amount. Never fails: unreadable text is 0; only digits and "." count
// (a minus sign is dropped, not honoured); the result is capped at kMaxTypedPaisa.
qint64 paisaFromText(QStringView text);

// Rupees for an edit field: plain number, no symbol, no grouping ("12.5", "1").
QString rupeesFromPaisa(qint64 paisa);

// A quantity: whole numbers without decimals, else the shortest exact decimal form.
QString formatQty(double quantity);

}  // namespace qirvane
