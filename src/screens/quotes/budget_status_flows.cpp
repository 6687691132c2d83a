/*
 * Runs the actions that carry a quote from its builder to the customer and on to the ledger. A
 * click in the status section arrives here as a signal; the action checks the page's state, saves
 * the form where the server must see the latest edits, marks the page busy and starts one call
 * whose handle sits in m_call. The answer goes back to the page, and actionFinished tells how the
 * call ended. The page's busy flag is the shared lock: canAct() refuses while it is set, so each
 * action tests canAct() before setting it. Callbacks hold a QPointer to this object and stop if
 * the page has gone in the meantime.
 */
#include "screens/quotes/budget_status_flows.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "platform/url_opener.h"
#include "screens/quotes/budget_builder_screen.h"
#include "screens/quotes/budget_share_sheet.h"
#include "screens/quotes/budget_status_section.h"
#include "shell/ai_draft_sheet.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/app_bar.h"
#include "ui/labelled_action.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Fills the first gap in both forms of postQuestion(), so zero needs two wordings. A plan with no
// expenses reads "This records the quote and 3 instalments", while a single payment reads "1
// income entry and no expenses".
QString countedExpenses(int n, bool plan) {
    if (n == 0)
        return plan ? tr2(QStringLiteral("los datos de la cotización"), QStringLiteral("the quote"))
                    : tr2(QStringLiteral("ningún gasto"), QStringLiteral("no expenses"));
    if (n == 1)
        return tr2(QStringLiteral("1 gasto"), QStringLiteral("1 expense"));
    return tr2(QStringLiteral("%1 gastos"), QStringLiteral("%1 expenses")).arg(n);
}

} // namespace

// The page is the QObject parent, so this object goes when the page does and m_page stays valid
// for its whole life. The section is parented to content instead.
BudgetStatusFlows::BudgetStatusFlows(ApiService &api, Session &session, BudgetBuilderScreen &page, QWidget *content)
    : QObject(&page), m_api(api), m_session(session), m_page(page), m_section(new BudgetStatusSection(content)) {
    connect(m_section, &BudgetStatusSection::previewAsked, this, &BudgetStatusFlows::preview);
    connect(m_section, &BudgetStatusSection::saveAsked, this, [this] { m_page.save(); });
    connect(m_section, &BudgetStatusSection::sendAsked, this, &BudgetStatusFlows::sendToCustomer);
    // One button serves both directions. The status is read at the click, not when the button was
    // last drawn, so the action follows what the page holds now.
    connect(m_section, &BudgetStatusSection::markAsked, this, [this] {
        if (m_page.pageDraft().status == u"sent")
            unmarkSent();
        else
            markSent();
    });
    connect(m_section, &BudgetStatusSection::postAsked, this, &BudgetStatusFlows::post);

    // The label is empty until retranslate() runs, and visibility is left to render(); the
    // constructor calls neither.
    m_draftAction = new LabelledAction(QStringLiteral("auto_awesome"), QString(), 56, &page);
    m_draftAction->setObjectName(QStringLiteral("budgetDraft"));
    connect(m_draftAction, &QAbstractButton::clicked, this, &BudgetStatusFlows::draft);
    page.appBar()->addWidget(m_draftAction);
    // The AI setting is one of the conditions in canDraft(), so a change to it must redraw the
    // button even if the quote itself did not change.
    connect(&m_session, &Session::aiEnabledChanged, this, &BudgetStatusFlows::render);
}

void BudgetStatusFlows::retranslate() {
    m_section->retranslate();
    m_draftAction->setLabel(tr2(QStringLiteral("IA"), QStringLiteral("AI")));
    m_draftAction->setToolTip(tr2(QStringLiteral("Redactar con IA"), QStringLiteral("Draft with AI")));
    m_draftAction->setSemanticLabel(tr2(QStringLiteral("Redactar con IA"), QStringLiteral("Draft with AI")));
}

// Gate for the actions that call the server on an existing or saveable quote. Those that wait for
// a dialog or a save ask it again afterwards, because the page may have become busy in between.
bool BudgetStatusFlows::canAct() const {
    const BudgetPageDraft &d = m_page.pageDraft();
    return !d.busy && !d.loading && !d.loadFailed;
}

