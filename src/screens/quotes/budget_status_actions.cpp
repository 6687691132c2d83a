/*
 * Carries the builder's quote through its steps on the server: preview, marking and unmarking as
 * sent, handing over the link and recording in the ledger; it also fills a new quote from the
 * assistant's draft. Apart from the assistant, each step passes canAct, raises m_draft.busy,
 * renders, and lowers busy when the answer comes, so that steps do not overlap. Preview, marking
 * and handing over run through saveFirst, because the server works on its own copy of the quote.
 * Answers hold the screen by QPointer and stop if it is gone; actionFinished tells how the call
 * ended.
 */
#include "screens/quotes/budget_builder_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "platform/url_opener.h"
#include "screens/quotes/budget_customer_panel.h"
#include "screens/quotes/budget_event_section.h"
#include "screens/quotes/budget_lines_section.h"
#include "screens/quotes/budget_share_sheet.h"
#include "screens/quotes/budget_status_section.h"
#include "shell/ai_draft_sheet.h"
#include "ui/confirm_dialog.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// Gives the phrase that postQuestion sets into its sentence, so zero needs two wordings: with a
// plan, "This records the quote and 3 instalments to collect"; without one, "This creates 1 income
// entry and no expenses". One has its own wording for the singular.
QString countedExpenses(int n, bool plan) {
    if (n == 0)
        return plan ? tr2(QStringLiteral("los datos de la cotización"), QStringLiteral("the quote"))
                    : tr2(QStringLiteral("ningún gasto"), QStringLiteral("no expenses"));
    if (n == 1)
        return tr2(QStringLiteral("1 gasto"), QStringLiteral("1 expense"));
    return tr2(QStringLiteral("%1 gastos"), QStringLiteral("%1 expenses")).arg(n);
}

} // namespace

void BudgetBuilderScreen::setupStatus() {
    m_statusSection = new BudgetStatusSection(m_content);
    m_contentLayout->addWidget(m_statusSection->statusBox());
    connect(m_statusSection, &BudgetStatusSection::previewAsked, this, &BudgetBuilderScreen::preview);
    connect(m_statusSection, &BudgetStatusSection::saveAsked, this, [this] { save(); });
    connect(m_statusSection, &BudgetStatusSection::sendAsked, this, &BudgetBuilderScreen::sendToCustomer);
    // One signal serves both directions; the status is read at the click, so the same button
    // undoes what it did before.
    connect(m_statusSection, &BudgetStatusSection::markAsked, this, [this] {
        if (m_draft.status == u"sent")
            unmarkSent();
        else
            markSent();
    });
    connect(m_statusSection, &BudgetStatusSection::postAsked, this, &BudgetBuilderScreen::post);

    // Made without a label: retranslateStatus supplies the texts and does so again when the
    // language changes.
    m_draftAction = new LabelledAction(QStringLiteral("auto_awesome"), QString(), 56, this);
    m_draftAction->setObjectName(QStringLiteral("budgetDraft"));
    connect(m_draftAction, &QAbstractButton::clicked, this, &BudgetBuilderScreen::draft);
    appBar()->addWidget(m_draftAction);
    // The setting can change while the screen is open, and canDraft depends on it.
    connect(&m_session, &Session::aiEnabledChanged, this, [this] { render(); });
}

void BudgetBuilderScreen::retranslateStatus() {
    m_statusSection->retranslate();
    m_draftAction->setLabel(tr2(QStringLiteral("IA"), QStringLiteral("AI")));
    m_draftAction->setToolTip(tr2(QStringLiteral("Redactar con IA"), QStringLiteral("Draft with AI")));
    m_draftAction->setSemanticLabel(tr2(QStringLiteral("Redactar con IA"), QStringLiteral("Draft with AI")));
}

// The gate for the steps that need a loaded, idle quote. It is asked at the click and again after
// a dialog or a save, because the state can change while those are pending.
bool BudgetBuilderScreen::canAct() const { return !m_draft.busy && !m_draft.loading && !m_draft.loadFailed; }

// The section gets a plain copy of the values it draws from, so a change in the draft shows only
// after the next render. The assistant's button follows canDraft in the same pass and so
// disappears when the quote becomes busy, gets an id or holds lines.
void BudgetBuilderScreen::renderStatus() {
    BudgetStanding standing;
    standing.status = m_draft.status;
    standing.signerName = m_draft.signerName;
    standing.product = m_draft.isProduct();
    standing.locked = m_draft.isLocked();
    standing.busy = m_draft.busy;
    standing.loadFailed = m_draft.loadFailed;
    m_statusSection->render(standing);
    m_draftAction->setVisible(canDraft());
}

