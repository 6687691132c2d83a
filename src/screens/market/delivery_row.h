#pragma once

#include "models/marketplace.h"

#include <QUrl>
#include <QWidget>

// The delivery block of an incoming order's card: where the order goes, a way
// to look the place up on a map, the message that hands the delivery to a
// rider in WhatsApp (the seller picks the rider's chat there), and copying
// the address. The ride itself is booked outside the app. A pickup order
// takes no room at all.
class DeliveryRow : public QWidget {
    Q_OBJECT
public:
    explicit DeliveryRow(const CustomerOrder &order, QWidget *parent = nullptr);

    // The web map's search link for a map query.
    static QUrl mapLink(const QString &query);
    // The lines for the rider, joined by line feeds, in the app's language.
    static QString riderMessage(const CustomerOrder &order);

    void openMap();
    void sendToRider();
    void copyAddress();

private:
    void setupHeader();
    void setupAddress();
    void setupActions();

    CustomerOrder m_order;
    QString m_address; // trimmed
};