// Copies what the section needs into a BudgetStanding, so the section draws from a snapshot and
// never reads the page. It has to run again whenever one of these fields changes, or the buttons
// keep showing the earlier state.
void BudgetStatusFlows::render() {
    const BudgetPageDraft &d = m_page.pageDraft();
    BudgetStanding standing;
    standing.status = d.status;
    standing.signerName = d.signerName;
    standing.product = d.isProduct();
    standing.locked = d.isLocked();
    standing.busy = d.busy;
    standing.loadFailed = d.loadFailed;
    m_section->render(standing);
    m_draftAction->setVisible(canDraft());
}

// ---- Shared steps ---------------------------------------------------------------------------

void BudgetStatusFlows::saveFirst(std::function<void(bool)> then) {
    // With nothing to save, then runs at once, before saveFirst() returns. Otherwise it runs when
    // the page's save reports back, so callers must not rely on either timing.
    if (!m_page.isDirty() && m_page.id())
        return then(true);
    m_page.save(true, std::move(then));
}

// Shared ending for failed calls: the page gets the error first, then listeners hear false.
// Callers return straight after it, so a call never reports both failure and success.
void BudgetStatusFlows::fail(const CallError &error) {
    m_page.failAction(error);
    emit actionFinished(false);
}

// ---- Marking as sent ----------------------------------------------------------------------------

// Marking and unmarking end alike: the page takes the quote as the server
// now holds it and says what changed.
void BudgetStatusFlows::finishStatus(const Result<Budget> &r, const QString &message) {
    if (!r.ok())
        return fail(r.error());
    // The signal goes out last, so whoever listens finds the page already holding the server's
    // quote and no longer busy.
    m_page.keepAnswer(r.value());
    m_page.setBusy(false);
    SnackBar::show(&m_page, message);
    emit actionFinished(true);
}

// The form is validated last, so a locked or already sent quote is turned away without checking
// its fields. The steps are then confirm, save, send; a no in the dialog leaves the quote unsaved
// and unmarked.
void BudgetStatusFlows::markSent() {
    if (!canAct() || m_page.pageDraft().isLocked() || m_page.pageDraft().status == u"sent" || !m_page.validate())
        return;
    // The address only shapes the question, promising an email when there is one. It is not passed
    // on: sendBudget() gets just the quote's id.
    const QString email = m_page.form().customerEmail.value_or(QString());
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Marcar como enviada?"), QStringLiteral("Mark as sent?"));
    options.message =
        email.isEmpty()
            ? tr2(QStringLiteral(
                      "Desde ahora el cliente podrá abrir y firmar la cotización que le pasaste. Puedes desmarcarla mientras no la haya respondido."),
                  QStringLiteral(
                      "From now on the customer can open and sign the quote you gave them. You can unmark it as long as they have not answered."))
            : tr2(QStringLiteral(
                      "Desde ahora el cliente podrá abrir y firmar la cotización que le pasaste, y le enviaremos el enlace a %1. Puedes desmarcarla mientras no la haya respondido."),
                  QStringLiteral(
                      "From now on the customer can open and sign the quote you gave them, and we will email the link to %1. You can unmark it as long as they have not answered."))
                  .arg(email);
    options.confirmText = tr2(QStringLiteral("Marcar como enviada"), QStringLiteral("Mark as sent"));
    // The dialog, the save and the call all answer later, when the page may be closed and this
    // object destroyed with it. The pointer then reads null, and each callback tests it before
    // touching anything.
    QPointer<BudgetStatusFlows> self(this);
    ConfirmDialog::ask(&m_page, options, this, [self](bool yes) {
        if (!self || !yes)
            return;
        // The server is told only which quote to mark, so edits must reach it first or the
        // customer would open an older version than the one on screen.
        self->saveFirst([self](bool saved) {
            // A quote that was new at the click gets its id from the save, so the id can be tested
            // only here. The state is checked again too, since time has passed since the first
            // test.
            if (!self || !saved || !self->m_page.id() || !self->canAct())
                return;
            self->m_page.setBusy(true);
            self->m_call = self->m_api.quotes().sendBudget(*self->m_page.id(), self, [self](Result<Budget> r) {
                if (self)
                    self->finishStatus(r, tr2(QStringLiteral("Marcada como enviada"), QStringLiteral("Marked as sent")));
            });
        });
    });
}

