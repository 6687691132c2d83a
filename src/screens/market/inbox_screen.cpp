/*
 * Lists the invoices that arrived by email and lets the user record or discard the waiting ones.
 * load() fetches the inbox into m_inbox and calls render(), which rebuilds the head and the tail;
 * the cards are handed to the ListPage base through cardCount() and cardAt(). Creating an address,
 * recording and discarding go to the server, and the new state comes from another load() instead
 * of an edit of the local list. Recording runs from accept() through InboxAcceptSheet to record(),
 * with a key entry kept per document until it succeeds. Replies arrive later, so their callbacks
 * test a QPointer to the screen first.
 */
#include "screens/market/inbox_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "core/local_zone.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "screens/market/inbox_accept_sheet.h"
#include "ui/clear_layout.h"
#include "ui/confirm_dialog.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/remote_image.h"
#include "ui/snack_bar.h"
#include "ui/two_line_text.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Used both for the box the image is asked to fill and for the widget's fixed height, so the two
// agree.
constexpr int kInboxPreviewHeight = 140;
constexpr int kInboxPreviewRadius = Metrics::kRadius12;

} // namespace

HomeRoutes::Opener InboxScreen::homeOpener(ApiService &api, Session &session) {
    // The opener keeps references to api and session, so both must outlive it. The screen itself
    // is built when the opener is called.
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new InboxScreen(api, session), context, std::move(done));
    };
}

QString InboxScreen::waitingHeading(qint64 count) {
    const AppLocalizations &l = AppLocalizations::current();
    // The singular text carries its own "1", so the number is put in front of the plural alone: 3
    // gives "3 invoices waiting".
    return l.plural(count, l.text(QStringLiteral("1 factura esperando"), QStringLiteral("1 invoice waiting")),
                    QString::number(count) +
                        l.text(QStringLiteral(" facturas esperando"), QStringLiteral(" invoices waiting")));
}

QString InboxScreen::headingOf(const InboxDocument &document) {
    const QString description = document.description.value_or(QString());
    // An empty description falls through to the subject here, unlike in the accept sheet, where an
    // empty description is kept as the field's text.
    if (!description.isEmpty())
        return description;
    if (!document.subject.isEmpty())
        return document.subject;
    return tr2("Correo sin asunto", "Email with no subject");
}

QString InboxScreen::shownAmount(const InboxDocument &document, const QString &bookCode) {
    const Cents amount = document.amount.value_or(Cents());
    const QString currency = document.currency.value_or(QString());
    // A foreign amount is shown unconverted, behind its code: a "USD" invoice in a "pen" book
    // starts with "USD ". An invoice with no currency, or with the book's, goes through money()
    // with the book's code.
    if (!currency.isEmpty() && currency != bookCode.toUpper())
        return currency + QLatin1Char(' ') + amount.fixedText();
    return money(amount, bookCode);
}

bool InboxScreen::isPicture(const std::optional<QString> &fileName) {
    static const QStringList pictures{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp"), QStringLiteral("heic")};
    const QString name = fileName.value_or(QString());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension is what follows the last dot, in lower case: "scan.final.JPG" gives "jpg" and
    // counts as a picture. A name without a dot, or no name at all, leaves dot at -1 and does not.
    return dot >= 0 && pictures.contains(name.mid(dot + 1).toLower());
}

InboxScreen::InboxScreen(ApiService &api, Session &session, QWidget *parent)
    : ListPage(QStringLiteral("inbox"), QStringLiteral("mail"), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("inboxScreen"));
    // The head and tail must exist before the first render(), which clears their layouts. That
    // first render() comes ahead of load(), so the page is drawn while m_inbox is still empty.
    setupParts();
    // The card texts are fixed when the widgets are built, so a language change builds them again
    // from the inbox in memory, without a new fetch.
    onLanguageChange(this, [this] {
        appBar()->setTitle(tr2("Mensajes", "Messages"));
        render();
    });
    render();
    load();
}

