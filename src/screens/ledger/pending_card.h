#pragma once

#include "shell/pending_transaction.h"

#include <QAbstractButton>

// An entry still in the outbox: orange while it waits, red once the server
// refused it. A click opens its sheet.
class PendingCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit PendingCard(const PendingTransaction &entry, QWidget *parent = nullptr);
    const PendingTransaction &entry() const { return m_entry; }
    bool isRefused() const { return m_entry.lastError.has_value(); }
    static QString titleFor(const PendingTransaction &entry);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    PendingTransaction m_entry;
};
