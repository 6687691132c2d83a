#pragma once

#include "api/result.h"

#include <QObject>
#include <QString>

#include <functional>

class ApiService;
class BudgetBuilderScreen;
class BudgetStatusSection;
class LabelledAction;
class QWidget;
class Session;
struct Budget;
struct BudgetLinks;
struct BudgetPosting;

// What moves a quote along from its builder: see it as the customer does,
// hand its link over, mark it as sent (or back), record it once approved, or
// have the assistant draft it. It owns the status section, the assistant's
// button and the one call such an action runs at a time; the page keeps the
// quote, its saving and its leaving, and hears how each call ended.
class BudgetStatusFlows : public QObject {
    Q_OBJECT
public:
    // The status section's widgets go into content; the page lays them out.
    BudgetStatusFlows(ApiService &api, Session &session, BudgetBuilderScreen &page, QWidget *content);

    BudgetStatusSection *section() const { return m_section; }
    void retranslate();
    void render();

    void preview(bool pdf);
    void sendToCustomer();
    void markSent();
    void unmarkSent();
    void post();
    bool canDraft() const;
    void draft();
    // The question asked before recording, for k shares and n filled expense lines.
    static QString postQuestion(int shares, int expenses);
    // The message once the quote is in the ledger.
    static QString postedMessage(const BudgetPosting &posting);

signals:
    // An action's call to the server ended (with success or not).
    void actionFinished(bool ok);

private:
    bool canAct() const;
    // Saves first when the form holds edits (or no quote yet); then hears whether the action may go on.
    void saveFirst(std::function<void(bool)> then);
    void fail(const CallError &error);
    // The end of a call that marked the quote as sent or took that back.
    void finishStatus(const Result<Budget> &r, const QString &message);
    void openPreview(const BudgetLinks &links, bool pdf);
    void previewFailed(const QString &why);

    ApiService &m_api;
    Session &m_session;
    BudgetBuilderScreen &m_page;
    BudgetStatusSection *m_section;
    LabelledAction *m_draftAction;
    // The action running (send, unsend, links, post); one at a time while busy.
    CallHandle m_call;
};
