/*
 * Builds the quote page, loads an existing quote into it, checks and saves it, and decides when
 * leaving needs a question. Edits land in the shared draft or stay inside their section;
 * markDirty() then records that something is unsaved and render() redraws every part from that
 * state. Loading and saving are asynchronous: each answer first checks that the page still exists,
 * then updates the draft's flags and renders again. save() refuses while the quote is busy,
 * loading, locked or failed to load, so a half-filled form cannot replace a stored quote.
 */
#include "screens/quotes/budget_builder_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "core/local_zone.h"
#include "core/typed_number.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "screens/quotes/budget_currency_section.h"
#include "screens/quotes/budget_customer_panel.h"
#include "screens/quotes/budget_event_section.h"
#include "screens/quotes/budget_line_row.h"
#include "screens/quotes/budget_payment_section.h"
#include "screens/quotes/budget_status_flows.h"
#include "screens/quotes/budget_status_section.h"
#include "screens/quotes/budget_summary_section.h"
#include "ui/first_failing.h"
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

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kBuilderSpinner = 32;
// Widths in pixels below which resizeEvent() switches layout: at 450 only the margin field stacks,
// at 410 the page is narrow as well.
constexpr int kBuilderNarrow = 420;
// Below this the margin field and its reuse button no longer fit side by side.
constexpr int kBuilderStackMargin = 480;
} // namespace

void BudgetBuilderScreen::open(ApiService &api, Session &session, QWidget *from, std::optional<qint64> id,
                               const QString &kind, QObject *context, std::function<void(bool)> done) {
    Navigator *navigator = Navigator::of(from);
    // Without a navigator nothing is pushed and done is never called.
    if (!navigator)
        return;
    navigator->push(new BudgetBuilderScreen(api, session, id, kind), context,
                    [done = std::move(done)](const QVariant &result) {
                        // An invalid QVariant reads as false, so a page closed without a result
                        // counts as nothing saved.
                        if (done)
                            done(result.toBool());
                    });
}

