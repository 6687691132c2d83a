#pragma once

#include "api/result.h"
#include "models/quotes.h"
#include "ui/kit/list_page.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;

// The book's saved payment rules, each a card with its name and its split,
// opening the sheet that renames, re-splits or deletes it. Rules are made
// only inside a quote; this page has no way to add one. Closes with no value.
class PaymentTermsScreen : public ListPage {
    Q_OBJECT
public:
    explicit PaymentTermsScreen(ApiService &api, QWidget *parent = nullptr);

    // None before the first answer.
    const std::optional<QList<PaymentTerm>> &terms() const { return m_terms; }
    // Keeps the list on view until the answer.
    void load();
    void edit(const PaymentTerm &term);

    // A rule's split in one line: "30% On signing  ·  40%  ·  30% On delivery".
    static QString summary(const PaymentTerm &term);

signals:
    // A load's answer was applied (success or failure).
    void loaded();

protected:
    int cardCount() const override;
    QWidget *cardAt(int index) override;
    void reload(bool) override { load(); }
    void render() override;

private:
    void retranslate();
    QWidget *card(const PaymentTerm &term, QWidget *parent);

    ApiService &m_api;
    std::optional<QList<PaymentTerm>> m_terms;
    CallHandle m_load;
};
