#pragma once

#include "api/debts_api.h"
#include "api/idempotency_key.h"
#include "api/result.h"
#include "models/debts.h"
#include "models/sales.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class IconButton;
class QVBoxLayout;
class Session;
class TextField;
class TextLabel;

namespace debt_detail {
class ReceiptChip;
}

// One debt's sheet: its figures, its due day or its instalments, its till
// movements and the payer's standing, with every action on it: a payment
// with an optional receipt, an instalment's choices, more time, settling and
// reopening, writing off, deleting and a WhatsApp reminder. A payment, a new
// date, a write-off and a deletion close it with true; settling and
// reopening keep it open on the debt as the server answered it.
class DebtDetailSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double kReceiptZoom = 4.0;

    DebtDetailSheet(ApiService &api, Session &session, const Debt &debt, QWidget *parent = nullptr);

    // Shows the sheet over from's navigator; done hears true when it changed the debt.
    static void show(ApiService &api, Session &session, QWidget *from, const Debt &debt, QObject *context,
                     std::function<void(bool changed)> done);

    // What the amount field pays: a blank field pays the next unpaid
    // instalment (nothing without one); a text that is not a number is
    // invalid; 0 or less pays nothing.
    struct PayReading {
        bool invalid = false;
        Cents amount;
    };
    static PayReading readPayment(const QString &text, const Debt &debt);
    // The net of the movements, incomes less expenses.
    static Cents movementsNet(const Debt &debt);

    const Debt &debt() const { return m_debt; }
    bool isBusy() const { return m_busy; }
    std::optional<PayerStanding> standing() const { return m_standing; }
    QString receiptPath() const { return m_receiptPath; }
    QString receiptName() const { return m_receiptName; }
    bool hasReceiptPicture() const { return !m_receiptBytes.isEmpty(); }

    // The actions, as the sheet's controls start them.
    void pay();
    void pickReceipt();
    // Attaches the file at path as the receipt: a picture Qt can show is
    // kept with its bytes for the thumbnail, anything else by its name.
    void attachReceipt(const QString &path, bool fromFilePicker);
    void clearReceipt();
    void showReceipt();
    void instalmentActions(const DebtInstalment &instalment);
    void giveTime(const std::optional<DebtInstalment> &instalment);
    void extendBy(const std::optional<DebtInstalment> &instalment, const DebtExtension &extension);
    void settle(bool reopen);
    void markLost();
    void remove();
    void whatsapp();
    void moreActions();

signals:
    // A request's answer was applied (success or failure).
    void answered();

private:
    using DebtCall = std::function<CallHandle(QObject *ctx, Callback<Debt> cb)>;

    void setupHeader();
    void setupPayment();
    void setupActions();
    void render();
    void renderHeader();
    void renderDetails();
    void renderFigures(QVBoxLayout *column, QWidget *host);
    void renderInstalments(QVBoxLayout *column, QWidget *host);
    void renderMovements(QVBoxLayout *column, QWidget *host);
    void renderPayment();
    void renderActions();
    QWidget *standingBadge(QWidget *host) const;
    QWidget *instalmentRow(const DebtInstalment &instalment, QWidget *host);
    void addInstalmentDetails(QVBoxLayout *texts, const DebtInstalment &instalment, bool closed, bool late, QWidget *row);
    void loadStanding();
    void fillAmount();
    // One debt request with the busy flag; then runs on the answered debt.
    void run(const DebtCall &call, std::function<void()> then = {});
    void closeWith(bool changed);
    QString bookCurrency() const;
    QString money(Cents amount) const;

    ApiService &m_api;
    Session &m_session;
    Debt m_debt;
    bool m_busy = false;
    QString m_receiptPath;
    QString m_receiptName;
    QByteArray m_receiptBytes;
    std::optional<PayerStanding> m_standing;
    CallHandle m_standingCall;
    CallHandle m_call;
    // Names a payment from its first click on, kept while the same payment is
    // sent again, so a lost answer cannot record it twice.
    IdempotencyKey m_payKey;
    // The same for more time.
    IdempotencyKey m_extendKey;

    QVBoxLayout *m_column = nullptr;
    TextLabel *m_name = nullptr;
    IconButton *m_whatsapp = nullptr;
    QWidget *m_details = nullptr;
    QVBoxLayout *m_detailsLayout = nullptr;
    QWidget *m_payBlock = nullptr;
    TextField *m_amount = nullptr;
    debt_detail::ReceiptChip *m_receipt = nullptr;
    Button *m_pay = nullptr;
    TextLabel *m_closedLine = nullptr;
    Button *m_action = nullptr;
    IconButton *m_more = nullptr;
};