// Edits not saved yet stay in the form, unsaved.
void BudgetStatusFlows::unmarkSent() {
    // Nothing from the form travels with this call, so unlike markSent() it neither validates nor
    // saves, and it asks no confirmation. A quote without an id has nothing on the server to
    // unmark.
    if (!canAct() || !m_page.id())
        return;
    m_page.setBusy(true);
    QPointer<BudgetStatusFlows> self(this);
    m_call = m_api.quotes().unsendBudget(*m_page.id(), this, [self](Result<Budget> r) {
        if (self)
            self->finishStatus(
                r, tr2(QStringLiteral("Ya no figura como enviada"), QStringLiteral("No longer marked as sent")));
    });
}

// ---- Handing the link over ----------------------------------------------------------------------

void BudgetStatusFlows::sendToCustomer() {
    // Hands over the link without changing the status; only markSent() does that. The path is
    // save, get the quote's record, fetch its links, then open the share sheet with both.
    if (!canAct() || m_page.pageDraft().isLocked() || !m_page.validate())
        return;
    QPointer<BudgetStatusFlows> self(this);
    saveFirst([self](bool saved) {
        if (!self || !saved || !self->m_page.id() || !self->canAct())
            return;
        // Busy stays set across both calls, the record's and the links', and is cleared only once
        // the links have arrived. Clearing it in between would let another action start and take
        // over m_call.
        self->m_page.setBusy(true);
        const qint64 id = *self->m_page.id();
        // Uses self without testing it, so it may only be called right after a check, as both
        // callers do. The inner callback takes its own copy of record, because the reference
        // passed in need not outlive this function while the links are still on their way.
        auto withRecord = [self, id](const Budget &record) {
            self->m_call = self->m_api.quotes().fetchBudgetPreviewLinks(
                id, self, [self, record](Result<BudgetLinks> links) {
                    if (!self)
                        return;
                    if (!links.ok())
                        return self->fail(links.error());
                    self->m_page.keepRecord(record);
                    self->m_page.setBusy(false);
                    emit self->actionFinished(true);
                    BudgetShareSheet::show(self->m_api, &self->m_page, record, links.value().web, self);
                });
        };
        // A record the page already holds spares a request. Without one, for instance when only
        // the id is known, the quote is fetched first and then follows the same path.
        if (self->m_page.saved())
            return withRecord(*self->m_page.saved());
        self->m_call = self->m_api.quotes().fetchBudget(id, self, [self, withRecord](Result<Budget> r) {
            if (!self)
                return;
            if (!r.ok())
                return self->fail(r.error());
            withRecord(r.value());
        });
    });
}

// ---- Preview ----------------------------------------------------------------------------------------

void BudgetStatusFlows::previewFailed(const QString &why) {
    // The reason goes on a second line. When it is empty, trimmed() drops the line break left at
    // the end, so only the headline shows.
    SnackBar::show(&m_page,
                   (tr2(QStringLiteral("No se pudo abrir la vista previa"), QStringLiteral("Could not open the preview")) +
                    QLatin1Char('\n') + why)
                       .trimmed(),
                   6000);
}

void BudgetStatusFlows::preview(bool pdf) {
    if (!canAct() || m_page.pageDraft().isLocked())
        return;
    // Unlike markSent() and sendToCustomer(), which simply stop on an invalid form, this one says
    // why, using the page's own error or a general text if it has none.
    if (!m_page.validate()) {
        SnackBar::show(&m_page,
                       m_page.error().value_or(tr2(QStringLiteral("Corrige los datos marcados antes de continuar."),
                                                   QStringLiteral("Fix the highlighted fields before continuing."))));
        return;
    }
    QPointer<BudgetStatusFlows> self(this);
    saveFirst([self, pdf](bool saved) {
        if (!self)
            return;
        // No preview call was made, so actionFinished is not emitted here; the user just sees the
        // page's save error, if it has one.
        if (!saved)
            return self->previewFailed(self->m_page.error().value_or(QString()));
        if (!self->m_page.id() || !self->canAct())
            return;
        self->m_page.setBusy(true);
        self->m_call = self->m_api.quotes().fetchBudgetPreviewLinks(
            *self->m_page.id(), self, [self, pdf](Result<BudgetLinks> r) {
                if (!self)
                    return;
                // Freed before the result is looked at, so both outcomes leave the page usable. A
                // failed preview is told in a snack bar through previewFailed() rather than
                // through fail().
                self->m_page.setBusy(false);
                if (!r.ok()) {
                    Haptics::heavy();
                    self->previewFailed(failureText(r.error()));
                    emit self->actionFinished(false);
                    return;
                }
                self->openPreview(r.value(), pdf);
                emit self->actionFinished(true);
            });
    });
}

