#include "screens/quotes/budget_builder_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "platform/url_opener.h"
#include "screens/quotes/budget_line_row.h"
#include "screens/quotes/budget_share_sheet.h"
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

namespace budget_status_actions {

TextLabel *caption(QWidget *parent, const QString &name) {
    auto *label = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Two actions one above the other: their labels keep their whole width on a
// phone's column too.
QVBoxLayout *pair(QVBoxLayout *column, QWidget *top, QWidget *bottom) {
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(Metrics::kSpace8);
    rows->addWidget(top);
    rows->addWidget(bottom);
    column->addLayout(rows);
    return rows;
}

QString countedExpenses(int n, bool plan) {
    if (n == 0)
        return plan ? tr2(QStringLiteral("los datos de la cotización"), QStringLiteral("the quote"))
                    : tr2(QStringLiteral("ningún gasto"), QStringLiteral("no expenses"));
    if (n == 1)
        return tr2(QStringLiteral("1 gasto"), QStringLiteral("1 expense"));
    return tr2(QStringLiteral("%1 gastos"), QStringLiteral("%1 expenses")).arg(n);
}

} // namespace budget_status_actions

namespace budget_status_actions {

// One of the page's status actions: its icon and a label in its colour, on a
// soft wash of it.
Button *statusAction(QWidget *parent, const QString &name) {
    auto *action = new Button(QString(), Button::Kind::Tonal, parent);
    action->setObjectName(name);
    action->setCompact(true);
    action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return action;
}

void setLook(Button *action, ColorRole role, const QString &icon, const QString &label) {
    action->setRole(role);
    action->setIconName(icon);
    action->setCaption(label);
}

// No role: the plain line in place of the notice.
void showStatus(NoticeBox *notice, TextLabel *line, std::optional<ColorRole> role, const QString &icon,
                const QString &text) {
    notice->setVisible(role.has_value());
    line->setVisible(!role);
    if (role) {
        notice->setRole(*role);
        notice->setIconName(icon);
    }
    notice->setText(text);
    line->setText(text);
}

} // namespace budget_status_actions

using budget_status_actions::setLook;
using budget_status_actions::showStatus;
using budget_status_actions::statusAction;

void BudgetBuilderScreen::setupStatusBanner() {
    // Where the quote stands: a notice in the status's colour, or, for a
    // quote still being written, a plain grey line.
    m_statusBanner = new NoticeBox(m_content);
    m_statusBanner->setObjectName(QStringLiteral("budgetStatus"));
    m_statusBanner->textLabel()->setObjectName(QStringLiteral("budgetStatusText"));
    m_statusSlot->addWidget(m_statusBanner);
    m_statusLine = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_content);
    m_statusLine->setObjectName(QStringLiteral("budgetStatusLine"));
    m_statusLine->setWordWrap(true);
    m_statusSlot->addWidget(m_statusLine);

    m_draftAction = new LabelledAction(QStringLiteral("auto_awesome"), QString(), 56, this);
    m_draftAction->setObjectName(QStringLiteral("budgetDraft"));
    connect(m_draftAction, &QAbstractButton::clicked, this, &BudgetBuilderScreen::draft);
    appBar()->addWidget(m_draftAction);
    connect(&m_session, &Session::aiEnabledChanged, this, [this] { render(); });
}

