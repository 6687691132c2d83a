#pragma once

#include "api/result.h"
#include "models/quotes.h"
#include "screens/quotes/budget_figures.h"
#include "screens/quotes/budget_lines_section.h"
#include "screens/quotes/budget_page_draft.h"
#include "ui/kit/page.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class BudgetCurrencySection;
class BudgetCustomerPanel;
class BudgetEventSection;
class BudgetNameSection;
class BudgetPaymentPanel;
class BudgetPaymentSection;
class BudgetStatusFlows;
class BudgetSummarySection;
class Button;
class NoticeBox;
class QVBoxLayout;
class Session;
struct BudgetDraft;
struct BudgetForm;
struct Customer;

// The page on which a quote is built or edited: name and date, currency and
// rate, customer, event, the priced lines with a margin over cost, extras,
// the costs with the choice to bill them, and a live summary of what the
// customer pays and what is left. Every figure is a preview worked out here;
// the server stores what a save sends. It closes with true once anything was
// saved while it was open. What moves the quote along (preview, send, mark,
// record, the assistant) is its status flows'.
class BudgetBuilderScreen : public Page {
    Q_OBJECT
public:
    using ListKind = BudgetLinesSection::List;

    BudgetBuilderScreen(ApiService &api, Session &session, std::optional<qint64> id, const QString &kind,
                        QWidget *parent = nullptr);

    // Pushes the builder; done hears whether anything was saved, never once context is gone.
    static void open(ApiService &api, Session &session, QWidget *from, std::optional<qint64> id, const QString &kind,
                     QObject *context, std::function<void(bool)> done);

    // What other parts of the page read.
    std::optional<qint64> id() const { return m_id; }
    // The quote as the page holds it now, and what the page is doing.
    const BudgetPageDraft &pageDraft() const { return m_draft; }
    bool isDirty() const { return m_dirty; }
    std::optional<QString> error() const { return m_error; }
    const std::optional<Budget> &saved() const { return m_saved; }
    QString homeCurrency() const;
    bool isForeign() const { return m_draft.currency != homeCurrency(); }
    std::optional<qint64> customerId() const;
    QStringList shownCurrencies() const;
    QList<budget_figures::Line> lines(ListKind list) const;
    budget_figures::Totals totals() const;
    // The quote as a save would send it now.
    BudgetForm form() const;
    // The plan editor, once the quote it edits has loaded.
    BudgetPaymentPanel *paymentPanel() const;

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
    void pickDate();
    void pickEventDate();
    void clearEventDate();
    void pickCustomer();
    void useCustomer(const Customer &customer);
    void pickEventLocation();
    void pickService();
    void useService(const ServiceSuggestion &service);
    void pickExpenseFor(ListKind list, int index);
    void useExpense(ListKind list, int index, const ServiceSuggestion &expense);
    void setMoreCustomerOpen(bool open);
    // The payment plan as the plan's editor last reported it.
    void setPaymentPlan(const std::optional<QString> &label, const QList<PaymentInstalment> &instalments);
    // The assistant's draft, filled into the form.
    void applyDraft(const BudgetDraft &draft);

    // What moves the quote along, and what its calls change on the page as they
    // run and answer: busy, a failure in the banner, the record the server kept.
    BudgetStatusFlows *flows() const { return m_flows; }
    void setBusy(bool busy);
    void failAction(const CallError &error);
    void keepRecord(const Budget &budget);
    // The quote moved (sent, back to draft, recorded): the page closes with true.
    void keepAnswer(const Budget &budget);

signals:
    // A save, load or rate lookup ended (with success or not).
    void saveFinished(bool ok);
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
    void showFirstProblem();
    void markDirty();
    void stamp();
    QString titleStamp() const;
    QString autoPrefix() const;
    void fill(const Budget &budget);
    void guardLeaving();
    bool worthAsking() const;

    // budget_builder_head.cpp: name and date, currency, customer, event, as their sections ask.
    void setupHead();

    // budget_builder_lines.cpp: the lines, the payment plan and the summary, as their sections ask.
    void setupMoney();

    ApiService &m_api;
    Session &m_session;

    std::optional<qint64> m_id;
    bool m_opensExisting = false;
    // What the sections draw from.
    BudgetPageDraft m_draft;
    std::optional<Budget> m_saved;
    bool m_dirty = false;
    std::optional<QString> m_error;
    bool m_stamped = false;

    CallHandle m_loadCall;
    CallHandle m_saveCall;
    // One slot: a newer lookup replaces an older one, whose answer is dropped.
    CallHandle m_rateCall;

    QWidget *m_spinnerBox = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    // The quote's status above the error banner, its actions at the foot.
    BudgetStatusFlows *m_flows = nullptr;
    NoticeBox *m_errorBanner = nullptr;
    Button *m_retryButton = nullptr;
    QWidget *m_sections = nullptr;
    QVBoxLayout *m_sectionsLayout = nullptr;

    // The sections, top to bottom.
    BudgetNameSection *m_nameSection = nullptr;
    BudgetCurrencySection *m_currencySection = nullptr;
    BudgetCustomerPanel *m_customer = nullptr;
    BudgetEventSection *m_event = nullptr;
    BudgetLinesSection *m_lines = nullptr;
    BudgetPaymentSection *m_payment = nullptr;
    BudgetSummarySection *m_summary = nullptr;
};
