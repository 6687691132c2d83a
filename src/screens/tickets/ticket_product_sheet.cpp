/*
 * Builds the sheet that adds or edits one item of a ticket event and sends the result to the
 * backend. The constructor lays out the fields, the stock box of an existing item and the buttons,
 * then render derives the margin, warnings and button states from the typed text and from m_busy
 * and m_error. save and remove set m_busy, make their call and end in close or fail. After a save,
 * printSheets first makes the ticket numbers still lacking. close hands the event to the
 * navigator, which passes it to the callback given to show.
 */
#include "screens/tickets/ticket_product_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/tickets_api.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/ticket_page_parts.h"
#include "shell/refusal_room.h"
#include "ui/first_failing.h"
#include "ui/keep_room.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <memory>

namespace {
QString itemNameMissing() { return tr2("Ponle un nombre", "Give it a name"); }

// Blank text, text that is no whole number and a number too large for 64 bits all give none.
// Spaces around the number are ignored.
std::optional<qint64> typedWhole(const QString &text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

// Lists the plates that printSheets must make numbers for. A plate of 50 with 30 printed is
// listed, one with all 50 printed is not. Extras and plates with quantity 0, which have no limit,
// are left out.
QList<qint64> TicketProductSheet::unprinted(const TicketEvent &event) {
    QList<qint64> ids;
    for (const TicketEventProduct &p : event.products)
        if (p.isPlate() && p.quantity > 0 && p.printed < p.quantity)
            ids << p.id;
    return ids;
}

// Drives the stock warning in render and does not stop save. With 12 sold and 5 with sellers the
// floor is 17, so 16 is too low and 17 is fine. A blank field and 0 pass, since 0 means no limit.
bool TicketProductSheet::tooLow(const QString &quantityText, const TicketEventProduct &product) {
    const std::optional<qint64> q = typedWhole(quantityText);
    return q && *q >= 1 && *q < product.sold + product.assigned;
}

// Opens the sheet for an existing product, for a new extra when only parent is given, or for a new
// plate when neither is. Without a navigator nothing opens and done is not called.
void TicketProductSheet::show(ApiService &api, QWidget *from, const TicketEvent &event,
                              const std::optional<TicketEventProduct> &product,
                              const std::optional<TicketEventProduct> &parent, QObject *context,
                              std::function<void(const std::optional<TicketEvent> &)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    // Only close finishes the sheet with a TicketEvent. A result of another type, such as an empty
    // one, reaches done as none, so the caller can tell that nothing was saved or deleted.
    nav->showSheet(new TicketProductSheet(api, event, product, parent), context, [done](const QVariant &result) {
        if (done)
            done(result.metaType() == QMetaType::fromType<TicketEvent>() ? std::optional(result.value<TicketEvent>())
                                                                         : std::nullopt);
    });
}

TicketProductSheet::TicketProductSheet(ApiService &api, const TicketEvent &event,
                                       const std::optional<TicketEventProduct> &product,
                                       const std::optional<TicketEventProduct> &parent, QWidget *parent_)
    : QWidget(parent_), m_api(api), m_event(event), m_product(product) {
    setObjectName(QStringLiteral("ticketProductSheet"));
    // Fixed once: a sheet never turns a plate into an extra or moves an extra.
    m_kind = product ? product->kind : parent ? QStringLiteral("extra") : QStringLiteral("plato");
    // An existing item keeps its own parent even if another is passed in. A new extra under a
    // plate with id 7 gets 7, and a new plate gets none.
    m_parentId = product && product->parentId ? product->parentId
                 : parent                     ? std::optional<qint64>(parent->id)
                                              : std::nullopt;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kPageSide);
    column->setSpacing(Metrics::kSpace14);
    m_errorLine = new TextLabel(QString(), TextStyle::Body, ColorRole::Danger, this);
    m_errorLine->setObjectName(QStringLiteral("productError"));
    m_errorLine->setWordWrap(true);
    column->addWidget(m_errorLine);
    // Each setup method appends to the same layout, so the order of these calls is the order on
    // screen. The buttons come last because render does nothing until m_save exists, and the
    // explicit render afterwards does the first real drawing.
    setupFields();
    if (m_product)
        setupStock();
    setupButtons();
    render();
    const bool isNew = !m_product;
    Navigator::guardLeave(this, [isNew] {
        return LeaveQuestion::forRecord(isNew, tr2("¿Descartar este artículo?", "Discard this item?"),
                                        tr2("¿Descartar los cambios del artículo?", "Discard the changes to this item?"));
    });
    if (!m_product)
        m_name->edit()->setFocus();
}

void TicketProductSheet::setupFields() {
    const bool raffle = m_event.isRaffle(), entry = m_event.isEntry();
    m_name = new TextField(raffle  ? tr2("Qué se rifa", "What is being raffled")
                           : entry ? tr2("Qué entrada es", "What the ticket is for")
                                   : tr2("Qué vendes", "What you sell"),
                           this);
    m_name->setName(QStringLiteral("productName"));
    m_name->edit()->setMaxLength(120);
    // Save refuses a blank name under the field; the room is kept so the
    // fields below and Save stay under the pointer.
    m_name->keepRoomFor({itemNameMissing()});
    // Typing clears the complaint left by a refused save; the name is checked again only on the
    // next save.
    connect(m_name, &TextField::textChanged, m_name, [this] { m_name->setError({}); });
    connect(m_name, &TextField::submitted, this, &TicketProductSheet::save);
    layout()->addWidget(m_name);

    auto *prices = new QHBoxLayout;
    prices->setSpacing(Metrics::kSpace10);
    // Price and cost behave alike: each change redraws the margin and clears the field's own
    // error, and submitting either field saves the sheet.
    auto money = [this](const QString &name, const QString &label) {
        auto *f = new TextField(label, this);
        f->setName(name);
        f->setPlaceholder(QStringLiteral("0.00"));
        f->setPrefix(currencySymbol(m_event.currency) + QLatin1Char(' '));
        // This limits the characters, not their arrangement: a text such as "..," can still be
        // typed, so save checks that the amount is readable.
        f->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), f));
        connect(f, &TextField::textChanged, this, &TicketProductSheet::render);
        connect(f, &TextField::textChanged, f, [f] { f->setError({}); });
        connect(f, &TextField::submitted, this, &TicketProductSheet::save);
        return f;
    };
    m_price = money(QStringLiteral("productPrice"), tr2("Precio", "Price"));
    m_cost = money(QStringLiteral("productCost"), tr2("Te cuesta", "It costs you"));
    // Save refuses text that is no amount under its field: the line keeps its
    // room, so the quantity and Save stay under the pointer.
    for (TextField *f : {m_price, m_cost})
        f->keepRoomFor({AppLocalizations::current().unreadableAmount()});
    prices->addWidget(m_price, 1);
    prices->addWidget(m_cost, 1);
    static_cast<QVBoxLayout *>(layout())->addLayout(prices);
    m_margin = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Income, this);
    m_margin->setObjectName(QStringLiteral("productMargin"));
    // The margin comes and goes while a price is typed; with its room kept, the quantity and the
    // buttons below do not jump.
    keepRoomWhenHidden(m_margin);
    layout()->addWidget(m_margin);

    m_quantity = new TextField(raffle  ? tr2("Cuántos números", "How many numbers")
                               : entry ? tr2("Cuántas entradas", "How many tickets")
                                       : tr2("Cuántos hay", "How many there are"),
                               this);
    m_quantity->setName(QStringLiteral("productQuantity"));
    m_quantity->setPlaceholder(raffle || entry ? QStringLiteral("50") : tr2("0 = sin tope", "0 = no limit"));
    // At most six digits, so the largest quantity is 999999 and typedWhole cannot overflow on it.
    // An empty field is allowed too.
    m_quantity->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_quantity));
    connect(m_quantity, &TextField::textChanged, this, &TicketProductSheet::render);
    connect(m_quantity, &TextField::submitted, this, &TicketProductSheet::save);
    layout()->addWidget(m_quantity);

    if (m_product) {
        m_name->setText(m_product->name);
        m_price->setText(m_product->price.fixedText());
        m_cost->setText(m_product->cost.fixedText());
        m_quantity->setText(QString::number(m_product->quantity));
    }
}

