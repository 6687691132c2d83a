#pragma once

#include "api/result.h"
#include "models/products.h"
#include "ui/kit/page.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ApiService;
class Button;
class QLineEdit;
class QVBoxLayout;
class TextLabel;

// Splits one saved product into combinations of a colour and a size, each with
// its own count and, if wanted, its own price. Nothing is sent until Save,
// which replaces the product's whole set; the page then closes with the
// product as the server returns it.
class ProductVariantsScreen : public Page {
    Q_OBJECT
public:
    struct Combo {
        QString colour;
        QString size;
    };

    // Pushes the page; done hears the saved product, or none when the user
    // leaves without saving. Nothing is heard once context is gone.
    static void open(ApiService &api, QWidget *from, const Product &product, QObject *context,
                     std::function<void(std::optional<Product>)> done);
    // "1 combination", "3 combinations", in the app's language.
    static QString combinationCount(qint64 count);

    ProductVariantsScreen(ApiService &api, const Product &product, QWidget *parent = nullptr);

    // Rows are told apart by their lower-cased colour and size.
    static QString keyOf(const QString &colour, const QString &size);
    // Colour first: every size of the first colour, then of the next.
    static QList<Combo> combos(const QStringList &colours, const QStringList &sizes);
    // A typed own price: a number above 0, else none (which clears it).
    static std::optional<Cents> ownPriceOf(const QString &typed);

    const QStringList &colours() const { return m_colours; }
    const QStringList &sizes() const { return m_sizes; }
    bool isSaving() const { return m_saving; }
    std::optional<QString> error() const { return m_error; }
    // The row a combination shows: the edited one, or a fresh one at the product's price.
    ProductVariant rowFor(const Combo &combo) const;
    // What a save sends: the rows of the current combinations, in their order.
    QList<ProductVariant> rowsToSend() const;
    // Rows no longer shown that still hold units.
    int droppedWithStock() const;

    // Adds a trimmed value unless empty or already there in any case.
    void addValue(bool colour, const QString &typed);
    void removeValue(bool colour, const QString &value);
    void setOwnPrice(const Combo &combo, const QString &typed);
    void step(const Combo &combo, int delta);
    void setCount(const Combo &combo, const QString &typed);
    // The dialogs behind the "Add" chips and the price lines.
    void askValue(bool colour);
    void askPrice(const Combo &combo);
    void save();

signals:
    // A save ended without closing the page.
    void saveFailed();

private:
    void setupHeader();
    void setupAxes();
    void setupRows();
    void setupSave();
    void render();
    void renderSummary();
    void renderAxis(QWidget *box, const QStringList &values, bool colour);
    void renderRows();
    QWidget *row(const Combo &combo, QWidget *parent);
    QLineEdit *stockCtrl(const QString &key, qint64 count);
    void store(const Combo &combo, const ProductVariant &variant);
    void send();

    ApiService &m_api;
    Product m_product;
    QStringList m_colours;
    QStringList m_sizes;
    QHash<QString, ProductVariant> m_rows;
    QHash<QString, QLineEdit *> m_stockCtrls;
    bool m_saving = false;
    std::optional<QString> m_error;
    CallHandle m_saveCall;

    QWidget *m_colourBox = nullptr;
    QWidget *m_sizeBox = nullptr;
    TextLabel *m_hint = nullptr;
    TextLabel *m_summary = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    TextLabel *m_errorLabel = nullptr;
    Button *m_save = nullptr;
    Button *m_barSave = nullptr;
};
