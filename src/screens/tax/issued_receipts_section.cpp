/*
 * Shows issued receipts as one tally line above a column of cards with state, customer, total,
 * reasons and buttons. setReceipts and setNarrow keep what they are given and, when it differs,
 * call drawCards, which clears the old cards and builds new ones through card and addActions.
 * Words, colours and explanations come from static helpers that read no member. A button click
 * leaves as a signal carrying the receipt, and the owner of the section acts on it.
 */
#include "screens/tax/issued_receipts_section.h"

#include "core/money.h"
#include "l10n/locale_controller.h"
#include "ui/clear_layout.h"
#include "ui/elided_text.h"
#include "ui/flow_layout.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/receipt_status.h"
#include "ui/two_line_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The states the tally counts, in its order; voided receipts are not part of it.
const char *const kReceiptTallied[] = {"accepted", "pending", "sent", "error", "rejected"};

} // namespace

IssuedReceiptsSection::IssuedReceiptsSection(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("issuedReceipts"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace10);
    m_heading = new TextLabel(QString(), TextStyle::Overline, ColorRole::Muted, this);
    column->addWidget(m_heading);
    m_tally = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, this);
    m_tally->setObjectName(QStringLiteral("receiptsTally"));
    m_tally->setWordWrap(true);
    column->addWidget(m_tally);
    m_empty = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, this);
    m_empty->setObjectName(QStringLiteral("receiptsEmpty"));
    column->addWidget(m_empty);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(Metrics::kSpace10);
    column->addLayout(m_cards);
    // A label's text is fixed when it is set, so a new language needs both calls: retranslate for
    // the heading and the empty line, drawCards for the tally and the cards.
    onLanguageChange(this, [this] {
        retranslate();
        drawCards();
    });
    // The first drawing has no receipts: it hides the tally and shows the empty line. It needs the
    // labels and m_cards, so it comes last.
    retranslate();
    drawCards();
}

void IssuedReceiptsSection::retranslate() {
    m_heading->setText(tr2("Comprobantes emitidos", "Receipts issued").toUpper());
    m_empty->setText(tr2("Todavía no hay comprobantes", "No receipts yet"));
}

// Walks the fixed list rather than the counts, so the order never varies and other states add
// nothing. With sent 3, error 1 and voided 4 the line has two parts: 3 with the word for sent,
// then 1 with the word for error.
QString IssuedReceiptsSection::tally(const TaxCounts &counts) {
    QStringList parts;
    for (const char *key : kReceiptTallied)
        if (const qint64 n = counts.value(QString::fromLatin1(key)); n > 0)
            parts << QStringLiteral("%1 %2").arg(n).arg(statusWord(QString::fromLatin1(key)).toLower());
    return parts.join(QStringLiteral(" · "));
}

// The sales book's words for a receipt's state; only their colours differ here.
QString IssuedReceiptsSection::statusWord(const QString &status) { return receiptStatusLabel(status); }

// A word not tested here falls through to Warning: "pending" does, and so does a state this code
// does not know.
ColorRole IssuedReceiptsSection::statusRole(const QString &status) {
    if (status == u"accepted")
        return ColorRole::Income;
    if (status == u"rejected" || status == u"error")
        return ColorRole::Danger;
    if (status == u"sent")
        return ColorRole::Primary;
    if (status == u"voided")
        return ColorRole::Muted;
    return ColorRole::Warning;
}

// The first case that holds decides, so while a withdrawal is refused or pending its sentence
// replaces the filing's own text.
QString IssuedReceiptsSection::explanation(const TaxDocument &doc) {
    if (doc.voidRefused()) {
        const QString fixed = tr2("SUNAT no aceptó la anulación, así que este comprobante sigue vigente.",
                                  "SUNAT would not withdraw it, so this receipt still stands.");
        // voidInfo is read without a check, so voidRefused() must be true only when voidInfo is
        // set.
        const std::optional<QString> problem = doc.voidInfo->problem();
        return problem ? fixed + QLatin1Char(' ') + *problem : fixed;
    }
    if (doc.voidPending())
        return tr2("La baja se envió y SUNAT aún no responde. El comprobante sigue vigente hasta que la acepte.",
                   "The withdrawal was sent and SUNAT has not answered. The receipt stands until it does.");
    // lastError is read only when cdrDescription is not set. With neither the text is empty, and
    // the card leaves the line out.
    return doc.cdrDescription ? *doc.cdrDescription : doc.lastError.value_or(QString());
}

