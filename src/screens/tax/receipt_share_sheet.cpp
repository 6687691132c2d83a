/*
 * Offers one receipt to a customer over four channels, each a row whose click starts its own
 * method. WhatsApp, copy and PDF first go through withLink, which uses the link in m_doc or
 * fetches it; e-mail asks for an address and lets the server send. A channel that succeeds closes
 * the sheet through the Navigator with m_doc as the result, and show passes that to the caller's
 * done. Replies may arrive after the sheet has gone, so the callbacks hold it in a QPointer and
 * test it first.
 */
#include "screens/tax/receipt_share_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/tax_api.h"
#include "core/private_files.h"
#include "l10n/locale_controller.h"
#include "platform/click_to_chat.h"
#include "platform/url_opener.h"
#include "screens/tax/sunat_screen.h"
#include "ui/kit/list_row.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/share_sheet.h"
#include "ui/snack_bar.h"
#include "ui/text_question_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kReceiptShareSpinner = 28;

// What a refused call says: the server's own sentence, the no-connection one offline.
QString shareFailure(const CallError &error) { return errorText(error); }

QString trimmedOf(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

} // namespace

QString ReceiptShareSheet::message(const TaxDocument &doc, const QString &link) {
    const QString name = doc.customerName.trimmed();
    // The comparison is made in upper case, so "Cliente Varios" in any casing gets the greeting
    // without a name; the greeting itself keeps the name's own casing.
    const bool named = !name.isEmpty() && name.toUpper() != u"CLIENTE VARIOS";
    const QString greeting = named
                                 ? tr2("Hola %1, aquí tienes tu comprobante:", "Hello %1, here is your receipt:").arg(name)
                                 : tr2("Hola, aquí tienes tu comprobante:", "Hello, here is your receipt:");
    return greeting + QLatin1Char('\n') + tr2("Comprobante ", "Receipt ") + doc.number + QLatin1Char('\n') + link;
}

QString ReceiptShareSheet::whatsAppNumber(const TaxDocument &doc) {
    return ClickToChat::digits(doc.customerPhone.value_or(QString()));
}

// The api is kept by reference and must outlive the sheet; the receipt is a copy, which withLink
// may replace with one that carries the link.
ReceiptShareSheet::ReceiptShareSheet(ApiService &api, const TaxDocument &doc, QWidget *parent)
    : QWidget(parent), m_api(api), m_doc(doc) {
    setObjectName(QStringLiteral("receiptShareSheet"));
    // Set before the two setup calls, which get it back through layout() and cast it to
    // QVBoxLayout without a check.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace16, 0, Metrics::kSpace16, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace8);
    setupHeader();
    setupChannels();
    // Comes after setupChannels, which makes the two widgets it switches between; with m_busy
    // false it hides the spinner.
    render();
}

void ReceiptShareSheet::setupHeader() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto *title = new TextLabel(tr2("Enviar ", "Send ") + m_doc.number, TextStyle::TitleMedium, ColorRole::Text, this);
    title->setObjectName(QStringLiteral("receiptShareTitle"));
    column->addWidget(title);
    auto *note = new TextLabel(tr2("Tu cliente verá el comprobante con su QR y podrá descargarlo en PDF.",
                                   "Your customer sees the receipt with its QR code and can download the PDF."),
                               TextStyle::Small, ColorRole::Muted, this);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addSpacing(Metrics::kSpace4);
}

ListRow *ReceiptShareSheet::channelRow(Channel channel) {
    // The row belongs to m_channels, so that widget must exist first, and hiding it hides the four
    // rows together.
    auto *row = new ListRow(QString(), m_channels);
    row->setChevron(true);
    switch (channel) {
    case Channel::WhatsApp: {
        row->setObjectName(QStringLiteral("receiptShareWhatsApp"));
        row->setTitle(QStringLiteral("WhatsApp"));
        row->setLeading(QStringLiteral("chat"), ColorRole::Income, ColorRole::IncomeTint);
        const QString phone = trimmedOf(m_doc.customerPhone);
        row->setSubtitle(phone.isEmpty() ? tr2("Elige el contacto en WhatsApp", "Pick the contact in WhatsApp") : phone);
        break;
    }
    case Channel::Email: {
        row->setObjectName(QStringLiteral("receiptShareEmail"));
        row->setTitle(tr2("Correo", "Email"));
        row->setLeading(QStringLiteral("mail_outline"), ColorRole::Primary, ColorRole::Tint);
        const QString email = trimmedOf(m_doc.customerEmail);
        row->setSubtitle(email.isEmpty() ? tr2("Te preguntamos a qué correo", "We'll ask for the address") : email);
        break;
    }
    case Channel::Copy:
        row->setObjectName(QStringLiteral("receiptShareCopy"));
        row->setTitle(tr2("Copiar enlace", "Copy link"));
        row->setLeading(QStringLiteral("link"), ColorRole::Muted, ColorRole::FieldFill);
        break;
    case Channel::Pdf:
        row->setObjectName(QStringLiteral("receiptSharePdf"));
        row->setTitle(tr2("Enviar como PDF", "Send as PDF"));
        row->setLeading(QStringLiteral("picture_as_pdf"), ColorRole::Danger, ColorRole::DangerTint);
        row->setSubtitle(tr2("Adjunta el comprobante a cualquier app", "Attach the receipt to any app"));
        break;
    }
    // The channel is captured by value, because the parameter is gone by the time of a click.
    connect(row, &QAbstractButton::clicked, this, [this, channel] {
        switch (channel) {
        case Channel::WhatsApp: return whatsApp();
        case Channel::Email: return email();
        case Channel::Copy: return copy();
        case Channel::Pdf: return sharePdf();
        }
    });
    return row;
}

