// The event page's detail view: the summary with its Edit button, the card
// that says what to do first, the numbers still to make, the raffle's winner,
// and deleting the event.

#include "api/api_service.h"
#include "api/error_text.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/event_look.h"
#include "screens/tickets/ticket_event_page.h"
#include "screens/tickets/ticket_page_parts.h"
#include "ui/confirm_dialog.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kStepCircle = 26;       // the filled circle holding the "1"

// A small filled circle in the palette's colour with a white digit.
class StepCircle : public QWidget {
public:
    explicit StepCircle(QWidget *parent) : QWidget(parent) {
        setFixedSize(kStepCircle, kStepCircle);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(ColorRole::Primary));
        p.drawEllipse(rect());
        p.setPen(themeColor(ColorRole::OnPrimary));
        p.setFont(themeFont(TextStyle::BodyStrong));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("1"));
    }
};

// An icon over wrapping grey text: one fact of the summary.
QWidget *summaryFact(QWidget *parent, const QString &icon, const QString &text, const QString &name) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace8);
    line->addWidget(new IconView(icon, Metrics::kIconSmall, ColorRole::Hint, row), 0, Qt::AlignTop);
    auto *label = new TextLabel(text, TextStyle::Small, ColorRole::Muted, row);
    label->setObjectName(name);
    label->setWordWrap(true);
    line->addWidget(label, 1);
    return row;
}

} // namespace

void TicketEventPage::setupDetails() {
    m_details = new QWidget(this);
    m_detailsLayout = new QVBoxLayout(m_details);
    m_detailsLayout->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_details);
}

// The blocks are drawn again from the event each time; the old ones go once
// control is back in the event loop, so a click inside them may cause it.
void TicketEventPage::renderDetails() {
    auto *inner = new QWidget(m_details);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSectionGap);
    if (m_event) {
        column->addWidget(summaryCard());
        if (m_event->products.isEmpty()) {
            column->addWidget(firstStepCard());
            column->addWidget(productSection());
        } else {
            column->addWidget(productSection());
            if ((m_event->isRaffle() || m_event->isEntry()) && missingNumbers(*m_event) > 0)
                column->addWidget(numbersCard());
            if (m_event->winningNumber)
                column->addWidget(winnerBanner());
        }
    }
    while (QLayoutItem *item = m_detailsLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    m_detailsLayout->addWidget(inner);
    renderActions();
}

QWidget *TicketEventPage::summaryCard() {
    auto *card = ticket_parts::panel(Card::Look::Tinted, ColorRole::Muted, m_details);
    card->setObjectName(QStringLiteral("eventSummary"));
    auto *head = new QHBoxLayout;
    auto *name = new TextLabel(m_event->name, TextStyle::Headline, ColorRole::Text, card);
    name->setWordWrap(true);
    head->addWidget(name, 1);
    auto *edit = new Button(tr2("Editar", "Edit"), Button::Kind::Text, card);
    edit->setObjectName(QStringLiteral("eventEdit"));
    edit->setIconName(QStringLiteral("edit"));
    edit->setEnabled(!m_busy);
    connect(edit, &QPushButton::clicked, this, &TicketEventPage::openEditor);
    head->addWidget(edit, 0, Qt::AlignTop);
    card->body()->addLayout(head);
    if (const QString when = whenLine(*m_event); !when.isEmpty())
        card->body()->addWidget(summaryFact(card, QStringLiteral("calendar_today"), when, QStringLiteral("eventWhen")));
    const std::pair<const std::optional<QString> *, const char *> facts[] = {
        {&m_event->location, "place"}, {&m_event->organiser, "groups"}, {&m_event->notes, "sticky_note_2"}};
    for (const auto &[text, icon] : facts)
        if (const QString t = text->value_or(QString()).trimmed(); !t.isEmpty())
            card->body()->addWidget(summaryFact(card, QString::fromLatin1(icon), t, QStringLiteral("eventFact")));
    auto *chip = new StatusPill(EventLook::statusWord(m_event->status).toUpper(),
                                EventLook::statusRole(m_event->status), card);
    chip->setObjectName(QStringLiteral("eventStatusChip"));
    auto *chipLine = new QHBoxLayout;
    chipLine->addWidget(chip);
    chipLine->addStretch(1);
    card->body()->addLayout(chipLine);
    return card;
}