void InboxScreen::setupParts() {
    appBar()->setTitle(tr2("Mensajes", "Messages"));
    QVBoxLayout *rows = listBody()->contentLayout();
    // The loop runs over the addresses of the two members because it assigns them; looping over
    // the pointers themselves would leave both members unset.
    for (QWidget **part : {&m_head, &m_tail}) {
        *part = new QWidget(listBody()->content());
        auto *column = new QVBoxLayout(*part);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Metrics::kSectionGap);
    }
    m_head->setObjectName(QStringLiteral("inboxHead"));
    m_tail->setObjectName(QStringLiteral("inboxTail"));
    // The head goes to the front and the tail to the end, so whatever the base has already put in
    // the list body stays between them.
    rows->insertWidget(0, m_head);
    rows->addWidget(m_tail);
}

// Before the first successful load there is no inbox, and the answer is an empty list. Each call
// asks m_inbox afresh, so the count and the cards follow the latest load without a second copy to
// keep in step.
QList<InboxDocument> InboxScreen::waiting() const { return m_inbox ? m_inbox->pending() : QList<InboxDocument>(); }

int InboxScreen::cardCount() const { return int(waiting().size()); }

// The index must lie below cardCount(). The list is a temporary that lives until this statement
// ends, so card() may read the document while it builds but has to copy whatever its handlers need
// later.
QWidget *InboxScreen::cardAt(int index) { return card(waiting().at(index), grid()); }

void InboxScreen::reload(bool) { load(); }

void InboxScreen::load() {
    QPointer<InboxScreen> self(this);
    m_load = m_api.ledger().fetchInbox(this, [self](Result<Inbox> r) {
        if (!self)
            return;
        // Success replaces the inbox and clears any earlier error. A failure leaves m_inbox as it
        // was, so invoices already on view survive a failed refresh.
        if (r.ok()) {
            self->m_inbox = r.value();
            self->setError(std::nullopt);
            self->startOver();
        } else {
            self->setError(errorText(r.error()));
        }
        // Loading is switched off before render(), which reads isLoading(). The signal goes last,
        // so its listeners find the page already drawn.
        self->setLoading(false);
        self->render();
        emit self->loaded();
    });
}

// Throws away the content of head and tail and builds it again from m_inbox. Pointers to widgets
// inside them must not be kept across a call. Without an inbox both parts stay empty, and
// showList() has just the loading state or the error to show.
void InboxScreen::render() {
    for (QWidget *part : {m_head, m_tail})
        clearLayout(part->layout());
    if (m_inbox) {
        auto *head = static_cast<QVBoxLayout *>(m_head->layout());
        renderAddress(head, m_head);
        renderWaiting(head, m_head);
        renderSettled(static_cast<QVBoxLayout *>(m_tail->layout()), m_tail);
    }
    // A later failed read leaves the inbox on view and says nothing; the
    // address card is always there to show, so the list is never "empty".
    showList(isLoading(), m_inbox ? std::nullopt : error(), false);
}

