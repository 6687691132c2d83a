/*
 * Lists the saved payment rules as cards and opens the edit sheet for the one clicked. load() puts
 * the fetched list in m_terms or sets the error, and render() then picks what the page shows, with
 * cardCount() and cardAt() supplying the cards from m_terms. After a change in the sheet the whole
 * list is fetched again; no card is patched in place.
 */
#include "screens/quotes/payment_terms_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "l10n/locale_controller.h"
#include "screens/quotes/budget_figures.h"
#include "screens/quotes/edit_payment_term_sheet.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

// A missing or empty note leaves the percent alone, and a rule with no instalments gives an empty
// string.
QString PaymentTermsScreen::summary(const PaymentTerm &term) {
    QStringList parts;
    for (const PaymentInstalment &s : term.instalments) {
        QString part = budget_figures::trimZeros(s.percent) + QLatin1Char('%');
        if (s.note && !s.note->isEmpty())
            part += QLatin1Char(' ') + *s.note;
        parts << part;
    }
    return parts.join(QStringLiteral("  ·  "));
}

PaymentTermsScreen::PaymentTermsScreen(ApiService &api, QWidget *parent)
    : ListPage(QStringLiteral("paymentTerms"), QStringLiteral("event_repeat"), parent), m_api(api) {
    setObjectName(QStringLiteral("paymentTermsScreen"));
    grid()->setSpacing(Metrics::kSpace10);
    // render() has to run as well as retranslate(), because the texts of the empty page are built
    // there.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
}

void PaymentTermsScreen::retranslate() {
    appBar()->setTitle(tr2(QStringLiteral("Reglas de pago"), QStringLiteral("Payment rules")));
}

void PaymentTermsScreen::load() {
    // Drops the error of an earlier load so that it cannot outlive a success; m_terms is left as
    // it is.
    setError(std::nullopt);
    QPointer<PaymentTermsScreen> self(this);
    m_load = m_api.quotes().fetchPaymentTerms(this, [self](Result<QList<PaymentTerm>> r) {
        if (!self)
            return;
        if (r.ok())
            self->m_terms = r.value();
        else
            self->setError(errorText(r.error()));
        self->render();
        emit self->loaded();
    });
}

void PaymentTermsScreen::edit(const PaymentTerm &term) {
    QPointer<PaymentTermsScreen> self(this);
    // A dismissed sheet reports false and costs no fetch.
    EditPaymentTermSheet::show(m_api, this, term, this, [self](bool changed) {
        if (self && changed)
            self->load();
    });
}

// Gives 0 until the first answer. cardAt() dereferences m_terms untested, so its index must lie
// below this count.
int PaymentTermsScreen::cardCount() const { return m_terms ? int(m_terms->size()) : 0; }

QWidget *PaymentTermsScreen::cardAt(int index) { return card(m_terms->at(index), grid()); }

void PaymentTermsScreen::render() {
    setEmptyTexts(QStringLiteral("event_repeat"),
                  tr2(QStringLiteral("Aún no has guardado reglas"), QStringLiteral("No rules saved yet")),
                  tr2(QStringLiteral("Arma una forma de pago dentro de una cotización y guárdala para reusarla."),
                      QStringLiteral("Build a payment split inside a quote and save it to reuse it.")));
    // A failed reload wins even over a list already on view.
    showList(!m_terms && !error(), error(), m_terms && m_terms->isEmpty());
}

QWidget *PaymentTermsScreen::card(const PaymentTerm &term, QWidget *parent) {
    QPointer<PaymentTermsScreen> self(this);
    // The rule is captured by copy, since a reload replaces m_terms while this card may still be
    // on view.
    auto *box = new ClickCard(parent, [self, term] {
        if (self)
            self->edit(term);
    });
    box->setObjectName(QStringLiteral("term_%1").arg(term.id.value_or(0)));
    box->setAccessibleName(term.label);
    QVBoxLayout *inside = box->body();
    inside->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace14);
    auto *line = new QHBoxLayout;
    line->setSpacing(Metrics::kSpace12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *name = new TextLabel(term.label, TextStyle::BodyStrong, ColorRole::Text, box);
    name->setObjectName(QStringLiteral("termLabel"));
    texts->addWidget(name);
    auto *split = new ElidedText(summary(term), TextStyle::Small, ColorRole::Muted, box);
    split->setObjectName(QStringLiteral("termSummary"));
    texts->addWidget(split);
    line->addLayout(texts, 1);
    line->addWidget(new IconView(QStringLiteral("chevron_right"), Metrics::kIconLarge, ColorRole::Hint, box), 0,
                    Qt::AlignVCenter);
    inside->addLayout(line);
    return box;
}
