// The answer block's actions on the incoming orders: each asks first (but
// unfiling), then calls the server with the one guard of the screen, the busy
// order, and brings the answer into the list.

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/market_api.h"
#include "l10n/locale_controller.h"
#include "screens/market/orders_screen.h"
#include "ui/confirm_dialog.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QPointer>

namespace {

// These three have the one signature of Answer, so answer() can take any of them as a plain
// function pointer and handle busy state, messages and list in one place.
CallHandle confirmCall(ApiService &api, qint64 id, QObject *ctx, Callback<CustomerOrder> cb) {
    return api.market().confirmOrder(id, ctx, std::move(cb));
}
// Turning down on this screen is cancelOrder() in the API.
CallHandle turnDownCall(ApiService &api, qint64 id, QObject *ctx, Callback<CustomerOrder> cb) {
    return api.market().cancelOrder(id, ctx, std::move(cb));
}
CallHandle reopenCall(ApiService &api, qint64 id, QObject *ctx, Callback<CustomerOrder> cb) {
    return api.market().reopenOrder(id, ctx, std::move(cb));
}

// destructive is off unless asked for; among the questions here only turning an order down sets
// it.
ConfirmOptions orderQuestion(const QString &title, const QString &message, const QString &yes, ConfirmTone tone,
                             bool destructive = false) {
    ConfirmOptions options;
    options.title = title;
    options.message = message;
    options.confirmText = yes;
    options.tone = tone;
    options.destructive = destructive;
    return options;
}

} // namespace

void OrdersScreen::confirm(const CustomerOrder &order) {
    // The dialog answers later, when the screen may be closed, so the lambda checks self first. It
    // holds its own copy of the order, because the list may be loaded again while the question is
    // open.
    QPointer<OrdersScreen> self(this);
    ConfirmDialog::ask(this,
                       orderQuestion(tr2(QStringLiteral("¿Confirmar este pedido?"), QStringLiteral("Confirm this order?")),
                                     tr2(QStringLiteral("Revisa que el dinero haya llegado. Al confirmar se registra la "
                                                        "venta, se descuenta el stock y entra al reporte."),
                                         QStringLiteral("Check the money arrived. Confirming records the sale, draws "
                                                        "down stock and lands in the report.")),
                                     tr2(QStringLiteral("Confirmar"), QStringLiteral("Confirm")), ConfirmTone::Income),
                       this, [self, order](bool yes) {
                           // A no ends here: nothing has been marked busy or sent yet.
                           if (self && yes)
                               self->answer(order, confirmCall,
                                            tr2(QStringLiteral("Venta registrada"), QStringLiteral("Sale recorded")));
                       });
}

void OrdersScreen::turnDown(const CustomerOrder &order) {
    QPointer<OrdersScreen> self(this);
    ConfirmDialog::ask(
        this,
        orderQuestion(tr2(QStringLiteral("¿Rechazar este pedido?"), QStringLiteral("Turn this order down?")),
                      tr2(QStringLiteral("No se registra ninguna venta ni se mueve el stock."),
                          QStringLiteral("No sale is recorded and stock is left alone.")),
                      tr2(QStringLiteral("Rechazar"), QStringLiteral("Turn down")), ConfirmTone::Brand, true),
        this, [self, order](bool yes) {
            if (self && yes)
                self->answer(order, turnDownCall,
                             tr2(QStringLiteral("Pedido rechazado"), QStringLiteral("Order turned down")));
        });
}

void OrdersScreen::reopen(const CustomerOrder &order) {
    // Decides only the words of the question; the request is the same either way. A sale that is
    // set and not cancelled brings the warning about stock and report, while an order without a
    // sale, or whose sale was already cancelled, gets the shorter text.
    const bool saleStands = order.saleId && !order.saleCancelled;
    const QString message =
        saleStands ? tr2(QStringLiteral("Se anulará la venta que generó: el stock vuelve a la estantería y sus "
                                        "movimientos salen del reporte. El pedido queda esperando respuesta."),
                         QStringLiteral("The sale it created will be cancelled: the stock goes back on the shelf and "
                                        "its entries leave the report. The order waits for an answer again."))
                   : tr2(QStringLiteral("El pedido vuelve a la lista de pendientes, esperando respuesta."),
                         QStringLiteral("The order goes back to the pending list, waiting for an answer."));
    QPointer<OrdersScreen> self(this);
    ConfirmDialog::ask(this,
                       orderQuestion(tr2(QStringLiteral("¿Dejarlo por confirmar otra vez?"),
                                         QStringLiteral("Send it back to pending?")),
                                     message, tr2(QStringLiteral("Reabrir"), QStringLiteral("Reopen")),
                                     ConfirmTone::Warning),
                       this, [self, order](bool yes) {
                           if (self && yes)
                               self->answer(order, reopenCall,
                                            tr2(QStringLiteral("Esperando respuesta otra vez"),
                                                QStringLiteral("Waiting for an answer again")));
                       });
}

// Confirm, turn down and reopen: the refusal's own words in the snack bar.
void OrdersScreen::answer(const CustomerOrder &order, Answer call, const QString &done) {
    // Busy is set and drawn before the call goes out, so the cards show the wait from the start.
    // The call's handle is kept in m_action, which delivery and filing use too.
    setBusy(order.id);
    render();
    QPointer<OrdersScreen> self(this);
    m_action = call(m_api, order.id, this, [self, done](Result<CustomerOrder> r) {
        if (!self)
            return;
        // Freed before looking at the result, so a refusal also gives the buttons back. It comes
        // ahead of the redraw below, which would otherwise build the cards busy again.
        self->setBusy(std::nullopt);
        if (r.ok()) {
            // Tells the navigator that something changed, so whoever opened the page can reload.
            // Only a success of confirm, turn down or reopen does this; delivery and filing do
            // not.
            Navigator::markChanged(self);
            SnackBar::show(self, done);
            // The server's version of the order takes the old one's place, so no new load is
            // needed; replaceOrder() also redraws the list.
            self->replaceOrder(r.value());
        } else {
            SnackBar::show(self, failureText(r.error()));
            // The order is unchanged, but setBusy() has dropped the cards, so they must be drawn
            // again with their buttons free.
            self->render();
        }
        // Emitted last on both paths, when the list already reflects the answer.
        emit self->answered();
    });
}