void InboxScreen::renderAddress(QVBoxLayout *column, QWidget *parent) {
    auto *panel = new NoticeBox(NoticeBox::Tone::Info, parent);
    panel->setObjectName(QStringLiteral("inboxAddressCard"));
    const QString address = m_inbox->address.value_or(QString());
    // Picks one of three states: the server takes no mail, the user has no address yet, or the
    // address is there to copy. The domain test comes first, so an address held by a server
    // without a domain is not offered. A missing address and an empty one lead to the same
    // invitation.
    if (!m_inbox->hasDomain) {
        panel->setTone(NoticeBox::Tone::Neutral);
        panel->setIconName(QStringLiteral("schedule"));
        panel->setTitle(tr2("Aún no está disponible", "Not available yet"));
        panel->setText(tr2("Este servidor todavía no recibe correo. Cuando esté listo, aquí aparecerá tu dirección.",
                           "This server does not take email yet. Your address will appear here when it does."));
    } else if (address.isEmpty()) {
        panel->setIconName(QStringLiteral("forward_to_inbox"));
        panel->setTitle(tr2("Recibe tus facturas por correo", "Get your invoices by email"));
        panel->setText(tr2("Te damos una dirección. Reenvías ahí la factura que te mandó tu proveedor y la leemos por "
                           "ti; tú solo confirmas.",
                           "We give you an address. Forward the invoice your supplier sent and we read it for you; you "
                           "just confirm."));
        auto *create = new Button(tr2("Crear mi dirección", "Create my address"), Button::Kind::Primary, panel);
        create->setObjectName(QStringLiteral("inboxCreateAddress"));
        create->setIconName(QStringLiteral("add"));
        create->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        connect(create, &QPushButton::clicked, this, &InboxScreen::makeAddress);
        panel->body()->addWidget(create, 0, Qt::AlignLeft);
    } else {
        panel->setIconName(QStringLiteral("alternate_email"));
        panel->setTitle(tr2("Tu dirección para facturas", "Your address for invoices"));
        panel->setText(tr2("Reenvía aquí las facturas de tus proveedores. Nada se registra solo: llegan a esta pantalla "
                           "para que tú apruebes.",
                           "Forward your suppliers’ invoices here. Nothing is recorded on its own: they arrive on this "
                           "screen for you to approve."));
        // A read-only field: selectable and copied whole, and a long address
        // scrolls in its box instead of widening the page.
        auto *box = new TextField(QString(), panel);
        box->setName(QStringLiteral("inboxAddress"));
        box->setText(address);
        box->edit()->setReadOnly(true);
        // With the cursor at the start, an address longer than the box shows its beginning rather
        // than its end.
        box->edit()->setCursorPosition(0);
        auto *copy = new IconButton(QStringLiteral("content_copy"), tr2("Copiar", "Copy"), box);
        copy->setObjectName(QStringLiteral("inboxCopyAddress"));
        connect(copy, &QAbstractButton::clicked, this, &InboxScreen::copyAddress);
        box->setTrailing(copy);
        panel->body()->addWidget(box);
        auto *change = new Button(tr2("Cambiar la dirección", "Change the address"), Button::Kind::Text, panel);
        change->setObjectName(QStringLiteral("inboxChangeAddress"));
        change->setCompact(true);
        change->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // Changing the address is the same request as creating the first one; makeAddress() serves
        // both buttons.
        connect(change, &QPushButton::clicked, this, &InboxScreen::makeAddress);
        panel->body()->addWidget(change, 0, Qt::AlignLeft);
    }
    column->addWidget(panel);
}

// Adds the heading or the note that nothing is waiting. The cards themselves are not built here:
// the base asks for them through cardAt().
void InboxScreen::renderWaiting(QVBoxLayout *column, QWidget *parent) {
    const QList<InboxDocument> waiting = m_inbox->pending();
    if (waiting.isEmpty()) {
        // A server that takes no mail has said so in the card; there is nothing to invite to.
        if (!m_inbox->hasDomain)
            return;
        const bool hasAddress = m_inbox->address.has_value();
        auto *none = new TextLabel(hasAddress ? tr2("No hay nada pendiente. Las facturas que reenvíes aparecen aquí.",
                                                    "Nothing waiting. Forwarded invoices show up here.")
                                              : tr2("Crea tu dirección para empezar a recibir facturas.",
                                                    "Create your address to start receiving invoices."),
                                   TextStyle::Body, ColorRole::Muted, parent);
        none->setObjectName(QStringLiteral("inboxNothingWaiting"));
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        column->addSpacing(Metrics::kSpace16);
        column->addWidget(none);
        column->addSpacing(Metrics::kSpace16);
        return;
    }
    auto *heading = new SectionHeader(waitingHeading(waiting.size()), parent);
    heading->setObjectName(QStringLiteral("inboxWaitingHeading"));
    heading->setCapitals(false);
    column->addWidget(heading);
}

