#pragma once

#include "api/debts_api.h"
#include "api/idempotency_key.h"
#include "api/result.h"
#include "models/debts.h"
#include "models/sales.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class NaturalScrollArea;
class ChipBar;
class FieldButton;
class IconButton;
class LabelledRow;
class QHBoxLayout;
class QVBoxLayout;
class SegmentedControl;
class Session;
class SuggestField;
class TextField;
class TextLabel;

// The sheet in which a debt is written down: who it is with and which way it
// goes, the amount and what for, its currency, the day it started and the
// day it falls due, whether the money went through the till, and an optional
// plan of instalments with interest and a late fee, which it previews. The
// assistant can fill it from a sentence. Closes with true once the server
// has recorded the debt, with nothing when dismissed.
class DebtFormSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kContactLimit = 200;
    static constexpr int kMinCount = 2;
    static constexpr int kMaxCount = 120;

    // debts: what the list has loaded, whatever its filter, for the suggestions.
    DebtFormSheet(ApiService &api, Session &session, const QList<Debt> &debts, QWidget *parent = nullptr);

    // Shows the sheet over from's navigator; done hears true after a save.
    static void show(ApiService &api, Session &session, QWidget *from, const QList<Debt> &debts, QObject *context,
                     std::function<void(bool saved)> done);

    // A typed rate: trimmed, a comma read as a point; 0 for anything that is
    // not a number. The amount is money, read by typedCents.
    static double number(const QString &text);
    // The names of the contacts and then of the debts, without blanks or
    // exact repeats, in code-unit order.
    static QStringList pastNames(const QList<Customer> &contacts, const QList<Debt> &debts);
    static QStringList pastConcepts(const QList<Debt> &debts);
    // The preview of the plan on view: amount, interest and count fields.
    DebtPlanPreview preview() const;
    // What Save sends now.
    NewDebt request() const;

    QString direction() const { return m_direction; }
    QString currency() const { return m_currency; }
    std::optional<qint64> contactId() const { return m_contactId; }
    std::optional<QDate> due() const { return m_due; }
    QDate issued() const { return m_issued; }
    int count() const { return m_count; }
    bool isSaving() const { return m_saving; }
    QList<Customer> contacts() const { return m_contacts; }

    void setDirection(const QString &direction);
    void setCurrency(const QString &code);
    void setPlan(bool on);
    void setCount(int count);
    void setFrequency(const QString &frequency);
    void setIssued(const QDate &day);
    void setDue(const QDate &day);
    void pickIssued();
    void pickDue();
    void pickContact();
    void editLinkedContact();
    void draft();
    void applyDraft(const DebtDraft &draft);
    void save();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // The contacts' answer was applied (or failed).
    void contactsLoaded();

private:
    void setupTitle();
    void setupAssistant();
    void setupParty();
    void setupAmount();
    void setupDates();
    void setupPlan();
    void setupPlanFields(QVBoxLayout *box);
    void setupCash();
    void setupSave();
    void retranslate();
    void render();
    void renderPlan();
    void loadContacts();
    void linkPicked(const QString &name);
    void warnIfBlocked(const std::optional<Customer> &contact);
    bool validate();
    QString bookCurrency() const;

    ApiService &m_api;
    Session &m_session;
    QList<Debt> m_debts;
    QList<Customer> m_contacts;
    QString m_direction = QStringLiteral("receivable");
    QDate m_issued;
    std::optional<QDate> m_due;
    QString m_currency;
    bool m_withCash = false;
    bool m_saving = false;
    bool m_plan = false;
    int m_count = 3;
    QString m_frequency = QStringLiteral("monthly");
    std::optional<qint64> m_contactId;
    CallHandle m_contactsCall;
    CallHandle m_saveCall;
    // Names this debt from the first Save on, kept while the same debt is
    // sent again, so a lost answer cannot make it twice.
    IdempotencyKey m_saveKey;

    QVBoxLayout *m_column = nullptr;
    NaturalScrollArea *m_scroll = nullptr;
    QWidget *m_form = nullptr;
    QVBoxLayout *m_formLayout = nullptr;
    TextLabel *m_title = nullptr;
    LabelledRow *m_assistant = nullptr;
    SegmentedControl *m_directionControl = nullptr;
    SuggestField *m_name = nullptr;
    IconButton *m_pickContact = nullptr;
    QWidget *m_linkedLine = nullptr;
    TextLabel *m_linkedText = nullptr;
    Button *m_editContact = nullptr;
    TextField *m_amount = nullptr;
    SuggestField *m_concept = nullptr;
    TextLabel *m_currencyLabel = nullptr;
    ChipBar *m_currencyChips = nullptr;
    QStringList m_currencyCodes;
    FieldButton *m_issuedRow = nullptr;
    FieldButton *m_dueRow = nullptr;
    LabelledRow *m_planRow = nullptr;
    QWidget *m_planBox = nullptr;
    TextLabel *m_countCaption = nullptr;
    IconButton *m_minus = nullptr;
    TextLabel *m_countLabel = nullptr;
    IconButton *m_plus = nullptr;
    SegmentedControl *m_frequencyControl = nullptr;
    TextField *m_interest = nullptr;
    TextField *m_lateFee = nullptr;
    TextLabel *m_planNote = nullptr;
    QWidget *m_previewLine = nullptr;
    TextLabel *m_previewEach = nullptr;
    TextLabel *m_previewTotal = nullptr;
    LabelledRow *m_cashRow = nullptr;
    Button *m_save = nullptr;
};
