#pragma once

#include "api/ledger_api.h"
#include "api/result.h"
#include "models/ledger.h"
#include "models/txn_type.h"
#include "ui/kit/page.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class Button;
class IconView;
class LabelledRow;
class DayField;
class QFrame;
class QLabel;
class QPlainTextEdit;
class SidePills;
class TextLabel;

namespace entry_form {
class CategoryField;
} // namespace entry_form

// The form on which an admin corrects a recorded entry: its side, text,
// category, date and attachment. The amount stays locked (a wrong one is
// voided and recorded again, so both stay in the history). It closes with
// true after a save and with nothing when the user goes back.
class EditTransactionScreen : public Page {
    Q_OBJECT
public:
    static constexpr int kMaxDescription = 255;

    EditTransactionScreen(ApiService &api, const Transaction &entry, QWidget *parent = nullptr);

    // Pushes the form; done(true) after a save, done(false) when the user left.
    static void open(ApiService &api, QWidget *from, const Transaction &entry, QObject *context,
                     std::function<void(bool)> done);

    const Transaction &entry() const { return m_entry; }
    TxnType type() const { return m_type; }
    std::optional<qint64> categoryId() const { return m_categoryId; }
    QDateTime occurredAt() const { return m_occurredAt; }
    const QList<Category> &categories() const { return m_categories; }
    std::optional<QString> pickedPath() const { return m_pickedPath; }
    bool removesAttachment() const { return m_removePhoto; }
    bool hasReceipt() const;
    bool isSaving() const { return m_saving; }
    QString error() const { return m_error; }
    // What a save sends now.
    TransactionChanges changes() const;

    void reloadCategories();
    // Asks before moving the entry to the other side of the book.
    void flip();
    // Keeps the hour and minute already set.
    void setDay(const QDate &day);
    void pickDate();
    void offerSources();
    void setPicked(const QString &path, const QString &name);
    void removeAttachment();
    void save();

    // The first and last days the date picker offers.
    static QDate firstDay();
    static QDate lastDay();
    static bool isImagePath(const QString &path);

signals:
    void categoriesLoaded();
    void saveFailed();

private:
    void setupShortcuts();
    void setupLockedAmount();
    void setupDescription();
    void setupChoices();
    void setupAttachment();
    void setupSave();
    QFrame *receiptRow();

    void render();
    void renderSide();
    void renderReceipt();
    void limitDescription();

    ApiService &m_api;
    Transaction m_entry;
    TxnType m_type;
    std::optional<qint64> m_categoryId;
    QDateTime m_occurredAt;
    QList<Category> m_categories;
    std::optional<QString> m_pickedPath, m_pickedName;
    bool m_removePhoto = false;
    bool m_saving = false;
    QString m_error;

    QFrame *m_amountCard = nullptr;
    TextLabel *m_amount = nullptr;
    IconView *m_lock = nullptr;
    SidePills *m_sides = nullptr;
    QPlainTextEdit *m_description = nullptr;
    TextLabel *m_counter = nullptr;
    entry_form::CategoryField *m_categoryRow = nullptr;
    DayField *m_dateRow = nullptr;
    LabelledRow *m_addReceipt = nullptr;
    QFrame *m_receiptRow = nullptr;
    QLabel *m_receiptThumb = nullptr;
    TextLabel *m_receiptName = nullptr;
    TextLabel *m_notUploaded = nullptr;
    TextLabel *m_errorLabel = nullptr;
    Button *m_saveButton = nullptr;

    CallHandle m_categoriesCall, m_saveCall;
};
