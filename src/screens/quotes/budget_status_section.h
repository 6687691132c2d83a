#pragma once

#include <QObject>
#include <QString>

#include <optional>

class Button;
class NoticeBox;
class QBoxLayout;
class QWidget;
class TextLabel;

// Where a quote stands and what the page is doing: all the status section
// draws from.
struct BudgetStanding {
    QString status = QStringLiteral("draft");
    std::optional<QString> signerName;
    bool product = false; // a quote of products, not of a service
    bool locked = false;  // approved, recorded or on the books: no more edits
    bool busy = false;
    bool loadFailed = false;
};

// The quote's status and the actions that move it along. The status goes at
// the top of the builder: a notice in the status's colour, or a plain grey
// line for a quote still being written. The actions go at its foot: see it
// as the customer does (web or PDF), save, send it or mark it as sent (or
// back), and, once approved, record it in the ledger. The section owns these
// widgets and only asks; the page does the work.
class BudgetStatusSection : public QObject {
    Q_OBJECT
public:
    explicit BudgetStatusSection(QWidget *parent);

    QWidget *statusBox() const { return m_statusBox; }
    QWidget *actionsBox() const { return m_actions; }

    void retranslate();
    void render(const BudgetStanding &standing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void previewAsked(bool pdf);
    void saveAsked();
    void sendAsked();
    // Mark as sent, or back when it is sent.
    void markAsked();
    void postAsked();

private:
    // Each pair of tinted actions side by side, or one above the other where
    // half the row would cut a label (a phone's column).
    void arrangePairs();

    QWidget *m_statusBox;
    NoticeBox *m_notice;
    TextLabel *m_line;
    QWidget *m_actions;
    Button *m_post;
    QWidget *m_fullActions;
    Button *m_seeWeb;
    Button *m_seePdf;
    QBoxLayout *m_previewPair;
    TextLabel *m_previewCaption;
    Button *m_save;
    Button *m_send;
    Button *m_mark;
    QBoxLayout *m_sendPair;
    TextLabel *m_sendCaption;
};
