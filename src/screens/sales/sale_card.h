#pragma once

#include "models/sales.h"
#include "ui/theme.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <optional>

// The document strip across the top of a sale's card: what kind of document
// the sale carries, in which colour and with which icon, and what stands at
// its right end.
struct SaleDocumentLook {
    QString text; // shown in capitals
    QString iconName;
    ColorRole role = ColorRole::Muted;
    QString trailing; // the receipt state's label, or empty
    bool pdfIcon = false;
    bool opens = false; // the sale has a document of its own to open
};

// One tax figure under a sale.
struct SaleTaxChip {
    QString text;
    ColorRole role = ColorRole::Muted;
    friend bool operator==(const SaleTaxChip &, const SaleTaxChip &) = default;
};

// One sale of the sales book: its document strip, the customer with the
// initials, time, item count and amount, the items, the receipt chip and the
// tax figures with the file and cancel actions. A cancelled sale is dimmed.
// The card only reports what was asked; the screen does it.
class SaleCard : public QFrame {
    Q_OBJECT
public:
    // bookCurrency serves when the sale names none.
    SaleCard(const Sale &sale, const QString &bookCurrency, QWidget *parent = nullptr);
    const Sale &sale() const { return m_sale; }

    // "01" or "03" from the receipt, else from the sale; nothing otherwise.
    static std::optional<QString> peruDocument(const Sale &sale);
    static SaleDocumentLook documentLook(const Sale &sale);
    static ColorRole receiptStatusRole(const QString &status);
    static QList<SaleTaxChip> taxChips(const Sale &sale, const QString &currency);
    // "—" without a name, else the initials of its first two words.
    static QString initials(const std::optional<QString> &name);
    // One of five colours, the same for a name in every run.
    static ColorRole initialsRole(const std::optional<QString> &name);
    static QString itemsLine(const Sale &sale);
    static QString itemsCount(const Sale &sale);

signals:
    void documentClicked();
    void receiptClicked();
    void fileClicked();
    void cancelClicked();

private:
    QWidget *strip();
    QWidget *headline(const QString &currency);
    QWidget *receiptRow();
    QWidget *footer(const QString &currency);

    Sale m_sale;
};
