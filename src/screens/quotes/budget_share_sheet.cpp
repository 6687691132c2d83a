/*
 * Lets the user pick how a quote's link reaches the customer and then carries out that choice.
 * show puts the sheet on the navigator; its rows are built once from the copied budget, and a
 * click goes through run. A channel that can proceed prepares its data from the sheet, closes it
 * with true, and only then opens the other program, starts the PDF download or confirms the copy.
 * Whatever happens after closing hangs on the navigator, not on the sheet. A channel without the
 * contact it needs leaves the sheet open and says what to add.
 */
#include "screens/quotes/budget_share_sheet.h"

#include "api/api_service.h"
#include "api/quotes_api.h"
#include "core/private_files.h"
#include "l10n/locale_controller.h"
#include "platform/click_to_chat.h"
#include "platform/url_opener.h"
#include "ui/kit/list_row.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/share_sheet.h"
#include "ui/snack_bar.h"

#include <QClipboard>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr double kShareUnavailableOpacity = 0.6;

QString shareMissingPhone() {
    return tr2(QStringLiteral("Primero agrega un número de WhatsApp"), QStringLiteral("Add a WhatsApp number first"));
}

QString shareMissingEmail() {
    return tr2(QStringLiteral("Primero agrega un correo electrónico"), QStringLiteral("Add an email address first"));
}

QString shareEmailTitle() { return tr2(QStringLiteral("Correo"), QStringLiteral("Email")); }

// Trimming makes an address of blanks count as missing, both when the row is drawn and when it is
// clicked.
QString shareTrimmedEmail(const Budget &b) { return b.customerEmail.value_or(QString()).trimmed(); }

} // namespace

// One text serves the preview, the chat, the mail body, the PDF's share text and the clipboard, so
// the preview shows exactly what goes out. A name of " Ana " gives "Hello Ana, here is your
// quote:"; a missing or blank one takes the greeting without a name, so no gap is left before the
// comma.
QString BudgetShareSheet::message(const Budget &budget, const QString &link) {
    const QString name = budget.customerName.value_or(QString()).trimmed();
    const QString greeting = name.isEmpty() ? tr2(QStringLiteral("Hola, esta es tu cotización:"),
                                                  QStringLiteral("Hello, here is your quote:"))
                                            : tr2(QStringLiteral("Hola %1, esta es tu cotización:"),
                                                  QStringLiteral("Hello %1, here is your quote:"))
                                                  .arg(name);
    return greeting + QLatin1Char('\n') + link;
}

QString BudgetShareSheet::whatsAppNumber(const Budget &budget) {
    // channelRow and run both ask this, so a row's look and the effect of its click rest on the
    // same test.
    return ClickToChat::digits(budget.customerPhone.value_or(QString()));
}

// Spaces go as "%20": a mail program does not read "+" back as a space in a mailto address.
QUrl BudgetShareSheet::mailLink(const Budget &budget, const QString &link) {
    const QString subject = tr2(QStringLiteral("Cotización — "), QStringLiteral("Quote — ")) + budget.name;
    // Each part is encoded on its own, so a "&", "?" or line break inside it cannot end its field:
    // a quote named "Tea & cake" travels as "Tea%20%26%20cake", and the message's line break as
    // "%0A". The "@" is exempted to keep the address in its usual form.
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(shareTrimmedEmail(budget), "@") +
                               "?subject=" + QUrl::toPercentEncoding(subject) +
                               "&body=" + QUrl::toPercentEncoding(message(budget, link));
    // The text is already percent-encoded, so it must be parsed as such. StrictMode repairs
    // nothing: a malformed address gives an invalid URL.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString BudgetShareSheet::pdfName(const QString &quoteName) {
    return PrivateFiles::slug(quoteName) + QStringLiteral(".pdf");
}