// The link keeps what the server put in it; only the language is the app's.
void BudgetStatusFlows::openPreview(const BudgetLinks &links, bool pdf) {
    QUrl url(pdf ? links.pdf : links.web);
    QUrlQuery query(url);
    // addQueryItem() appends without replacing, so an existing language must go first. With the
    // app in Spanish, "?k=1&lang=en" becomes "?k=1&lang=es"; without this line it would carry both
    // languages.
    query.removeAllQueryItems(QStringLiteral("lang"));
    query.addQueryItem(QStringLiteral("lang"), LocaleController::instance().code());
    url.setQuery(query);
    UrlOpener::open(url, this, [this] {
        SnackBar::show(&m_page, tr2(QStringLiteral("No se pudo abrir la vista previa"),
                                    QStringLiteral("Could not open the preview")));
    });
}

// ---- Recording ----------------------------------------------------------------------------------------

QString BudgetStatusFlows::postQuestion(int shares, int expenses) {
    // Two or more shares make a payment plan; anything less is one payment booked at once. So (1,
    // 1) asks about "1 income entry and 1 expense", and (3, 0) about "the quote and 3
    // instalments". The second paragraph differs as well, since a plan issues no receipt now.
    const bool plan = shares >= 2;
    const QString counted = countedExpenses(expenses, plan);
    if (!plan)
        return tr2(QStringLiteral("Se creará 1 ingreso y %1. Después ya no se podrá editar."),
                   QStringLiteral("This creates 1 income entry and %1. It cannot be edited afterwards."))
                   .arg(counted) +
               QStringLiteral("\n\n") +
               tr2(QStringLiteral("Si emites comprobantes electrónicos, se emitirá uno por el total y se enviará a SUNAT."),
                   QStringLiteral(
                       "If you issue electronic receipts, one will be issued for the total and sent to SUNAT."));
    // Each arg() call fills the lowest-numbered gap left, so the expenses must come first and the
    // shares second.
    return tr2(QStringLiteral(
                   "Se registrarán %1 y %2 cuotas por cobrar. El ingreso entra al libro cuando registres el pago de cada cuota. Después ya no se podrá editar."),
               QStringLiteral(
                   "This records %1 and %2 instalments to collect. The income enters the ledger when you register each instalment's payment. It cannot be edited afterwards."))
               .arg(counted)
               .arg(shares) +
           QStringLiteral("\n\n") +
           tr2(QStringLiteral(
                   "Ahora no entra dinero ni se emite comprobante. Cada cuota registra su ingreso y su boleta o factura el día que la cobras, desde Cobros."),
               QStringLiteral(
                   "No money is recorded and no receipt is issued now. Each instalment books its income and its boleta or factura on the day you collect it, from Payments."));
}

QString BudgetStatusFlows::postedMessage(const BudgetPosting &posting) {
    // A receipt number wins over pending instalments when the answer has both. An empty number
    // counts as none and falls through to the next wording.
    if (posting.receipt && !posting.receipt->isEmpty())
        return tr2(QStringLiteral("Registrado y emitido el comprobante %1"),
                   QStringLiteral("Recorded, receipt %1 issued"))
            .arg(*posting.receipt);
    if (posting.pending >= 1)
        return tr2(QStringLiteral("Registrado: %1 cuotas por cobrar"),
                   QStringLiteral("Recorded: %1 instalments to collect"))
            .arg(posting.pending);
    return tr2(QStringLiteral("Presupuesto registrado en el libro"), QStringLiteral("Quote recorded in the ledger"));
}

