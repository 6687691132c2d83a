#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class TextField;

// Who bought the chosen numbers: a name and an optional phone.
class BuyerSheet : public QWidget {
    Q_OBJECT
public:
    explicit BuyerSheet(const QString &totalText, QWidget *parent = nullptr);
    static void ask(QWidget *from, const QString &totalText, QObject *context,
                    std::function<void(std::optional<std::pair<QString, QString>>)> done);

private:
    TextField *m_name;
    TextField *m_phone;
};
