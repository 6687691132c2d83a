/*
 * Builds the one-line text of a payment method, and passes reads and inserts on to the store that
 * setMethodStore() puts in a process-wide slot.
 */
#include "core/payment_methods.h"

#include "core/hook_slot.h"

#include <QStringList>

namespace standin::payment_methods {

namespace {

HookSlot<MethodStore> &methodStoreSlot() {
    static HookSlot<MethodStore> slot;
    return slot;
}

} // namespace

// A wallet with phone 999, holder Ana and nothing else gives "999 · Ana".
QString accountLine(const PaymentMethodInput &m) {
    QStringList parts;
    // A wallet has no account number: its phone stands in for it.
    const QString number = m.accountNumber.isEmpty() ? m.phone : m.accountNumber;
    // The CCI is tested before its prefix is added; otherwise the prefix alone would pass the
    // blank check below and be printed without a number.
    for (const QString &part :
         {m.bankName, number, m.cci.trimmed().isEmpty() ? QString() : QStringLiteral("CCI ") + m.cci, m.holder})
        if (!part.trimmed().isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" · "));
}

void setMethodStore(MethodStore store) { methodStoreSlot().set(std::move(store)); }

std::vector<PaymentMethodRow> methodsOf(Db &db, qint64 bookId) { return methodStoreSlot().get().methodsOf(db, bookId); }

qint64 createMethod(ServerContext &ctx, qint64 bookId, const PaymentMethodInput &input) {
    return methodStoreSlot().get().createMethod(ctx, bookId, input);
}

} // namespace standin::payment_methods