// m_opensExisting keeps how the page was opened, while m_id is also filled in by the first save of
// a new quote. Code that asks whether the quote began here has to use the former.
BudgetBuilderScreen::BudgetBuilderScreen(ApiService &api, Session &session, std::optional<qint64> id,
                                         const QString &kind, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session), m_id(id), m_opensExisting(id.has_value()) {
    setObjectName(QStringLiteral("budgetBuilder"));
    m_draft.kind = kind;
    m_draft.date = session.today();
    m_draft.homeCurrency = homeCurrency();
    // A new quote starts in the home currency, so isForeign() is false and no rate is needed until
    // another one is chosen.
    m_draft.currency = m_draft.homeCurrency;
    appBar()->setBackHandledByPage(true);
    connect(appBar(), &AppBar::backClicked, this, &BudgetBuilderScreen::goBack);
    guardLeaving();

    setupLoading();
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("budgetForm"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(Metrics::kSectionGap);
    // The flows own two boxes placed apart: the status goes in here at the top, the actions after
    // the sections are built. Layout order is the order of these calls.
    m_flows = new BudgetStatusFlows(m_api, m_session, *this, m_content);
    m_contentLayout->addWidget(m_flows->section()->statusBox());
    setupErrorBanner();
    m_sections = new QWidget(m_content);
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(Metrics::kSectionGap);
    m_contentLayout->addWidget(m_sections);
    setupHead();
    setupMoney();
    m_contentLayout->addWidget(m_flows->section()->actionsBox());
    body()->addWidget(m_content);
    body()->addStretch(1);
    // Enter in any field saves, as the button does.
    for (TextField *f : m_sections->findChildren<TextField *>())
        connect(f, &TextField::submitted, this, [this] { save(); });

    // Rows made from here on were not there for the loop above; the lines section reports their
    // submission through its own signal, connected in setupMoney().
    m_lines->add(ListKind::Items);
    if (m_id) {
        load();
    } else {
        m_lines->add(ListKind::Expenses);
        // A new quote has nothing to wait for, so its plan editor appears at once. For an existing
        // one load() shows it after fill(), when the stored plan and total are known.
        m_payment->showPanel(totals().quoteTotal);
    }
    // Captions come first, then the automatic title, then the redraw. A title already written
    // keeps the language it was written in, because stamp() does not replace text.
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
    // The banner follows m_error on each render, so closing it has to clear the text or the next
    // redraw would bring it back.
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
    m_flows->retranslate();
    m_nameSection->retranslate();
    m_currencySection->retranslate();
    m_customer->retranslate();
    m_event->retranslate();
    m_lines->retranslate();
    m_payment->retranslate();
    m_summary->retranslate();
}

// When the session has no currency code PEN stands in, so comparisons and rate lookups never meet
// an empty home currency.
QString BudgetBuilderScreen::homeCurrency() const {
    const QString code = m_session.currencyCode();
    return code.isEmpty() ? QStringLiteral("PEN") : code;
}

std::optional<qint64> BudgetBuilderScreen::customerId() const { return m_customer->customerId(); }

// Depends on the current language. useCustomer() also passes it to the test for automatic titles.
QString BudgetBuilderScreen::autoPrefix() const {
    return tr2(QStringLiteral("Cotización · "), QStringLiteral("Quote · "));
}

QString BudgetBuilderScreen::titleStamp() const { return DateText::date(m_draft.date); }

// The automatic title is written, not typed, so it leaves the form unchanged.
void BudgetBuilderScreen::stamp() {
    // Showing the page again must not refill a title the user has emptied, hence m_stamped. The
    // other two tests leave stored quotes and titles already present alone.
    if (m_stamped || m_opensExisting || !m_nameSection->name().isEmpty())
        return;
    m_stamped = true;
    m_nameSection->setName(autoPrefix() + titleStamp());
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
    // Resizing sends many events, and only crossing a threshold matters: 500 to 490 stops here,
    // while 500 to 470 flips stackMargin and lays the lines out again.
    if (narrow == m_draft.narrow && stack == m_draft.stackMargin)
        return;
    m_draft.narrow = narrow;
    m_draft.stackMargin = stack;
    // relayout() takes no widths, so both flags have to be in the draft before it runs.
    m_lines->relayout();
    render();
}

void BudgetBuilderScreen::markDirty() {
    m_dirty = true;
    render();
}

// Redraws from state and leaves m_dirty alone, so it may be called at any time after construction;
// edits go through markDirty() instead.
void BudgetBuilderScreen::render() {
    appBar()->setTitle(m_id ? tr2(QStringLiteral("Presupuestos"), QStringLiteral("Quotes"))
                            : tr2(QStringLiteral("Nuevo presupuesto"), QStringLiteral("New quote")));
    // Read again on each redraw, so the sections see the session's current code and not the one
    // from when the page was built.
    m_draft.homeCurrency = homeCurrency();
    m_spinnerBox->setVisible(m_draft.loading);
    m_content->setVisible(!m_draft.loading);
    renderBanner();
    // A form whose quote did not load holds only starting values: nothing in it may be saved over the quote.
    m_sections->setEnabled(!m_draft.isLocked() && !m_draft.loadFailed);
    m_flows->render();
    m_nameSection->render();
    m_event->render();
    m_customer->render(m_draft.busy, m_draft.loading);
    m_currencySection->render();
    m_lines->render();
    // One set of figures serves the plan and the summary, so the two cannot show different totals
    // in the same redraw.
    const budget_figures::Totals figures = totals();
    m_payment->render(figures.quoteTotal);
    m_summary->render(figures);
}

void BudgetBuilderScreen::renderBanner() {
    m_errorBanner->setVisible(m_error.has_value());
    m_errorBanner->setText(m_error.value_or(QString()));
    // The button sits inside the banner and appears only after a failed load; a failed save shows
    // the same banner without it.
    m_retryButton->setVisible(m_draft.loadFailed);
    m_retryButton->setEnabled(!m_draft.loading);
}

// ---- Loading ----------------------------------------------------------------------------

void BudgetBuilderScreen::load() {
    // A quote never saved has nothing to fetch, and loadFinished is not emitted for it.
    if (!m_id)
        return;
    m_draft.loading = true;
    m_error.reset();
    render();
    QPointer<BudgetBuilderScreen> self(this);
    m_loadCall = m_api.quotes().fetchBudget(*m_id, this, [self](Result<Budget> r) {
        if (!self)
            return;
        self->m_draft.loading = false;
        if (!r.ok()) {
            // Keeps the sections disabled and save() refusing until a later load succeeds.
            self->m_draft.loadFailed = true;
            self->m_error = errorText(r.error());
            self->render();
            emit self->loadFinished(false);
            return;
        }
        self->m_draft.loadFailed = false;
        self->fill(r.value());
        // Has to follow fill(): the total comes from the rows, which held only starting values
        // until then.
        self->m_payment->showPanel(self->totals().quoteTotal);
        // Cleared after everything is filled in, so that nothing done while loading counts as the
        // user's edit.
        self->m_dirty = false;
        self->render();
        emit self->loadFinished(true);
    });
}

// Copies the stored quote over the form, part into the sections and part into the draft. It
// neither renders nor touches m_dirty; load() does both afterwards.
void BudgetBuilderScreen::fill(const Budget &b) {
    m_nameSection->setName(b.name);
    m_customer->fill(b);
    m_event->setLocation(b.eventLocation.value_or(QString()));
    m_draft.paymentTermsLabel = b.paymentTermsLabel;
    m_draft.paymentInstalments = b.paymentInstalments;
    m_draft.eventDate = b.eventDate ? std::optional<QDate>(b.eventDate->date()) : std::nullopt;
    // The moment is turned into a local day: 2 March 03:00 UTC is 1 March in a zone five hours
    // behind. The event date above is taken as written, with no such shift. An invalid moment
    // leaves the draft's date as it was.
    if (b.occurredAt.isValid())
        m_draft.date = LocalZone::toLocal(b.occurredAt).date();
    m_draft.status = b.status;
    m_draft.onBooks = b.onBooks;
    m_draft.kind = b.kind;
    m_draft.chargeExpenses = b.chargeExpenses;
    m_draft.signerName = b.signerName;
    m_draft.currency = b.currency;
    m_draft.rateText = budget_figures::loadedRateText(b.exchangeRate);
    m_draft.rateNote.reset();
    m_lines->fill(b);
    retranslate();
}

// ---- Checking and saving ------------------------------------------------------------------

bool BudgetBuilderScreen::validate() {
    Navigator::takeFocusFromField(this);
    m_error.reset();
    // Each check runs on its own line and not in one && chain, which would stop at the first
    // refusal and leave later sections unmarked.
    const bool named = m_nameSection->validate();
    const bool customer = m_customer->validate();
    const bool priced = m_lines->validate();
    // An incomplete costs line is marked whatever else failed, and the banner
    // says why: each Save marks what it refused, and a red frame alone says
    // nothing.
    const bool whole = !m_lines->markIncompleteExpense();
    // m_error was cleared above, so this redraw also takes away the banner of an earlier failed
    // attempt.
    if (named && customer && priced && whole) {
        render();
        return true;
    }
    Haptics::light();
    // The customer's details open to show what they refused: out of sight
    // above the view when the check was asked from the foot, so the view
    // holds on the card below them and what is in view stays where it stood.
    holdViewWhile(m_event->card(), [this] { m_customer->render(m_draft.busy, m_draft.loading); });
    // Only the costs line needs words in the banner. For the other refusals m_error stays empty
    // and no banner appears.
    if (!whole)
        m_error = tr2(QStringLiteral("Completa cada item o elimina los vacíos"),
                      QStringLiteral("Fill in every item, or remove the empty ones"));
    // The banner comes at the top, above the view when the check was asked
    // from the foot: what is in view stays where it stood.
    holdViewWhile(m_sections, [this] { render(); });
    showFirstProblem();
    return false;
}

// The check was asked from the foot of a long form, where neither a field's
// message nor the banner at the top may be in view: the first field refused
// (one with a message, or an incomplete costs line's) comes into view, else
// the banner. A line's field comes with its whole line: a missing cost is
// read beside the concept it is for.
void BudgetBuilderScreen::showFirstProblem() {
    // Waits one turn of the event loop so that the messages and the banner just shown have been
    // laid out before anything is scrolled to.
    QTimer::singleShot(0, this, [this] {
        QWidget *first = firstFailingField(m_sections);
        // Climbs from the field to m_sections and swaps in the row it sits in, if there is one; a
        // field outside the lines stays the target itself.
        for (QWidget *up = first; up && up != m_sections; up = up->parentWidget())
            if (qobject_cast<BudgetLineRow *>(up))
                first = up;
        bringIntoView(first ? first : m_error ? m_errorBanner : nullptr);
    });
}

// Gathers the quote from the draft and the sections without changing either. An unset id marks a
// quote that has not been saved yet.
BudgetForm BudgetBuilderScreen::form() const {
    BudgetForm f;
    f.id = m_id;
    f.name = m_nameSection->name();
    // A product quote has no separate service label, so its name serves for both.
    f.serviceLabel = m_draft.isProduct() ? f.name : m_lines->serviceLabel();
    f.kind = m_draft.kind;
    f.chargeExpenses = m_draft.chargeExpenses;
    f.serviceAmount = budget_figures::saleOf(lines(ListKind::Items));
    f.currency = m_draft.currency;
    // Leftover rate text is ignored for a home currency quote, which goes out at exactly 1.0.
    f.exchangeRate = isForeign() ? budget_figures::rate(m_draft.rateText) : 1.0;
    // A blank margin is not parsed, so it is not mistaken for a typed zero.
    if (!m_lines->marginText().trimmed().isEmpty())
        f.serviceMarginPct = typedNumber(m_lines->marginText());
    f.occurredAt = m_draft.date;
    m_customer->writeTo(f);
    f.eventDate = m_draft.eventDate;
    f.eventLocation = m_event->location();
    f.paymentTermsLabel = m_draft.paymentTermsLabel;
    f.paymentInstalments = m_draft.paymentInstalments;
    const std::pair<ListKind, QString> kinds[] = {{ListKind::Items, QStringLiteral("item")},
                                                  {ListKind::Extras, QStringLiteral("extra")},
                                                  {ListKind::Expenses, QStringLiteral("expense")}};
    // All three lists go into one, told apart by the kind text, and rows that filled() leaves out
    // are not sent. Two items with one left blank, plus one cost, give two entries: an "item" and
    // an "expense".
    for (const auto &[list, kind] : kinds)
        for (const budget_figures::Line &line : budget_figures::filled(lines(list)))
            f.items.append(budget_figures::lineToItem(line, kind));
    return f;
}

void BudgetBuilderScreen::save(bool quiet, std::function<void(bool)> then) {
    // Every way out goes through here, so the signal and the follow-up agree on the result. The
    // one exception is a page destroyed before the answer, where neither is heard.
    auto finish = [this, then](bool ok) {
        emit saveFinished(ok);
        if (then)
            then(ok);
    };
    if (m_draft.busy || m_draft.loading || m_draft.loadFailed || m_draft.isLocked())
        return finish(false);
    if (!validate())
        return finish(false);
    // Taken before the call, because the answer fills in m_id and the message would otherwise
    // always speak of an update.
    const bool isNew = !m_id;
    m_draft.busy = true;
    render();
    QPointer<BudgetBuilderScreen> self(this);
    m_saveCall = m_api.quotes().saveBudget(form(), this, [self, isNew, quiet, finish](Result<Budget> r) {
        if (!self)
            return;
        // Cleared before the outcome is looked at, so a failed save leaves the form open for
        // another try.
        self->m_draft.busy = false;
        if (!r.ok()) {
            Haptics::heavy();
            self->m_error = errorText(r.error());
            self->render();
            return finish(false);
        }
        const Budget &b = r.value();
        // From here on the quote exists on the server, and the next save sends this id instead of
        // creating a second quote.
        self->m_id = b.id;
        self->m_draft.status = b.status;
        self->m_draft.onBooks = b.onBooks;
        self->m_saved = b;
        self->m_dirty = false;
        // Makes the page close with true even though goBack() passes false.
        Navigator::markChanged(self);
        self->render();
        if (!quiet)
            SnackBar::show(self, isNew ? tr2(QStringLiteral("Presupuesto guardado"), QStringLiteral("Quote saved"))
                                       : tr2(QStringLiteral("Presupuesto actualizado"), QStringLiteral("Quote updated")));
        // Comes last, so a follow-up finds the new id, status and clean flag already in place and
        // may start another action.
        finish(true);
    });
}

// ---- What the status flows change ------------------------------------------------------------

void BudgetBuilderScreen::setBusy(bool busy) {
    m_draft.busy = busy;
    render();
}

// Ends the busy state itself, so a flow that fails does not need to call setBusy(false) as well.
void BudgetBuilderScreen::failAction(const CallError &error) {
    Haptics::heavy();
    m_draft.busy = false;
    m_error = errorText(error);
    render();
}

// Replaces only the kept record; the status shown and the result the page closes with stay as they
// are. keepAnswer() changes those too.
void BudgetBuilderScreen::keepRecord(const Budget &budget) { m_saved = budget; }

// Does not redraw or end the busy state; setBusy(false) does both.
void BudgetBuilderScreen::keepAnswer(const Budget &budget) {
    m_draft.status = budget.status;
    m_draft.onBooks = budget.onBooks;
    m_saved = budget;
    Navigator::markChanged(this);
}

void BudgetBuilderScreen::applyDraft(const BudgetDraft &d) {
    // Unlike a loaded quote, the assistant's text has not been saved, so it counts as an edit.
    m_dirty = true;
    m_stamped = false;
    // A blank name or place in the draft leaves what the form already has.
    if (!d.name.trimmed().isEmpty())
        m_nameSection->setName(d.name.trimmed());
    m_customer->takeName(d.customerName);
    if (!d.eventLocation.trimmed().isEmpty())
        m_event->setLocation(d.eventLocation.trimmed());
    m_lines->takeDraft(d);
    render();
    // Notes are what the assistant filled in by itself; they are shown once and not stored in the
    // form.
    if (!d.notes.trimmed().isEmpty())
        SnackBar::show(this, tr2(QStringLiteral("La IA asumió:"), QStringLiteral("The assistant assumed:")) +
                                 QLatin1Char(' ') + d.notes.trimmed());
}

// ---- Leaving ----------------------------------------------------------------------------------

void BudgetBuilderScreen::goBack() {
    // Leaving is ignored while a call runs, so the page stays to receive the answer.
    if (m_draft.busy)
        return;
    // The navigator answers true for a quote saved while it was open.
    if (Navigator *navigator = Navigator::of(this))
        navigator->leave(this, false);
}

// The automatic title counts as a name here, so an untouched new form passes this test; it is
// m_dirty in the guard's rule that keeps it from asking.
bool BudgetBuilderScreen::worthAsking() const {
    const bool named = !m_nameSection->name().isEmpty() || !m_lines->serviceLabel().isEmpty();
    return named || budget_figures::saleOf(lines(ListKind::Items)).isPositive() ||
           !budget_figures::filled(lines(ListKind::Expenses)).isEmpty();
}

void BudgetBuilderScreen::guardLeaving() {
    LeaveGuard *guard = Navigator::guardLeave(this, [] {
        return LeaveQuestion::forNew(
            tr2(QStringLiteral("¿Descartar este presupuesto?"), QStringLiteral("Discard this quote?")));
    });
    // m_dirty is tested before worthAsking(), which reads sections that do not exist yet when the
    // constructor sets this rule. A posted quote closes without a question.
    guard->setRule([this] { return !m_draft.isPosted() && m_dirty && worthAsking(); });
}
