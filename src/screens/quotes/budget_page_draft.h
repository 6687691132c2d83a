#pragma once

#include "models/quotes.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The quote as the builder page holds it while it is written, and what the
// page is doing: what the builder's sections draw from. The page alone
// changes it; a section reads it when it draws and reports what the user
// did. Texts typed word by word (the name, the service, the lines) stay in
// their fields, where a redraw would only fight the caret; the rate is held
// here, as the summary prices the quote in the book's currency with it.
struct BudgetPageDraft {
    QString kind;
    QString status = QStringLiteral("draft");
    bool onBooks = false;
    std::optional<QString> signerName;
    QDate date;
    std::optional<QDate> eventDate;
    QString currency;
    // The book's own currency, as the session last gave it.
    QString homeCurrency;
    QString rateText = QStringLiteral("1");
    std::optional<QString> rateNote;
    bool fetchingRate = false;
    bool chargeExpenses = false;
    std::optional<QString> paymentTermsLabel;
    QList<PaymentInstalment> paymentInstalments;

    bool loading = false;
    bool loadFailed = false;
    bool busy = false;
    // The page is narrower than a line's fields side by side.
    bool narrow = false;
    // The margin field and its reuse button go one over the other.
    bool stackMargin = false;

    bool isProduct() const { return kind == u"product"; }
    bool isPosted() const { return status == u"posted"; }
    // Approved, recorded or on the books: no more edits.
    bool isLocked() const { return status == u"approved" || status == u"posted" || onBooks; }
    bool isForeign() const { return currency != homeCurrency; }
};