// ---- Shared steps ---------------------------------------------------------------------------

void BudgetBuilderScreen::saveFirst(std::function<void(bool)> then) {
    // Both conditions matter: an untouched form without an id was never saved, and the calls that
    // follow need that id. When nothing has to be saved, then runs immediately, before saveFirst
    // returns; otherwise it is handed to save.
    if (!m_dirty && m_id)
        return then(true);
    save(true, std::move(then));
}

// The common end of a failed call. busy is lowered and the error set before render, so the screen
// is drawn usable again and with the message; listeners hear of the failure after that.
void BudgetBuilderScreen::failAction(const CallError &error) {
    Haptics::heavy();
    m_draft.busy = false;
    m_error = errorText(error);
    render();
    emit actionFinished(false);
}

// Takes over the quote as the server returned it after a change of status. Only the status and
// onBooks go into the draft, so other edits in the form survive, while m_saved becomes the whole
// answer. The caller renders.
void BudgetBuilderScreen::keepAnswer(const Budget &budget) {
    m_draft.status = budget.status;
    m_draft.onBooks = budget.onBooks;
    m_saved = budget;
    m_changed = true;
}

// ---- Marking as sent ----------------------------------------------------------------------------

void BudgetBuilderScreen::markSent() {
    // The form is validated before the question is asked, so nobody confirms a quote that could
    // not be saved. A quote already sent is turned away here as well.
    if (!canAct() || m_draft.isLocked() || m_draft.status == u"sent" || !validate())
        return;
    // Read from the customer's panel, so an address typed but not yet saved already decides the
    // wording: with one, the question also announces the e-mail.
    const QString email = m_customer->email();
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
    QPointer<BudgetBuilderScreen> self(this);
    ConfirmDialog::ask(this, options, this, [self](bool yes) {
        if (!self || !yes)
            return;
        // Saving waits for the yes, so declining leaves both the form and the server as they were.
        self->saveFirst([self](bool saved) {
            // Time has passed in the dialog and the save: the screen may be gone, the save may
            // have failed, or another step may have begun.
            if (!self || !saved || !self->m_id || !self->canAct())
                return;
            self->m_draft.busy = true;
            self->render();
            self->m_actionCall = self->m_api.quotes().sendBudget(*self->m_id, self, [self](Result<Budget> r) {
                if (!self)
                    return;
                if (!r.ok())
                    return self->failAction(r.error());
                // The new status is in place before render, so the buttons are drawn once, in
                // their final state.
                self->m_draft.busy = false;
                self->keepAnswer(r.value());
                self->render();
                SnackBar::show(self, tr2(QStringLiteral("Marcada como enviada"), QStringLiteral("Marked as sent")));
                emit self->actionFinished(true);
            });
        });
    });
}

// Edits not saved yet stay in the form, unsaved.
void BudgetBuilderScreen::unmarkSent() {
    // Neither saves nor validates, as only the status changes on the server; it does need an id,
    // and it goes ahead without a question.
    if (!canAct() || !m_id)
        return;
    m_draft.busy = true;
    render();
    QPointer<BudgetBuilderScreen> self(this);
    m_actionCall = m_api.quotes().unsendBudget(*m_id, this, [self](Result<Budget> r) {
        if (!self)
            return;
        if (!r.ok())
            return self->failAction(r.error());
        self->m_draft.busy = false;
        self->keepAnswer(r.value());
        self->render();
        SnackBar::show(self,
                       tr2(QStringLiteral("Ya no figura como enviada"), QStringLiteral("No longer marked as sent")));
        emit self->actionFinished(true);
    });
}

// ---- Handing the link over ----------------------------------------------------------------------

