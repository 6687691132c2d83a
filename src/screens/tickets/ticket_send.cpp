/*
 * Hands tickets over in four ways: pictures through the share sheet, a chat link, an e-mail sent
 * by the backend, and the clipboard. The block composes one plain message when it is built, and
 * the chat, the copy and the share without pictures all use that text. Pictures and e-mail work
 * through callbacks, which hold a guarded pointer to the block because it may be closed before
 * they run. The e-mail route first opens a small dialog that checks the address and answers
 * through the navigator. An action that runs its course ends by emitting acted().
 */
#include "screens/tickets/ticket_send.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/error_text.h"
#include "api/tickets_api.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "platform/click_to_chat.h"
#include "platform/url_opener.h"
#include "screens/tickets/ticket_picture_fetch.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/share_sheet.h"
#include "ui/snack_bar.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kQuietHeight = 58;
constexpr int kSendSlowToastMs = 6000; // no picture could be had, or the e-mail is on its way
constexpr int kSendErrorToastMs = 8000;

// These two texts are used both to reserve room under the field and to show the error, so the room
// always fits the words that appear.
QString ticketEmailMissing() { return tr2("Escribe un correo", "Type an address"); }
QString ticketEmailUnreadable() { return tr2("Ese correo no se ve bien", "That address does not look right"); }

// A secondary way out: an outlined button with its icon above a small label.
Button *quietButton(QWidget *parent, const QString &icon, const QString &label, const QString &name) {
    // The button's own text stays empty because the layout inside it draws the icon and caption.
    // The tooltip carries the whole label, which the caption may have to cut short.
    auto *button = new Button(QString(), Button::Kind::Outline, parent);
    button->setObjectName(name);
    button->setToolTip(label);
    button->setMinimumHeight(kQuietHeight);
    auto *column = new QVBoxLayout(button);
    column->setContentsMargins(Metrics::kSpace4, Metrics::kSpace6, Metrics::kSpace4, Metrics::kSpace6);
    column->setSpacing(Metrics::kSpace2);
    auto *glyph = new IconView(icon, Metrics::kIconMedium, ColorRole::Primary, button);
    // Icon and caption let the mouse through, so a press on either of them reaches the button
    // under them.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto *caption = new ElidedText(label, TextStyle::Label, ColorRole::Primary, button);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ignoring the caption's preferred width lets the buttons share a row equally; a long label is
    // elided instead of widening its button.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(caption);
    return button;
}

} // namespace

// Builds the text as a list of lines joined at the end, where an empty string makes a blank line
// between parts. Parts without data are left out: day, place, holder and payment each appear only
// when there is something to say.
QString TicketSendBlock::message(const QString &baseUrl, const TicketEvent &event, const QList<Ticket> &tickets) {
    QStringList lines{event.name};
    if (event.heldOn) {
        // The day as read, without moving it to another zone.
        const QDate day = event.heldOn->date();
        // Written as day/month/year without leading zeros, whatever the language in use.
        lines << QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
    }
    if (!event.location.value_or(QString()).isEmpty())
        lines << *event.location;
    lines << QString();
    // The first ticket with a holder name that is not blank speaks for the whole list; the names
    // on later tickets are not written.
    const auto holder = std::find_if(tickets.begin(), tickets.end(), [](const Ticket &t) {
        return !t.holderName.value_or(QString()).trimmed().isEmpty();
    });
    if (holder != tickets.end()) {
        QList<qint64> numbers;
        // The numbers of all the tickets follow that one name, sorted in a list of their own so
        // the tickets below keep their order. Tickets 12, 7 and 9 give "#7, #9, #12" after the
        // name.
        for (const Ticket &t : tickets)
            numbers << t.number;
        std::sort(numbers.begin(), numbers.end());
        QStringList written;
        for (qint64 n : numbers)
            written << QStringLiteral("#%1").arg(n);
        lines << holder->holderName->trimmed() + QStringLiteral(" · ") + written.join(QStringLiteral(", ")) << QString();
    }
    for (const Ticket &t : tickets) {
        // The ticket's own description wins; the product name stands in when it is absent or
        // empty.
        const QString what = t.what.value_or(QString()).isEmpty() ? t.productName : *t.what;
        // The last two values go in with a single arg() call, so a "%3" that happens to be inside
        // the description is not taken for the price's place.
        lines << QStringLiteral("Ticket #%1 · %2 · %3").arg(t.number).arg(what, money(t.price, event.currency));
        // The code is percent-encoded so that characters such as "/" or "?" stay part of the file
        // name in the link. The encoded form is plain ASCII, which makes fromLatin1 exact.
        lines << baseUrl + QStringLiteral("/t/") + QString::fromLatin1(QUrl::toPercentEncoding(t.code)) +
                     QStringLiteral(".png");
    }
    QStringList pay;
    // Payment details on a ticket replace the event's list rather than adding to it, and the first
    // ticket that has some decides for the whole message. With neither, the heading is left out as
    // well.
    const auto seller = std::find_if(tickets.begin(), tickets.end(), [](const Ticket &t) {
        return !t.sellerPaysTo.value_or(QString()).trimmed().isEmpty();
    });
    if (seller != tickets.end())
        pay << seller->sellerPaysTo->trimmed();
    else
        pay = event.howToPay;
    if (!pay.isEmpty())
        lines << QString() << tr2("Cómo pagar:", "How to pay:") << pay;
    return lines.join(u'\n');
}

