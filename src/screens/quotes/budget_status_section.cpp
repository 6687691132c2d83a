/*
 * Builds and redraws the part of the quote page that shows where the quote stands and what can be
 * done with it. Buttons only emit signals; deciding and calling the server is left to whoever
 * listens. The constructor creates the widgets once without texts, retranslate() sets the labels
 * that depend on language alone, and render() sets visibility, looks and texts that depend on the
 * quote. After a language change both are needed, because render() holds the status texts and most
 * of the button labels. Pairs of buttons are rearranged to fit the width after a resize and after
 * each render.
 */
#include "screens/quotes/budget_status_section.h"

#include "l10n/locale_controller.h"
#include "ui/kit/button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QEvent>
#include <QVBoxLayout>

#include <tuple>

namespace {

TextLabel *actionCaption(QWidget *parent, const QString &name) {
    auto *label = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Two actions side by side, each half of the row; arrangePairs stacks them
// where a half would cut a label.
QBoxLayout *actionPair(QVBoxLayout *column, QWidget *first, QWidget *second) {
    // Equal stretch gives both buttons the same share of the row, which is what arrangePairs()
    // counts on. The column takes ownership of the layout; the returned pointer is kept only to
    // turn its direction later.
    auto *pair = new QBoxLayout(QBoxLayout::LeftToRight);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(Metrics::kSpace8);
    pair->addWidget(first, 1);
    pair->addWidget(second, 1);
    column->addLayout(pair);
    return pair;
}

// One of the status actions: its icon and a label in its colour, on a soft
// wash of it.
Button *statusAction(QWidget *parent, const QString &name) {
    // Comes without icon, colour or label; setLook() must supply them before the button is shown.
    auto *action = new Button(QString(), Button::Kind::Tonal, parent);
    action->setObjectName(name);
    action->setCompact(true);
    action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return action;
}

// Sets colour, icon and label together, so a button that changes meaning with the status, such as
// the mark button, cannot keep part of its former look.
void setLook(Button *action, ColorRole role, const QString &icon, const QString &label) {
    action->setRole(role);
    action->setIconName(icon);
    action->setCaption(label);
}

} // namespace

// Creates two separate blocks under parent, the status on top and the actions, and adds neither to
// a layout of the parent; placing them is up to the owner. The notice and the plain line share the
// status block, and render() shows one of the two.
BudgetStatusSection::BudgetStatusSection(QWidget *parent) : QObject(parent) {
    m_statusBox = new QWidget(parent);
    auto *status = new QVBoxLayout(m_statusBox);
    status->setContentsMargins(0, 0, 0, 0);
    m_notice = new NoticeBox(m_statusBox);
    m_notice->setObjectName(QStringLiteral("budgetStatus"));
    m_notice->textLabel()->setObjectName(QStringLiteral("budgetStatusText"));
    status->addWidget(m_notice);
    m_line = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_statusBox);
    m_line->setObjectName(QStringLiteral("budgetStatusLine"));
    m_line->setWordWrap(true);
    status->addWidget(m_line);

    m_actions = new QWidget(parent);
    m_actions->setObjectName(QStringLiteral("budgetActions"));
    auto *column = new QVBoxLayout(m_actions);
    column->setContentsMargins(0, Metrics::kSpace4, 0, 0);
    column->setSpacing(Metrics::kSpace12);

    // Kept outside m_fullActions so that render() can offer recording alone, with the other
    // actions hidden as a group.
    m_post = new Button(QString(), Button::Kind::Gradient, m_actions);
    m_post->setObjectName(QStringLiteral("postQuote"));
    m_post->setIconName(QStringLiteral("check_circle"));
    connect(m_post, &QAbstractButton::clicked, this, &BudgetStatusSection::postAsked);
    column->addWidget(m_post);