// Runs only for an existing product. The labels start empty and render fills them, since the note
// and the border depend on the quantity being typed.
void TicketProductSheet::setupStock() {
    auto *box = ticket_parts::panel(Card::Look::Plain, ColorRole::Divider, this);
    box->setObjectName(QStringLiteral("productStockBox"));
    m_stock = box;
    m_stockFigures = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Text, box);
    m_stockFigures->setObjectName(QStringLiteral("productStockFigures"));
    m_stockFigures->setWordWrap(true);
    box->body()->addWidget(m_stockFigures);
    m_stockNote = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, box);
    m_stockNote->setObjectName(QStringLiteral("productStockNote"));
    m_stockNote->setWordWrap(true);
    box->body()->addWidget(m_stockNote);
    layout()->addWidget(box);
}

void TicketProductSheet::setupButtons() {
    m_save = new Button(tr2("Guardar", "Save"), Button::Kind::Primary, this);
    m_save->setObjectName(QStringLiteral("productSave"));
    connect(m_save, &QPushButton::clicked, this, &TicketProductSheet::save);
    layout()->addWidget(m_save);
    // Something sold cannot go; nothing sold goes without a question.
    if (m_product && m_product->sold == 0) {
        m_delete = new Button(tr2("Eliminar", "Delete"), Button::Kind::Text, this);
        m_delete->setObjectName(QStringLiteral("productDelete"));
        m_delete->setDestructive(true);
        connect(m_delete, &QPushButton::clicked, this, &TicketProductSheet::remove);
        layout()->addWidget(m_delete);
    }
}

