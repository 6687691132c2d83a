/*
 * Shows one ticket product's numbers as a grid, lets the seller pick free ones and records their
 * sale to a named buyer. A load requests the product's numbers when it has a quantity, then
 * fetches the event's tickets, keeps this product's and sorts them by number. The grid holds no
 * copy: it reads the screen's ticket list and chosen ids through pointers, and reports clicks by
 * ticket id. The screen changes those lists and then renders, which is what makes the grid measure
 * and paint itself again. A sale goes from the charge button to the buyer sheet, then to the
 * backend, then through a quiet reload, and ends at the sold sheet.
 */
#include "screens/tickets/ticket_board_screen.h"

#include "screens/tickets/buyer_sheet.h"
#include "screens/tickets/number_board.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/tickets_api.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/tickets/ticket_page_parts.h"
#include "screens/tickets/ticket_sold_sheet.h"
#include "shell/refusal_room.h"
#include "ui/kit/button.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/refresh_keys.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

NumberBoard::NumberBoard(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("numberBoard"));
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on plain hovering.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    Theme::repaintOnChange(this);
}

// Both lists stay owned by the caller and must outlive their use here. Call this again after
// either changes: a different number of tickets changes the height, hence the geometry update as
// well as the repaint.
void NumberBoard::setTickets(const QList<Ticket> *tickets, const QList<qint64> *selected) {
    m_tickets = tickets;
    m_selected = selected;
    updateGeometry();
    update();
}

// A row of n cells has only n - 1 gaps, so one gap is added to the width before dividing. At the
// hinted width, six cells and five gaps, this gives exactly 6. A width too small for one cell
// still gives 1, which keeps the divisions by the column count valid.
int NumberBoard::columnsFor(int width) const { return std::max(1, (width + kGap) / (kCellWidth + kGap)); }

int NumberBoard::columns() const { return columnsFor(width()); }

int NumberBoard::heightForWidth(int width) const {
    const int count = m_tickets ? int(m_tickets->size()) : 0;
    if (count == 0)
        return 0;
    // Rounds up so that a partly filled last row gets its full height: 13 tickets in 6 columns
    // give (13 + 5) / 6 = 3 rows, with two gaps between them.
    const int rows = (count + columnsFor(width) - 1) / columnsFor(width);
    return rows * kCellHeight + (rows - 1) * kGap;
}

QSize NumberBoard::sizeHint() const { return {kCellWidth * 6 + kGap * 5, heightForWidth(kCellWidth * 6 + kGap * 5)}; }

QRect NumberBoard::cellRect(int index) const {
    const int cols = columns();
    // The cells share out the width, so the grid fills it edge to edge.
    const double cellWidth = (width() - (cols - 1) * kGap) / double(cols);
    const int row = index / cols, col = index % cols;
    // Both edges are truncated from the exact fractional position, and the width is their
    // difference. Rounding errors therefore don't add up along the row, though neighbouring cells
    // may differ by a pixel.
    const int x = int(col * (cellWidth + kGap));
    return QRect(x, row * (kCellHeight + kGap), int((col + 1) * (cellWidth + kGap) - kGap) - x, kCellHeight);
}

// Inverts cellRect() to find the ticket under a point, and gives -1 when there is none. The
// division alone would assign a gap to the cell before it, so the candidate's rectangle must also
// contain the point. The row and column arithmetic has to match cellRect(), or clicks would land
// on other numbers than those painted.
int NumberBoard::indexAt(const QPoint &point) const {
    if (!m_tickets)
        return -1;
    const int cols = columns();
    const int row = point.y() / (kCellHeight + kGap);
    const double cellWidth = (width() - (cols - 1) * kGap) / double(cols);
    const int col = int(point.x() / (cellWidth + kGap));
    const int index = row * cols + std::min(col, cols - 1);
    if (index < 0 || index >= m_tickets->size() || !cellRect(index).contains(point))
        return -1;
    return index;
}

