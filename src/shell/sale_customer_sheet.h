#pragma once

#include "api/result.h"
#include "models/sales.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class ApiService;
class Button;
class Card;
class FloatUnder;
class IconButton;
class Pill;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class Session;
class TextField;
class TextLabel;
struct SaleBuyer;

// The buyer of one sale as the who-is-buying sheet answers it. Every text is
// trimmed, and a blank one is none; the name never is.
struct SaleCustomer {
    std::optional<qint64> id; // the saved customer picked and still linked
    QString name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> ruc;
    std::optional<QString> dni;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> documentType; // "03" boleta, "01" factura; only when the sheet asked
    std::optional<QString> affectation;  // "10", "20", "30" or "40"; only when the sheet asked

    SaleBuyer buyer() const;

    friend bool operator==(const SaleCustomer &, const SaleCustomer &) = default;
};
Q_DECLARE_METATYPE(SaleCustomer)

// What the confirm button says: the sale's amount, and in a book that charges
// sales tax, the amount without it, shown once the buyer picked is exempt in
// the home state (as the server will record the sale).
struct SaleConfirmText {
    // A plain label: nothing to drop.
    SaleConfirmText(QString label) : label(std::move(label)) {}
    SaleConfirmText(QString label, QString exemptLabel, QString homeState)
        : label(std::move(label)), exemptLabel(std::move(exemptLabel)), homeState(std::move(homeState)) {}
    QString label;
    QString exemptLabel; // empty: the sale carries no tax to drop
    QString homeState;
};

// Asks who is buying before a sale is recorded: the full name (offering the
// saved customers that match as it is typed), optional names, documents and
// contact, and in a Peruvian book the receipt kind and IGV treatment. Closes
// with the SaleCustomer built by the confirm button, or with nothing.
class SaleCustomerSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;
    static constexpr int kShownMatches = 6;

    SaleCustomerSheet(ApiService &api, Session &session, const SaleConfirmText &confirmText, bool askDocument = true,
                      QWidget *parent = nullptr);

    // Shows the sheet over from's navigator; done gets the buyer, or nothing,
    // and never runs once context is gone.
    static void show(ApiService &api, Session &session, QWidget *from, const SaleConfirmText &confirmText,
                     QObject *context, std::function<void(std::optional<SaleCustomer>)> done, bool askDocument = true);

    // The IGV treatment's words for a code; "10" and any unknown code are taxed.
    static QString affectationLabel(const QString &code);

    // Tests shorten the wait after the last keystroke.
    void setDebounceMs(int ms);

    bool asksDocument() const { return m_issues; }
    QString docType() const { return m_docType; }
    QString affectation() const { return m_affectation; }
    std::optional<qint64> pickedId() const { return m_pickedId; }
    // The customer picked is exempt from the sale's tax: the button leaves it out.
    bool dropsTax() const;
    QList<Customer> results() const { return m_results; }

    void search(const QString &query);
    // By value: picking clears the results the customer may come from.
    void pick(Customer customer);
    // Builds the answer and closes, or says what is missing and stays.
    void confirm();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A search's answer (or failure) arrived and was weighed.
    void searched();

private:
    void setupTitle();
    void setupName();
    void setupDocuments();
    void setupContact();
    void setupConfirm();
    void retranslate();
    void render();
    void renderSaved();
    void renderMatches();
    void showMatches();
    void renderConfirm();
    void onNameChanged();
    void proposeDocType();
    void takeDocumentLabels(const Customer &customer);
    bool rucComplete() const;
    static QString nameMissing();

    ApiService &m_api;
    const bool m_peru; // the active book is Peruvian: RUC and DNI as SUNAT has them
    const bool m_issues;
    QList<Customer> m_results;
    bool m_hasSaved = false;
    // Outside Peru: the labels of the book's two documents, as its saved
    // customers carry them (the customer editor's, until one is seen).
    QStringList m_documentLabels;
    const QString m_country; // the active book's, empty with none
    std::optional<qint64> m_pickedId;
    bool m_pickedExempt = false; // in the home state, as the server decides
    SaleConfirmText m_confirmText;
    QString m_docType = QStringLiteral("03");
    bool m_docTypeTouched = false;
    QString m_affectation = QStringLiteral("10");
    // One NUL character: no typed query equals it.
    QString m_lastQuery = QString(QChar(u'\0'));
    bool m_filling = false;
    CallHandle m_searchCall;

    QVBoxLayout *m_column = nullptr;
    TextLabel *m_title = nullptr;
    IconButton *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_form = nullptr;
    QVBoxLayout *m_formLayout = nullptr;
    TextField *m_name = nullptr;
    // Under the name: the picked customer's line, or the note that none are
    // saved yet, in one slot that keeps its room.
    QWidget *m_saved = nullptr;
    QWidget *m_linked = nullptr;
    TextLabel *m_note = nullptr;
    // The saved customers matching the name, over the fields below it.
    Card *m_matches = nullptr;
    FloatUnder *m_matchesFloat = nullptr;
    bool m_matchesPutAway = false; // Escape put the matches away until the name changes
    bool m_matchesHeld = false;    // new matches wait for the release of a row under a press
    TextField *m_first = nullptr;
    TextField *m_last = nullptr;
    TextField *m_ruc = nullptr;
    TextField *m_dni = nullptr;
    QWidget *m_documents = nullptr;
    TextLabel *m_receiptHeading = nullptr;
    Button *m_boleta = nullptr;
    Button *m_factura = nullptr;
    TextLabel *m_igvHeading = nullptr;
    QList<Pill *> m_igvChips;
    TextField *m_phone = nullptr;
    TextField *m_email = nullptr;
    TextLabel *m_exemptNote = nullptr;
    Button *m_confirm = nullptr;
    QTimer *m_debounce = nullptr;
};