void BudgetBuilderScreen::setupActions() {
    m_actions = new QWidget(m_content);
    m_actions->setObjectName(QStringLiteral("budgetActions"));
    auto *column = new QVBoxLayout(m_actions);
    column->setContentsMargins(0, Metrics::kSpace4, 0, 0);
    column->setSpacing(Metrics::kSpace12);

    m_postButton = new Button(QString(), Button::Kind::Gradient, m_actions);
    m_postButton->setObjectName(QStringLiteral("postQuote"));
    m_postButton->setIconName(QStringLiteral("check_circle"));
    connect(m_postButton, &QAbstractButton::clicked, this, &BudgetBuilderScreen::post);
    column->addWidget(m_postButton);

    m_fullActions = new QWidget(m_actions);
    auto *full = new QVBoxLayout(m_fullActions);
    full->setContentsMargins(0, 0, 0, 0);
    full->setSpacing(Metrics::kSpace10);
    m_seeWeb = statusAction(m_fullActions, QStringLiteral("previewWeb"));
    m_seePdf = statusAction(m_fullActions, QStringLiteral("previewPdf"));
    connect(m_seeWeb, &QAbstractButton::clicked, this, [this] { preview(false); });
    connect(m_seePdf, &QAbstractButton::clicked, this, [this] { preview(true); });
    budget_status_actions::pair(full, m_seeWeb, m_seePdf);
    m_previewCaption = budget_status_actions::caption(m_fullActions, QStringLiteral("previewCaption"));
    full->addWidget(m_previewCaption);

    m_saveButton = new Button(QString(), Button::Kind::Gradient, m_fullActions);
    m_saveButton->setObjectName(QStringLiteral("saveQuote"));
    m_saveButton->setIconName(QStringLiteral("bookmark"));
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { save(); });
    full->addSpacing(Metrics::kSpace4);
    full->addWidget(m_saveButton);
    full->addSpacing(Metrics::kSpace4);

    m_send = statusAction(m_fullActions, QStringLiteral("sendToCustomer"));
    m_mark = statusAction(m_fullActions, QStringLiteral("markSent"));
    connect(m_send, &QAbstractButton::clicked, this, &BudgetBuilderScreen::sendToCustomer);
    connect(m_mark, &QAbstractButton::clicked, this, [this] {
        if (m_status == u"sent")
            unmarkSent();
        else
            markSent();
    });
    budget_status_actions::pair(full, m_send, m_mark);
    m_sendCaption = budget_status_actions::caption(m_fullActions, QStringLiteral("sendCaption"));
    full->addWidget(m_sendCaption);
    column->addWidget(m_fullActions);
    m_contentLayout->addWidget(m_actions);
}

void BudgetBuilderScreen::retranslateActions() {
    m_saveButton->setCaption(tr2(QStringLiteral("Guardar presupuesto"), QStringLiteral("Save quote")));
    m_draftAction->setLabel(tr2(QStringLiteral("IA"), QStringLiteral("AI")));
    m_draftAction->setToolTip(tr2(QStringLiteral("Redactar con IA"), QStringLiteral("Draft with AI")));
    m_draftAction->setSemanticLabel(tr2(QStringLiteral("Redactar con IA"), QStringLiteral("Draft with AI")));
    setLook(m_seeWeb, ColorRole::Primary, QStringLiteral("travel_explore"),
            tr2(QStringLiteral("Ver como el cliente"), QStringLiteral("See it as the customer")));
    setLook(m_seePdf, ColorRole::Danger, QStringLiteral("picture_as_pdf"),
            tr2(QStringLiteral("Ver el PDF"), QStringLiteral("See the PDF")));
    m_previewCaption->setText(
        tr2(QStringLiteral("Se abre en el navegador. No envía nada ni el cliente puede firmar desde aquí."),
            QStringLiteral("Opens in the browser. Nothing is sent, and it cannot be signed from here.")));
}

bool BudgetBuilderScreen::canAct() const { return !m_busy && !m_loading && !m_loadFailed; }