void IssuedReceiptsSection::setReceipts(const TaxCounts &counts, const QList<TaxDocument> &documents,
                                        const QString &currency) {
    // The screen hands the receipts over at each of its redraws (a save, a
    // switch): cards drawn again for nothing would take the focus away.
    if (counts == m_counts && documents == m_documents && currency == m_currency)
        return;
    // Stored before drawing, because drawCards reads the members; a later change of language or
    // width redraws from these copies.
    m_counts = counts;
    m_documents = documents;
    m_currency = currency;
    drawCards();
}

// Rebuilds the whole list from the members. The focus has to be noted before clearLayout takes the
// cards away, and is given back as the matching new card is made.
void IssuedReceiptsSection::drawCards() {
    const QString line = tally(m_counts);
    m_tally->setText(line);
    m_tally->setVisible(!line.isEmpty());
    m_empty->setVisible(m_documents.isEmpty());
    // A button of a card drawn again hands the focus to its twin in the new card.
    QWidget *focus = QApplication::focusWidget();
    // Only a focus inside this section is followed, so a field elsewhere on the page keeps it. The
    // climb ends at the card that holds the focused widget, or at null when no card does; focusId
    // then stays invalid and no twin is looked for.
    QWidget *focusCard = focus && isAncestorOf(focus) ? focus->parentWidget() : nullptr;
    while (focusCard && focusCard->objectName() != u"receiptCard")
        focusCard = focusCard->parentWidget();
    const QVariant focusId = focusCard ? focusCard->property("receiptId") : QVariant();
    const QString focusName = focusCard ? focus->objectName() : QString();
    clearLayout(m_cards);
    // With 45 documents the first 30 get a card, in the order given. The tally comes from the
    // separate counts, so it can add up to more than the cards.
    for (int i = 0; i < m_documents.size() && i < kShown; ++i) {
        QWidget *made = card(m_documents.at(i), m_currency);
        m_cards->addWidget(made);
        // Shown now, not when the layout gets round to it: the first layout
        // after the clearing would count only the cards already shown, the
        // page would shrink under a scroll near its end and the scroll stay
        // pulled up once the cards are back.
        made->show();
        // The match is by receipt id, not by position, so a card that moved is still found. If the
        // receipt no longer counts as failed, its receiptRetry button is not drawn again,
        // findChild gives null and no focus is set.
        auto *twin = focusId.isValid() && made->property("receiptId") == focusId ? made->findChild<QWidget *>(focusName)
                                                                                 : nullptr;
        if (twin)
            twin->setFocus(Qt::OtherFocusReason);
    }
}

// Builds one card from top to bottom. drawCards relies on the object name and the receiptId
// property set here to restore the focus, so a change to either must be made in both places.
QWidget *IssuedReceiptsSection::card(const TaxDocument &doc, const QString &currency) {
    auto *card = new Card(this);
    card->setObjectName(QStringLiteral("receiptCard"));
    card->setProperty("receiptId", doc.id);
    QVBoxLayout *column = card->body();
    column->setSpacing(Metrics::kSpace6);

    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kSpace10);
    auto *number = new ElidedText(doc.number, TextStyle::TitleMedium, ColorRole::Text, card);
    number->setObjectName(QStringLiteral("receiptNumber"));
    top->addWidget(number, 1);
    // In the receipt's own currency: a dollar invoice never reads in soles.
    auto *total = new TextLabel(money(doc.total, doc.currency.value_or(currency)), TextStyle::BodyStrong,
                                ColorRole::Income, card);
    total->setObjectName(QStringLiteral("receiptTotal"));
    top->addWidget(total);
    column->addLayout(top);

    const QString who = doc.customerDoc && !doc.customerDoc->isEmpty()
                            ? doc.customerName + QStringLiteral(" · ") + *doc.customerDoc
                            : doc.customerName;
    auto *customer = new ElidedText(who, TextStyle::Small, ColorRole::Muted, card);
    customer->setObjectName(QStringLiteral("receiptCustomer"));
    column->addWidget(customer);

    addActions(doc, card, column);

    const QString why = explanation(doc);
    if (!why.trimmed().isEmpty()) {
        auto *line = new TwoLineText(why, TextStyle::Caption, ColorRole::Muted, card);
        line->setObjectName(QStringLiteral("receiptExplanation"));
        column->addWidget(line);
    }
    return card;
}

