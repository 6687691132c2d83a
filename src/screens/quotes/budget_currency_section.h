#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Button;
class QVBoxLayout;
class QWidget;
class TextField;
class TextLabel;
struct BudgetPageDraft;

namespace budget_currency_section {
class CurrencyChip;
} // namespace budget_currency_section

// The quote's currency: chips for the book's own and the usual ones, a last
// chip that lists the others, and, for a currency not the book's, the rate
// into the book's currency with a way to look it up and where it came from.
// It draws from the page's draft and reports what the user chose or typed.
class BudgetCurrencySection : public QObject {
    Q_OBJECT
public:
    BudgetCurrencySection(const BudgetPageDraft &draft, QWidget *parent, QVBoxLayout *sections);

    // The currencies on the chips, the quote's own among them.
    QStringList shown() const;
    // Lists the currencies not on a chip, beside the last chip.
    void pickOther();

    void retranslate();
    void render();

signals:
    void chosen(const QString &code);
    void fetchAsked();
    void rateEdited(const QString &text);

private:
    void setupRate(QVBoxLayout *column);

    const BudgetPageDraft &m_draft;
    QWidget *m_parent;
    TextLabel *m_title = nullptr;
    QList<budget_currency_section::CurrencyChip *> m_chips;
    budget_currency_section::CurrencyChip *m_otherChip = nullptr;
    QWidget *m_rateBox = nullptr;
    TextLabel *m_rateLine = nullptr;
    TextField *m_rate = nullptr;
    Button *m_fetch = nullptr;
    TextLabel *m_rateNote = nullptr;
};
