#include "screens/quotes/payment_terms_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "l10n/locale_controller.h"
#include "screens/quotes/edit_payment_term_sheet.h"
#include "screens/quotes/quote_numbers.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/card.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/refresh_keys.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

namespace {

// A rule's card: a click (or Enter) opens it.
class TermCard : public Card {
public:
    TermCard(QWidget *parent, std::function<void()> open) : Card(parent), m_open(std::move(open)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton)
            return event->accept();
        Card::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
        Card::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_open)
            return m_open();
        Card::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
};

} // namespace

QString PaymentTermsScreen::summary(const PaymentTerm &term) {
    QStringList parts;
    for (const PaymentInstalment &s : term.instalments) {
        QString part = trimZeros(s.percent) + QLatin1Char('%');
        if (s.note && !s.note->isEmpty())
            part += QLatin1Char(' ') + *s.note;
        parts << part;
    }
    return parts.join(QStringLiteral("  ·  "));
}

PaymentTermsScreen::PaymentTermsScreen(ApiService &api, QWidget *parent) : Page(QString(), parent), m_api(api) {
    setObjectName(QStringLiteral("paymentTermsScreen"));
    body()->setSpacing(Metrics::kSpace10);
    setupStates();
    setupList();
    addRefreshKeys(this, [this] { load(); });
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
    render();
}

void PaymentTermsScreen::retranslate() {
    appBar()->setTitle(tr2(QStringLiteral("Reglas de pago"), QStringLiteral("Payment rules")));
    m_empty->setTitle(tr2(QStringLiteral("Aún no has guardado reglas"), QStringLiteral("No rules saved yet")));
    m_empty->setMessage(tr2(QStringLiteral("Arma una forma de pago dentro de una cotización y guárdala para reusarla."),
                            QStringLiteral("Build a payment split inside a quote and save it to reuse it.")));
}

void PaymentTermsScreen::setupStates() {
    m_spinnerBox = new QWidget(this);
    auto *spin = new QVBoxLayout(m_spinnerBox);
    spin->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    auto *spinner = new Spinner(32, ColorRole::Primary, m_spinnerBox);
    spinner->setObjectName(QStringLiteral("paymentTermsSpinner"));
    spin->addWidget(spinner, 0, Qt::AlignCenter);
    body()->addWidget(m_spinnerBox);

    m_errorView = new ErrorState(this);
    m_errorView->setObjectName(QStringLiteral("paymentTermsError"));
    connect(m_errorView, &ErrorState::retry, this, &PaymentTermsScreen::load);
    body()->addWidget(m_errorView);

    m_emptyBox = new QWidget(this);
    auto *column = new QVBoxLayout(m_emptyBox);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace80, Metrics::kSpace24, 0);
    m_empty = new EmptyState(QStringLiteral("event_repeat"), m_emptyBox);
    m_empty->setObjectName(QStringLiteral("paymentTermsEmpty"));
    column->addWidget(m_empty);
    body()->addWidget(m_emptyBox);
}

void PaymentTermsScreen::setupList() {
    m_listBox = new QWidget(this);
    m_cards = new QVBoxLayout(m_listBox);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(Metrics::kSpace10);
    body()->addWidget(m_listBox);
    body()->addStretch(1);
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
    // A failed reload wins even over a list already on view.
    const bool failed = m_error.has_value();
    m_errorView->setVisible(failed);
    if (failed)
        m_errorView->setMessage(*m_error);
    m_spinnerBox->setVisible(!failed && !m_terms);
    m_emptyBox->setVisible(!failed && m_terms && m_terms->isEmpty());
    m_listBox->setVisible(!failed && m_terms && !m_terms->isEmpty());
    renderList();
}

void PaymentTermsScreen::renderList() {
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (!m_terms)
        return;
    for (const PaymentTerm &t : *m_terms) {
        QWidget *c = card(t, m_listBox);
        m_cards->addWidget(c);
        c->show();
    }
}

QWidget *PaymentTermsScreen::card(const PaymentTerm &term, QWidget *parent) {
    QPointer<PaymentTermsScreen> self(this);
    auto *box = new TermCard(parent, [self, term] {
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