// The budget and the link are copied, so the caller's may change or go while the sheet is open;
// the service is only referred to and must outlive the sheet. The column has to be set before the
// two setup calls, because both fetch it through layout().
BudgetShareSheet::BudgetShareSheet(ApiService &api, const Budget &budget, const QString &link, QWidget *parent)
    : QWidget(parent), m_api(api), m_budget(budget), m_link(link) {
    setObjectName(QStringLiteral("budgetShareSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace16, 0, Metrics::kSpace16, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace8);
    setupHeader();
    setupChannels();
}

void BudgetShareSheet::setupHeader() {
    // The cast holds because the constructor has installed a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto *title = new TextLabel(tr2(QStringLiteral("Enviar esta cotización"), QStringLiteral("Send this quote")),
                                TextStyle::TitleMedium, ColorRole::Text, this);
    title->setObjectName(QStringLiteral("budgetShareTitle"));
    column->addWidget(title);
    auto *note = new TextLabel(
        tr2(QStringLiteral("El cliente ve el servicio y el total. Tus gastos y tu margen nunca se incluyen."),
            QStringLiteral("The customer sees the service and the total. Your cost lines and margin are never included.")),
        TextStyle::Small, ColorRole::Muted, this);
    note->setWordWrap(true);
    column->addWidget(note);
    auto *box = new QFrame(this);
    box->setProperty("field", true);
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace14, Metrics::kSpace12);
    auto *preview = new TextLabel(message(m_budget, m_link), TextStyle::Body, ColorRole::Text, box);
    preview->setObjectName(QStringLiteral("budgetShareMessage"));
    // The message contains the customer's name, and plain text keeps something like "<b>" in it
    // from being read as markup.
    preview->setTextFormat(Qt::PlainText);
    preview->setWordWrap(true);
    inside->addWidget(preview);
    column->addWidget(box);
    column->addSpacing(Metrics::kSpace4);
}

ListRow *BudgetShareSheet::channelRow(Channel channel) {
    auto *row = new ListRow(QString(), this);
    row->setChevron(true);
    bool available = true;
    switch (channel) {
    case Channel::WhatsApp:
        row->setObjectName(QStringLiteral("budgetShareWhatsApp"));
        row->setTitle(QStringLiteral("WhatsApp"));
        row->setLeading(QStringLiteral("chat"), ColorRole::Income, ColorRole::IncomeTint);
        // The test is on the digits, not on the field: a phone of "ask her" has none, so the row
        // counts as unavailable although something was typed.
        available = !whatsAppNumber(m_budget).isEmpty();
        // Shown as it was typed; the digits alone are used for the chat address.
        row->setSubtitle(available ? m_budget.customerPhone.value_or(QString()) : shareMissingPhone());
        break;
    case Channel::Email:
        row->setObjectName(QStringLiteral("budgetShareEmail"));
        row->setTitle(shareEmailTitle());
        row->setLeading(QStringLiteral("mail_outline"), ColorRole::Primary, ColorRole::Tint);
        available = !shareTrimmedEmail(m_budget).isEmpty();
        row->setSubtitle(available ? m_budget.customerEmail.value_or(QString()) : shareMissingEmail());
        break;
    case Channel::Pdf:
        row->setObjectName(QStringLiteral("budgetSharePdf"));
        row->setTitle(tr2(QStringLiteral("Enviar como PDF"), QStringLiteral("Send as PDF")));
        row->setLeading(QStringLiteral("picture_as_pdf"), ColorRole::Danger, ColorRole::DangerTint);
        row->setSubtitle(tr2(QStringLiteral("Adjunta la cotización a cualquier app"),
                             QStringLiteral("Attach the quote to any app")));
        break;
    case Channel::Copy:
        row->setObjectName(QStringLiteral("budgetShareCopy"));
        row->setTitle(tr2(QStringLiteral("Copiar texto"), QStringLiteral("Copy text")));
        row->setLeading(QStringLiteral("content_copy"), ColorRole::Muted, ColorRole::FieldFill);
        break;
    }
    // An unavailable channel still answers a click, with what it misses.
    if (!available) {
        // The row stays enabled and is only faded, since a disabled button would not emit clicked.
        // The row takes ownership of the effect.
        auto *fade = new QGraphicsOpacityEffect(row);
        fade->setOpacity(kShareUnavailableOpacity);
        row->setGraphicsEffect(fade);
        row->setProperty("unavailable", true);
    }
    connect(row, &QAbstractButton::clicked, this, [this, channel] { run(channel); });
    return row;
}

void BudgetShareSheet::setupChannels() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    // This order is the order of the rows on the sheet.
    for (Channel channel : {Channel::WhatsApp, Channel::Email, Channel::Pdf, Channel::Copy})
        column->addWidget(channelRow(channel));
}

