/*
 * Frames the payment plan's editor in a titled card and relays its edits. The constructor builds
 * only the card; showPanel fills its slot later from the draft, and until then render has nothing
 * to update.
 */
#include "screens/quotes/budget_payment_section.h"

#include "l10n/locale_controller.h"
#include "screens/quotes/budget_form_parts.h"
#include "screens/quotes/budget_page_draft.h"
#include "screens/quotes/budget_payment_panel.h"
#include "ui/kit/text_label.h"

#include <QVBoxLayout>

BudgetPaymentSection::BudgetPaymentSection(ApiService &api, const BudgetPageDraft &draft, QWidget *parent,
                                           QVBoxLayout *sections)
    : QObject(parent), m_api(api), m_draft(draft), m_parent(parent) {
    // The title, caption and slot come back through these pointers for retranslate and showPanel
    // to use.
    budget_form::panel(parent, sections, ColorRole::Primary, &m_title, &m_caption, &m_slot);
}

void BudgetPaymentSection::showPanel(Cents total) {
    // A second call keeps the panel already there, so a plan being edited is not replaced by the
    // draft's.
    if (m_panel)
        return;
    m_panel = new BudgetPaymentPanel(m_api, m_draft.paymentTermsLabel, m_draft.paymentInstalments, m_parent);
    connect(m_panel, &BudgetPaymentPanel::changed, this,
            [this](const std::optional<QString> &label, const QList<PaymentInstalment> &instalments) {
                emit planChanged(label, instalments);
            });
    m_slot->addWidget(m_panel);
    m_panel->show();
    // The panel's constructor takes no total, so its first one arrives here.
    m_panel->setTotal(total, m_draft.currency);
}

void BudgetPaymentSection::retranslate() {
    m_title->setText(tr2(QStringLiteral("Forma de pago"), QStringLiteral("Payment")));
    m_caption->setText(tr2(QStringLiteral("Cómo se paga lo cotizado. Aparece en el contrato que firma el cliente."),
                           QStringLiteral("How the quote gets paid. It appears on the contract the customer signs.")));
}

void BudgetPaymentSection::render(Cents total) {
    if (m_panel)
        m_panel->setTotal(total, m_draft.currency);
}
