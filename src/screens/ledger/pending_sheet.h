#pragma once

#include "shell/pending_transaction.h"

#include <QWidget>

#include <functional>

// The sheet of one waiting entry: when it was typed, the server's refusal if
// any, and "Send now" or "Discard".
class PendingSheet : public QWidget {
    Q_OBJECT
public:
    enum class Answer { None, Send, Discard };
    static void show(QWidget *from, const PendingTransaction &entry, QObject *context, std::function<void(Answer)> done);
    explicit PendingSheet(const PendingTransaction &entry, QWidget *parent = nullptr);
};
