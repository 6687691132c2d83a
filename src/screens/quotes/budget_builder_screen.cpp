#include "screens/quotes/budget_builder_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "core/local_zone.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "screens/quotes/budget_customer_panel.h"
#include "screens/quotes/budget_form_parts.h"
#include "screens/quotes/budget_line_row.h"
#include "screens/quotes/budget_status_section.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
constexpr int kBuilderSpinner = 32;
constexpr int kBuilderNarrow = 420;
// Below this the margin field and its reuse button no longer fit side by side.
constexpr int kBuilderStackMargin = 480;
} // namespace

void BudgetBuilderScreen::open(ApiService &api, Session &session, QWidget *from, std::optional<qint64> id,
                               const QString &kind, QObject *context, std::function<void(bool)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->push(new BudgetBuilderScreen(api, session, id, kind), context,
                    [done = std::move(done)](const QVariant &result) {
                        if (done)
                            done(result.toBool());
                    });
}

BudgetBuilderScreen::BudgetBuilderScreen(ApiService &api, Session &session, std::optional<qint64> id,
                                         const QString &kind, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session), m_id(id), m_opensExisting(id.has_value()), m_kind(kind),
      m_date(session.today()) {
    setObjectName(QStringLiteral("budgetBuilder"));
    m_currency = homeCurrency();
    appBar()->setBackHandledByPage(true);
    connect(appBar(), &AppBar::backClicked, this, &BudgetBuilderScreen::goBack);

    setupLoading();
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("budgetForm"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(Metrics::kSectionGap);
    setupStatus();
    setupErrorBanner();
    m_sections = new QWidget(m_content);
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(Metrics::kSectionGap);
    m_contentLayout->addWidget(m_sections);
    setupNameAndDate();
    setupCurrency();
    setupCustomer();
    setupEvent();
    setupService();
    setupExtras();
    setupExpenses();
    setupPayment();
    setupSummary();
    m_contentLayout->addWidget(m_statusSection->actionsBox());
    body()->addWidget(m_content);
    body()->addStretch(1);
    // Enter in any field saves, as the button does.
    for (TextField *f : m_sections->findChildren<TextField *>())
        connect(f, &TextField::submitted, this, [this] { save(); });

    newLine(ListKind::Items);
    if (m_id) {
        load();
    } else {
        newLine(ListKind::Expenses);
        showPaymentPanel();
    }
    onLanguageChange(this, [this] {
        retranslate();
        stamp();
        render();
    });
}

void BudgetBuilderScreen::setupLoading() {
    m_spinnerBox = new QWidget(this);
    auto *column = new QVBoxLayout(m_spinnerBox);
    column->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    auto *spinner = new Spinner(kBuilderSpinner, ColorRole::Primary, m_spinnerBox);
    spinner->setObjectName(QStringLiteral("budgetLoading"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    body()->addWidget(m_spinnerBox);
}

void BudgetBuilderScreen::setupErrorBanner() {
    // A failure in red, closed by its cross; after a failed load it offers
    // to load again.
    m_errorBanner = new NoticeBox(NoticeBox::Tone::Danger, m_content);
    m_errorBanner->setObjectName(QStringLiteral("budgetError"));
    m_errorBanner->setIconName(QStringLiteral("error_outline"));
    m_errorBanner->setClosable(true);
    m_errorBanner->closeButton()->setObjectName(QStringLiteral("budgetErrorClose"));
    m_retryButton = new Button(QString(), Button::Kind::Text, m_errorBanner);
    m_retryButton->setObjectName(QStringLiteral("budgetRetry"));
    m_retryButton->setIconName(QStringLiteral("refresh"));
    m_errorBanner->body()->addWidget(m_retryButton, 0, Qt::AlignLeft);
    connect(m_errorBanner, &NoticeBox::closed, this, [this] {
        m_error.reset();
        render();
    });
    connect(m_retryButton, &QAbstractButton::clicked, this, &BudgetBuilderScreen::load);
    m_contentLayout->addWidget(m_errorBanner);
}

void BudgetBuilderScreen::retranslate() {
    m_retryButton->setCaption(tr2(QStringLiteral("Reintentar"), QStringLiteral("Retry")));
    m_errorBanner->closeButton()->setToolTip(tr2(QStringLiteral("Cerrar"), QStringLiteral("Close")));
    retranslateStatus();
    retranslateCustomer();
    retranslateLines();
}

QString BudgetBuilderScreen::homeCurrency() const {
    const QString code = m_session.currencyCode();
    return code.isEmpty() ? QStringLiteral("PEN") : code;
}

std::optional<qint64> BudgetBuilderScreen::customerId() const { return m_customer->customerId(); }

bool BudgetBuilderScreen::isLocked() const { return m_status == u"approved" || m_status == u"posted" || m_onBooks; }

QString BudgetBuilderScreen::autoPrefix() const {
    return tr2(QStringLiteral("Cotización · "), QStringLiteral("Quote · "));
}

QString BudgetBuilderScreen::titleStamp() const { return DateText::date(m_date); }

// The automatic title is written, not typed, so it leaves the form unchanged.
void BudgetBuilderScreen::stamp() {
    if (m_stamped || m_opensExisting || !m_name->trimmedText().isEmpty())
        return;
    m_stamped = true;
    m_name->setText(autoPrefix() + titleStamp());
}

void BudgetBuilderScreen::showEvent(QShowEvent *event) {
    Page::showEvent(event);
    stamp();
}

void BudgetBuilderScreen::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    const int width = event->size().width();
    const bool narrow = width < kBuilderNarrow;
    const bool stack = width < kBuilderStackMargin;
    if (narrow == m_narrow && stack == m_stackMargin)
        return;
    m_narrow = narrow;
    m_stackMargin = stack;
    for (ListKind list : {ListKind::Items, ListKind::Extras, ListKind::Expenses})
        for (BudgetLineRow *row : rowsOf(list))
            row->setNarrow(narrow);
    render();
}

void BudgetBuilderScreen::markDirty() {
    m_dirty = true;
    render();
}

void BudgetBuilderScreen::render() {
    // The page of one quote, never the list's name, also once it is saved.
    appBar()->setTitle(m_id ? tr2(QStringLiteral("Presupuesto"), QStringLiteral("Quote"))
                            : tr2(QStringLiteral("Nuevo presupuesto"), QStringLiteral("New quote")));
    m_spinnerBox->setVisible(m_loading);
    m_content->setVisible(!m_loading);
    renderBanner();
    // A form whose quote did not load holds only starting values: nothing in it may be saved over the quote.
    m_sections->setEnabled(!isLocked() && !m_loadFailed);
    renderStatus();
    renderCustomer();
    renderCurrency();
    renderLines();
    renderSummary();
}

void BudgetBuilderScreen::renderBanner() {
    m_errorBanner->setVisible(m_error.has_value());
    m_errorBanner->setText(m_error.value_or(QString()));
    m_retryButton->setVisible(m_loadFailed);
    m_retryButton->setEnabled(!m_loading);
}

// ---- Loading ----------------------------------------------------------------------------

void BudgetBuilderScreen::load() {
    if (!m_id)
        return;
    m_loading = true;
    m_error.reset();
    render();
    QPointer<BudgetBuilderScreen> self(this);
    m_loadCall = m_api.quotes().fetchBudget(*m_id, this, [self](Result<Budget> r) {
        if (!self)
            return;
        self->m_loading = false;
        if (!r.ok()) {
            self->m_loadFailed = true;
            self->m_error = errorText(r.error());
            self->render();
            emit self->loadFinished(false);
            return;
        }
        self->m_loadFailed = false;
        self->fill(r.value());
        self->showPaymentPanel();
        self->m_dirty = false;
        self->render();
        emit self->loadFinished(true);
    });
}

void BudgetBuilderScreen::fill(const Budget &b) {
    m_name->setText(b.name);
    m_serviceLabel->setText(b.serviceLabel);
    m_margin->setText(b.serviceMarginPct ? budget_figures::trimZeros(*b.serviceMarginPct) : QString());
    m_customer->fill(b);
    m_eventLocation->setText(b.eventLocation.value_or(QString()));
    m_paymentTermsLabel = b.paymentTermsLabel;
    m_paymentInstalments = b.paymentInstalments;
    m_eventDate = b.eventDate ? std::optional<QDate>(b.eventDate->date()) : std::nullopt;
    if (b.occurredAt.isValid())
        m_date = LocalZone::toLocal(b.occurredAt).date();
    m_status = b.status;
    m_onBooks = b.onBooks;
    m_kind = b.kind;
    m_chargeExpenses = b.chargeExpenses;
    m_signerName = b.signerName;
    m_currency = b.currency;
    m_rate->setText(budget_figures::loadedRateText(b.exchangeRate));
    m_rateNote.reset();

    for (ListKind list : {ListKind::Items, ListKind::Extras, ListKind::Expenses})
        clearLines(list);
    for (const BudgetItem &item : b.items) {
        const ListKind list = item.isItem() ? ListKind::Items : item.isExtra() ? ListKind::Extras : ListKind::Expenses;
        newLine(list)->setTexts({item.label, item.amount > 0 ? budget_figures::moneyText(item.amount) : QString(),
                                 item.price > 0 ? budget_figures::moneyText(item.price) : QString(),
                                 QString::number(item.quantity)});
    }
    if (m_items.isEmpty() && !isPosted())
        newLine(ListKind::Items);
    retranslate();
}

// ---- Checking and saving ------------------------------------------------------------------

bool BudgetBuilderScreen::validate() {
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    m_error.reset();
    bool ok = validateCustomer();
    if (!isProduct() && m_serviceLabel->trimmedText().isEmpty()) {
        m_serviceLabel->setError(tr2(QStringLiteral("Describe el servicio"), QStringLiteral("Describe the service")));
        ok = false;
    }
    for (ListKind list : {ListKind::Items, ListKind::Extras, ListKind::Expenses})
        for (BudgetLineRow *row : rowsOf(list))
            if (budget_figures::isUnnamed(row->texts())) {
                row->setConceptError(tr2(QStringLiteral("Escribe el concepto"), QStringLiteral("Write the concept")));
                ok = false;
            }
    if (!ok) {
        Haptics::light();
        render();
        return false;
    }
    if (budget_figures::hasIncompleteExpense(lines(ListKind::Expenses))) {
        Haptics::light();
        m_error = tr2(QStringLiteral("Completa cada item o elimina los vacíos"),
                      QStringLiteral("Fill in every item, or remove the empty ones"));
        render();
        return false;
    }
    render();
    return true;
}

BudgetForm BudgetBuilderScreen::form() const {
    BudgetForm f;
    f.id = m_id;
    f.name = m_name->trimmedText();
    f.serviceLabel = isProduct() ? m_name->trimmedText() : m_serviceLabel->trimmedText();
    f.kind = m_kind;
    f.chargeExpenses = m_chargeExpenses;
    f.serviceAmount = budget_figures::saleOf(lines(ListKind::Items));
    f.currency = m_currency;
    f.exchangeRate = isForeign() ? budget_figures::rate(m_rate->text()) : 1.0;
    if (!m_margin->trimmedText().isEmpty())
        f.serviceMarginPct = budget_figures::parse(m_margin->text());
    f.occurredAt = m_date;
    m_customer->writeTo(f);
    f.eventDate = m_eventDate;
    f.eventLocation = budget_form::textOrNone(m_eventLocation->text());
    f.paymentTermsLabel = m_paymentTermsLabel;
    f.paymentInstalments = m_paymentInstalments;
    const std::pair<ListKind, QString> kinds[] = {{ListKind::Items, QStringLiteral("item")},
                                                  {ListKind::Extras, QStringLiteral("extra")},
                                                  {ListKind::Expenses, QStringLiteral("expense")}};
    for (const auto &[list, kind] : kinds)
        for (const budget_figures::Line &line : budget_figures::filled(lines(list)))
            f.items.append(budget_figures::lineToItem(line, kind));
    return f;
}

void BudgetBuilderScreen::save(bool quiet, std::function<void(bool)> then) {
    auto finish = [this, then](bool ok) {
        emit saveFinished(ok);
        if (then)
            then(ok);
    };
    if (m_busy || m_loading || m_loadFailed || isLocked())
        return finish(false);
    if (!validate())
        return finish(false);
    const bool isNew = !m_id;
    m_busy = true;
    render();
    QPointer<BudgetBuilderScreen> self(this);
    m_saveCall = m_api.quotes().saveBudget(form(), this, [self, isNew, quiet, finish](Result<Budget> r) {
        if (!self)
            return;
        self->m_busy = false;
        if (!r.ok()) {
            Haptics::heavy();
            self->m_error = errorText(r.error());
            self->render();
            return finish(false);
        }
        const Budget &b = r.value();
        self->m_id = b.id;
        self->m_status = b.status;
        self->m_onBooks = b.onBooks;
        self->m_saved = b;
        self->m_dirty = false;
        self->m_changed = true;
        self->render();
        if (!quiet)
            SnackBar::show(self, isNew ? tr2(QStringLiteral("Presupuesto guardado"), QStringLiteral("Quote saved"))
                                       : tr2(QStringLiteral("Presupuesto actualizado"), QStringLiteral("Quote updated")));
        finish(true);
    });
}

// ---- Leaving ----------------------------------------------------------------------------------

void BudgetBuilderScreen::goBack() {
    if (m_busy)
        return;
    QPointer<BudgetBuilderScreen> self(this);
    confirmDiscard([self](bool yes) {
        if (!self || !yes)
            return;
        if (Navigator *navigator = Navigator::of(self))
            navigator->finish(self, self->m_changed);
    });
}

bool BudgetBuilderScreen::worthAsking() const {
    const bool named = !m_name->trimmedText().isEmpty() || !m_serviceLabel->trimmedText().isEmpty();
    return named || budget_figures::saleOf(lines(ListKind::Items)) > 0 ||
           !budget_figures::filled(lines(ListKind::Expenses)).isEmpty();
}

void BudgetBuilderScreen::confirmDiscard(std::function<void(bool)> done) {
    if (isPosted() || !m_dirty || !worthAsking())
        return done(true);
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Descartar este presupuesto?"), QStringLiteral("Discard this quote?"));
    options.message = tr2(QStringLiteral("Todavía no se ha guardado nada."),
                          QStringLiteral("Nothing has been saved yet."));
    options.confirmText = tr2(QStringLiteral("Descartar"), QStringLiteral("Discard"));
    options.destructive = true;
    ConfirmDialog::ask(this, options, this, std::move(done));
}

void BudgetBuilderScreen::setPaymentPlan(const std::optional<QString> &label,
                                         const QList<PaymentInstalment> &instalments) {
    m_paymentTermsLabel = label;
    m_paymentInstalments = instalments;
    markDirty();
}
