#pragma once

#include "api/idempotency_key.h"
#include "api/result.h"
#include "models/marketplace.h"
#include "ui/kit/page.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

class AddressField;
class ApiService;
class Button;
class ChoiceTile;
class QVBoxLayout;
class Session;
class TextField;
class TextLabel;

// The buyer's cart for one shop: quantities within the stock kept in each
// line, pickup or delivery, a note, how they paid and the proof, then the
// order. Placing the order and sending the proof run to the end even when
// the buyer leaves meanwhile. Closes with the placed Purchase, or nothing.
class MarketplaceCartScreen : public Page {
    Q_OBJECT
public:
    static constexpr int kNoteLength = 500;
    static constexpr int kCopiedMs = 1200;
    static constexpr int kUploadFailedMs = 6000;

    MarketplaceCartScreen(ApiService &api, Session &session, const MarketplaceCatalog &catalogue,
                          const QList<CartLine> &lines, QWidget *parent = nullptr);

    // Pushes the cart; done hears the placed purchase, or nothing.
    static void open(ApiService &api, Session &session, QWidget *from, const MarketplaceCatalog &catalogue,
                     const QList<CartLine> &lines, QObject *context, std::function<void(std::optional<Purchase>)> done);

    // The lines after asking a line for a quantity: 0 or less removes it,
    // else it is kept within 1..its stock limit; a limit below 1 leaves 1.
    static QList<CartLine> withQuantity(const QList<CartLine> &lines, int index, int wanted);
    // The lines with the fresh catalogue's items and variants, quantities kept.
    static QList<CartLine> refreshed(const QList<CartLine> &lines, const MarketplaceCatalog &fresh);
    static qint64 stockLimit(const CartLine &line);

    const QList<CartLine> &lines() const { return m_lines; }
    Cents total() const;
    std::optional<QString> error() const { return m_error; }
    bool isBusy() const { return m_busy; }

    void setQuantity(int index, int wanted);
    void chooseDelivery(bool delivery);
    void choosePayment(const PaymentOption &option);
    // A receipt as the picker gives it: a path, a name (none for a photo) and
    // the picture's bytes for the preview (none for a file that is not one).
    void setReceipt(const QString &path, const std::optional<QString> &name, const std::optional<QByteArray> &preview);
    void clearReceipt();
    void pickReceipt();
    void copy(const QString &text);
    void refresh();
    void send();

private:
    void setupLines();
    void setupDelivery();
    void setupNote();
    void setupPayment();
    void setupTotal();
    void render();
    void renderLines();
    void renderPayment();
    void renderReceipt();
    QWidget *lineRow(int index, QWidget *parent);
    QWidget *paymentCard(const PaymentOption &option, QWidget *parent);
    void finishPlaced(const Purchase &purchase, bool uploadFailed);

    ApiService &m_api;
    Session &m_session;
    MarketplaceCatalog m_catalogue;
    QList<CartLine> m_lines;
    bool m_delivery = false;
    std::optional<PaymentOption> m_payment;
    std::optional<QString> m_receiptPath;
    std::optional<QString> m_receiptName;
    std::optional<QByteArray> m_receiptPreview;
    std::optional<double> m_lat;
    std::optional<double> m_lng;
    bool m_busy = false;
    // Names the order from the first press of the order button on, kept while
    // the same order (lines, fulfilment, address, note, payment option and
    // receipt) is sent again, so a lost answer cannot place it twice.
    IdempotencyKey m_orderKey;
    std::optional<QString> m_error;
    CallHandle m_refreshCall;

    QWidget *m_content = nullptr;
    TextLabel *m_empty = nullptr;
    QVBoxLayout *m_lineRows = nullptr;
    ChoiceTile *m_pickup = nullptr;
    ChoiceTile *m_deliver = nullptr;
    AddressField *m_address = nullptr;
    TextField *m_note = nullptr;
    QVBoxLayout *m_paymentCards = nullptr;
    QWidget *m_receiptRow = nullptr;
    TextLabel *m_errorLabel = nullptr;
    TextLabel *m_totalLabel = nullptr;
    Button *m_place = nullptr;
};

Q_DECLARE_METATYPE(Purchase)
