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
#include "ui/kit/empty_state.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/refresh_keys.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

namespace {} // namespace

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

PaymentTermsScreen::PaymentTermsScreen(ApiService &api, QWidget *parent) : QWidget(parent), m_api(api) {
    setObjectName(QStringLiteral("paymentTermsScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setupHeader();
    setupBody();
    addRefreshKeys(this, [this] { load(); });
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
}

void PaymentTermsScreen::retranslate() {
    m_appBar->setTitle(tr2(QStringLiteral("Reglas de pago"), QStringLiteral("Payment rules")));
}

void PaymentTermsScreen::setupHeader() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar(QString(), this);
    outer->addWidget(m_appBar);
}

void PaymentTermsScreen::setupBody() {
    m_body = new ListPageBody(QStringLiteral("paymentTerms"), QStringLiteral("event_repeat"), this);
    connect(m_body, &ListPageBody::retry, this, &PaymentTermsScreen::load);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_body, 1);
    m_grid = new CardGrid(m_body->content());
    m_grid->setSpacing(Metrics::kSpace10);
    m_grid->followWidth(this);
    m_body->contentLayout()->addWidget(m_grid);
}

void PaymentTermsScreen::load() {
    m_error.reset();
    QPointer<PaymentTermsScreen> self(this);
    m_load = m_api.quotes().fetchPaymentTerms(this, [self](Result<QList<PaymentTerm>> r) {
        if (!self)
            return;
        if (r.ok())
            self->m_terms = r.value();
        else
            self->m_error = errorText(r.error());
        self->render();
        emit self->loaded();
    });
}

void PaymentTermsScreen::edit(const PaymentTerm &term) {
    QPointer<PaymentTermsScreen> self(this);
    EditPaymentTermSheet::show(m_api, this, term, this, [self](bool changed) {
        if (self && changed)
            self->load();
    });
}

void PaymentTermsScreen::render() {
    EmptyState *state = m_body->emptyState();
    state->setIconName(QStringLiteral("event_repeat"));
    state->setTitle(tr2(QStringLiteral("Aún no has guardado reglas"), QStringLiteral("No rules saved yet")));
    state->setMessage(tr2(QStringLiteral("Arma una forma de pago dentro de una cotización y guárdala para reusarla."),
                          QStringLiteral("Build a payment split inside a quote and save it to reuse it.")));
    // A failed reload wins even over a list already on view.
    m_body->showState(!m_terms && !m_error, m_error, m_terms && m_terms->isEmpty());
    QList<QWidget *> cards;
    if (m_body->state() == ListPageBody::State::Content)
        for (const PaymentTerm &t : *m_terms)
            cards.append(card(t, m_grid));
    m_grid->setCards(cards);
}

QWidget *PaymentTermsScreen::card(const PaymentTerm &term, QWidget *parent) {
    QPointer<PaymentTermsScreen> self(this);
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