void IssuedReceiptsSection::setNarrow(bool narrow) {
    if (narrow == m_narrow)
        return;
    // A card's button layout is settled while it is built, so the new width needs new cards.
    m_narrow = narrow;
    drawCards();
}

// The pills and the buttons: on one line on a wide card, the buttons at its
// right; on a narrow one the buttons go under the pills and wrap.
void IssuedReceiptsSection::addActions(const TaxDocument &doc, QWidget *card, QVBoxLayout *column) {
    auto *pills = new QWidget(card);
    pills->setObjectName(QStringLiteral("receiptPills"));
    auto *line = new QHBoxLayout(pills);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace6);
    auto *status = new StatusPill(statusWord(doc.status), statusRole(doc.status), pills);
    status->setObjectName(QStringLiteral("receiptStatus"));
    line->addWidget(status);
    // Refused is tested before pending, as in explanation, so the pill and the sentence agree.
    if (doc.voidRefused() || doc.voidPending()) {
        auto *withdrawal = doc.voidRefused() ? new StatusPill(tr2("Anulación rechazada", "Cancellation refused"),
                                                              ColorRole::Danger, pills)
                                             : new StatusPill(tr2("Anulación pendiente", "Cancellation pending"),
                                                              ColorRole::Warning, pills);
        withdrawal->setObjectName(QStringLiteral("receiptWithdrawal"));
        line->addWidget(withdrawal);
    }
    // The stretch comes before any button: on a wide card the buttons join this same line after it
    // and end up at the right edge.
    line->addStretch(1);
    column->addWidget(pills);

    // On a wide card host and buttons are the pills' own widget and line; on a narrow one they are
    // a new widget and its FlowLayout. The cast gives both arms one type, so action adds a button
    // without knowing which it has.
    QWidget *host = m_narrow ? new QWidget(card) : pills;
    QLayout *buttons = m_narrow ? static_cast<QLayout *>(new FlowLayout(host, Metrics::kSpace4)) : line;
    auto action = [&](const QString &name, const QString &icon, const QString &caption) {
        auto *b = new Button(caption, Button::Kind::Text, host);
        b->setObjectName(name);
        b->setIconName(icon);
        buttons->addWidget(b);
        return b;
    };
    Button *view = action(QStringLiteral("receiptView"), QStringLiteral("receipt"),
                          tr2("Ver comprobante", "View receipt"));
    // The handler holds its own copy of doc, so it does not depend on m_documents, which
    // setReceipts may replace.
    connect(view, &QAbstractButton::clicked, this, [this, doc] { emit viewRequested(doc); });
    if (!doc.isRejected()) {
        Button *share = action(QStringLiteral("receiptShare"), QStringLiteral("share"), tr2("Compartir", "Share"));
        connect(share, &QAbstractButton::clicked, this, [this, doc] { emit shareRequested(doc); });
    }
    // No busy state: the server sends again only a receipt whose sending failed, so a second click changes nothing.
    if (doc.hasFailed()) {
        Button *retry = action(QStringLiteral("receiptRetry"), QStringLiteral("refresh"), tr2("Reintentar", "Try again"));
        connect(retry, &QAbstractButton::clicked, this, [this, doc] { emit retryRequested(doc); });
    }
    // On a wide card host is pills, which is already in the column.
    if (m_narrow)
        column->addWidget(host);
}
