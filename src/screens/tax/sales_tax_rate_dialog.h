#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class TextField;

// What the rate dialog gives back: the two fields as typed.
struct TypedRate {
    QString rate;
    QString note;
};

// Asks a state's rate and what it is made of, prefilled, with the state's own
// base rate as a reminder when there is one.
class SalesTaxRateDialog : public QWidget {
    Q_OBJECT
public:
    SalesTaxRateDialog(const QString &state, const QString &rate, const QString &note,
                       const std::optional<double> &baseRate, QWidget *parent = nullptr);

    // done hears the fields when saved, nothing when cancelled or dismissed;
    // never once context is gone.
    static void ask(QWidget *from, const QString &state, const QString &rate, const QString &note,
                    const std::optional<double> &baseRate, QObject *context,
                    std::function<void(std::optional<TypedRate>)> done);

private:
    void save();

    TextField *m_rate;
    TextField *m_note;
};
