#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class TextField;

// How much a buyer paid now: above 0 and at most what is owed and a cent.
class AskAmountDialog : public QWidget {
    Q_OBJECT
public:
    AskAmountDialog(double owed, const QString &currency, QWidget *parent = nullptr);
    static void ask(QWidget *from, double owed, const QString &currency, QObject *context,
                    std::function<void(std::optional<double>)> done);
    // The typed amount or the reason it is refused.
    static std::optional<QString> refusal(const QString &text, double owed);
    void submit();
    QString error() const;

private:
    double m_owed;
    TextField *m_amount;
};