// Redraws everything that depends on the typed text or on the state of a call. Whoever changes
// m_busy or m_error must call it afterwards, or the buttons and the error line keep showing the
// old state.
void TicketProductSheet::render() {
    // The fields are filled while the sheet is built; it draws once they all stand.
    if (!m_save)
        return;
    // A refused save says why at the top of the sheet: the line keeps its
    // room, so the fields and Save stay under the pointer.
    keepRefusalRoom(m_errorLine, {}, {QStringLiteral("quantity_below_sold")});
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    const std::optional<qint64> price = typedCents(m_price->text());
    // A blank cost costs nothing; one that is no amount leaves the margin unsaid.
    const std::optional<qint64> cost = m_cost->text().trimmed().isEmpty() ? std::optional<qint64>(0)
                                                                          : typedCents(m_cost->text());
    // With a price of 12.00 and a cost of 4.50 this is 1200 - 450 = 750 cents, shown in the income
    // colour. A cost of 15.00 gives -300 and the danger colour. Missing amounts count as zero
    // here, but the label is then hidden unless there is a price above zero and a usable cost.
    const Cents margin(price.value_or(0) - cost.value_or(0));
    m_margin->setVisible(price && *price > 0 && cost);
    m_margin->setText(tr2("Ganas %1 por cada uno", "You make %1 on each").arg(money(margin, m_event.currency)));
    m_margin->setColorRole(margin >= 0 ? ColorRole::Income : ColorRole::Danger);
    if (m_stock) {
        // m_stock is set only when there is a product, so testing it also makes this dereference
        // valid.
        const TicketEventProduct &p = *m_product;
        const bool low = tooLow(m_quantity->text(), p);
        // A warning only: the backend decides.
        static_cast<Card *>(m_stock)->setLook(low ? Card::Look::Bordered : Card::Look::Plain, ColorRole::Danger);
        m_stockFigures->setText(tr2("Vendidos %1 · Con vendedores %2 · Quedan %3", "Sold %1 · With sellers %2 · Left %3")
                                    .arg(p.sold)
                                    .arg(p.assigned)
                                    .arg(p.remaining.value_or(0)));
        // The warning names the same sum that tooLow compares with: 12 sold and 5 with sellers
        // gives 17.
        m_stockNote->setText(low ? tr2("No puede bajar de %1: es lo que ya está vendido o entregado.",
                                       "It cannot go below %1: that is what is already sold or handed out.")
                                       .arg(p.sold + p.assigned)
                                 : tr2("¿Se te acabaron y cocinaste más? Sube este número y vuelve a vender.",
                                       "Ran out and cooked more? Raise this number and carry on selling."));
        m_stockNote->setColorRole(low ? ColorRole::Danger : ColorRole::Muted);
    }
    m_save->setEnabled(!m_busy);
    m_save->setBusy(m_busy);
    if (m_delete)
        m_delete->setEnabled(!m_busy);
}

