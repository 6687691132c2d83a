#pragma once

#include "api/result.h"
#include "models/quotes.h"
#include "screens/quotes/budget_figures.h"
#include "ui/kit/page.h"
#include "ui/theme.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class BudgetLineRow;
struct BudgetDraft;
struct BudgetLinks;
struct BudgetPosting;
class LabelledAction;
class BudgetPaymentPanel;
class BudgetStatusSection;
class BudgetCustomerPanel;
class Button;
class QBoxLayout;
class DayField;
class ElidedText;
class IconButton;
class LabelledRow;
class NoticeBox;
class QVBoxLayout;
class Session;
class TextField;
class TextLabel;
struct BudgetForm;
struct Customer;

namespace budget_customer_section {
class CurrencyChip;
} // namespace budget_customer_section
namespace budget_lines_section {
class SummaryCard;
class TotalBand;
} // namespace budget_lines_section

// The page on which a quote is built or edited: name and date, currency and
// rate, customer, event, the priced lines with a margin over cost, extras,
// the costs with the choice to bill them, and a live summary of what the
// customer pays and what is left. Every figure is a preview worked out here;
// the server stores what a save sends. It closes with true once anything was
// saved while it was open.
class BudgetBuilderScreen : public Page {
    Q_OBJECT
public:
    enum class ListKind { Items, Extras, Expenses };

    BudgetBuilderScreen(ApiService &api, Session &session, std::optional<qint64> id, const QString &kind,
                        QWidget *parent = nullptr);

    // Pushes the builder; done hears whether anything was saved, never once context is gone.
    static void open(ApiService &api, Session &session, QWidget *from, std::optional<qint64> id, const QString &kind,
                     QObject *context, std::function<void(bool)> done);