// Builds one waiting invoice's card from top to bottom: sender, heading, amount with day, notes,
// attachment and the two buttons. Object names repeat from card to card except the card's own,
// which carries the document's id.
QWidget *InboxScreen::card(const InboxDocument &document, QWidget *parent) {
    auto *box = new Card(parent);
    box->setObjectName(QStringLiteral("inboxDocument_%1").arg(document.id));
    QVBoxLayout *body = box->body();
    body->setContentsMargins(Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding);
    body->setSpacing(Metrics::kSpace8);

    auto *sender = new ElidedText(document.sentBy(), TextStyle::Label, ColorRole::Muted, box);
    sender->setObjectName(QStringLiteral("inboxSender"));
    body->addWidget(sender);
    auto *heading = new TwoLineText(headingOf(document), TextStyle::TitleMedium, ColorRole::Text, box);
    heading->setObjectName(QStringLiteral("inboxHeading"));
    body->addWidget(heading);

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace8);
    // A missing amount becomes zero, and zero or less is shown as unreadable, so a card does not
    // present 0 as if it had been read.
    const Cents amount = document.amount.value_or(Cents());
    const QString bookCode = m_session.currencyCode();
    TextLabel *figure = nullptr;
    if (amount > 0) {
        // The sign comes from the document's side, since the amount is above zero in this branch.
        // Expenses get U+2212, the true minus sign, not the hyphen.
        const QString sign = document.isIncome() ? QStringLiteral("+") : QString(QChar(0x2212));
        figure = new TextLabel(sign + shownAmount(document, bookCode), TextStyle::Headline,
                               document.isIncome() ? ColorRole::Income : ColorRole::Expense, box);
    } else {
        figure = new TextLabel(tr2("No se pudo leer el monto", "The amount could not be read"), TextStyle::Body,
                               ColorRole::Muted, box);
    }
    figure->setObjectName(QStringLiteral("inboxAmount"));
    row->addWidget(figure, 1);
    // The payment day is taken as written, with no zone shift. The time of arrival is converted
    // first, because it can fall on another day locally: 02:00 UTC on the 5th is still the 4th
    // five hours to the west.
    const QDate day = document.paidOn ? document.paidOn->date() : LocalZone::toLocal(document.receivedAt).date();
    auto *when = new TextLabel(DateText::monthDay(day), TextStyle::Small, ColorRole::Muted, box);
    when->setObjectName(QStringLiteral("inboxDay"));
    row->addWidget(when, 0, Qt::AlignRight | Qt::AlignVCenter);
    body->addLayout(row);

    // The test covers both missing and empty notes, so the dereference inside is reached with a
    // value present.
    if (!document.notes.value_or(QString()).isEmpty()) {
        auto *notes = new TextLabel(*document.notes, TextStyle::Small, ColorRole::Muted, box);
        notes->setObjectName(QStringLiteral("inboxNotes"));
        notes->setWordWrap(true);
        body->addWidget(notes);
    }
    // This check is what allows preview() to dereference fileUrl without a test of its own.
    if (document.fileUrl)
        body->addWidget(preview(document, box));

    auto *actions = new QHBoxLayout;
    actions->setSpacing(Metrics::kSpace10);
    auto *record = new Button(tr2("Registrar", "Record it"), Button::Kind::Primary, box);
    record->setObjectName(QStringLiteral("inboxRecordIt"));
    record->setRole(ColorRole::Income);
    record->setIconName(QStringLiteral("check"));
    // The handlers hold their own copy of the document. The reference passed in comes from the
    // temporary list in cardAt() and is gone long before a click; a captured reference would
    // dangle.
    connect(record, &QPushButton::clicked, this, [this, document] { accept(document); });
    auto *discard = new Button(tr2("Descartar", "Discard"), Button::Kind::Outline, box);
    discard->setObjectName(QStringLiteral("inboxDiscard"));
    discard->setIconName(QStringLiteral("close"));
    connect(discard, &QPushButton::clicked, this, [this, document] { reject(document); });
    actions->addWidget(record, 1);
    actions->addWidget(discard, 1);
    // Side by side, cards share a row's height: the buttons keep to the bottom.
    body->addStretch(1);
    body->addSpacing(Metrics::kSpace4);
    body->addLayout(actions);
    return box;
}