// Checks the fields, saves the item, has missing numbers made and closes the sheet. The busy test
// is needed besides the disabled button because submitting a text field also leads here.
void TicketProductSheet::save() {
    if (m_busy)
        return;
    bool readable = true;
    // Both amounts are checked, and the name after them, before the method returns, so one attempt
    // marks all the failing fields at once.
    for (TextField *f : {m_price, m_cost}) {
        const bool unreadable = isUnreadableMoney(f->text());
        f->setError(unreadable ? AppLocalizations::current().unreadableAmount() : QString());
        readable = readable && !unreadable;
    }
    const QString name = m_name->trimmedText();
    m_name->setError(name.isEmpty() ? itemNameMissing() : QString());
    if (name.isEmpty() || !readable) {
        showFirstFailing(this);
        return;
    }
    // Set before render so the buttons are already disabled when the call goes out. From here only
    // fail clears it; a successful save leaves it set until the sheet closes.
    m_busy = true;
    m_error.reset();
    render();
    TicketProductForm form;
    // No id means a new item, an id means a change to that one.
    form.productId = m_product ? std::optional<qint64>(m_product->id) : std::nullopt;
    form.kind = m_kind;
    form.name = name;
    form.parentId = m_parentId;
    // A blank quantity is sent as 0, the same as typing 0.
    form.quantity = typedWhole(m_quantity->text()).value_or(0);
    form.cost = Cents::typed(m_cost->text()).value_or(Cents());
    form.price = Cents::typed(m_price->text()).value_or(Cents());
    // The answers arrive later, when the sheet may already be gone. The guarded pointer is then
    // null and the callback stops before touching a member.
    QPointer<TicketProductSheet> self(this);
    m_calls.push_back(m_api.tickets().saveTicketProduct(m_event.id, form, this, [self](Result<TicketEvent> r) {
        if (!self)
            return;
        if (!r.ok())
            return self->fail(r.error());
        // Marked as soon as the item is saved, before numbers are made, because the change stands
        // whatever happens in printSheets.
        Navigator::markChanged(self);
        const TicketEvent saved = r.value();
        self->printSheets(saved, [self, saved](std::optional<TicketEvent> printed) {
            // If a number cannot be made or the event cannot be read again, the sheet still
            // closes, with the event as the save returned it.
            if (self)
                self->close(printed.value_or(saved));
        });
    }));
}

// Makes the numbers each limited plate still lacks, one plate after the
// other, and reads the event again when any were asked for. Any failure
// gives none at once: the numbers made before it stay made.
void TicketProductSheet::printSheets(const TicketEvent &saved, std::function<void(std::optional<TicketEvent>)> done) {
    // Shared because the queue must outlive this method: each answer takes the next plate from it.
    // With plates 3 and 8 lacking numbers, the calls are print 3, print 8, then the event list.
    auto queue = std::make_shared<QList<qint64>>(unprinted(saved));
    if (queue->isEmpty())
        return done(std::nullopt);
    const qint64 eventId = saved.id;
    QPointer<TicketProductSheet> self(this);
    auto step = std::make_shared<std::function<void()>>();
    // The step holds only a weak pointer to itself. A strong one would be a cycle, and the
    // function with everything it captured would never be freed.
    std::weak_ptr<std::function<void()>> next = step;
    *step = [self, queue, next, done, eventId] {
        if (!self)
            return;
        // The printing answers carry tickets, not the event, so the list is read again to pick up
        // the new counts. If the event is no longer in it, the result is none.
        if (queue->isEmpty()) {
            self->m_calls.push_back(self->m_api.tickets().ticketEvents(self, [done, eventId](Result<QList<TicketEvent>> r) {
                if (r.ok())
                    for (const TicketEvent &e : r.value())
                        if (e.id == eventId)
                            return done(e);
                done(std::nullopt);
            }));
            return;
        }
        const qint64 product = queue->takeFirst();
        // The pending answer holds the strong pointer that keeps the step alive once this method
        // has returned. The lock succeeds because whoever runs the step, the first call below or
        // an earlier answer, holds one at that moment.
        auto keep = next.lock();
        self->m_calls.push_back(
            self->m_api.tickets().printTicketSheet(eventId, product, self, [keep, done](Result<QList<Ticket>> r) {
                if (!r.ok())
                    return done(std::nullopt);
                (*keep)();
            }));
    };
    (*step)();
}

// Sends the deletion at once, without asking, since the button exists only for a product with
// nothing sold. It shares m_busy with save, so the two calls cannot run at the same time.
void TicketProductSheet::remove() {
    if (!m_product || m_busy)
        return;
    m_busy = true;
    m_error.reset();
    render();
    QPointer<TicketProductSheet> self(this);
    m_calls.push_back(m_api.tickets().deleteTicketProduct(m_event.id, m_product->id, this, [self](Result<TicketEvent> r) {
        if (!self)
            return;
        if (!r.ok())
            return self->fail(r.error());
        Navigator::markChanged(self);
        // The opener receives the event from the answer just as it does after a save; the result
        // does not say which of the two happened.
        self->close(r.value());
    }));
}

// The event must travel as a TicketEvent inside the variant, because show tests for exactly that
// type.
void TicketProductSheet::close(const TicketEvent &event) {
    if (Navigator *nav = Navigator::of(this))
        nav->finish(this, QVariant::fromValue(event));
}

// Puts the sheet back in use after a refused call, with the typed text untouched. The message
// stays until the next save that passes the field checks, or the next deletion, resets it.
void TicketProductSheet::fail(const CallError &error) {
    m_error = errorText(error);
    m_busy = false;
    render();
}
