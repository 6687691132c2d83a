#pragma once

#include "screens/quotes/budget_figures.h"

#include <QList>
#include <QObject>
#include <QString>

class BudgetLineRow;
class Button;
class ElidedText;
class LabelledRow;
class QBoxLayout;
class QVBoxLayout;
class QWidget;
class TextField;
class TextLabel;
struct Budget;
struct BudgetDraft;
struct BudgetPageDraft;
struct ServiceSuggestion;

namespace budget_lines_section {
class TotalBand;
} // namespace budget_lines_section

// The money half of the quote builder: the service (or products) with the
// margin over cost, the extras, and the costs with the switch that bills
// them. It owns these cards and their lines, draws the rest from the page's
// draft, and only reports what the user asked; the page decides.
class BudgetLinesSection : public QObject {
    Q_OBJECT
public:
    enum class List { Items, Extras, Expenses };

    // The cards go into sections, the builder's column of cards.
    BudgetLinesSection(const BudgetPageDraft &draft, QWidget *parent, QVBoxLayout *sections);

    QList<budget_figures::Line> lines(List list) const;
    // Every line of every list holds nothing.
    bool isEmpty() const;
    QString serviceLabel() const;
    // The margin as typed; blank when none was.
    QString marginText() const;

    // A loaded quote's service, margin and lines.
    void fill(const Budget &budget);
    // The assistant's service and lines, in place of what the lists held.
    void takeDraft(const BudgetDraft &draft);
    BudgetLineRow *add(List list);
    // A list that had lines never shows none: the last one out leaves an empty one.
    bool remove(List list, int index);
    // A picked service writes its name, and its margin when it comes with one.
    void useService(const ServiceSuggestion &service);
    bool useExpense(List list, int index, const ServiceSuggestion &expense);
    // Prices every item and extra by the margin over its cost.
    void applyMargin();
    // Marks a service without a name and lines without a concept.
    bool validate();
    // Marks the first costs line that is named or costed but not both; false
    // when every one is whole.
    bool markIncompleteExpense();
    // The page's width changed between wide and narrow.
    void relayout();

    void retranslate();
    void render();

signals:
    // Anything it holds changed.
    void edited();
    // Enter in a line's field.
    void submitted();
    void marginEdited();
    void addAsked(List list);
    void removeAsked(List list, int index);
    void serviceAsked();
    void expenseAsked(List list, int index);
    void chargeToggled(bool on);

private:
    void setupService();
    void setupExtras();
    void setupExpenses();
    QList<BudgetLineRow *> &rowsOf(List list);
    const QList<BudgetLineRow *> &rowsOf(List list) const;
    QVBoxLayout *boxOf(List list) const;
    void clear(List list);
    void reprice(List list, BudgetLineRow *row);
    void renderRows();
    void renderBands();
    QString m(Cents amount) const;

    const BudgetPageDraft &m_draft;
    QWidget *m_parent;
    QVBoxLayout *m_sections;

    // Service or products.
    TextLabel *m_serviceTitle = nullptr;
    TextLabel *m_serviceCaption = nullptr;
    QWidget *m_serviceNameBox = nullptr;
    ElidedText *m_serviceLabelLabel = nullptr;
    TextField *m_serviceLabel = nullptr;
    ElidedText *m_marginLabel = nullptr;
    TextField *m_margin = nullptr;
    QWidget *m_marginBox = nullptr;
    // Side by side with the reuse button; one over the other on a narrow window.
    QBoxLayout *m_marginRow = nullptr;
    Button *m_reuseService = nullptr;
    TextLabel *m_marginNote = nullptr;
    TextLabel *m_itemsHeader = nullptr;
    TextLabel *m_itemsCaption = nullptr;
    QVBoxLayout *m_itemsBox = nullptr;
    Button *m_addItem = nullptr;
    budget_lines_section::TotalBand *m_itemsBand = nullptr;
    // Extras.
    QWidget *m_extrasPanel = nullptr;
    TextLabel *m_extrasTitle = nullptr;
    TextLabel *m_extrasCaption = nullptr;
    QVBoxLayout *m_extrasBox = nullptr;
    Button *m_addExtra = nullptr;
    budget_lines_section::TotalBand *m_extrasBand = nullptr;
    // Costs.
    TextLabel *m_expensesTitle = nullptr;
    TextLabel *m_expensesCaption = nullptr;
    LabelledRow *m_chargeRow = nullptr;
    QVBoxLayout *m_expensesBox = nullptr;
    Button *m_addExpense = nullptr;

    QList<BudgetLineRow *> m_items;
    QList<BudgetLineRow *> m_extras;
    QList<BudgetLineRow *> m_expenses;
};