void ReceiptShareSheet::setupChannels() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    m_spinner = new Spinner(kReceiptShareSpinner, ColorRole::Primary, this);
    m_spinner->setObjectName(QStringLiteral("receiptShareBusy"));
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_channels = new QWidget(this);
    auto *rows = new QVBoxLayout(m_channels);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(Metrics::kSpace8);
    for (Channel channel : {Channel::WhatsApp, Channel::Email, Channel::Copy, Channel::Pdf})
        rows->addWidget(channelRow(channel));
    column->addWidget(m_channels);
}

// While a request runs the channels give way to the spinner, so a second one cannot start.
void ReceiptShareSheet::render() {
    m_spinner->setVisible(m_busy);
    m_channels->setVisible(!m_busy);
}

// Calls then with the link, at once when the receipt has one, otherwise after the server's reply.
// A caller must therefore be ready for then to run before withLink returns, later, or not at all
// if the request fails.
void ReceiptShareSheet::withLink(std::function<void(const QString &link)> then) {
    if (m_doc.publicUrl)
        return then(*m_doc.publicUrl);
    m_busy = true;
    render();
    QPointer<ReceiptShareSheet> self(this);
    m_linkCall = m_api.tax().shareTaxDocument(m_doc.id, this, [self, then = std::move(then)](Result<QString> r) {
        if (!self)
            return;
        // Cleared before the result is looked at, so the channels come back after a failure too
        // and another try is possible.
        self->m_busy = false;
        self->render();
        if (!r.ok())
            return SnackBar::show(self, shareFailure(r.error()));
        // Keeping the link in m_doc spares the next channel the request and hands the link to the
        // caller when the sheet closes.
        self->m_doc = self->m_doc.withPublicUrl(r.value());
        then(r.value());
    });
}

void ReceiptShareSheet::whatsApp() {
    QPointer<ReceiptShareSheet> self(this);
    withLink([self](const QString &link) {
        if (!self)
            return;
        // Built before finish, while the sheet and its receipt are sure to be there.
        const QUrl address = ClickToChat::address(whatsAppNumber(self->m_doc), message(self->m_doc, link));
        // Looked up before the sheet closes, since the message about a failed opening is shown on
        // the navigator afterwards.
        QPointer<Navigator> navigator = Navigator::of(self);
        if (navigator)
            navigator->finish(self, QVariant::fromValue(self->m_doc));
        // open() stands first in the condition, so the address is opened even when there is no
        // navigator to show a message on.
        if (!UrlOpener::open(address) && navigator)
            SnackBar::show(navigator, tr2("No se pudo abrir WhatsApp", "Could not open WhatsApp"));
    });
}

void ReceiptShareSheet::email() {
    TextQuestionDialog::Question question;
    question.name = QStringLiteral("receiptEmail");
    question.title = tr2("Enviar por correo", "Send by email");
    question.label = tr2("Correo", "Email");
    question.placeholder = tr2("cliente@correo.com", "customer@example.com");
    question.text = trimmedOf(m_doc.customerEmail);
    question.confirm = tr2("Enviar", "Send");
    question.trimmed = true;
    question.emailKeys = true;
    QPointer<ReceiptShareSheet> self(this);
    TextQuestionDialog::ask(this, question, this, [self](std::optional<QString> address) {
        // No address or an empty one sends nothing and leaves the sheet as it was.
        if (self && address && !address->isEmpty())
            self->sendEmail(*address);
    });
}