void NumberBoard::paintEvent(QPaintEvent *event) {
    if (!m_tickets || m_tickets->isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int cols = columns();
    // Only the rows the view shows.
    const int firstRow = std::max(0, event->rect().top() / (kCellHeight + kGap));
    const int lastRow = event->rect().bottom() / (kCellHeight + kGap);
    const QFont numberFont = themeFont(TextStyle::BodyStrong);
    const QFont holderFont = themeFont(TextStyle::Caption);
    const QFontMetrics holderMetrics(holderFont);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = 0; col < cols; ++col) {
            const int index = row * cols + col;
            // Indexes only grow from here on, so the first one past the end finishes the painting,
            // not just this row.
            if (index >= m_tickets->size())
                return;
            const Ticket &t = m_tickets->at(index);
            // The half pixel inset centres the one pixel outline on the pixel grid, so it is drawn
            // sharp and inside the cell.
            const QRectF cell = QRectF(cellRect(index)).adjusted(0.5, 0.5, -0.5, -0.5);
            const bool chosen = m_selected && m_selected->contains(t.id);
            ColorRole fill = ColorRole::FieldFill, ink = ColorRole::Hint;
            // The order decides: a chosen ticket shows as chosen whatever its state. One that is
            // neither chosen, available nor redeemed keeps the grey set above.
            if (chosen) {
                fill = ColorRole::Primary;
                ink = ColorRole::OnPrimary;
            } else if (t.isAvailable()) {
                fill = ColorRole::Surface;
                ink = ColorRole::Text;
            } else if (t.isRedeemed()) {
                fill = ColorRole::IncomeTint;
                ink = ColorRole::Income;
            }
            p.setBrush(themeColor(fill));
            p.setPen(t.isAvailable() && !chosen ? QPen(themeColor(ColorRole::Divider), 1) : Qt::NoPen);
            p.drawRoundedRect(cell, Metrics::kRadius10, Metrics::kRadius10);
            p.setPen(themeColor(ink));
            // Only the first word of the name is shown: "Ana Maria Soto" becomes "Ana". A ticket
            // without a holder name yields an empty string, and its number is then centred in the
            // whole cell.
            const QString holder = t.isAvailable() ? QString() : t.holderName.value_or(QString()).section(u' ', 0, 0);
            p.setFont(numberFont);
            if (holder.isEmpty()) {
                p.drawText(cell, Qt::AlignCenter, QString::number(t.number));
                continue;
            }
            // With a holder, the number is centred in the upper two thirds of the cell and the
            // name in the lower half. The two areas overlap a little, but their centres lie at one
            // third and three quarters of the height.
            p.drawText(cell.adjusted(0, 0, 0, -cell.height() / 3), Qt::AlignCenter, QString::number(t.number));
            p.setFont(holderFont);
            p.drawText(cell.adjusted(Metrics::kSpace2, cell.height() / 2, -Metrics::kSpace2, 0), Qt::AlignCenter,
                       holderMetrics.elidedText(holder, Qt::ElideRight, int(cell.width()) - 2 * Metrics::kSpace2));
        }
}

