#pragma once

#include "api/tax_api.h"
#include "models/tax.h"
#include "ui/theme.h"

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;
class TextLabel;

// The lower half of the SUNAT screen: the receipts the server issued, as a
// tally by state and a card for each of the latest 30, with the state of its
// filing and of its withdrawal, SUNAT's reasons, and the card's actions.
// It keeps no state: the screen hands it the counts and the receipts.
class IssuedReceiptsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShown = 30;

    explicit IssuedReceiptsSection(QWidget *parent = nullptr);

    // currency: the book's, for a receipt that does not name its own.
    void setReceipts(const TaxCounts &counts, const QList<TaxDocument> &documents, const QString &currency);
    // A narrow page puts a card's buttons under its pills.
    void setNarrow(bool narrow);

    // "12 aceptado · 2 por enviar"; empty when no counted state has any.
    static QString tally(const TaxCounts &counts);
    // The word and colour of a receipt's state, "To send" for any word not known.
    static QString statusWord(const QString &status);
    static ColorRole statusRole(const QString &status);
    // Why the receipt is as it is: a refused or pending withdrawal, else SUNAT's answer or the last error.
    static QString explanation(const TaxDocument &doc);

signals:
    void viewRequested(const TaxDocument &doc);
    void shareRequested(const TaxDocument &doc);
    void retryRequested(const TaxDocument &doc);

private:
    void drawCards();
    QWidget *card(const TaxDocument &doc, const QString &currency);
    void addActions(const TaxDocument &doc, QWidget *card, QVBoxLayout *column);
    void retranslate();

    TextLabel *m_heading;
    TextLabel *m_tally;
    TextLabel *m_empty;
    QVBoxLayout *m_cards;
    TaxCounts m_counts;
    QList<TaxDocument> m_documents;
    QString m_currency;
    bool m_narrow = false;
};
