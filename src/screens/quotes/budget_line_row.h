#pragma once

#include "screens/quotes/budget_figures.h"
#include "ui/theme.h"

#include <QWidget>

class IconButton;
class QHBoxLayout;
class TextField;
class TextLabel;

// One editable line of a quote: the concept over a row of unit cost, unit
// price and quantity, and a footer with what the line costs and charges and
// the buttons that refill it from a template or remove it.
class BudgetLineRow : public QWidget {
    Q_OBJECT
public:
    explicit BudgetLineRow(ColorRole accent, QWidget *parent = nullptr);

    budget_figures::Line texts() const;
    // Written, not typed: nothing is repriced (each change is still heard).
    void setTexts(const budget_figures::Line &line);
    void setLabelText(const QString &text);
    void setCostText(const QString &text);
    void setPriceText(const QString &text);

    // Object names "<prefix>Label<index>", "<prefix>Cost<index>" and so on.
    void setNames(const QString &prefix, int index);
    void setConcept(const QString &label, const QString &hint);
    // Says under the concept field that it is missing; typing a concept clears it.
    void markUnnamed();
    // Marks a cost or price that is no amount; false when one is. Typing in it clears the mark.
    bool checkAmounts();
    // Marks what a line that is named or costed but not both lacks, its
    // concept or its cost (the words are the form's); typing there clears it.
    void markIncomplete(bool incomplete);
    void focusConcept();
    void setCurrency(const QString &code);
    void setPriceShown(bool shown);
    void setNarrow(bool narrow);
    // The footer's text, red when the line loses money; posted hides the buttons.
    void setFooter(const QString &text, bool losing, bool posted, bool busy);
    void retranslate();

signals:
    // Any of the four texts changed, typed or written.
    void changed();
    // The user typed in the unit cost.
    void costEdited();
    void reuseClicked();
    void removeClicked();
    // Enter in any of its fields.
    void submitted();

private:
    TextField *moneyField();

    ColorRole m_accent;
    TextField *m_label;
    TextField *m_cost;
    TextField *m_price;
    TextField *m_qty;
    QHBoxLayout *m_numbers;
    QWidget *m_footer;
    TextLabel *m_footerText;
    IconButton *m_reuse;
    IconButton *m_remove;
    bool m_narrow = false;
};