void NumberBoard::mouseMoveEvent(QMouseEvent *event) {
    const int index = indexAt(event->position().toPoint());
    const bool free = index >= 0 && m_tickets->at(index).isAvailable();
    setCursor(free ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

// Only a left click on an available ticket is reported, so tickets that already have an owner
// can't be added from the board. The id is sent because a position may mean another ticket after a
// reload.
void NumberBoard::mouseReleaseEvent(QMouseEvent *event) {
    const int index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0 && m_tickets->at(index).isAvailable())
        emit toggled(m_tickets->at(index).id);
    QWidget::mouseReleaseEvent(event);
}

// Without a navigator around the given widget nothing opens, and the callback is never called.
void TicketBoardScreen::open(ApiService &api, QWidget *from, const TicketEvent &event, qint64 productId,
                             QObject *context, Navigator::ResultFn done) {
    if (Navigator *navigator = Navigator::of(from))
        navigator->push(new TicketBoardScreen(api, event, productId), context, std::move(done));
}

TicketBoardScreen::TicketBoardScreen(ApiService &api, const TicketEvent &event, qint64 productId, QWidget *parent)
    : Page(tr2("Elige tu número", "Pick your number"), parent), m_api(api), m_event(event), m_productId(productId) {
    setObjectName(QStringLiteral("ticketBoardScreen"));
    // The widgets must exist before the first load, which renders at once and touches both the
    // body and the bar.
    setupBody();
    setupBar();
    // The refresh keys load quietly: the board stays visible instead of giving way to the spinner.
    addRefreshKeys(this, [this] { load(true); });
    load();
}

void TicketBoardScreen::setupBody() {
    body()->setSpacing(Metrics::kSpace12);
    m_spinner = new Spinner(28, ColorRole::Primary, this);
    body()->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_errorLine = new TextLabel(QString(), TextStyle::Body, ColorRole::Danger, this);
    m_errorLine->setObjectName(QStringLiteral("boardError"));
    m_errorLine->setWordWrap(true);
    body()->addWidget(m_errorLine);
    m_hint = new TextLabel(tr2("Haz clic en los números que vendes. Los grises ya tienen dueño.",
                               "Click the numbers you are selling. Grey ones already have an owner."),
                           TextStyle::Small, ColorRole::Muted, this);
    m_hint->setWordWrap(true);
    body()->addWidget(m_hint);
    m_none = new TextLabel(tr2("Todavía no hay números. Ponle una cantidad al ticket y vuelve.",
                               "No numbers yet. Give the ticket a quantity and come back."),
                           TextStyle::Body, ColorRole::Muted, this);
    m_none->setObjectName(QStringLiteral("boardNone"));
    m_none->setWordWrap(true);
    body()->addWidget(m_none);
    m_board = new NumberBoard(this);
    m_board->setTickets(&m_tickets, &m_selected);
    connect(m_board, &NumberBoard::toggled, this, &TicketBoardScreen::toggle);
    body()->addWidget(m_board);
    body()->addStretch(1);
}

void TicketBoardScreen::setupBar() {
    m_charge = ticket_parts::footerAction(this, QStringLiteral("boardCharge"));
    m_bar = m_charge->parentWidget();
    connect(m_charge, &QPushButton::clicked, this, &TicketBoardScreen::sell);
}

Cents TicketBoardScreen::total() const {
    // Prices come from the loaded tickets, looked up by chosen id, so an id absent from the list
    // adds nothing.
    return Cents::sum(m_tickets, [this](const Ticket &t) { return m_selected.contains(t.id) ? t.price : Cents(); });
}

void TicketBoardScreen::render() {
    m_spinner->setVisible(m_loading);
    // A refused sale's line comes above the board while the seller is on it:
    // it keeps its room, so the numbers stay where they were aimed at.
    keepRefusalRoom(m_errorLine);
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(!m_loading && m_error);
    m_hint->setVisible(!m_loading);
    m_none->setVisible(!m_loading && m_tickets.isEmpty());
    m_board->setVisible(!m_loading && !m_tickets.isEmpty());
    // The pointers are the same as before; the call is repeated for its geometry update and
    // repaint, since the lists behind them may have changed.
    m_board->setTickets(&m_tickets, &m_selected);
    const int n = int(m_selected.size());
    m_bar->setVisible(n > 0);
    m_charge->setText((n == 1 ? tr2("1 número", "1 number") : tr2("%1 números", "%1 numbers").arg(n)) +
                      QStringLiteral(" · ") + tr2("Cobrar %1", "Charge %1").arg(money(total(), m_event.currency)));
    m_charge->setBusy(m_busy);
    m_charge->setEnabled(!m_busy);
}

void TicketBoardScreen::toggle(qint64 ticketId) {
    // Removing reports whether the id was there, so one call serves as both test and removal. A
    // number chosen again goes to the end of the selection.
    if (!m_selected.removeOne(ticketId))
        m_selected.append(ticketId);
    render();
}

// The numbers are made first on every load, quiet ones included.
void TicketBoardScreen::load(bool quiet, std::function<void()> then) {
    if (!quiet) {
        m_loading = true;
        render();
    }
    const TicketEventProduct *product = nullptr;
    for (const TicketEventProduct &p : m_event.products)
        if (p.id == m_productId)
            product = &p;
    // With no such product in the event, or no quantity set on it, no numbers are requested and
    // the load goes straight to fetching.
    if (!product || product->quantity <= 0)
        return fetchTickets(std::move(then));
    QPointer<TicketBoardScreen> self(this);
    m_print = m_api.tickets().printTicketSheet(m_event.id, m_productId, this, [self, then](Result<QList<Ticket>> r) {
        if (!self)
            return;
        // A failure here ends the load without fetching: the tickets already held stay as they
        // were, and the callback still runs, as it does after a fetch of either outcome.
        if (!r.ok()) {
            self->m_error = errorText(r.error());
            self->m_loading = false;
            self->render();
            emit self->loaded();
            if (then)
                then();
            return;
        }
        // A non-empty answer counts as a change to be reported through the navigator; an empty one
        // leaves the mark untouched.
        if (!r.value().isEmpty())
            Navigator::markChanged(self);
        self->fetchTickets(then);
    });
}

void TicketBoardScreen::fetchTickets(std::function<void()> then) {
    QPointer<TicketBoardScreen> self(this);
    m_load = m_api.tickets().ticketsFor(m_event.id, this, [self, then](Result<QList<Ticket>> r) {
        if (!self)
            return;
        if (r.ok()) {
            // In place, no ticket copied: the server sends them by purchase.
            QList<Ticket> mine = std::move(r.value());
            const qint64 product = self->m_productId;
            // The request covers the whole event, so tickets of its other products are dropped
            // before sorting.
            mine.removeIf([product](const Ticket &t) { return t.productId != product; });
            const auto byNumber = [](const Ticket &a, const Ticket &b) { return a.number < b.number; };
            if (!std::is_sorted(mine.cbegin(), mine.cend(), byNumber))
                std::sort(mine.begin(), mine.end(), byNumber);
            self->m_tickets = std::move(mine);
            self->m_error.reset();
        } else {
            // The previous list is kept on failure, so the board can still be shown below the
            // error.
            self->m_error = errorText(r.error());
        }
        self->m_loading = false;
        self->render();
        emit self->loaded();
        if (then)
            then();
    });
}

void TicketBoardScreen::sell() {
    if (m_selected.isEmpty() || m_busy)
        return;
    QPointer<TicketBoardScreen> self(this);
    // The sheet shows the total as it stands when opened. Dismissing it gives no buyer, and then
    // nothing is sold and the selection remains.
    BuyerSheet::ask(this, money(total(), m_event.currency), this, [self](std::optional<std::pair<QString, QString>> buyer) {
        if (self && buyer)
            self->markSold(buyer->first, buyer->second);
    });
}

void TicketBoardScreen::markSold(const QString &name, const QString &phone) {
    // Checked again because time passes while the buyer sheet is open, and because this method can
    // also be called directly.
    if (m_selected.isEmpty() || m_busy)
        return;
    m_busy = true;
    render();
    QPointer<TicketBoardScreen> self(this);
    // The key is derived from event, numbers, name and phone. It is settled only after success, so
    // repeating a refused sale unchanged goes out under the same key, while changed content is a
    // different sale.
    const QString key = m_saleKey.forContent(TicketsApi::markSoldContent(m_event.id, m_selected, name, phone));
    auto done = [self, phone](Result<QList<Ticket>> r) {
        if (!self)
            return;
        // Emitted before the outcome is handled, so a listener still finds the screen busy and the
        // selection intact.
        emit self->answered();
        if (!r.ok()) {
            // The selection is kept, so the seller can try again from the same board.
            self->m_error = errorText(r.error());
            self->m_busy = false;
            self->render();
            return;
        }
        self->m_saleKey.settle();
        self->m_selected.clear();
        Navigator::markChanged(self);
        // Copied out of the result because the sold sheet opens only after the reload, when this
        // answer is gone. The screen stays busy until then, which blocks a second sale in between.
        const QList<Ticket> sold = r.value();
        // A failed reload shows its error; the sold sheet opens all the same.
        self->load(true, [self, sold, phone] {
            if (!self)
                return;
            self->m_busy = false;
            self->render();
            TicketSoldSheet::show(self->m_api, self, self->m_event, sold, phone, TicketSoldSheet::Order::Ascending, self,
                                  {});
        });
    };
    m_sale = m_api.tickets().markTicketsSold(m_event.id, m_selected, name, phone, key, this, std::move(done));
}

BuyerSheet::BuyerSheet(const QString &totalText, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("buyerSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kPageSide);
    column->setSpacing(Metrics::kSpace12);
    column->addWidget(new TextLabel(tr2("¿A quién se lo vendiste?", "Who did you sell it to?"), TextStyle::TitleMedium,
                                    ColorRole::Text, this));
    m_name = new TextField(tr2("Nombre del comprador", "Buyer's name"), this);
    m_name->setName(QStringLiteral("boardBuyerName"));
    m_name->edit()->setMaxLength(120);
    column->addWidget(m_name);
    m_phone = new TextField(tr2("Teléfono (opcional)", "Phone (optional)"), this);
    m_phone->setName(QStringLiteral("boardBuyerPhone"));
    m_phone->edit()->setMaxLength(40);
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(m_phone);
    auto *mark = new Button(tr2("Marcar vendido y cobrar %1", "Mark sold and take %1").arg(totalText),
                            Button::Kind::Primary, this);
    mark->setObjectName(QStringLiteral("boardMarkSold"));
    mark->setDefault(true);
    // The answer is exactly two strings, name then phone, and ask() relies on that count and
    // order. An empty phone is still sent as the second string. The button and submitting either
    // field all end here.
    auto finish = [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->finish(this, QStringList{m_name->trimmedText(), m_phone->trimmedText()});
    };
    connect(mark, &QPushButton::clicked, this, finish);
    connect(m_name, &TextField::submitted, this, finish);
    connect(m_phone, &TextField::submitted, this, finish);
    column->addWidget(mark);
    ticket_parts::guardBuyer(this);
    m_name->edit()->setFocus();
}

void BuyerSheet::ask(QWidget *from, const QString &totalText, QObject *context,
                     std::function<void(std::optional<std::pair<QString, QString>>)> done) {
    Navigator *nav = Navigator::of(from);
    // With no navigator the callback is not called at all, unlike a dismissal, which calls it with
    // no buyer.
    if (!nav)
        return;
    nav->showSheet(new BuyerSheet(totalText), context, [done](const QVariant &result) {
        const QStringList both = result.toStringList();
        // A result that isn't a list of two strings, such as the empty one of a dismissed sheet,
        // counts as no buyer.
        if (done)
            done(both.size() == 2 ? std::optional(std::make_pair(both[0], both[1])) : std::nullopt);
    });
}
