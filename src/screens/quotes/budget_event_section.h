#pragma once

#include <QObject>
#include <QString>

#include <optional>

class Button;
class DayField;
class ElidedText;
class QVBoxLayout;
class QWidget;
class TextField;
class TextLabel;
struct BudgetPageDraft;

// The first card of the quote builder: the quote's name and its date. The
// name stays in its field; the date is drawn from the page's draft.
class BudgetNameSection : public QObject {
    Q_OBJECT
public:
    BudgetNameSection(const BudgetPageDraft &draft, QWidget *parent, QVBoxLayout *sections);

    // Trimmed.
    QString name() const;
    // Written, not typed: the form counts as unchanged.
    void setName(const QString &name);
    // Marks a quote without a name.
    bool validate();

    void retranslate();
    void render();

signals:
    void edited();
    void dateAsked();

private:
    const BudgetPageDraft &m_draft;
    ElidedText *m_nameLabel = nullptr;
    TextField *m_name = nullptr;
    ElidedText *m_dateLabel = nullptr;
    DayField *m_date = nullptr;
};

// When and where the job takes place, or the products are handed over: a
// day that may stay empty and a place typed or picked from earlier quotes.
class BudgetEventSection : public QObject {
    Q_OBJECT
public:
    BudgetEventSection(const BudgetPageDraft &draft, QWidget *parent, QVBoxLayout *sections);

    // Its card in the builder's column, right below the customer's.
    QWidget *card() const { return m_card; }
    // The place as the quote stores it: none when blank.
    std::optional<QString> location() const;
    void setLocation(const QString &place);

    void retranslate();
    void render();

signals:
    void edited();
    void dateAsked();
    void dateCleared();
    void locationAsked();

private:
    const BudgetPageDraft &m_draft;
    QWidget *m_card = nullptr;
    TextLabel *m_title = nullptr;
    TextLabel *m_caption = nullptr;
    ElidedText *m_dateLabel = nullptr;
    DayField *m_date = nullptr;
    ElidedText *m_locationLabel = nullptr;
    TextField *m_location = nullptr;
    Button *m_pickLocation = nullptr;
};
