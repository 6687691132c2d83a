#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <optional>

class Button;
class ElidedText;
class NoticeBox;
class QVBoxLayout;
class QWidget;
class TextField;
class TextLabel;
struct Budget;
struct BudgetForm;
struct Customer;

// The quote's customer: a name typed, or a saved customer picked (then a card
// with their contact details and a way to let go of them), and the details
// the quote carries (names, WhatsApp, email, document, address) in a group
// that opens. It owns these widgets and what they hold; the builder asks for
// the picker and hears every edit.
class BudgetCustomerPanel : public QObject {
    Q_OBJECT
public:
    // The card goes into sections, the builder's column of cards; country is
    // the book's (empty with none), whose numbers the WhatsApp field shows.
    BudgetCustomerPanel(QWidget *parent, QVBoxLayout *sections, const QString &country);

    std::optional<qint64> customerId() const { return m_customerId; }
    QString email() const;
    bool isMoreOpen() const { return m_moreOpen; }

    // What a loaded quote holds; the details group opens again by what it holds.
    void fill(const Budget &budget);
    // A saved customer: linked, their details copied over the typed ones they have.
    void use(const Customer &customer);
    void unlink();
    // A name the assistant heard, when it heard one.
    void takeName(const QString &name);
    void writeTo(BudgetForm &form) const;
    // Marks a phone or an email that cannot be used; the group opens to show why.
    bool validate();
    void setMoreOpen(bool open);

    void retranslate();
    // busy: the page is saving or acting; loading: a quote is on its way.
    void render(bool busy, bool loading);

signals:
    // What it holds changed.
    void edited();
    void pickAsked();
    // The details group opened or closed.
    void moreToggled();

private:
    void setupDetails(QWidget *parent, QVBoxLayout *column);
    QList<TextField *> details() const;

    const QString m_country;
    std::optional<qint64> m_customerId;
    bool m_moreOpen = false;
    bool m_moreDecided = false;

    TextLabel *m_title = nullptr;
    TextLabel *m_caption = nullptr;
    ElidedText *m_nameLabel = nullptr;
    TextField *m_name = nullptr;
    Button *m_pick = nullptr;
    NoticeBox *m_card = nullptr;
    QList<QPair<QWidget *, TextLabel *>> m_cardLines;
    TextLabel *m_cardEmpty = nullptr;
    Button *m_unlink = nullptr;
    Button *m_moreToggle = nullptr;
    QWidget *m_moreBox = nullptr;
    TextField *m_firstName = nullptr;
    TextField *m_lastName = nullptr;
    TextField *m_phone = nullptr;
    TextField *m_email = nullptr;
    TextField *m_document = nullptr;
    TextField *m_address = nullptr;
};