void BudgetBuilderScreen::sendToCustomer() {
    // Needs two things for the share sheet, the saved record and the public link, and gets them
    // one after the other. busy stays raised over both calls and is lowered only when the links
    // arrive or a call fails.
    if (!canAct() || m_draft.isLocked() || !validate())
        return;
    QPointer<BudgetBuilderScreen> self(this);
    saveFirst([self](bool saved) {
        if (!self || !saved || !self->m_id || !self->canAct())
            return;
        self->m_draft.busy = true;
        self->render();
        const qint64 id = *self->m_id;
        // Uses self unchecked because both places that run it have just checked it. The record is
        // copied into the answer's callback, so it does not depend on m_saved staying the same
        // until then.
        auto withRecord = [self, id](const Budget &record) {
            self->m_actionCall = self->m_api.quotes().fetchBudgetPreviewLinks(
                id, self, [self, record](Result<BudgetLinks> links) {
                    if (!self)
                        return;
                    if (!links.ok())
                        return self->failAction(links.error());
                    // Kept so that the next hand-over can skip fetching the record.
                    self->m_saved = record;
                    self->m_draft.busy = false;
                    self->render();
                    emit self->actionFinished(true);
                    // actionFinished has already gone out: its true means the link was obtained,
                    // not that the customer got it. No done is passed, so the sheet's outcome is
                    // not followed here.
                    BudgetShareSheet::show(self->m_api, self, record, links.value().web, self);
                });
        };
        // A record at hand saves a request; fetchBudget is only the way for a quote whose record
        // is not held yet.
        if (self->m_saved)
            return withRecord(*self->m_saved);
        self->m_actionCall = self->m_api.quotes().fetchBudget(id, self, [self, withRecord](Result<Budget> r) {
            if (!self)
                return;
            if (!r.ok())
                return self->failAction(r.error());
            withRecord(r.value());
        });
    });
}

// ---- Preview ----------------------------------------------------------------------------------------

void BudgetBuilderScreen::previewFailed(const QString &why) {
    // With no reason to give, the text would end in an empty second line; trimmed takes that line
    // break off.
    SnackBar::show(this,
                   (tr2(QStringLiteral("No se pudo abrir la vista previa"), QStringLiteral("Could not open the preview")) +
                    QLatin1Char('\n') + why)
                       .trimmed(),
                   6000);
}

void BudgetBuilderScreen::preview(bool pdf) {
    if (!canAct() || m_draft.isLocked())
        return;
    // A refused form is also explained in a snack bar, with m_error when it is set and a general
    // hint when it is not.
    if (!validate()) {
        SnackBar::show(this, m_error.value_or(tr2(QStringLiteral("Corrige los datos marcados antes de continuar."),
                                                  QStringLiteral("Fix the highlighted fields before continuing."))));
        return;
    }
    QPointer<BudgetBuilderScreen> self(this);
    saveFirst([self, pdf](bool saved) {
        if (!self)
            return;
        // Here a failed save is reported as a failed preview, with the save's error as the reason
        // if there is one.
        if (!saved)
            return self->previewFailed(self->m_error.value_or(QString()));
        if (!self->m_id || !self->canAct())
            return;
        self->m_draft.busy = true;
        self->render();
        self->m_actionCall = self->m_api.quotes().fetchBudgetPreviewLinks(
            *self->m_id, self, [self, pdf](Result<BudgetLinks> r) {
                if (!self)
                    return;
                // Lowered before the result is looked at, so success and failure both free the
                // screen. The failure branch does not use failAction: it leaves m_error alone and
                // puts the reason in a snack bar.
                self->m_draft.busy = false;
                self->render();
                if (!r.ok()) {
                    Haptics::heavy();
                    self->previewFailed(r.error().message());
                    emit self->actionFinished(false);
                    return;
                }
                self->openPreview(r.value(), pdf);
                emit self->actionFinished(true);
            });
    });
}

// The link keeps what the server put in it; only the language is the app's.
void BudgetBuilderScreen::openPreview(const BudgetLinks &links, bool pdf) {
    QUrl url(pdf ? links.pdf : links.web);
    QUrlQuery query(url);
    // Removed before it is added, so the language appears once: with the code "en", a query of
    // "x=1&lang=es" becomes "x=1&lang=en".
    query.removeAllQueryItems(QStringLiteral("lang"));
    query.addQueryItem(QStringLiteral("lang"), LocaleController::instance().code());
    url.setQuery(query);
    UrlOpener::open(url, this, [this] {
        SnackBar::show(this, tr2(QStringLiteral("No se pudo abrir la vista previa"),
                                 QStringLiteral("Could not open the preview")));
    });
}

// ---- Recording ----------------------------------------------------------------------------------------

