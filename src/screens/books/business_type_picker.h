#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class TextField;

// What a business sells: a bottom sheet with a fixed list of 32 trades
// (Spanish in both languages) and a search field; a typed trade that matches
// none can be taken as it is. Opened by the book settings' business type field.
class BusinessTypePicker : public QWidget {
    Q_OBJECT
public:
    // done gets the picked or typed trade, or nothing when dismissed. current
    // only decides which row carries the check mark.
    static void show(QWidget *from, const QString &current, QObject *context,
                     std::function<void(std::optional<QString>)> done);

    static const QStringList &trades();

    TextField *searchField() const { return m_search; }
    // The rows as shown: the typed-trade row's text first when it is offered.
    QStringList shownTrades() const { return m_shown; }
    std::optional<QString> typedTrade() const { return m_typed; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    explicit BusinessTypePicker(const QString &current);
    void render();
    void pick(const QString &trade);

    QString m_current;
    QStringList m_shown;
    std::optional<QString> m_typed;
    QLabel *m_title;
    TextField *m_search;
    QScrollArea *m_scroll;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
};
