#pragma once

#include "api/result.h"
#include "models/ledger.h"
#include "models/txn_type.h"
#include "shell/shared_intake.h"
#include "ui/kit/page.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class Button;
class EntryRecorder;
class LabelledRow;
class NoticeBox;
class PhotoFill;
class Pill;
class DayField;
class QFrame;
class QLineEdit;
class Session;
class SidePills;
class TextLabel;

namespace entry_form {
class CategoryField;
} // namespace entry_form

// What the new-entry screen starts with; everything but the type is optional.
struct AddTransactionArgs {
    TxnType type = TxnType::Expense;
    std::optional<QString> attachmentPath;
    std::optional<QString> attachmentName;
    std::optional<QString> description;
    std::optional<Cents> amount;
    std::optional<QString> categoryName;
    std::optional<qint64> categoryId;
    std::optional<QDateTime> occurredAt; // only its calendar day is used
    // The values were read by the assistant from the attachment: it is not
    // read again, and saving asks to confirm them until the amount is edited.
    bool unchecked = false;
};

// The form on which one income or expense of the active book is recorded.
// It saves through the entry recorder (online, or into the outbox when the
// backend cannot be reached, under one client id either way) and closes with
// true; going back closes it with nothing.
class AddTransactionScreen : public Page {
    Q_OBJECT
public:
    // Without a recorder, the app's own.
    AddTransactionScreen(ApiService &api, Session &session, const AddTransactionArgs &args,
                         EntryRecorder *recorder = nullptr, QWidget *parent = nullptr);

    // Pushes the screen; done(true) after a save or a queueing, done(false)
    // when the user left it.
    static void open(ApiService &api, Session &session, QWidget *from, const AddTransactionArgs &args, QObject *context,
                     std::function<void(bool)> done);
    // How a file or text shared with the app becomes a new entry (the share
    // sheet asked where it goes).
    static SharedIntake::OpenEntry sharedOpener(ApiService &api, Session &session);

    TxnType type() const { return m_type; }
    std::optional<qint64> categoryId() const { return m_categoryId; }
    QDateTime date() const { return m_date; }
    bool isUnchecked() const { return m_unchecked; }
    bool isReading() const { return m_reading; }
    std::optional<QString> attachmentPath() const { return m_attachmentPath; }
    bool attachmentIsImage() const { return m_attachmentIsImage; }
    std::optional<int> spreadDays() const { return m_spreadDays; }
    const QList<Category> &categories() const { return m_categories; }

    void setType(TxnType type);
    void setAttachment(const QString &path, const QString &name);
    void save();
    void readReceipt(bool isRetry = false);

    static bool looksLikeImage(const QString &name);

signals:
    void categoriesLoaded();
    void readFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupNotices();
    void setupAmount();
    void setupDetails();
    void setupSpread();
    void setupAttachment();
    void setupSave();
    void applyArgs(const AddTransactionArgs &args);
    void watchAmount();

    void render();
    void renderNotices();
    void renderSide();
    void renderDetails();
    void renderSpread();
    void renderAttachment();

    void loadCategories();
    void manageCategories();
    void pickCategory();
    void pickDate();
    void showPhotoOptions();
    void maybeRead();
    void applyDraft(const MovementDraft &draft, const QString &path);
    void fetchRate(const QString &from, const QString &to);
    void setConverted(bool converted);
    void noteTheOriginal();
    void doSave();
    void finishSaving();
    QString currencyCode() const;

    ApiService &m_api;
    Session &m_session;
    EntryRecorder &m_recorder;
    AddTransactionArgs m_args;

    TxnType m_type;
    QDateTime m_date;
    std::optional<qint64> m_categoryId;
    QList<Category> m_categories;
    bool m_loadingCategories = true;
    std::optional<int> m_spreadDays;
    std::optional<QString> m_attachmentPath, m_attachmentName;
    bool m_attachmentIsImage = false;
    bool m_saving = false;
    bool m_unchecked = false;
    bool m_reading = false;
    bool m_readFailed = false;
    std::optional<QString> m_lastReadPath;
    std::optional<QString> m_foreignCurrency;
    std::optional<Cents> m_foreignAmount;
    std::optional<double> m_rate;
    bool m_converted = false;
    bool m_filling = false;
    // The form holds values that the assistant's draft or a reading put in.
    bool m_filledIn = false;

    NoticeBox *m_checkBanner = nullptr;
    NoticeBox *m_foreignCard = nullptr;
    Pill *m_recordIn = nullptr;
    Pill *m_leaveIn = nullptr;
    SidePills *m_sides = nullptr;
    QFrame *m_amountCard = nullptr;
    TextLabel *m_amountCaption = nullptr;
    QLineEdit *m_amount = nullptr;
    TextLabel *m_amountError = nullptr;
    QLineEdit *m_description = nullptr;
    entry_form::CategoryField *m_categoryField = nullptr;
    DayField *m_dayField = nullptr;
    QWidget *m_spreadBox = nullptr;
    LabelledRow *m_spreadRow = nullptr;
    QWidget *m_daysRow = nullptr;
    QLineEdit *m_days = nullptr;
    TextLabel *m_perDay = nullptr;
    LabelledRow *m_attachTile = nullptr;
    PhotoFill *m_photoPreview = nullptr;
    QString m_previewPath; // the file the picture on view was read from
    LabelledRow *m_fileChip = nullptr;
    Button *m_readButton = nullptr;
    Button *m_saveButton = nullptr;

    CallHandle m_categoriesCall, m_readCall, m_rateCall;
};
