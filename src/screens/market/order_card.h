#pragma once

#include "models/marketplace.h"

#include <QWidget>

class Card;

// One incoming order as its seller reads it: the status strip, who buys and
// for how much, the lines, how they say they paid with their proof, the note,
// the receipt's preview, the delivery block, a warning when a product is gone,
// and the answer block. It holds no state of the list: the screen builds it
// again from the order and the one action running, and hears its clicks.
class OrderCard : public QWidget {
    Q_OBJECT
public:
    // Whose action runs: none, this order's (a spinner stands in for its
    // buttons) or another order's (its buttons are disabled).
    enum class Busy { None, This, Other };

    OrderCard(const CustomerOrder &order, const QString &currency, Busy busy, QWidget *parent = nullptr);

    // The delivery switch starts on the other half and slides to the order's.
    void animateDeliverySwitch();

    // The digits of a phone WhatsApp can reach: 10 or more, else "".
    static QString dialable(const QString &phone);
    // "Confirmed", "Turned down" or "To review", and the role it is drawn in.
    static QString statusWord(const CustomerOrder &order);
    // "1 item" / "3 items".
    static QString itemsText(qsizetype count);

    const CustomerOrder &order() const { return m_order; }

signals:
    void phoneClicked();
    void messagesClicked();
    void voucherClicked();
    void receiptClicked();
    void confirmClicked();
    void turnDownClicked();
    void reopenClicked();
    void fileClicked();
    void deliveryPicked(bool delivered);

private:
    void setupStatus();
    void setupHeader();
    void setupLines();
    void setupPaidRow();
    void setupNote();
    void setupReceipt();
    void setupDelivery();
    void setupAnswer();
    QWidget *pendingActions();
    QWidget *answeredNote();

    CustomerOrder m_order;
    QString m_currency;
    Busy m_busy;
    bool m_productGone = false;
    Card *m_card = nullptr;
    class OrderDeliverySwitch *m_switch = nullptr;
};