TicketSendBlock::TicketSendBlock(ApiService &api, const TicketEvent &event, const QList<Ticket> &tickets,
                                 const QString &phone, QWidget *parent)
    : QWidget(parent), m_api(api), m_event(event), m_tickets(tickets), m_phone(phone),
      m_message(message(config::backendBaseUrl(), event, tickets)) {
    setObjectName(QStringLiteral("ticketSendBlock"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace10);
    // A single ticket gets wording without a number; any other size is filled into the plural
    // text.
    auto *send = new Button(tickets.size() == 1 ? tr2("Enviar el ticket", "Send the ticket")
                                                : tr2("Enviar los %1 tickets", "Send the %1 tickets").arg(tickets.size()),
                            Button::Kind::Primary, this);
    send->setObjectName(QStringLiteral("sendPictures"));
    send->setTone(Button::Tone::Income);
    send->setIconName(QStringLiteral("send"));
    connect(send, &QPushButton::clicked, this, &TicketSendBlock::images);
    column->addWidget(send);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace8);
    Button *chat = quietButton(this, QStringLiteral("chat"), tr2("Enviar por WhatsApp", "Send on WhatsApp"),
                               QStringLiteral("sendWhatsApp"));
    connect(chat, &QPushButton::clicked, this, &TicketSendBlock::whatsApp);
    Button *mail = quietButton(this, QStringLiteral("mail_outline"), tr2("Enviar por correo", "Send by email"),
                               QStringLiteral("sendEmail"));
    connect(mail, &QPushButton::clicked, this, &TicketSendBlock::email);
    Button *copy = quietButton(this, QStringLiteral("content_copy"), tr2("Copiar el mensaje", "Copy the message"),
                               QStringLiteral("sendCopy"));
    connect(copy, &QPushButton::clicked, this, &TicketSendBlock::copy);
    // Equal stretch, together with the captions' ignored width, gives the three buttons the same
    // width.
    for (Button *b : {chat, mail, copy})
        row->addWidget(b, 1);
    column->addLayout(row);
    if (event.howToPay.isEmpty()) {
        auto *hint = new QHBoxLayout;
        hint->setSpacing(Metrics::kSpace8);
        hint->addWidget(new IconView(QStringLiteral("info"), Metrics::kIconSmall, ColorRole::Attention, this), 0,
                        Qt::AlignTop);
        auto *text = new TextLabel(tr2("El ticket sale sin decir dónde pagar. Agrega tu Yape, tu Plin o tu cuenta en "
                                       "Ajustes del asunto → Formas de pago, y aparecerán en cada ticket.",
                                       "The ticket goes out without saying where to pay. Add your Yape, Plin or account "
                                       "under Book settings → Payment methods and they will appear on every ticket."),
                                   TextStyle::Small, ColorRole::Attention, this);
        text->setObjectName(QStringLiteral("sendNoPayment"));
        text->setWordWrap(true);
        hint->addWidget(text, 1);
        column->addLayout(hint);
    }
}

// Fetches the pictures and then opens the share sheet. Files are shared even when some of them had
// a problem, which is told first; with no file at all, the message goes out as text instead.
void TicketSendBlock::images() {
    if (m_tickets.size() > TicketPictureFetch::kMaxPictures)
        say(this,
            tr2("Se envían las primeras %1 de %2. Manda el resto en otra tanda.",
                "Sending the first %1 of %2. Send the rest in another batch.")
                .arg(TicketPictureFetch::kMaxPictures)
                .arg(m_tickets.size()),
            true);
    auto *fetch = new TicketPictureFetch(m_api, m_tickets, this);
    m_fetch = fetch;
    QPointer<TicketSendBlock> self(this);
    fetch->start([self, fetch](const TicketPictureFetch::Outcome &outcome) {
        // Deleted later rather than at once, since the fetch may still be in the middle of the
        // call that brought us here.
        fetch->deleteLater();
        if (!self)
            return;
        ShareContent content;
        if (!outcome.files.isEmpty()) {
            if (!outcome.problem.isEmpty())
                say(self, outcome.problem, true);
            content.filePaths = outcome.files;
            // Set only beside the files; the text fallback leaves the content's type at its
            // default.
            content.mimeType = QStringLiteral("image/png");
        } else {
            say(self,
                outcome.problem.isEmpty() ? tr2("No se pudo bajar ninguna imagen. Se manda el texto.",
                                                "No picture could be fetched. Sending the text.")
                                          : outcome.problem,
                true, kSendSlowToastMs);
            content.text = self->m_message;
        }
        // The phone goes along in both cases, pictures or text.
        content.phone = self->m_phone;
        ShareSheet::show(self, content, self);
        emit self->acted();
    });
}

