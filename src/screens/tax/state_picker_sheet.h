#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// The states a sales-tax rate can still be added for, each with its own base
// rate when known; a click closes the sheet with the state's code. Typing a
// code's letters moves to the first state they begin, as a desktop list does,
// and Enter picks it.
class StatePickerSheet : public QWidget {
    Q_OBJECT
public:
    StatePickerSheet(const QStringList &states, const QMap<QString, double> &baseRates, QWidget *parent = nullptr);

    // done hears the code, or nothing when dismissed; never once context is gone.
    static void pick(QWidget *from, const QStringList &states, const QMap<QString, double> &baseRates, QObject *context,
                     std::function<void(std::optional<QString>)> done);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void jumpTo(const QString &typed);

    QStringList m_states;
    QList<QWidget *> m_rows;
    QString m_typed;
    QElapsedTimer m_sinceKey;
};