// Does what a clicked row stands for. The navigator is looked up first, while the sheet is still
// inside it, and is held weakly because the callbacks may run much later; say drops its text once
// the navigator is gone.
void BudgetShareSheet::run(Channel channel) {
    QPointer<Navigator> navigator = Navigator::of(this);
    auto say = [navigator](const QString &text) {
        if (navigator)
            SnackBar::show(navigator, text);
    };
    // Local copies, so that no step needs the sheet's members after finish has closed it.
    const Budget budget = m_budget;
    const QString link = m_link;
    switch (channel) {
    case Channel::WhatsApp: {
        if (whatsAppNumber(budget).isEmpty())
            return SnackBar::show(this, shareMissingPhone());
        const QUrl address = ClickToChat::address(whatsAppNumber(budget), message(budget, link));
        // The address is complete by now. The true given to finish is what show passes on to done,
        // and it is sent before it is known whether the program opened; a failure to open is told
        // by snack bar only.
        if (navigator)
            navigator->finish(this, true);
        UrlOpener::open(address, navigator, [say] {
            say(tr2(QStringLiteral("No se pudo abrir WhatsApp"), QStringLiteral("Could not open WhatsApp")));
        });
        return;
    }
    case Channel::Email: {
        if (shareTrimmedEmail(budget).isEmpty())
            return SnackBar::show(this, shareMissingEmail());
        const QUrl address = mailLink(budget, link);
        if (navigator)
            navigator->finish(this, true);
        UrlOpener::open(address, navigator, [say] {
            say(tr2(QStringLiteral("No se pudo abrir "), QStringLiteral("Could not open ")) + shareEmailTitle());
        });
        return;
    }
    case Channel::Pdf: return sharePdf();
    case Channel::Copy:
        // Copied before closing, and confirmed on the navigator because the sheet is on its way
        // out.
        QGuiApplication::clipboard()->setText(message(budget, link));
        if (navigator)
            navigator->finish(this, true);
        say(tr2(QStringLiteral("Cotización copiada"), QStringLiteral("Quote copied")));
        return;
    }
}

// Closes the sheet first and downloads afterwards, so everything the later steps need is gathered
// into locals beforehand. The navigator is the download's context, which lets the work go on
// without the sheet.
void BudgetShareSheet::sharePdf() {
    QPointer<Navigator> navigator = Navigator::of(this);
    if (!navigator)
        return;
    ShareContent content;
    content.text = message(m_budget, m_link);
    content.mimeType = QStringLiteral("application/pdf");
    content.subject = tr2(QStringLiteral("Cotización — "), QStringLiteral("Quote — ")) + m_budget.name;
    content.phone = m_budget.customerPhone.value_or(QString());
    const QString name = pdfName(m_budget.name);
    ApiService &api = m_api;
    const qint64 id = m_budget.id;
    navigator->finish(this, true);
    SnackBar::show(navigator, tr2(QStringLiteral("Preparando PDF…"), QStringLiteral("Preparing PDF…")));
    // mutable, because the file's path is added to the captured content once it is known.
    api.quotes().downloadBudgetPdf(id, navigator, [navigator, content, name](Result<DownloadedFile> file) mutable {
        if (!navigator)
            return;
        // A failed download and a file that could not be written both end as an empty path, and so
        // in the same message.
        const std::optional<QString> path = file.ok() ? PrivateFiles::write(name, file.value().bytes) : std::nullopt;
        if (!path)
            return SnackBar::show(navigator, tr2(QStringLiteral("No se pudo preparar el PDF"),
                                                 QStringLiteral("Could not prepare the PDF")));
        content.filePath = *path;
        // The page is asked for now, not before the download, since the user may have moved on
        // meanwhile; with no page the navigator itself stands in.
        QWidget *page = navigator->currentPage();
        ShareSheet::show(page ? page : navigator.data(), content, navigator);
    });
}

void BudgetShareSheet::show(ApiService &api, QWidget *from, const Budget &budget, const QString &link, QObject *context,
                            std::function<void(bool)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator) {
        // Without a navigator no sheet can appear, so done hears false at once, before show
        // returns. It is tested first because calling an empty std::function throws.
        if (done)
            done(false);
        return;
    }
    navigator->showSheet(new BudgetShareSheet(api, budget, link), context,
                         [done = std::move(done)](const QVariant &result) {
                             // A result that carries no value converts to false, so only a
                             // channel's finish with true counts as handed over.
                             if (done)
                                 done(result.toBool());
                         });
}