// The server sends the e-mail, so no public link is fetched here. The message language is Spanish
// for the code "es" and English for any other.
void ReceiptShareSheet::sendEmail(const QString &address) {
    m_busy = true;
    render();
    QPointer<ReceiptShareSheet> self(this);
    m_emailCall = m_api.tax().emailTaxDocument(
        m_doc.id, address, LocaleController::instance().code() == u"es" ? QStringLiteral("es") : QStringLiteral("en"),
        this, [self, address](Result<void> r) {
            if (!self)
                return;
            // A failure brings the channels back and keeps the sheet open, so the user can correct
            // the address or choose another way.
            if (!r.ok()) {
                self->m_busy = false;
                self->render();
                return SnackBar::show(self, shareFailure(r.error()));
            }
            QPointer<Navigator> navigator = Navigator::of(self);
            if (!navigator)
                return;
            navigator->finish(self, QVariant::fromValue(self->m_doc));
            SnackBar::show(navigator, tr2("Enviado a ", "Sent to ") + address);
        });
}

void ReceiptShareSheet::copy() {
    QPointer<ReceiptShareSheet> self(this);
    withLink([self](const QString &link) {
        if (!self)
            return;
        // The clipboard is filled before the navigator is looked up, so the link is copied even if
        // there is nowhere to say so.
        QGuiApplication::clipboard()->setText(link);
        QPointer<Navigator> navigator = Navigator::of(self);
        if (!navigator)
            return;
        navigator->finish(self, QVariant::fromValue(self->m_doc));
        SnackBar::show(navigator, tr2("Enlace copiado", "Link copied"));
    });
}

// Closes the sheet before the download starts, then opens the share sheet from whatever page is
// current when the file is ready. The link is fetched first because the message that goes with the
// file contains it.
void ReceiptShareSheet::sharePdf() {
    QPointer<ReceiptShareSheet> self(this);
    withLink([self](const QString &link) {
        if (!self)
            return;
        QPointer<Navigator> navigator = Navigator::of(self);
        if (!navigator)
            return;
        ShareContent content;
        content.text = message(self->m_doc, link);
        content.mimeType = QStringLiteral("application/pdf");
        content.subject = tr2("Comprobante ", "Receipt ") + self->m_doc.number;
        content.phone = self->m_doc.customerPhone.value_or(QString());
        const QString name = SunatScreen::pdfName(self->m_doc.number);
        // The api reference, the id, the name and the content are taken out of the sheet here,
        // because the steps after finish must not depend on it.
        ApiService &api = self->m_api;
        const qint64 id = self->m_doc.id;
        navigator->finish(self, QVariant::fromValue(self->m_doc));
        SnackBar::show(navigator, tr2("Preparando PDF…", "Preparing PDF…"));
        // The navigator is the context of this call, not the sheet, which has just been closed.
        api.tax().downloadReceiptPdf(id, navigator, [navigator, content, name](Result<DownloadedFile> file) mutable {
            if (!navigator)
                return;
            // A failed download and a file that could not be written both end as an empty path,
            // and so in the same message.
            const std::optional<QString> path = file.ok() ? PrivateFiles::write(name, file.value().bytes) : std::nullopt;
            if (!path)
                return SnackBar::show(navigator, tr2("No se pudo preparar el PDF", "Could not prepare the PDF"));
            content.filePath = *path;
            QWidget *page = navigator->currentPage();
            ShareSheet::show(page ? page : navigator.data(), content, navigator);
        });
    });
}

// Without a navigator no sheet can open, and done hears nullopt at once, before show returns.
void ReceiptShareSheet::show(ApiService &api, QWidget *from, const TaxDocument &doc, QObject *context, Done done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator) {
        if (done)
            done(std::nullopt);
        return;
    }
    navigator->showSheet(new ReceiptShareSheet(api, doc), context, [done = std::move(done)](const QVariant &result) {
        if (!done)
            return;
        // The channels finish with a TaxDocument in the result; a result that holds none, as after
        // a dismissal, becomes nullopt.
        if (result.canConvert<TaxDocument>())
            done(result.value<TaxDocument>());
        else
            done(std::nullopt);
    });
}

void ReceiptShareSheet::showById(ApiService &api, QWidget *from, qint64 id, QObject *context, Done done) {
    QPointer<QWidget> opener(from);
    // The answer is dropped with the opener; nothing else holds the call.
    api.tax().fetchTaxDocument(id, from, [&api, opener, context, done = std::move(done)](Result<TaxDocument> r) mutable {
        // With the opener gone there is nowhere to show the sheet, and done is not called.
        if (!opener)
            return;
        if (!r.ok()) {
            SnackBar::show(opener, shareFailure(r.error()));
            if (done)
                done(std::nullopt);
            return;
        }
        // done is moved on to show, which answers it from here; the move is why the lambda is
        // mutable.
        show(api, opener, r.value(), context, std::move(done));
    });
}
