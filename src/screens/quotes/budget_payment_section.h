#pragma once

#include "models/quotes.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ApiService;
class BudgetPaymentPanel;
class QVBoxLayout;
class QWidget;
class TextLabel;
struct BudgetPageDraft;

// The payment plan's card, between the costs and the summary: the plan's
// editor with the quote's total and currency, reporting every change.
class BudgetPaymentSection : public QObject {
    Q_OBJECT
public:
    BudgetPaymentSection(ApiService &api, const BudgetPageDraft &draft, QWidget *parent, QVBoxLayout *sections);

    // The editor, once the quote it edits is there.
    BudgetPaymentPanel *panel() const { return m_panel; }
    // The editor reads the draft's plan once, so it comes only when the quote is there.
    void showPanel(Cents total);

    void retranslate();
    // The shares' amounts follow the total and the currency as they change.
    void render(Cents total);

signals:
    void planChanged(const std::optional<QString> &label, const QList<PaymentInstalment> &instalments);

private:
    ApiService &m_api;
    const BudgetPageDraft &m_draft;
    QWidget *m_parent;
    TextLabel *m_title = nullptr;
    TextLabel *m_caption = nullptr;
    QVBoxLayout *m_slot = nullptr;
    BudgetPaymentPanel *m_panel = nullptr;
};
