#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class TickBox;

// Writing a debt off: the question and, for a debt with a contact, whether
// to give that contact no more credit (ticked at first).
struct WriteOffAnswer {
    bool blockCredit = false;
};

class WriteOffDialog : public QWidget {
    Q_OBJECT
public:
    WriteOffDialog(const QString &partyName, bool withContact, QWidget *parent = nullptr);

    // done gets the answer on "Write it off", nothing on Cancel or dismissal.
    static void ask(QWidget *from, const QString &partyName, bool withContact, QObject *context,
                    std::function<void(std::optional<WriteOffAnswer>)> done);

private:
    TickBox *m_block = nullptr;
};