    m_fullActions = new QWidget(m_actions);
    auto *full = new QVBoxLayout(m_fullActions);
    full->setContentsMargins(0, 0, 0, 0);
    full->setSpacing(Metrics::kSpace10);
    m_seeWeb = statusAction(m_fullActions, QStringLiteral("previewWeb"));
    m_seePdf = statusAction(m_fullActions, QStringLiteral("previewPdf"));
    // Both preview buttons share one signal; the flag is true for the PDF and false for the web
    // page.
    connect(m_seeWeb, &QAbstractButton::clicked, this, [this] { emit previewAsked(false); });
    connect(m_seePdf, &QAbstractButton::clicked, this, [this] { emit previewAsked(true); });
    m_previewPair = actionPair(full, m_seeWeb, m_seePdf);
    m_previewCaption = actionCaption(m_fullActions, QStringLiteral("previewCaption"));
    full->addWidget(m_previewCaption);

    m_save = new Button(QString(), Button::Kind::Gradient, m_fullActions);
    m_save->setObjectName(QStringLiteral("saveQuote"));
    m_save->setIconName(QStringLiteral("bookmark"));
    connect(m_save, &QAbstractButton::clicked, this, &BudgetStatusSection::saveAsked);
    full->addSpacing(Metrics::kSpace4);
    full->addWidget(m_save);
    full->addSpacing(Metrics::kSpace4);

    m_send = statusAction(m_fullActions, QStringLiteral("sendToCustomer"));
    m_mark = statusAction(m_fullActions, QStringLiteral("markSent"));
    connect(m_send, &QAbstractButton::clicked, this, &BudgetStatusSection::sendAsked);
    connect(m_mark, &QAbstractButton::clicked, this, &BudgetStatusSection::markAsked);
    m_sendPair = actionPair(full, m_send, m_mark);
    m_sendCaption = actionCaption(m_fullActions, QStringLiteral("sendCaption"));
    full->addWidget(m_sendCaption);
    column->addWidget(m_fullActions);
    // This class is a plain QObject with no resize event of its own, so it watches the
    // container's. The filter goes in last, when both pairs and their buttons exist, since
    // arrangePairs() uses them all.
    m_fullActions->installEventFilter(this);
}

bool BudgetStatusSection::eventFilter(QObject *watched, QEvent *event) {
    // The event is only observed: the base class returns false, so the container still handles its
    // own resize.
    if (watched == m_fullActions && event->type() == QEvent::Resize)
        arrangePairs();
    return QObject::eventFilter(watched, event);
}