void BudgetBuilderScreen::renderActions() {
    const bool sent = m_status == u"sent";
    const bool approved = m_status == u"approved";
    const bool declined = m_status == u"declined";
    const bool signedOff = approved || m_status == u"posted";

    if (sent)
        showStatus(m_statusBanner, m_statusLine, ColorRole::Warning, QStringLiteral("schedule_send"),
                   tr2(QStringLiteral("Enviado para revisión — esperando que el cliente apruebe y firme."),
                       QStringLiteral("Sent for review — waiting on the customer to approve and sign.")));
    else if (signedOff) {
        const QString signer = m_signerName.value_or(QString()).trimmed();
        showStatus(m_statusBanner, m_statusLine, ColorRole::Income, QStringLiteral("verified"),
                   signer.isEmpty()
                       ? tr2(QStringLiteral("Aprobado y firmado por el cliente."),
                             QStringLiteral("Approved and signed by the customer."))
                       : tr2(QStringLiteral("Aprobado y firmado por %1."), QStringLiteral("Approved and signed by %1."))
                             .arg(signer));
    } else if (declined)
        showStatus(m_statusBanner, m_statusLine, ColorRole::Danger, QStringLiteral("cancel"),
                   tr2(QStringLiteral("El cliente rechazó esta cotización. Edítala y envíala de nuevo."),
                       QStringLiteral("The customer declined this quote. Edit it and send again.")));
    else
        showStatus(
            m_statusBanner, m_statusLine, std::nullopt, QString(),
            isProduct()
                ? tr2(QStringLiteral("Lista los productos y lo que te cuestan, y Tarvik registra los movimientos."),
                      QStringLiteral("List the products and what they cost you, and Tarvik records the entries."))
                : tr2(QStringLiteral("Cotiza el servicio, lista lo que te cuesta y Tarvik registra los movimientos."),
                      QStringLiteral("Price the service, list what it costs you, and Tarvik records the entries.")));

    // An approved quote offers recording only, even when it is already on the books.
    m_actions->setVisible(approved || (!isLocked()));
    m_postButton->setVisible(approved);
    m_fullActions->setVisible(!approved);
    m_postButton->setCaption(m_busy
                                 ? tr2(QStringLiteral("Creando movimientos…"), QStringLiteral("Creating entries…"))
                                 : tr2(QStringLiteral("Registrar en el libro"), QStringLiteral("Record in the ledger")));
    m_postButton->setBusy(m_busy);
    m_postButton->setEnabled(!m_loadFailed);

    if (sent) {
        setLook(m_send, ColorRole::Primary, QStringLiteral("forward_to_inbox"),
                tr2(QStringLiteral("Reenviar el enlace"), QStringLiteral("Send the link again")));
        setLook(m_mark, ColorRole::Muted, QStringLiteral("unsubscribe"),
                tr2(QStringLiteral("Desmarcar enviada"), QStringLiteral("Unmark as sent")));
        m_sendCaption->setText(tr2(
            QStringLiteral(
                "El cliente ya puede firmarla desde el enlace. Sus gastos y sus cuotas por cobrar se registran cuando la acepte."),
            QStringLiteral(
                "The customer can sign it from the link. Its costs and instalments are recorded when they accept.")));
    } else {
        setLook(m_send, ColorRole::Primary, QStringLiteral("send"),
                tr2(QStringLiteral("Enviar al cliente"), QStringLiteral("Send to the customer")));
        setLook(m_mark, ColorRole::Income, QStringLiteral("mark_email_read"),
                tr2(QStringLiteral("Marcar como enviada"), QStringLiteral("Mark as sent")));
        m_sendCaption->setText(tr2(
            QStringLiteral(
                "Enviar solo entrega el documento. Márcala como enviada cuando el cliente ya la tenga: recién ahí podrá firmarla."),
            QStringLiteral(
                "Sending only hands over the document. Mark it as sent once the customer has it — only then can they sign it.")));
    }
    // A form whose quote did not load may not act on it either.
    for (Button *a : {m_seeWeb, m_seePdf, m_send, m_mark})
        a->setEnabled(!m_loadFailed && !m_busy);
    m_saveButton->setBusy(m_busy);
    m_saveButton->setEnabled(!m_busy && !m_loadFailed);
    m_draftAction->setVisible(canDraft());
}

// ---- Shared steps ---------------------------------------------------------------------------

void BudgetBuilderScreen::saveFirst(std::function<void(bool)> then) {
    if (!m_dirty && m_id)
        return then(true);
    save(true, std::move(then));
}

void BudgetBuilderScreen::failAction(const CallError &error) {
    Haptics::heavy();
    m_busy = false;
    m_error = errorText(error);
    render();
    emit actionFinished(false);
}

