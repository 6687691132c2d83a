#pragma once

#include "core/cents.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class TextField;

// How much a buyer paid now: above 0 and at most what is owed and a cent.
class AskAmountDialog : public QWidget {
    Q_OBJECT
public:
    AskAmountDialog(Cents owed, const QString &currency, QWidget *parent = nullptr);
    static void ask(QWidget *from, Cents owed, const QString &currency, QObject *context,
                    std::function<void(std::optional<Cents>)> done);
    // The typed amount or the reason it is refused.
    static std::optional<QString> refusal(const QString &text, Cents owed);
    void submit();
    QString error() const;

private:
    Cents m_owed;
    TextField *m_amount;
};
