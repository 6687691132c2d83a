#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class Button;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class TextLabel;

// What the checkout shows of the cart; worked out by the counter each time.
struct SaleTotals {
    qint64 items = 0; // units and whole packs
    Cents total;      // before tax
    Cents tax;
    Cents grandTotal; // what to charge
    Cents profit;
    std::optional<double> taxRate;
    QString homeState;
    QString rateLabel;
};

// The panel under the counter's list while the cart holds a line: the total
// with its item count and tax line, the profit pill and the record button.
// Below 500 pixels of window height it is one row; from 500 on the button
// sits across the whole width below the figures.
class SaleCheckoutBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 500;
    // The window is too short for the button under the figures.
    static bool isCompactFor(int windowHeight) { return windowHeight < kCompactBelow; }

    explicit SaleCheckoutBar(QWidget *parent = nullptr);

    // "5 items" / "5 ítems", "1 item" / "1 ítem".
    static QString itemsText(qint64 items);

    void setTotals(const SaleTotals &totals);
    void setBusy(bool busy);
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    bool isBusy() const { return m_busy; }
    Button *recordButton() const { return m_record; }

signals:
    void recordClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();

    SaleTotals m_totals;
    bool m_busy = false;
    bool m_compact = false;
    QVBoxLayout *m_column = nullptr;
    QHBoxLayout *m_top = nullptr;
    TextLabel *m_caption = nullptr;
    TextLabel *m_amount = nullptr;
    TextLabel *m_taxLine = nullptr;
    QWidget *m_profit = nullptr;
    TextLabel *m_profitTitle = nullptr;
    TextLabel *m_profitAmount = nullptr;
    Button *m_record = nullptr;
};