void BudgetStatusFlows::post() {
    const BudgetPageDraft &d = m_page.pageDraft();
    if (!canAct() || d.status != u"approved" || !m_page.validate())
        return;
    // Only filled lines count, so blank rows left in the expense list do not raise the number the
    // user is asked to confirm.
    const int expenses =
        int(budget_figures::filled(m_page.lines(BudgetBuilderScreen::ListKind::Expenses)).size());
    // A list of none or one instalment is a single payment, giving 1; a list of 3 gives 3. These
    // counts serve the question only, as postBudget() is given just the id.
    const int shares = d.paymentInstalments.size() >= 2 ? int(d.paymentInstalments.size()) : 1;
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Registrar este presupuesto?"), QStringLiteral("Record this quote?"));
    options.message = postQuestion(shares, expenses);
    options.confirmText = tr2(QStringLiteral("Registrar en el libro"), QStringLiteral("Record in the ledger"));
    QPointer<BudgetStatusFlows> self(this);
    ConfirmDialog::ask(&m_page, options, this, [self](bool yes) {
        if (!self || !yes)
            return;
        // An approved quote is locked: its form holds nothing a save could send first.
        if (!self->m_page.id() || !self->canAct())
            return;
        self->m_page.setBusy(true);
        self->m_call = self->m_api.quotes().postBudget(*self->m_page.id(), self, [self](Result<BudgetPosting> r) {
            if (!self)
                return;
            if (!r.ok())
                return self->fail(r.error());
            BudgetBuilderScreen *page = &self->m_page;
            page->keepAnswer(r.value().budget);
            page->setBusy(false);
            emit self->actionFinished(true);
            // Looked up after the page has taken the answer and the signal is out, so both happen
            // even where there is no navigator. Only leaving the page and the closing message are
            // skipped then.
            QPointer<Navigator> navigator = Navigator::of(page);
            if (!navigator)
                return;
            // The text is ready before the page is finished, and the bar is shown on the
            // navigator, because the page is no longer there to carry it.
            const QString message = postedMessage(r.value());
            navigator->finish(page, true);
            SnackBar::show(navigator, message);
        });
    });
}

// ---- The assistant --------------------------------------------------------------------------------------

bool BudgetStatusFlows::canDraft() const {
    // Drafting fills the form from scratch, so it is offered only for a quote that was never saved
    // and has no items yet; otherwise it could mix with work already done. render() uses the same
    // test to show the button.
    const BudgetPageDraft &d = m_page.pageDraft();
    return !d.isLocked() && !d.busy && !m_page.id() && !d.loadFailed && m_session.aiEnabled() &&
           m_page.form().items.isEmpty();
}

void BudgetStatusFlows::draft() {
    // The button shows the state of the last render(), and the form may have gained items since,
    // so the test is repeated.
    if (!canDraft())
        return;
    ApiService &api = m_api;
    // Fits draftBudget() to the call shape the sheet expects; the optional second text has no
    // counterpart there and is ignored. It captures the service and not this object, so the
    // service must outlive the sheet. The handle goes to the sheet, not to m_call.
    std::function<CallHandle(const QString &, const std::optional<QString> &, QObject *, Callback<BudgetDraft>)> call =
        [&api](const QString &said, const std::optional<QString> &, QObject *ctx, Callback<BudgetDraft> cb) {
            return api.quotes().draftBudget(said, ctx, std::move(cb));
        };
    QPointer<BudgetStatusFlows> self(this);
    AiDraftSheet::show<BudgetDraft>(
        m_api, &m_page, call,
        tr2(QStringLiteral("ej. catering para 80 personas el sábado, con mozos y transporte"),
            QStringLiteral("e.g. catering for 80 people on Saturday, with waiters and transport")),
        tr2(QStringLiteral("Describe el trabajo"), QStringLiteral("Describe the job")), this,
        [self](std::optional<BudgetDraft> d) {
            // An empty result leaves the form as it was.
            if (self && d)
                self->m_page.applyDraft(*d);
        });
}
