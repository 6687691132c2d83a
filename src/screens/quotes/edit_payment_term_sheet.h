#pragma once

#include "api/result.h"
#include "models/quotes.h"

#include <QList>
#include <QWidget>

#include <functional>

class ApiService;
class Button;
class QLineEdit;
class QVBoxLayout;
class TextField;
class TextLabel;

// The sheet in which a saved payment rule is renamed, re-split or deleted.
// It can save only once the name is set and the shares add up to 100; it
// closes with true after a save or a delete.
class EditPaymentTermSheet : public QWidget {
    Q_OBJECT
public:
    // done(true) after a save or delete, done(false) when dismissed; nothing
    // is heard once context is gone.
    static void show(ApiService &api, QWidget *from, const PaymentTerm &term, QObject *context,
                     std::function<void(bool)> done);

    EditPaymentTermSheet(ApiService &api, const PaymentTerm &term, QWidget *parent = nullptr);

    const QList<PaymentInstalment> &rows() const { return m_rows; }
    bool isValid() const;
    bool isSaving() const { return m_saving; }

    void setPercent(int index, const QString &text);
    void setNote(int index, const QString &text);
    void addRow();
    void removeRow(int index);
    void save();
    void remove();

signals:
    // A save or delete ended without closing the sheet.
    void failed();

private:
    struct ShareLine {
        QWidget *line = nullptr;
        QLineEdit *percent = nullptr;
        TextField *note = nullptr;
        QWidget *remove = nullptr;
    };

    void setupName();
    void setupShares();
    void setupButtons();
    ShareLine makeLine(int index);
    int lineIndex(QWidget *line) const;
    void render();
    void finish(const QString &message);
    void fail(const CallError &error);

    ApiService &m_api;
    PaymentTerm m_term;
    QList<PaymentInstalment> m_rows;
    bool m_saving = false;
    CallHandle m_call;

    TextField *m_name = nullptr;
    QVBoxLayout *m_lineColumn = nullptr;
    QList<ShareLine> m_lines;
    Button *m_add = nullptr;
    TextLabel *m_sum = nullptr;
    TextLabel *m_sentence = nullptr;
    Button *m_delete = nullptr;
    Button *m_save = nullptr;
};