void BudgetStatusSection::arrangePairs() {
    const int room = m_fullActions->contentsRect().width();
    for (const auto &[pair, first, second] :
         {std::tuple{m_previewPair, m_seeWeb, m_seePdf}, std::tuple{m_sendPair, m_send, m_mark}}) {
        // Both halves are equally wide, so the wider label decides, not the sum of the two. With
        // hints of 150 and 180 and a spacing of 8, the need is 368: a room of 360 stacks the pair,
        // although 150 + 180 + 8 = 338 would seem to fit, because each half would get just 176.
        const int need = 2 * qMax(first->sizeHint().width(), second->sizeHint().width()) + pair->spacing();
        // Each pair is judged by itself, so one may be stacked while the other stays in a row. It
        // also turns back to a row once there is room again.
        pair->setDirection(need <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
}

// Covers only the labels that are the same for every status. The send and mark buttons, their
// caption, the record button and the status text get their language in render(), which also
// measures the pairs again for the new label widths.
void BudgetStatusSection::retranslate() {
    m_save->setCaption(tr2(QStringLiteral("Guardar presupuesto"), QStringLiteral("Save quote")));
    setLook(m_seeWeb, ColorRole::Primary, QStringLiteral("travel_explore"),
            tr2(QStringLiteral("Ver como el cliente"), QStringLiteral("See it as the customer")));
    setLook(m_seePdf, ColorRole::Danger, QStringLiteral("picture_as_pdf"),
            tr2(QStringLiteral("Ver el PDF"), QStringLiteral("See the PDF")));
    m_previewCaption->setText(
        tr2(QStringLiteral("Se abre en el navegador. No envía nada ni el cliente puede firmar desde aquí."),
            QStringLiteral("Opens in the browser. Nothing is sent, and it cannot be signed from here.")));
}

// Sets every state-dependent property on each call, whatever was shown before, so it can be
// repeated freely and in any order of statuses.
void BudgetStatusSection::render(const BudgetStanding &standing) {
    const QString &status = standing.status;
    const bool sent = status == u"sent";
    const bool approved = status == u"approved";
    const bool declined = status == u"declined";
    // A posted quote keeps the signed notice, but only an approved one gets the record button,
    // hence the two separate flags.
    const bool signedOff = approved || status == u"posted";

    // No role: the plain line in place of the notice.
    auto show = [this](std::optional<ColorRole> role, const QString &icon, const QString &text) {
        // Exactly one of the two is visible. Both receive the text, so the hidden one never holds
        // a message from an earlier status.
        m_notice->setVisible(role.has_value());
        m_line->setVisible(!role);
        if (role) {
            m_notice->setRole(*role);
            m_notice->setIconName(icon);
        }
        m_notice->setText(text);
        m_line->setText(text);
    };
    if (sent)
        show(ColorRole::Warning, QStringLiteral("schedule_send"),
             tr2(QStringLiteral("Enviado para revisión — esperando que el cliente apruebe y firme."),
                 QStringLiteral("Sent for review — waiting on the customer to approve and sign.")));
    else if (signedOff) {
        // A missing name and one made only of spaces are treated alike, so the notice never ends
        // in "signed by" followed by nothing.
        const QString signer = standing.signerName.value_or(QString()).trimmed();
        show(ColorRole::Income, QStringLiteral("verified"),
             signer.isEmpty()
                 ? tr2(QStringLiteral("Aprobado y firmado por el cliente."),
                       QStringLiteral("Approved and signed by the customer."))
                 : tr2(QStringLiteral("Aprobado y firmado por %1."), QStringLiteral("Approved and signed by %1."))
                       .arg(signer));
    } else if (declined)
        show(ColorRole::Danger, QStringLiteral("cancel"),
             tr2(QStringLiteral("El cliente rechazó esta cotización. Edítala y envíala de nuevo."),
                 QStringLiteral("The customer declined this quote. Edit it and send again.")));
    else
        show(std::nullopt, QString(),
             standing.product
                 ? tr2(QStringLiteral("Lista los productos y lo que te cuestan, y Tarvik registra los movimientos."),
                       QStringLiteral("List the products and what they cost you, and Tarvik records the entries."))
                 : tr2(QStringLiteral("Cotiza el servicio, lista lo que te cuesta y Tarvik registra los movimientos."),
                       QStringLiteral("Price the service, list what it costs you, and Tarvik records the entries.")));

    // An approved quote offers recording only, even when it is already on the books.
    m_actions->setVisible(approved || !standing.locked);
    // This leaves three outcomes: an approved quote shows the record button alone, an unlocked one
    // shows the full set without it, and a locked one with another status shows no actions, as the
    // whole block is hidden above.
    m_post->setVisible(approved);
    m_fullActions->setVisible(!approved);
    // While the quote is approved this is the only action on offer, so a busy page can be
    // described as creating entries.
    m_post->setCaption(standing.busy
                           ? tr2(QStringLiteral("Creando movimientos…"), QStringLiteral("Creating entries…"))
                           : tr2(QStringLiteral("Registrar en el libro"), QStringLiteral("Record in the ledger")));
    m_post->setBusy(standing.busy);
    // Only a failed load disables the button here. A click that still arrives while the page is
    // busy is turned away by canAct() in BudgetStatusFlows::post().
    m_post->setEnabled(!standing.loadFailed);

    // The mark button's label must follow the same test that BudgetStatusFlows uses on its click,
    // status equal to "sent"; if the two differed, the button would do the opposite of what it
    // says.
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
        a->setEnabled(!standing.loadFailed && !standing.busy);
    m_save->setBusy(standing.busy);
    m_save->setEnabled(!standing.busy && !standing.loadFailed);
    // The labels set above can change the width a pair needs without the container being resized,
    // so no event would trigger this. It has to come after the last label is set.
    arrangePairs();
}
