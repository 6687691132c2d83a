/*
 * Asks what to do with one waiting entry and hands the answer back; it neither sends nor discards
 * anything itself. show() opens the sheet through the Navigator, and each button finishes it with
 * a short word as the result. The callback given to showSheet() turns that word into an Answer for
 * the caller. The words in the constructor and in show() therefore have to stay the same.
 */
#include "screens/ledger/pending_sheet.h"

#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "ui/kit/button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QVBoxLayout>

PendingSheet::PendingSheet(const PendingTransaction &entry, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pendingSheet"));
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace8, Metrics::kPageSide, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace12);
    column->addWidget(new TextLabel(l.text(QStringLiteral("Pendiente de enviar"), QStringLiteral("Waiting to be sent")),
                                    TextStyle::TitleMedium, ColorRole::Text, this));
    auto *line = new TextLabel(
        l.text(QStringLiteral("Registrado "), QStringLiteral("Typed ")) + DateText::dateTime(entry.queuedAt) +
            l.text(QStringLiteral(", sigue en esta computadora."), QStringLiteral(", still on this computer.")),
        TextStyle::Body, ColorRole::Muted, this);
    line->setObjectName(QStringLiteral("pendingTyped"));
    line->setWordWrap(true);
    column->addWidget(line);
    // The server's own message goes on a second line under the fixed sentence. Without an error
    // the box is left out altogether.
    if (entry.lastError) {
        auto *box = new NoticeBox(NoticeBox::Tone::Danger, this);
        box->setText(l.text(QStringLiteral("El servidor no aceptó este registro:"),
                            QStringLiteral("The server would not take this one:")) +
                     QLatin1Char('\n') + *entry.lastError);
        box->textLabel()->setObjectName(QStringLiteral("pendingError"));
        column->addWidget(box);
    }
    auto *send = new Button(l.text(QStringLiteral("Enviar ahora"), QStringLiteral("Send now")), Button::Kind::Primary,
                            this);
    send->setObjectName(QStringLiteral("pendingSend"));
    send->setIconName(QStringLiteral("upload"));
    // The Navigator is looked up at the click, not in the constructor, because show() creates the
    // sheet without a parent and only then hands it over.
    connect(send, &QAbstractButton::clicked, this, [this] { Navigator::of(this)->finish(this, QStringLiteral("send")); });
    column->addWidget(send);
    auto *discard = new Button(l.text(QStringLiteral("Descartar"), QStringLiteral("Discard")), Button::Kind::Text, this);
    discard->setObjectName(QStringLiteral("pendingDiscard"));
    discard->setIconName(QStringLiteral("delete"));
    discard->setDestructive(true);
    connect(discard, &QAbstractButton::clicked, this,
            [this] { Navigator::of(this)->finish(this, QStringLiteral("discard")); });
    column->addWidget(discard);
}

void PendingSheet::show(QWidget *from, const PendingTransaction &entry, QObject *context,
                        std::function<void(Answer)> done) {
    Navigator *nav = Navigator::of(from);
    // Without a Navigator no sheet is created and done is never called, so a caller must not count
    // on an answer.
    if (!nav)
        return;
    nav->showSheet(new PendingSheet(entry), context, [done](const QVariant &result) {
        const QString answer = result.toString();
        // A result that is neither word, such as an invalid QVariant, becomes None, so nothing is
        // sent or discarded by default. An empty done is allowed.
        if (done)
            done(answer == u"send" ? Answer::Send : answer == u"discard" ? Answer::Discard : Answer::None);
    });
}
