#pragma once

#include "api/idempotency_key.h"
#include "api/result.h"
#include "models/tax.h"
#include "shell/sale_customer_sheet.h"
#include "ui/kit/page.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class ApiService;
class Button;
class LabelledRow;
class NoticeBox;
class Pill;
class QLineEdit;
class QVBoxLayout;
class SegmentedControl;
class Session;
class TextLabel;

// Issues one invoice by hand: a customer, in a Peruvian book a boleta or a
// factura with one IGV treatment, a currency and free lines. The totals are a
// preview; the server prices, numbers and files the invoice. Closes with the
// Sale the server recorded, or with nothing on the back button.
class InvoiceFormScreen : public Page {
    Q_OBJECT
public:
    InvoiceFormScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // One line of the form: the record and its price as typed.
    struct FormLine {
        InvoiceLine line;
        QString priceText;
    };

    bool isLoading() const { return !m_context && !m_error; }
    bool isIssuing() const { return m_issuing; }
    const std::optional<InvoiceContext> &context() const { return m_context; }
    QString documentType() const { return m_documentType; }
    QString affectation() const { return m_affectation; }
    QString currency() const { return m_currency; }
    std::optional<double> rate() const { return m_rate; }
    const QList<FormLine> &lines() const { return m_lines; }

    void loadContext();
    void setCustomer(const SaleCustomer &customer);
    void pickCustomer();
    void chooseDocument(const QString &type);
    void chooseAffectation(const QString &code);
    void chooseCurrency(const QString &code);
    void addLine();
    void removeLine(int index);
    void issue();

    // A typed price by the money rule; 0 while blank or no amount (issuing then stops).
    static Cents typedPrice(const QString &text);
    // Quantity × price over every line, complete or not.
    static Cents total(const QList<FormLine> &lines);
    // (IGV, net) of the lines as the backend splits them: on taxed lines the
    // price holds the IGV, taken out per unit (Cents::withoutTax, in whole
    // units of a currency without decimals) times the quantity; untaxed, all
    // is net.
    static std::pair<Cents, Cents> breakdown(const QList<FormLine> &lines, bool taxed,
                                             const QString &currency = QString());

signals:
    void loaded();

private:
    void setupStates();
    void setupNotice();
    void setupCustomer();
    void setupDocument();
    void setupCurrency();
    void setupLines();
    void setupTotals();
    QVBoxLayout *cardWithCaption(const QString &name, TextLabel **caption);
    QWidget *lineBox(int index);
    void lookUpRate();
    void complain(const QString &text);
    QString rucOf() const;

    void render();
    void renderDocument();
    static QString documentHint(bool ruc);
    void renderCurrencies();
    void renderLines();
    void renderTotals();

    ApiService &m_api;
    Session &m_session;
    std::optional<InvoiceContext> m_context;
    std::optional<QString> m_error;
    std::optional<SaleCustomer> m_customer;
    QList<FormLine> m_lines;
    QString m_currency;
    QString m_documentType = QStringLiteral("03");
    QString m_affectation = QStringLiteral("10");
    std::optional<double> m_rate;
    bool m_issuing = false;
    bool m_focusGiven = false;

    CallHandle m_contextCall;
    CallHandle m_rateCall;
    CallHandle m_issueCall;
    // The invoice being issued, kept while the same invoice is sent again after a failure.
    IdempotencyKey m_invoiceKey;

    QWidget *m_spinnerBox = nullptr;
    TextLabel *m_errorText = nullptr;
    QWidget *m_form = nullptr;
    NoticeBox *m_notice = nullptr;
    QList<TextLabel *> m_captions;
    LabelledRow *m_customerRow = nullptr;
    QWidget *m_documentCard = nullptr;
    SegmentedControl *m_documentPicker = nullptr;
    TextLabel *m_documentHint = nullptr;
    TextLabel *m_affectationCaption = nullptr;
    QList<Pill *> m_affectationChips;
    TextLabel *m_affectationText = nullptr;
    QWidget *m_currencyCard = nullptr;
    QWidget *m_currencyChips = nullptr;
    QVBoxLayout *m_lineBoxes = nullptr;
    Button *m_addLine = nullptr;
    QWidget *m_totals = nullptr;
    QWidget *m_breakdownBox = nullptr;
    TextLabel *m_net = nullptr;
    TextLabel *m_igv = nullptr;
    TextLabel *m_totalCaption = nullptr;
    TextLabel *m_total = nullptr;
    Button *m_issue = nullptr;
    TextLabel *m_inBooks = nullptr;
};