void BudgetBuilderScreen::keepAnswer(const Budget &budget) {
    m_status = budget.status;
    m_onBooks = budget.onBooks;
    m_saved = budget;
    m_changed = true;
}

// ---- Marking as sent ----------------------------------------------------------------------------

void BudgetBuilderScreen::markSent() {
    if (!canAct() || isLocked() || m_status == u"sent" || !validate())
        return;
    const QString email = m_customerEmail->trimmedText();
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
        self->saveFirst([self](bool saved) {
            if (!self || !saved || !self->m_id || !self->canAct())
                return;
            self->m_busy = true;
            self->render();
            self->m_actionCall = self->m_api.quotes().sendBudget(*self->m_id, self, [self](Result<Budget> r) {
                if (!self)
                    return;
                if (!r.ok())
                    return self->failAction(r.error());
                self->m_busy = false;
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
    if (!canAct() || !m_id)
        return;
    m_busy = true;
    render();
    QPointer<BudgetBuilderScreen> self(this);
    m_actionCall = m_api.quotes().unsendBudget(*m_id, this, [self](Result<Budget> r) {
        if (!self)
            return;
        if (!r.ok())
            return self->failAction(r.error());
        self->m_busy = false;
        self->keepAnswer(r.value());
        self->render();
        SnackBar::show(self,
                       tr2(QStringLiteral("Ya no figura como enviada"), QStringLiteral("No longer marked as sent")));
        emit self->actionFinished(true);
    });
}

// ---- Handing the link over ----------------------------------------------------------------------

void BudgetBuilderScreen::sendToCustomer() {
    if (!canAct() || isLocked() || !validate())
        return;
    QPointer<BudgetBuilderScreen> self(this);
    saveFirst([self](bool saved) {
        if (!self || !saved || !self->m_id || !self->canAct())
            return;
        self->m_busy = true;
        self->render();
        const qint64 id = *self->m_id;
        auto withRecord = [self, id](const Budget &record) {
            self->m_actionCall = self->m_api.quotes().fetchBudgetPreviewLinks(
                id, self, [self, record](Result<BudgetLinks> links) {
                    if (!self)
                        return;
                    if (!links.ok())
                        return self->failAction(links.error());
                    self->m_saved = record;
                    self->m_busy = false;
                    self->render();
                    emit self->actionFinished(true);
                    BudgetShareSheet::show(self->m_api, self, record, links.value().web, self);
                });
        };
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
    SnackBar::show(this,
                   (tr2(QStringLiteral("No se pudo abrir la vista previa"), QStringLiteral("Could not open the preview")) +
                    QLatin1Char('\n') + why)
                       .trimmed(),
                   6000);
}

void BudgetBuilderScreen::preview(bool pdf) {
    if (!canAct() || isLocked())
        return;
    if (!validate()) {
        SnackBar::show(this, m_error.value_or(tr2(QStringLiteral("Corrige los datos marcados antes de continuar."),
                                                  QStringLiteral("Fix the highlighted fields before continuing."))));
        return;
    }
    QPointer<BudgetBuilderScreen> self(this);
    saveFirst([self, pdf](bool saved) {
        if (!self)
            return;
        if (!saved)
            return self->previewFailed(self->m_error.value_or(QString()));
        if (!self->m_id || !self->canAct())
            return;
        self->m_busy = true;
        self->render();
        self->m_actionCall = self->m_api.quotes().fetchBudgetPreviewLinks(
            *self->m_id, self, [self, pdf](Result<BudgetLinks> r) {
                if (!self)
                    return;
                self->m_busy = false;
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
    query.removeAllQueryItems(QStringLiteral("lang"));
    query.addQueryItem(QStringLiteral("lang"), LocaleController::instance().code());
    url.setQuery(query);
    if (!url.isValid() || !UrlOpener::open(url))
        SnackBar::show(this, tr2(QStringLiteral("No se pudo abrir la vista previa"),
                                 QStringLiteral("Could not open the preview")));
}

// ---- Recording ----------------------------------------------------------------------------------------

QString BudgetBuilderScreen::postQuestion(int shares, int expenses) {
    const bool plan = shares >= 2;
    const QString counted = budget_status_actions::countedExpenses(expenses, plan);
    if (!plan)
        return tr2(QStringLiteral("Se creará 1 ingreso y %1. Después ya no se podrá editar."),
                   QStringLiteral("This creates 1 income entry and %1. It cannot be edited afterwards."))
                   .arg(counted) +
               QStringLiteral("\n\n") +
               tr2(QStringLiteral("Si emites comprobantes electrónicos, se emitirá uno por el total y se enviará a SUNAT."),
                   QStringLiteral(
                       "If you issue electronic receipts, one will be issued for the total and sent to SUNAT."));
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
    if (!canAct() || m_status != u"approved" || !validate())
        return;
    const int expenses = int(budget_figures::filled(lines(ListKind::Expenses)).size());
    const int shares = m_paymentInstalments.size() >= 2 ? int(m_paymentInstalments.size()) : 1;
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
        self->m_busy = true;
        self->render();
        self->m_actionCall = self->m_api.quotes().postBudget(*self->m_id, self, [self](Result<BudgetPosting> r) {
            if (!self)
                return;
            if (!r.ok())
                return self->failAction(r.error());
            self->m_busy = false;
            self->keepAnswer(r.value().budget);
            emit self->actionFinished(true);
            QPointer<Navigator> navigator = Navigator::of(self);
            if (!navigator)
                return;
            const QString message = postedMessage(r.value());
            navigator->finish(self, true);
            SnackBar::show(navigator, message);
        });
    });
}

// ---- The assistant --------------------------------------------------------------------------------------

bool BudgetBuilderScreen::canDraft() const {
    if (isLocked() || m_busy || m_id || m_loadFailed || !m_session.aiEnabled())
        return false;
    for (ListKind list : {ListKind::Items, ListKind::Extras, ListKind::Expenses})
        if (!budget_figures::filled(lines(list)).isEmpty())
            return false;
    return true;
}

void BudgetBuilderScreen::draft() {
    if (!canDraft())
        return;
    ApiService &api = m_api;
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
            if (self && d)
                self->applyDraft(*d);
        });
}

void BudgetBuilderScreen::applyDraft(const BudgetDraft &d) {
    m_dirty = true;
    m_stamped = false;
    auto take = [](TextField *field, const QString &value) {
        if (!value.trimmed().isEmpty())
            field->setText(value.trimmed());
    };
    take(m_name, d.name);
    take(m_serviceLabel, d.serviceLabel);
    take(m_customerName, d.customerName);
    take(m_eventLocation, d.eventLocation);
    for (ListKind list : {ListKind::Items, ListKind::Extras, ListKind::Expenses})
        clearLines(list);
    auto amount = [](double value) { return value > 0 ? budget_figures::moneyText(value) : QString(); };
    for (const BudgetDraftLine &line : d.items) {
        const ListKind list = line.kind == u"item"    ? ListKind::Items
                              : line.kind == u"extra" ? ListKind::Extras
                                                      : ListKind::Expenses;
        newLine(list)->setTexts({line.label, amount(line.amount), amount(line.price),
                                 QString::number(line.quantity > 0 ? line.quantity : 1)});
    }
    if (m_items.isEmpty() && d.serviceAmount > 0) {
        const QString label = d.serviceLabel.trimmed().isEmpty() ? d.name.trimmed() : d.serviceLabel.trimmed();
        newLine(ListKind::Items)
            ->setTexts({label, QString(), budget_figures::moneyText(d.serviceAmount), QStringLiteral("1")});
    }
    for (ListKind list : {ListKind::Items, ListKind::Extras, ListKind::Expenses})
        if (rowsOf(list).isEmpty())
            newLine(list);
    render();
    if (!d.notes.trimmed().isEmpty())
        SnackBar::show(this, tr2(QStringLiteral("La IA asumió:"), QStringLiteral("The assistant assumed:")) +
                                 QLatin1Char(' ') + d.notes.trimmed());
}
