#pragma once

#include "api/result.h"
#include "api/sales_api.h"
#include "models/sales.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class FieldButton;
class IconButton;
class IconView;
class LabelledRow;
class DayField;
class QFrame;
class QScrollArea;
class QVBoxLayout;
class SegmentedControl;
class Session;
class TextField;
class TextLabel;

// The sheet in which a customer is created or changed: name, person or
// company, two identity documents under the labels the server gives, contact
// data, birth date and, in a United States book, the sales-tax exemption with
// its certificate. It saves through the backend and closes with the saved
// customer; dismissed, it closes with nothing.
class CustomerEditor : public QWidget {
    Q_OBJECT
public:
    CustomerEditor(ApiService &api, Session &session, const std::optional<Customer> &customer, QWidget *parent = nullptr);

    // Shows the editor over from's navigator; done gets the saved customer,
    // or nothing when the sheet is dismissed, and never runs once context is gone.
    static void edit(ApiService &api, Session &session, QWidget *from, const std::optional<Customer> &customer,
                     QObject *context, std::function<void(std::optional<Customer>)> done);

    // A stored customer's labels, as its book's country has them.
    static QStringList labelsFor(const Customer &customer);
    // The labels the editor shows: the customer's, or for a new one those its
    // book's stored customers carry, so the form reads as they do.
    static QStringList labelsFor(const std::optional<Customer> &customer, const Session &session);
    // The active book's country, empty with none: what a customer's documents
    // and phone are written as.
    static QString bookCountry(const Session &session);
    // Each document field's length; any characters go.
    static constexpr int kDocumentLength = 32;
    // Blank is fine (the e-mail is optional); otherwise it needs an "@" and a ".".
    static bool isAcceptableEmail(const QString &email);
    // The reason's label in the app's language; a value the app does not know is shown as it is.
    static QString reasonLabel(const QString &value);

    // What a save sends now.
    CustomerForm form() const;
    bool isUnitedStates() const;
    // The expiry's day has begun: an expiry of today already counts.
    bool isExpired() const;
    bool isSaving() const { return m_saving; }
    bool isCertificateBusy() const { return m_certBusy; }
    bool hasCertificate() const { return m_hasCertificate; }
    std::optional<QDate> birthDate() const { return m_birthDate; }
    std::optional<QDate> exemptionExpires() const { return m_exemptExpires; }

    void setCompany(bool company);
    void setTaxExempt(bool exempt);
    void save();
    void pickBirthDate();
    void pickExpiry();
    void pickReason();
    void pickState();
    // A picture from the user's folders becomes the certificate (replacing one on file).
    void attachCertificate();
    void removeCertificate();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void setupTitle();
    void setupIdentity();
    void setupDocuments();
    void setupContact();
    void setupExemption();
    void setupExemptionFields(QVBoxLayout *column);
    void setupCertificate(QVBoxLayout *column);
    void setupSave();
    void fill();
    void retranslate();
    void render();
    void renderDates();
    void renderExemption();
    void renderCertificate();
    bool validate();
    void askForHeight();

    ApiService &m_api;
    Session &m_session;
    std::optional<Customer> m_customer;
    QStringList m_labels;
    bool m_isCompany = false;
    bool m_isCustomer = true;
    std::optional<QDate> m_birthDate;
    bool m_taxExempt = false;
    std::optional<QString> m_exemptReason;
    std::optional<QString> m_exemptState;
    std::optional<QDate> m_exemptExpires;
    bool m_hasCertificate = false;
    bool m_saving = false;
    bool m_certBusy = false;
    CallHandle m_saveCall;
    CallHandle m_certCall;

    QVBoxLayout *m_column = nullptr;
    TextLabel *m_title = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_form = nullptr;
    QVBoxLayout *m_formLayout = nullptr;
    TextField *m_name = nullptr;
    SegmentedControl *m_kind = nullptr;
    TextField *m_legal = nullptr;
    QWidget *m_personRow = nullptr;
    TextField *m_first = nullptr;
    TextField *m_last = nullptr;
    TextField *m_ruc = nullptr;
    TextField *m_dni = nullptr;
    TextField *m_phone = nullptr;
    TextField *m_email = nullptr;
    TextField *m_address = nullptr;
    TextLabel *m_birthLabel = nullptr;
    DayField *m_birthField = nullptr;
    QFrame *m_exemptBox = nullptr;
    LabelledRow *m_exemptRow = nullptr;
    QWidget *m_exemptDetails = nullptr;
    TextLabel *m_reasonLabel = nullptr;
    FieldButton *m_reasonField = nullptr;
    TextField *m_exemptNumber = nullptr;
    TextLabel *m_stateLabel = nullptr;
    FieldButton *m_stateField = nullptr;
    TextLabel *m_expiryLabel = nullptr;
    DayField *m_expiryField = nullptr;
    IconView *m_certIcon = nullptr;
    TextLabel *m_certText = nullptr;
    TextLabel *m_expiredLine = nullptr;
    TextLabel *m_certNote = nullptr;
    QWidget *m_certActions = nullptr;
    Button *m_attach = nullptr;
    IconButton *m_certDelete = nullptr;
    Button *m_save = nullptr;
};