QString BudgetBuilderScreen::postQuestion(int shares, int expenses) {
    // Two shares make a plan; a single one is an ordinary payment, whose income is booked at once.
    // The two texts differ because a plan books income only as its instalments are paid.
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
    // The first arg fills %1 and the second %2, so their order matters: 2 expenses and 3 shares
    // give "This records 2 expenses and 3 instalments to collect."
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

QString BudgetBuilderScreen::postedMessage(const BudgetPosting &posting) {
    // The most specific outcome comes first: a receipt number wins even if instalments are
    // pending, pending instalments come next, and the plain message is left for neither. An empty
    // receipt counts as none.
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

void BudgetBuilderScreen::post() {
    // Only an approved quote can be recorded. The question spells out what will be created, since
    // the quote cannot be edited afterwards.
    if (!canAct() || m_draft.status != u"approved" || !validate())
        return;
    const int expenses = int(budget_figures::filled(lines(ListKind::Expenses)).size());
    // No instalments and a single one both count as one share, so a list of 0 or 1 gives 1 and a
    // list of 3 gives 3.
    const int shares = m_draft.paymentInstalments.size() >= 2 ? int(m_draft.paymentInstalments.size()) : 1;
    ConfirmOptions options;
    options.title = tr2(QStringLiteral("¿Registrar este presupuesto?"), QStringLiteral("Record this quote?"));
    options.message = postQuestion(shares, expenses);
    options.confirmText = tr2(QStringLiteral("Registrar en el libro"), QStringLiteral("Record in the ledger"));
    QPointer<BudgetBuilderScreen> self(this);
    ConfirmDialog::ask(this, options, this, [self](bool yes) {
        if (!self || !yes)
            return;
        // An approved quote is locked: its form holds nothing a save could send first.
        if (!self->m_id || !self->canAct())
            return;
        self->m_draft.busy = true;
        self->render();
        self->m_actionCall = self->m_api.quotes().postBudget(*self->m_id, self, [self](Result<BudgetPosting> r) {
            if (!self)
                return;
            if (!r.ok())
                return self->failAction(r.error());
            self->m_draft.busy = false;
            self->keepAnswer(r.value().budget);
            // Sent while the screen is still open; the next steps close it.
            emit self->actionFinished(true);
            QPointer<Navigator> navigator = Navigator::of(self);
            if (!navigator)
                return;
            // The message is shown on the navigator, because a snack bar on this screen would go
            // away with it.
            const QString message = postedMessage(r.value());
            navigator->finish(self, true);
            SnackBar::show(navigator, message);
        });
    });
}

// ---- The assistant --------------------------------------------------------------------------------------

bool BudgetBuilderScreen::canDraft() const {
    // Drafting is offered only for a quote that has no id and no lines yet, so the assistant does
    // not write over costs already entered.
    return !m_draft.isLocked() && !m_draft.busy && !m_id && !m_draft.loadFailed && m_session.aiEnabled() &&
           m_lines->isEmpty();
}

void BudgetBuilderScreen::draft() {
    // Asked again at the click, as the button may have been drawn before the state changed.
    if (!canDraft())
        return;
    ApiService &api = m_api;
    // Fits draftBudget to the form of call the sheet expects, leaving out the optional second
    // argument. It captures the service and not the screen, so the call itself does not depend on
    // this screen.
    std::function<CallHandle(const QString &, const std::optional<QString> &, QObject *, Callback<BudgetDraft>)> call =
        [&api](const QString &said, const std::optional<QString> &, QObject *ctx, Callback<BudgetDraft> cb) {
            return api.quotes().draftBudget(said, ctx, std::move(cb));
        };
    QPointer<BudgetBuilderScreen> self(this);
    AiDraftSheet::show<BudgetDraft>(
        m_api, this, call,
        tr2(QStringLiteral("ej. catering para 80 personas el sábado, con mozos y transporte"),
            QStringLiteral("e.g. catering for 80 people on Saturday, with waiters and transport")),
        tr2(QStringLiteral("Describe el trabajo"), QStringLiteral("Describe the job")), this,
        [self](std::optional<BudgetDraft> d) {
            // Without a draft the form is left untouched.
            if (self && d)
                self->applyDraft(*d);
        });
}

void BudgetBuilderScreen::applyDraft(const BudgetDraft &d) {
    // Marks the form as edited, so that saveFirst will not skip the save.
    m_dirty = true;
    m_stamped = false;
    // A blank name or place in the draft leaves the field as it is, so something the user typed is
    // not wiped.
    if (!d.name.trimmed().isEmpty())
        m_nameSection->setName(d.name.trimmed());
    m_customer->takeName(d.customerName);
    if (!d.eventLocation.trimmed().isEmpty())
        m_event->setLocation(d.eventLocation.trimmed());
    m_lines->takeDraft(d);
    render();
    // The assistant's assumptions are shown once the form is filled, so the user can compare them
    // with the result.
    if (!d.notes.trimmed().isEmpty())
        SnackBar::show(this, tr2(QStringLiteral("La IA asumió:"), QStringLiteral("The assistant assumed:")) +
                                 QLatin1Char(' ') + d.notes.trimmed());
}