// Needs a document with a fileUrl. The file name alone decides the form: a picture extension loads
// the image, anything else gets a line with an icon and the name, and nothing is downloaded for it
// here.
QWidget *InboxScreen::preview(const InboxDocument &document, QWidget *parent) {
    if (isPicture(document.fileName)) {
        auto *picture = new RemoteImage(*document.fileUrl, RemoteImageBox{std::nullopt, kInboxPreviewHeight, {}}, nullptr,
                                        parent);
        picture->setObjectName(QStringLiteral("inboxPicture"));
        picture->setCornerRadius(kInboxPreviewRadius);
        picture->setFixedHeight(kInboxPreviewHeight);
        return picture;
    }
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("inboxFile"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace8);
    row->addWidget(new IconView(QStringLiteral("picture_as_pdf"), 22, ColorRole::Danger, line));
    const QString name = document.fileName.value_or(QString());
    // A missing name and an empty one both show the generic word, so the line is not left with a
    // bare icon.
    auto *text = new ElidedText(name.isEmpty() ? tr2("Adjunto", "Attachment") : name, TextStyle::Body,
                                ColorRole::Text, line);
    text->setObjectName(QStringLiteral("inboxFileName"));
    row->addWidget(text, 1);
    return line;
}

// Gathers the documents whose status is not "pending", in the order the inbox holds them. With
// none, neither heading nor card is added.
void InboxScreen::renderSettled(QVBoxLayout *column, QWidget *parent) {
    QList<InboxDocument> settled;
    for (const InboxDocument &document : m_inbox->documents)
        if (document.status != u"pending")
            settled << document;
    if (settled.isEmpty())
        return;
    // The nested layout gives heading and list a spacing of their own; added straight to the
    // column they would stand apart by its section gap.
    auto *section = new QVBoxLayout;
    section->setSpacing(Metrics::kSpace10);
    column->addSpacing(Metrics::kSpace8);
    auto *heading = new SectionHeader(tr2("Ya revisadas", "Already dealt with"), parent);
    heading->setObjectName(QStringLiteral("inboxSettledHeading"));
    heading->setCapitals(false);
    section->addWidget(heading);
    auto *list = new Card(parent);
    list->setObjectName(QStringLiteral("inboxSettled"));
    list->body()->setContentsMargins(Metrics::kSpace16, Metrics::kSpace4, Metrics::kSpace16, Metrics::kSpace4);
    list->body()->setSpacing(0);
    for (qsizetype i = 0; i < settled.size(); ++i) {
        // The line goes before each row but the first, so three rows get two dividers and none
        // hangs at either end.
        if (i > 0)
            list->body()->addWidget(new DividerLine(Qt::Horizontal, 0, list));
        list->body()->addWidget(settledRow(settled.at(i), list));
    }
    section->addWidget(list);
    column->addLayout(section);
}

QWidget *InboxScreen::settledRow(const InboxDocument &document, QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("inboxSettled_%1").arg(document.id));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, Metrics::kSpace12, 0, Metrics::kSpace12);
    row->setSpacing(Metrics::kRowGap);
    // Just "accepted" earns the check mark; whatever other settled status arrives is shown with
    // the muted one.
    const bool accepted = document.status == u"accepted";
    auto *mark = new IconView(accepted ? QStringLiteral("check_circle") : QStringLiteral("do_not_disturb_on"), 22,
                              accepted ? ColorRole::Income : ColorRole::Muted, line);
    mark->setObjectName(QStringLiteral("inboxSettledMark"));
    row->addWidget(mark);
    // The title falls back from subject to sender and leaves out the description, unlike
    // headingOf() on the waiting cards.
    auto *title = new ElidedText(document.subject.isEmpty() ? document.sentBy() : document.subject, TextStyle::Body,
                                 ColorRole::Text, line);
    title->setObjectName(QStringLiteral("inboxSettledTitle"));
    row->addWidget(title, 1);
    // An amount that is missing or zero leaves the figure out, without the unreadable note the
    // waiting cards have. Here it also bears no sign.
    if (document.amount.value_or(Cents()) > 0) {
        auto *amount = new TextLabel(shownAmount(document, m_session.currencyCode()), TextStyle::Body, ColorRole::Muted,
                                     line);
        amount->setObjectName(QStringLiteral("inboxSettledAmount"));
        row->addWidget(amount);
    }
    return line;
}