void TicketSendBlock::whatsApp() {
    if (!UrlOpener::open(ClickToChat::address(m_phone, m_message)))
        SnackBar::show(this, tr2("Esa persona no tiene teléfono guardado", "No phone saved for that person"));
    // Emitted whether or not the chat could be opened, as nothing further is awaited here.
    emit acted();
}

void TicketSendBlock::email() {
    // Without tickets there is nothing to send, so the address is not even asked for and acted()
    // is not emitted.
    if (m_tickets.isEmpty())
        return;
    QPointer<TicketSendBlock> self(this);
    AskEmailDialog::ask(this, this, [self](std::optional<QString> address) {
        // A cancelled dialog answers no value and ends the action quietly, without a toast or
        // acted().
        if (!self || !address || address->trimmed().isEmpty())
            return;
        const QString to = address->trimmed();
        say(self, tr2("Enviando el ticket…", "Sending the ticket…"), false, kSendSlowToastMs);
        QList<qint64> ids;
        for (const Ticket &t : self->m_tickets)
            ids << t.id;
        // Each request adds its own handle, so sending to a second address does not replace the
        // handle of a first one still under way. The handles stay in the list as long as the block
        // lives.
        self->m_calls.push_back(self->m_api.tickets().emailTickets(self->m_event.id, ids, to, self, [self, to](Result<void> r) {
            if (!self)
                return;
            // Both answers are told and both emit acted(); an error stays on view longer than the
            // notice that sending has begun.
            if (r.ok())
                say(self, tr2("Enviado a %1", "Sent to %1").arg(to));
            else
                say(self, errorText(r.error()), true, kSendErrorToastMs);
            emit self->acted();
        }));
    });
}

void TicketSendBlock::copy() {
    QGuiApplication::clipboard()->setText(m_message);
    say(this, tr2("Mensaje copiado. Pégalo donde quieras enviarlo.", "Copied. Paste it wherever it needs to go."));
    emit acted();
}

// A check of shape only, which does not tell whether the address exists. It expects trimmed text,
// as a space at either end fails the match. The expression is static so it is compiled once.
bool AskEmailDialog::looksLikeAddress(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return re.match(text).hasMatch();
}

AskEmailDialog::AskEmailDialog(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("askEmailDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace10);
    column->addWidget(new TextLabel(tr2("Enviar por correo", "Send by email"), TextStyle::TitleMedium, ColorRole::Text, this));
    m_to = new TextField(QString(), this);
    m_to->setName(QStringLiteral("emailTo"));
    // Send checks the address: what it may say keeps its room, so the
    // buttons under the field stay under the pointer.
    m_to->keepRoomFor({ticketEmailMissing(), ticketEmailUnreadable()});
    m_to->setPlaceholder(tr2("nombre@correo.pe", "name@example.com"));
    m_to->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    // An error refers to the text that was submitted, so it goes with the first edit.
    connect(m_to, &TextField::textChanged, this, [this] { m_to->setError(QString()); });
    connect(m_to, &TextField::submitted, this, &AskEmailDialog::submit);
    column->addWidget(m_to);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    auto *cancel = new Button(tr2("Cancelar", "Cancel"), Button::Kind::Outline, this);
    cancel->setObjectName(QStringLiteral("emailCancel"));
    cancel->setCompact(true);
    // Finishing without a value is what ask() later reads as no address.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this);
    });
    auto *send = new Button(tr2("Enviar", "Send"), Button::Kind::Primary, this);
    send->setObjectName(QStringLiteral("emailSend"));
    send->setCompact(true);
    send->setDefault(true);
    connect(send, &QPushButton::clicked, this, &AskEmailDialog::submit);
    row->addWidget(cancel);
    row->addWidget(send);
    column->addLayout(row);
    m_to->edit()->setFocus();
}

QString AskEmailDialog::error() const { return m_to->error(); }

// Reached from the field's submitted signal and from the Send button. The dialog closes only with
// an address that passed both checks; otherwise it stays open with the reason under the field.
void AskEmailDialog::submit() {
    const QString text = m_to->trimmedText();
    if (text.isEmpty())
        return m_to->setError(ticketEmailMissing());
    if (!looksLikeAddress(text))
        return m_to->setError(ticketEmailUnreadable());
    if (Navigator *nav = Navigator::of(this))
        nav->finish(this, text);
}

// Answers `done` with the address, or with no value when the dialog ended without one. Without a
// navigator above `from` no dialog opens and `done` is not called.
void AskEmailDialog::ask(QWidget *from, QObject *context, std::function<void(std::optional<QString>)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->showDialog(new AskEmailDialog, context, [done](const QVariant &result) {
        // The type tells the two endings apart: submit() finishes with a string, Cancel with none.
        // Testing for an empty string instead would blur them.
        if (done)
            done(result.typeId() == QMetaType::QString ? std::optional(result.toString()) : std::nullopt);
    });
}