    // What other parts of the page read.
    std::optional<qint64> id() const { return m_id; }
    QString kind() const { return m_kind; }
    QString status() const { return m_status; }
    bool isProduct() const { return m_kind == u"product"; }
    bool isLocked() const;
    bool isPosted() const { return m_status == u"posted"; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool isDirty() const { return m_dirty; }
    bool changed() const { return m_changed; }
    bool loadFailed() const { return m_loadFailed; }
    std::optional<QString> error() const { return m_error; }
    const std::optional<Budget> &saved() const { return m_saved; }
    QString currency() const { return m_currency; }
    QString homeCurrency() const;
    bool isForeign() const { return m_currency != homeCurrency(); }
    QDate date() const { return m_date; }
    std::optional<QDate> eventDate() const { return m_eventDate; }
    std::optional<qint64> customerId() const;
    std::optional<QString> rateNote() const { return m_rateNote; }
    bool isFetchingRate() const { return m_fetchingRate; }
    QStringList shownCurrencies() const;
    QList<budget_figures::Line> lines(ListKind list) const;
    budget_figures::Totals totals() const;
    // The quote as a save would send it now.
    BudgetForm form() const;
    // The plan editor, once the quote it edits has loaded.
    BudgetPaymentPanel *paymentPanel() const { return m_paymentPanel; }

    // The actions of the page, as its controls run them.
    bool validate();
    // then hears whether the quote was saved (a failed check counts as no).
    void save(bool quiet = false, std::function<void(bool)> then = {});
    void load();
    void goBack();
    void addLine(ListKind list);
    void removeLine(ListKind list, int index);
    void applyMargin();
    void setChargeExpenses(bool on);
    void setCurrency(const QString &code);
    void fetchRate();
    void pickCurrency();
    void pickDate();
    void pickEventDate();
    void clearEventDate();
    void pickCustomer();
    void useCustomer(const Customer &customer);
    void unlinkCustomer();
    void pickEventLocation();
    void pickService();
    void useService(const ServiceSuggestion &service);
    void pickExpenseFor(ListKind list, int index);
    void useExpense(ListKind list, int index, const ServiceSuggestion &expense);
    void setMoreCustomerOpen(bool open);
    // The payment plan as the plan's editor last reported it.
    void setPaymentPlan(const std::optional<QString> &label, const QList<PaymentInstalment> &instalments);

    // What moves the quote along: shown as the customer sees it, handed over,
    // marked as sent (or back), recorded once approved, or drafted by the assistant.
    void preview(bool pdf);
    void sendToCustomer();
    void markSent();
    void unmarkSent();
    void post();
    bool canDraft() const;
    void draft();
    void applyDraft(const BudgetDraft &draft);
    // The question asked before recording, for k shares and n filled expense lines.
    static QString postQuestion(int shares, int expenses);
    // The message once the quote is in the ledger.
    static QString postedMessage(const BudgetPosting &posting);

signals:
    // A save, load or rate lookup ended (with success or not).
    void saveFinished(bool ok);
    // An action's call to the server ended (with success or not).
    void actionFinished(bool ok);
    void loadFinished(bool ok);
    void rateFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // budget_builder_screen.cpp: state, loading, saving, leaving, banners.
    void setupLoading();
    void setupErrorBanner();
    void retranslate();
    void render();
    void renderBanner();
    void markDirty();
    void stamp();
    QString titleStamp() const;
    QString autoPrefix() const;
    void fill(const Budget &budget);
    void confirmDiscard(std::function<void(bool)> done);
    bool worthAsking() const;

    // budget_status_actions.cpp: the status section's actions and the assistant.
    void setupStatus();
    void retranslateStatus();
    void renderStatus();
    bool canAct() const;
    // Saves first when the form holds edits (or no quote yet); then hears whether the action may go on.
    void saveFirst(std::function<void(bool)> then);
    void failAction(const CallError &error);
    void keepAnswer(const Budget &budget);
    void openPreview(const BudgetLinks &links, bool pdf);
    void previewFailed(const QString &why);

    // budget_customer_section.cpp: name and date, currency, customer, event.
    void setupNameAndDate();
    void setupCurrency();
    void setupCustomer();
    void setupEvent();
    void retranslateCustomer();
    void renderCustomer();
    void renderCurrency();
    bool validateCustomer();

    // budget_lines_section.cpp: service, extras, costs, payment and summary.
    void setupService();
    void setupExtras();
    void setupExpenses();
    void setupPayment();
    void showPaymentPanel();
    void setupSummary();
    void retranslateLines();
    void renderLines();
    void renderSummary();
    BudgetLineRow *newLine(ListKind list);
    QList<BudgetLineRow *> &rowsOf(ListKind list);
    const QList<BudgetLineRow *> &rowsOf(ListKind list) const;
    QVBoxLayout *boxOf(ListKind list) const;
    void clearLines(ListKind list);
    void repriceLine(ListKind list, BudgetLineRow *row);
    QString m(double amount) const;

    // A titled white card of the form; the column holds its contents.
    QWidget *panel(ColorRole accent, TextLabel **title, TextLabel **caption, QVBoxLayout **column);
    // A grey label over a control with an optional action at its right.
    QWidget *labelled(ElidedText **label, QWidget *control, QWidget *action = nullptr);
    TextField *field(const QString &name, const QString &icon);

    ApiService &m_api;
    Session &m_session;

    std::optional<qint64> m_id;
    bool m_opensExisting = false;
    QString m_kind;
    std::optional<Budget> m_saved;
    QDate m_date;
    std::optional<QDate> m_eventDate;
    bool m_loading = false;
    bool m_loadFailed = false;
    bool m_busy = false;
    bool m_dirty = false;
    QString m_status = QStringLiteral("draft");
    bool m_onBooks = false;
    bool m_chargeExpenses = false;
    std::optional<QString> m_signerName;
    QString m_currency;
    std::optional<QString> m_rateNote;
    bool m_fetchingRate = false;
    bool m_changed = false;
    std::optional<QString> m_error;
    std::optional<QString> m_paymentTermsLabel;
    QList<PaymentInstalment> m_paymentInstalments;
    bool m_stamped = false;
    bool m_narrow = false;
    bool m_stackMargin = false;

    CallHandle m_loadCall;
    CallHandle m_saveCall;
    // One slot: a newer lookup replaces an older one, whose answer is dropped.
    CallHandle m_rateCall;
    // The action running (send, unsend, links, post); one at a time while busy.
    CallHandle m_actionCall;

    QWidget *m_spinnerBox = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    // The quote's status above the error banner, its actions at the foot.
    BudgetStatusSection *m_statusSection = nullptr;
    NoticeBox *m_errorBanner = nullptr;
    Button *m_retryButton = nullptr;
    QWidget *m_sections = nullptr;
    QVBoxLayout *m_sectionsLayout = nullptr;
    LabelledAction *m_draftAction = nullptr;

    // Name and date.
    ElidedText *m_nameLabel = nullptr;
    TextField *m_name = nullptr;
    ElidedText *m_dateLabel = nullptr;
    DayField *m_dateBox = nullptr;
    // Currency.
    TextLabel *m_currencyTitle = nullptr;
    QList<budget_customer_section::CurrencyChip *> m_chips;
    budget_customer_section::CurrencyChip *m_otherChip = nullptr;
    QWidget *m_rateBox = nullptr;
    TextLabel *m_rateLine = nullptr;
    TextField *m_rate = nullptr;
    Button *m_fetch = nullptr;
    TextLabel *m_rateNoteLabel = nullptr;
    BudgetCustomerPanel *m_customer = nullptr;
    // Event.
    TextLabel *m_eventTitle = nullptr;
    TextLabel *m_eventCaption = nullptr;
    ElidedText *m_eventDateLabel = nullptr;
    DayField *m_eventDateBox = nullptr;
    ElidedText *m_locationLabel = nullptr;
    TextField *m_eventLocation = nullptr;
    Button *m_pickLocation = nullptr;
    // Service or products.
    TextLabel *m_serviceTitle = nullptr;
    TextLabel *m_serviceCaption = nullptr;
    QWidget *m_serviceNameBox = nullptr;
    ElidedText *m_serviceLabelLabel = nullptr;
    TextField *m_serviceLabel = nullptr;
    ElidedText *m_marginLabel = nullptr;
    TextField *m_margin = nullptr;
    QWidget *m_marginBox = nullptr;
    // Side by side with the reuse button; one over the other on a narrow window.
    QBoxLayout *m_marginRow = nullptr;
    Button *m_reuseService = nullptr;
    TextLabel *m_marginNote = nullptr;
    TextLabel *m_itemsHeader = nullptr;
    TextLabel *m_itemsCaption = nullptr;
    QVBoxLayout *m_itemsBox = nullptr;
    Button *m_addItem = nullptr;
    budget_lines_section::TotalBand *m_itemsBand = nullptr;
    // Extras.
    QWidget *m_extrasPanel = nullptr;
    TextLabel *m_extrasTitle = nullptr;
    TextLabel *m_extrasCaption = nullptr;
    QVBoxLayout *m_extrasBox = nullptr;
    Button *m_addExtra = nullptr;
    budget_lines_section::TotalBand *m_extrasBand = nullptr;
    // Costs.
    TextLabel *m_expensesTitle = nullptr;
    TextLabel *m_expensesCaption = nullptr;
    LabelledRow *m_chargeRow = nullptr;
    QVBoxLayout *m_expensesBox = nullptr;
    Button *m_addExpense = nullptr;
    // Payment: the plan's section, between the costs and the summary.
    TextLabel *m_paymentTitle = nullptr;
    TextLabel *m_paymentCaption = nullptr;
    QVBoxLayout *m_paymentSlot = nullptr;
    BudgetPaymentPanel *m_paymentPanel = nullptr;
    // Summary.
    budget_lines_section::SummaryCard *m_summary = nullptr;

    QList<BudgetLineRow *> m_items;
    QList<BudgetLineRow *> m_extras;
    QList<BudgetLineRow *> m_expenses;
};
