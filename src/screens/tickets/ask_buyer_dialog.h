#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class TextField;

// Who bought numbers nobody had taken: name and phone, both optional.
class AskBuyerDialog : public QWidget {
    Q_OBJECT
public:
    AskBuyerDialog(const QString &total, int count, QWidget *parent = nullptr);
    static void ask(QWidget *from, const QString &total, int count, QObject *context,
                    std::function<void(std::optional<std::pair<QString, QString>>)> done);

private:
    TextField *m_name;
    TextField *m_phone;
};
