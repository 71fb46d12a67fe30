#pragma once
// The user actions of the crash test, shared by the worker that performs them and
// the test that checks what a killed worker left behind.
#include <QString>
#include <QUuid>

namespace qirvane::crash {

enum class Kind { openKhata, sale, splitPayment, trash, restore };

// Action i: every fifth opens a khata; then a sale on credit, a payment split over
// two wallets, the trash of that payment and its restore.
inline Kind kindOf(int i) { return Kind(i % 5); }

// Stable ids, so a check knows what each action wrote.
inline QString idFor(const char* what, int i) {
  static const QUuid ns = QUuid::fromString(QStringLiteral("{5b0e1c2a-7d44-4c1e-9f0e-2a3b4c5d6e7f}"));
  return QUuid::createUuidV5(ns, QString::fromLatin1(what) + QLatin1Char('-') + QString::number(i))
      .toString(QUuid::WithoutBraces);
}
// The khata an action writes to: the one opened by the last opening action.
inline int khataActionOf(int i) { return i - i % 5; }
inline QString khataMarker(int i) { return QStringLiteral("crash-khata-") + QString::number(khataActionOf(i)); }
// The payment the trash and restore actions act on.
inline QString paymentOf(int i) { return idFor("entry", i - i % 5 + 2); }

inline qint64 saleAmount(int i) { return 1000 + (i * 37) % 900; }
inline qint64 cashPart(int i) { return 100 + (i * 13) % 300; }
inline qint64 bankPart(int i) { return 200 + (i * 29) % 400; }

}  // namespace qirvane::crash
