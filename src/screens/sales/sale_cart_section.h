#pragma once

#include "models/products.h"

#include <QObject>
#include <QString>

#include <optional>

class QVBoxLayout;
class QWidget;
struct SaleDraft;
struct SaleLine;

// The counter's cart above its catalogue: a card per line with its price and
// the steppers that take one off or add one more within stock. Its cards are
// made again from the counter's draft at each render; it only reports what
// the user asked.
class SaleCartSection : public QObject {
    Q_OBJECT
public:
    // The cart goes into column, the list's.
    SaleCartSection(const SaleDraft &draft, QWidget *parent, QVBoxLayout *column);

    void render();

signals:
    void decrementAsked(const QString &key);
    void incrementAsked(const Product &product, const std::optional<ProductVariant> &variant, bool asPack);

private:
    QWidget *lineCard(const SaleLine &line);

    const SaleDraft &m_draft;
    QWidget *m_box;
    QVBoxLayout *m_rows;
};
