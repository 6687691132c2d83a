#pragma once

#include "api/quotes_api.h"
#include "api/result.h"
#include "models/quotes.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class ChipBar;
class FieldButton;
class QVBoxLayout;
class Session;
class Spinner;
class TextField;
class TextLabel;

// The dialog that asks how an instalment was paid: the day (no later than
// today), how, and in a Peruvian book the receipt's type, IGV treatment and
// the customer's document. A factura without an 11-digit RUC never leaves it.
// Today is the book's day (Session::today()), which the server checks too.
class PaymentDialog : public QWidget {
    Q_OBJECT
public:
    PaymentDialog(const QString &amountText, bool withReceipt, const std::optional<QString> &customerDocument,
                  const QDate &today, QWidget *parent = nullptr);

    // Done hears the answer, or nothing when the dialog was cancelled or dismissed.
    static void ask(QWidget *from, const QString &amountText, bool withReceipt,
                    const std::optional<QString> &customerDocument, const QDate &today, QObject *context,
                    std::function<void(std::optional<InstalmentPayment>)> done);

    // Exactly 11 digits once every other character is removed.
    static bool isRuc(const QString &document);
    // The picker's bounds: 1 January three years back, and today.
    QDate firstDay() const;
    QDate lastDay() const;

    QDate date() const { return m_date; }
    QString type() const { return m_type; }
    QString affectation() const { return m_affectation; }
    QString error() const { return m_error; }
    void setDate(const QDate &day);
    void pickDate();
    void chooseType(const QString &type);
    void submit();

private:
    void refresh();

    const bool m_withReceipt;
    const QDate m_today;
    QDate m_date;
    QString m_type;
    QString m_affectation = QStringLiteral("10");
    QString m_error;
    FieldButton *m_dateButton = nullptr;
    TextField *m_paidWith = nullptr;
    TextField *m_doc = nullptr;
    Button *m_boleta = nullptr;
    Button *m_factura = nullptr;
    ChipBar *m_affectations = nullptr;
    TextLabel *m_errorLabel = nullptr;
};

// The instalments of a recorded quote, what is collected and what is still
// outstanding, with the payment of each unpaid one. Closing with Close after
// a payment hands back the server's latest copy of the quote.
class QuotePaymentsSheet : public QWidget {
    Q_OBJECT
public:
    QuotePaymentsSheet(ApiService &api, Session &session, const Budget &budget, QWidget *parent = nullptr);

    // Done hears the updated quote once a payment was registered, however
    // the sheet closes, else nothing; never once context is gone.
    static void show(ApiService &api, Session &session, QWidget *from, const Budget &budget, QObject *context,
                     std::function<void(std::optional<Budget>)> done);

    const Budget &budget() const { return m_budget; }
    bool isBusy() const { return m_busy; }
    // Whether the dialog asks for the receipt: the book is Peruvian (without a book: the quote issues them).
    bool withReceipt() const;
    void pay(qint64 position);
    void closeSheet();

signals:
    // A payment's answer was applied (success or failure).
    void paid();

private:
    void render();
    QWidget *row(const QuoteInstalment &instalment);
    QString bookCurrency() const;

    ApiService &m_api;
    Session &m_session;
    Budget m_budget;
    bool m_busy = false;
    CallHandle m_pay;

    QVBoxLayout *m_content = nullptr;
    Spinner *m_spinner = nullptr;
};