void InboxScreen::copyAddress() {
    // The address is read from m_inbox at the time of the click, not from the text field, so both
    // the inbox and its address have to be there.
    if (!m_inbox || !m_inbox->address)
        return;
    QApplication::clipboard()->setText(*m_inbox->address);
    SnackBar::show(this, tr2("Dirección copiada", "Address copied"));
}

void InboxScreen::makeAddress() {
    QPointer<InboxScreen> self(this);
    m_api.ledger().newInboxAddress(this, [self](Result<std::optional<QString>> r) {
        if (!self)
            return;
        // A failure is reported but does not stop the reload. On success the address in the reply
        // is not used either: load() brings it together with the rest of the inbox.
        if (!r.ok())
            SnackBar::show(self, errorText(r.error()));
        self->load();
    });
}

void InboxScreen::accept(const InboxDocument &document) {
    QPointer<InboxScreen> self(this);
    // The id is all the callback needs of the document, because the other values come back from
    // the sheet as the user corrected them. A dismissed sheet yields nothing, and then nothing is
    // recorded.
    const qint64 id = document.id;
    InboxAcceptSheet::show(this, document, m_session.currencyCode(), this,
                           [self, id](std::optional<InboxAcceptSheet::Confirmed> confirmed) {
                               if (self && confirmed)
                                   self->record(id, confirmed->type, confirmed->amount, confirmed->description);
                           });
}

void InboxScreen::record(qint64 id, TxnType type, Cents amount, const QString &description) {
    // The content is side, amount and description joined by line feeds. The description goes last,
    // so a line feed inside it cannot be mistaken for the end of an earlier part.
    const QByteArray content = txnTypeToApi(type).toUtf8() + '\n' + amount.fixedText().toUtf8() + '\n' +
                               description.toUtf8();
    // Looking up an id that has no entry yet creates one. The key is then asked for by content, so
    // what the user changed in the sheet takes part in choosing it.
    const QString key = m_acceptKeys[id].forContent(content);
    QPointer<InboxScreen> self(this);
    m_api.ledger().acceptInboxDocument(id, description, type, amount, key, this, [self, id](Result<void> r) {
        if (!self)
            return;
        // After a failure the key entry stays in place, so another try for the same document goes
        // through it again. The list is not reloaded, and the card remains for that try.
        if (!r.ok()) {
            SnackBar::show(self, errorText(r.error()));
            return;
        }
        // Once the server has accepted the document its entry has no further use, and removing it
        // keeps the map from growing with each recorded invoice.
        self->m_acceptKeys.remove(id);
        Navigator::markChanged(self);
        self->load();
        SnackBar::show(self, tr2("Registrado.", "Recorded."));
    });
}

void InboxScreen::reject(const InboxDocument &document) {
    ConfirmOptions options;
    options.title = tr2("¿Descartar esta factura?", "Discard this invoice?");
    options.message = tr2("No se registra nada y desaparece de la lista de pendientes. El correo original sigue en tu "
                          "bandeja.",
                          "Nothing is recorded and it leaves the waiting list. The original email stays in your mailbox.");
    options.confirmText = tr2("Descartar", "Discard");
    options.cancelText = tr2("Cancelar", "Cancel");
    options.destructive = true;
    QPointer<InboxScreen> self(this);
    const qint64 id = document.id;
    // The document's id is copied out beforehand, since the answer comes after this method has
    // returned. Cancelling ends here, with no request sent and no reload.
    ConfirmDialog::ask(this, options, this, [self, id](bool yes) {
        if (!self || !yes)
            return;
        self->m_api.ledger().rejectInboxDocument(id, self, [self](Result<void> r) {
            if (!self)
                return;
            if (!r.ok())
                SnackBar::show(self, errorText(r.error()));
            // Unlike in record(), the reload also follows a failure, so the list shows what the
            // server now holds, whether or not the invoice was discarded.
            self->load();
        });
    });
}