QWidget *TicketEventPage::firstStepCard() {
    auto *card = ticket_parts::panel(Card::Look::Tinted, ColorRole::Primary, m_details);
    card->setObjectName(QStringLiteral("eventFirstStep"));
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    row->addWidget(new StepCircle(card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    const QString step = m_event->isRaffle()
                             ? tr2("Di qué se rifa y cuántos números", "Say what is being raffled and how many numbers")
                         : m_event->isEntry() ? tr2("Agrega la entrada y su precio", "Add the ticket and its price")
                                              : tr2("Agrega lo que vas a vender", "Add what you are selling");
    auto *title = new TextLabel(step, TextStyle::BodyStrong, ColorRole::Primary, card);
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *then = new TextLabel(tr2("Después podrás vender, entregar talonarios y controlar la puerta.",
                                   "Then you can sell, hand out books and work the door."),
                               TextStyle::Small, ColorRole::Muted, card);
    then->setWordWrap(true);
    texts->addWidget(then);
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    return card;
}

QWidget *TicketEventPage::numbersCard() {
    auto *card = ticket_parts::panel(Card::Look::Tinted, ColorRole::Attention, m_details);
    card->setObjectName(QStringLiteral("eventNumbersCard"));
    auto *head = new QHBoxLayout;
    head->setSpacing(Metrics::kSpace8);
    head->addWidget(new IconView(QStringLiteral("sell"), Metrics::kIconMedium, ColorRole::Attention, card));
    head->addWidget(new TextLabel(tr2("Falta generar los números", "The numbers are not made yet"),
                                  TextStyle::BodyStrong, ColorRole::Text, card),
                    1);
    card->body()->addLayout(head);
    auto *note = new TextLabel(tr2("Los números se imprimen una sola vez. Después de esto el comprador elige el suyo en "
                                   "el tablero.",
                                   "They are printed once. After this the buyer picks their own off the board."),
                               TextStyle::Small, ColorRole::Muted, card);
    note->setWordWrap(true);
    card->body()->addWidget(note);
    auto *make = new Button(tr2("Generar los %1 números", "Make the %1 numbers").arg(missingNumbers(*m_event)),
                            Button::Kind::Primary, card);
    make->setObjectName(QStringLiteral("eventMakeNumbers"));
    make->setIconName(QStringLiteral("playlist_add"));
    make->setEnabled(!m_busy);
    connect(make, &QPushButton::clicked, this, &TicketEventPage::generate);
    card->body()->addWidget(make);
    return card;
}

QWidget *TicketEventPage::winnerBanner() {
    auto *card = ticket_parts::panel(Card::Look::Tinted, ColorRole::Primary, m_details);
    card->setObjectName(QStringLiteral("eventWinner"));
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace8);
    row->addWidget(new IconView(QStringLiteral("emoji_events"), Metrics::kIconLarge, ColorRole::Primary, card));
    const QString holder = m_event->winningHolder.value_or(QString()).trimmed();
    const qint64 number = *m_event->winningNumber;
    const QString text = holder.isEmpty() ? tr2("Ganó el #%1", "#%1 won").arg(number)
                                          : tr2("Ganó %1, con el #%2", "%1 won, with #%2").arg(holder).arg(number);
    auto *label = new TextLabel(text, TextStyle::BodyStrong, ColorRole::Primary, card);
    label->setObjectName(QStringLiteral("eventWinnerText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    card->body()->addLayout(row);
    return card;
}

void TicketEventPage::openEditor() {
    if (!m_event || m_busy)
        return;
    QPointer<TicketEventPage> self(this);
    open(m_api, m_session, this, m_event, true, this, [self](const QVariant &result) {
        if (!self)
            return;
        if (result.canConvert<TicketEvent>() && result.userType() == qMetaTypeId<TicketEvent>())
            self->setEvent(result.value<TicketEvent>());
        // A status picked in the editor is saved at once, so even Back may
        // leave a changed event behind: read it again whatever came back.
        self->reload();
    });
}

// Numbers are made for the limited plates only: extras never become tickets.
void TicketEventPage::generate() {
    if (!m_event || m_busy)
        return;
    m_busy = true;
    m_error.reset();
    render();
    struct Run {
        QList<qint64> plates;
        qint64 made = 0;
    };
    auto run = std::make_shared<Run>();
    for (const TicketEventProduct &p : m_event->products)
        if (p.isPlate() && p.quantity >= 1)
            run->plates << p.id;
    const qint64 eventId = m_event->id;
    QPointer<TicketEventPage> self(this);
    auto finished = [self, run](std::optional<CallError> failure) {
        if (!self)
            return;
        if (run->made > 0)
            Navigator::markChanged(self);
        if (failure) {
            self->m_error = errorText(*failure);
            self->m_busy = false;
            self->render();
            emit self->settled();
            return;
        }
        self->reload([self, run] {
            if (!self)
                return;
            const QString text = run->made == 0   ? tr2("Ya estaban generados", "They were already made")
                                 : run->made == 1 ? tr2("1 número generado", "1 number made")
                                                  : tr2("%1 números generados", "%1 numbers made").arg(run->made);
            SnackBar::show(self, text);
            self->m_busy = false;
            self->render();
            emit self->settled();
        });
    };
    auto step = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> next = step;
    *step = [self, run, next, finished, eventId] {
        if (!self)
            return;
        if (run->plates.isEmpty())
            return finished(std::nullopt);
        const qint64 product = run->plates.takeFirst();
        auto keep = next.lock();
        self->m_work.push_back(self->m_api.tickets().printTicketSheet(eventId, product, self,
                                                                      [run, keep, finished](Result<QList<Ticket>> r) {
                                                                          if (!r.ok())
                                                                              return finished(r.error());
                                                                          run->made += r.value().size();
                                                                          (*keep)();
                                                                      }));
    };
    (*step)();
}

void TicketEventPage::confirmDelete() {
    if (!m_event || m_busy)
        return;
    const qint64 sold = m_event->sold;
    ConfirmOptions ask;
    ask.title = tr2("Eliminar evento", "Delete event");
    ask.message = sold != 0
                      ? tr2("Este evento ya vendió %1 tickets.", "This event has already sold %1 tickets.").arg(sold) +
                            QStringLiteral("\n\n") +
                            tr2("Se eliminan el evento, sus tickets y las ventas: el dinero sale de tu libro. No se "
                                "puede recuperar.",
                                "The event, its tickets and its sales all go: the money comes out of your books. This "
                                "cannot be undone.") +
                            QStringLiteral("\n\n") + tr2("¿Seguro que quieres eliminarlo?", "Are you sure?")
                      : tr2("Se elimina el evento y todo lo que vendía. No se puede deshacer.",
                            "The event and everything it sold go with it. This cannot be undone.");
    ask.confirmText = tr2("Eliminar", "Delete");
    ask.cancelText = tr2("Cancelar", "Cancel");
    ask.destructive = true;
    const qint64 id = m_event->id;
    QPointer<TicketEventPage> self(this);
    ConfirmDialog::ask(this, ask, this, [self, id, sold](bool yes) {
        if (!yes || !self)
            return;
        self->m_busy = true;
        self->render();
        self->m_work.push_back(self->m_api.tickets().deleteTicketEvent(id, sold > 0, self, [self](Result<void> r) {
            if (!self)
                return;
            if (r.ok()) {
                Navigator::markChanged(self);
                if (Navigator *navigator = Navigator::of(self))
                    navigator->finish(self, true);
                return;
            }
            self->m_error = errorText(r.error());
            self->m_busy = false;
            self->render();
        }));
    });
}
