#pragma once

#include "api/result.h"
#include "models/marketplace.h"
#include "ui/kit/list_page.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;
class LabelledAction;

// The orders the user placed in other shops ("My purchases"), or the ones
// they filed away: each with the seller's answer, its chat and the buyer's
// own filed mark, which the shop never sees. Closes with nothing.
class PurchasesScreen : public ListPage {
    Q_OBJECT
public:
    explicit PurchasesScreen(ApiService &api, QWidget *parent = nullptr);

    // The status chip's words for the buyer's status word.
    static QString statusText(const QString &status);
    // Purchases whose shop and items, in lower case, hold the query (trimmed, lower case).
    static QList<Purchase> matching(const QList<Purchase> &purchases, const QString &query);

    const QList<Purchase> &purchases() const { return m_purchases; }
    bool filedView() const { return m_filedView; }
    int filedCount() const { return m_filedCount; }

    void load(bool quiet = false);
    void switchView();
    // Files away (after a question) or brings back the purchase.
    void toggleFiled(const Purchase &purchase);
    // The purchase's thread; the list reloads with the spinner once it closes.
    void openChat(const Purchase &purchase);

signals:
    void loaded();

private:
    void retranslate();
    int cardCount() const override { return int(m_shown.size()); }
    QWidget *cardAt(int index) override;
    void reload(bool quiet) override { load(quiet); }
    void render() override;
    void searchEdited(const QString &text) override;
    void fileAway(const Purchase &purchase, bool filed);

    ApiService &m_api;
    QList<Purchase> m_purchases;
    QList<Purchase> m_shown;
    bool m_filedView = false;
    int m_filedCount = 0;
    LabelledAction *m_switch = nullptr;
    CallHandle m_loadCall;
    QList<std::shared_ptr<CallHandle>> m_fileCalls;
};