void OrdersScreen::setDelivered(const CustomerOrder &order, bool delivered) {
    // Both directions ask first, as each changes the delivery date on record: one sets it, the
    // other clears it.
    const ConfirmOptions question =
        delivered
            ? orderQuestion(tr2(QStringLiteral("¿Marcar como entregado?"), QStringLiteral("Mark as delivered?")),
                            tr2(QStringLiteral("Se guardará la fecha y la hora de ahora como el momento en que el "
                                               "pedido llegó al cliente."),
                                QStringLiteral("Today's date and time will be saved as when the order reached the "
                                               "customer.")),
                            tr2(QStringLiteral("Entregado"), QStringLiteral("Delivered")), ConfirmTone::Income)
            : orderQuestion(tr2(QStringLiteral("¿Volver a por entregar?"), QStringLiteral("Back to awaiting delivery?")),
                            tr2(QStringLiteral("Se borrará la fecha de entrega que quedó registrada."),
                                QStringLiteral("The delivery date on record will be cleared.")),
                            tr2(QStringLiteral("Por entregar"), QStringLiteral("To deliver")), ConfirmTone::Warning);
    QPointer<OrdersScreen> self(this);
    const qint64 id = order.id;
    // Does not go through answer(): the call needs the delivered flag, success is shown by the
    // sliding switch instead of a message, and a failure has words of its own.
    ConfirmDialog::ask(this, question, this, [self, id, delivered](bool yes) {
        if (!self || !yes)
            return;
        self->setBusy(id);
        self->render();
        self->m_action = self->m_api.market().setOrderDelivered(id, delivered, self, [self](Result<CustomerOrder> r) {
            if (!self)
                return;
            self->setBusy(std::nullopt);
            if (r.ok()) {
                // Must be set before replaceOrder(), whose redraw leads to cardAt(), where the
                // mark is used up and the new card's switch slides.
                self->m_slideSwitchOf = r.value().id;
                self->replaceOrder(r.value());
            } else {
                // Being offline is told in the general words for it; any other failure gets one
                // fixed sentence about the delivery.
                SnackBar::show(self, r.error().isOffline() ? errorText(r.error())
                                                           : tr2(QStringLiteral("No se pudo cambiar la entrega."),
                                                                 QStringLiteral("Could not change the delivery.")));
                self->render();
            }
            emit self->answered();
        });
    });
}

// Filing away asks first; unfiling does not. The order leaves the list it was in.
void OrdersScreen::archive(const CustomerOrder &order) {
    // One action serves both ways, by the order's own state: without a filing date it is filed
    // away, with one it goes back to the list.
    const bool filing = !order.archivedAt.has_value();
    const qint64 id = order.id;
    QPointer<OrdersScreen> self(this);
    // Shared by both ways: run at once for unfiling, after a yes for filing. It captures by value,
    // since this method has returned by the time the dialog is answered.
    auto run = [self, id, filing] {
        if (!self)
            return;
        self->setBusy(id);
        self->render();
        self->m_action = self->m_api.market().archiveOrder(id, filing, self, [self, id, filing](Result<CustomerOrder> r) {
            if (!self)
                return;
            self->setBusy(std::nullopt);
            if (r.ok()) {
                // Removed in both directions, because the loaded list holds either filed orders or
                // the others, and the order has just moved to the other side.
                if (self->m_orders)
                    self->m_orders->removeIf([id](const CustomerOrder &o) { return o.id == id; });
                // Adjusted here so the chip is right without a load: filing takes 3 to 4, and
                // unfiling at 0 stays at 0 instead of going to -1. The next successful load brings
                // the server's number.
                self->m_archivedCount = qMax<qint64>(0, self->m_archivedCount + (filing ? 1 : -1));
                SnackBar::show(self, filing ? tr2(QStringLiteral("Pedido archivado"), QStringLiteral("Order filed away"))
                                            : tr2(QStringLiteral("Pedido devuelto a la lista"),
                                                  QStringLiteral("Order back in the list")));
            } else {
                SnackBar::show(self, errorText(r.error()));
            }
            // Needed on both paths: the cards were dropped with the busy state, and after a
            // removal m_order is out of date. With three orders at 0, 1, 2 and one removed, place
            // 2 no longer exists.
            self->render();
            emit self->answered();
        });
    };
    if (!filing)
        return run();
    ConfirmDialog::ask(
        this,
        orderQuestion(tr2(QStringLiteral("¿Archivar este pedido?"), QStringLiteral("File this order away?")),
                      tr2(QStringLiteral("Sale de la lista pero no se borra: la venta, el stock y la conversación "
                                         "siguen ahí. Lo encuentras en Archivados."),
                          QStringLiteral("It leaves the list but is not deleted: the sale, the stock and the "
                                         "conversation are all still there. You will find it under Filed.")),
                      tr2(QStringLiteral("Archivar"), QStringLiteral("File away")), ConfirmTone::Brand),
        this, [run](bool yes) {
            // No check of self here, as run() makes it first thing.
            if (yes)
                run();
        });
}
