#pragma once

#include "api/products_api.h"
#include "api/result.h"
#include "models/products.h"
#include "ui/pick_source_sheet.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class CatalogPhotoField;
class LabelledRow;
class QCompleter;
class QStringListModel;
class Session;
class TextField;
class TextLabel;

// The sheet in which a product is created or edited: names, prices, barcode
// (typed or scanned, with a lookup), category with suggestions, photo, pack,
// the United States sales-tax flag and, for a new product, the initial stock
// and the assistant's draft. It closes with true once saved.
class ProductEditor : public QWidget {
    Q_OBJECT
public:
    // Shows the sheet over from; done(true) after a save, done(false) when
    // dismissed. Nothing is heard once context is gone.
    static void open(ApiService &api, Session &session, QWidget *from, const std::optional<Product> &product,
                     const std::optional<QString> &barcode, QObject *context, std::function<void(bool)> done);

    ProductEditor(ApiService &api, Session &session, const std::optional<Product> &product,
                  const std::optional<QString> &barcode, QWidget *parent = nullptr);

    // The suggestions for the typed category: every known one while it is
    // blank, else those that hold it, ignoring case.
    static QStringList categorySuggestions(const QStringList &known, const QString &typed);

    bool isNew() const { return !m_product; }
    bool isSaving() const { return m_saving; }
    // The id the next save updates: the product edited, or one this sheet already stored.
    std::optional<qint64> targetId() const;
    bool hasPack() const { return m_hasPack; }
    bool taxable() const { return m_taxable; }
    std::optional<QString> photoPath() const { return m_photoPath; }
    bool photoRemoved() const { return m_photoRemoved; }
    std::optional<QString> photoBarcode() const { return m_photoBarcode; }
    QString category() const { return m_category; }
    // The product as a save would send it now.
    ProductForm form() const;

    void scannedIntoForm(const QString &code);
    void fillFromCatalogue(const QString &code);
    void draft();
    void pickPhoto(PickSource source);
    // What a pick does with the prepared file it got.
    void usePhoto(const QString &path);
    void removePhoto();
    void save();
    // The colours-and-sizes page of a saved product.
    void openVariants();

signals:
    // A lookup's answer (or failure) was applied.
    void lookedUp();
    // A save ended without closing the sheet.
    void saveFailed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupTitle();
    void setupNames();
    void setupPrices();
    void setupBarcode();
    void setupCategory();
    void setupPhoto();
    void setupPack();
    void setupTax();
    void setupVariants();
    void setupStock();
    void setupSave();
    TextField *field(const QString &name, const QString &label, const QString &hint);
    TextField *moneyField(const QString &name, const QString &label);
    void render();
    bool validate();
    void finishSaving(qint64 id);
    void failSaving(const CallError &error);

    ApiService &m_api;
    Session &m_session;
    std::optional<Product> m_product;
    std::optional<QString> m_barcodeInput;

    QString m_category;
    bool m_hasPack = false;
    bool m_taxable = true;
    std::optional<QString> m_imageUrl;
    std::optional<QString> m_photoPath;
    bool m_photoRemoved = false;
    std::optional<QString> m_photoBarcode;
    bool m_saving = false;
    bool m_firstShow = true;
    // A new product stored by a save whose photo step then failed: a second
    // save updates it rather than creating another.
    std::optional<qint64> m_storedId;

    CallHandle m_lookup;
    CallHandle m_saveCall;

    TextLabel *m_title = nullptr;
    Button *m_draftButton = nullptr;
    TextField *m_name = nullptr;
    TextField *m_sku = nullptr;
    TextField *m_description = nullptr;
    TextField *m_sale = nullptr;
    TextField *m_cost = nullptr;
    TextField *m_barcode = nullptr;
    QWidget *m_scan = nullptr;
    TextField *m_categoryField = nullptr;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_suggestions = nullptr;
    CatalogPhotoField *m_photo = nullptr;
    LabelledRow *m_packRow = nullptr;
    QWidget *m_packBox = nullptr;
    TextField *m_packSize = nullptr;
    TextField *m_packPrice = nullptr;
    TextField *m_packLabel = nullptr;
    LabelledRow *m_taxRow = nullptr;
    LabelledRow *m_variantsRow = nullptr;
    TextField *m_stock = nullptr;
    Button *m_saveButton = nullptr;
};
