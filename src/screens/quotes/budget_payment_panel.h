#pragma once

#include "api/result.h"
#include "models/quotes.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class FieldButton;
class FlowLayout;
class IconButton;
class Pill;
class QFrame;
class QLineEdit;
class QVBoxLayout;
class TextField;
class TextLabel;

// The editor of a quote's payment plan: chips for no plan, the two presets,
// the book's saved rules and a custom split; one card per share with its
// amount of the quote's total and its due date; in a custom split the shares
// are typed by hand and can be saved as a rule. The host owns the quote: the
// panel reads the starting plan once and reports every change; setEnabled is
// the quote's lock.
class BudgetPaymentPanel : public QWidget {
    Q_OBJECT
public:
    BudgetPaymentPanel(ApiService &api, const std::optional<QString> &label,
                       const QList<PaymentInstalment> &instalments, QWidget *parent = nullptr);

    // Read at every redraw: share amounts follow the quote live.
    void setTotal(Cents total, const QString &currency);

    std::optional<QString> label() const { return m_label; }
    const QList<PaymentInstalment> &instalments() const { return m_rows; }
    bool isCustom() const { return m_custom; }
    // The saved rules are on their way: their chips come once they are in.
    bool isLoadingSavedTerms() const { return m_loadCall.isRunning(); }
    const QList<PaymentTerm> &savedTerms() const { return m_savedTerms; }
    // The plan name as reported: none while there are no shares.
    std::optional<QString> reportedLabel() const;

    // What the chips do.
    void choose(const std::optional<QString> &label, const QList<PaymentInstalment> &shares);
    void startCustom();
    // A custom split's edits.
    void setPercent(int index, const QString &text);
    void setNote(int index, const QString &text);
    void addRow();
    void removeRow(int index);
    // Opens the date picker for share index; setDueDate is what a picked day does.
    void pickDate(int index);
    void setDueDate(int index, const QDate &day);
    // Asks for a name and saves the custom split as a rule.
    void saveRule();
    // What a named save does once the dialog answered.
    void saveRuleAs(const QString &name);

    // The presets in the language shown now.
    static QString paidInFullText();
    static QList<PaymentInstalment> paidInFull();
    static QList<PaymentInstalment> fiftyFifty();

signals:
    void changed(std::optional<QString> label, QList<PaymentInstalment> instalments);
    // The saved rules' answer was applied (or ignored, on a failure).
    void savedTermsLoaded();
    // A rule save ended (saved or not).
    void ruleSaveEnded(bool saved);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct ShareCard {
        QFrame *card = nullptr;
        TextLabel *percentText = nullptr;
        QLineEdit *percentEdit = nullptr;
        TextLabel *noteText = nullptr;
        TextField *noteField = nullptr;
        TextLabel *amount = nullptr;
        IconButton *remove = nullptr;
        FieldButton *date = nullptr;
    };

    void setupChips();
    void setupCards();
    void setupFooter();
    void loadSaved();
    void emitChanged();
    void render();
    void renderChips();
    // The keyboard on the chosen plan's chip.
    void focusChosenPlan();
    void renderCards();
    void rebuildCards();
    ShareCard makeCard(int index);
    int cardIndex(QWidget *card) const;

    ApiService &m_api;
    std::optional<QString> m_label;
    QList<PaymentInstalment> m_rows;
    QList<PaymentTerm> m_savedTerms;
    bool m_custom = false;
    Cents m_total;
    QString m_currency;

    CallHandle m_loadCall;
    CallHandle m_saveCall;

    QWidget *m_chipBox = nullptr;
    FlowLayout *m_chipFlow = nullptr;
    QList<Pill *> m_chips;
    QList<std::function<void()>> m_chipActions; // what each chip does, by position
    QWidget *m_cardBox = nullptr;
    QVBoxLayout *m_cardColumn = nullptr;
    QList<ShareCard> m_cards;
    // What the cards were built for, so typing never rebuilds the field under the caret.
    bool m_cardsCustom = false;
    QWidget *m_footer = nullptr;
    Button *m_add = nullptr;
    TextLabel *m_sum = nullptr;
    Button *m_saveRule = nullptr;
};
