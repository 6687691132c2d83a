#pragma once

#include "api/line_stream.h"
#include "api/result.h"
#include "models/products.h"
#include "ui/kit/page.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class Button;
class ChipBar;
class NoticeBox;
class QPlainTextEdit;
class QVBoxLayout;
class Session;
class TextField;
class TextLabel;
class TickBox;

// Stocks an empty or thin catalogue in one go: the shop says what it sells,
// the assistant streams proposed articles that arrive as ticked rows, the
// user sets margins and prices, and the ticked rows become products, created
// one after another. Closes with true when at least one product was added.
class CatalogueAiScreen : public Page {
    Q_OBJECT
public:
    // One proposed product; price and cost are what a save sends.
    struct Row {
        ProductDraft draft;
        bool ticked = true;
        Cents price;
        Cents cost;
    };

    // Pushes the screen; done(true) once products were added.
    static void open(ApiService &api, Session &session, QWidget *from, QObject *context, std::function<void(bool)> done);

    CatalogueAiScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // cost marked up by margin per cent, the markup rounded to the cent as
    // any share of an amount is.
    static Cents withMargin(Cents cost, double margin);
    // The markup of price over cost, whole per cent; empty without a cost above 0.
    static QString marginOf(Cents price, Cents cost);
    // A typed number (commas are points), or fallback when it does not read.
    static double parseNumber(const QString &text, double fallback);

    const std::optional<QList<Row>> &rows() const { return m_rows; }
    bool isStreaming() const { return m_streaming; }
    bool isSaving() const { return m_saving; }
    QString notes() const { return m_notes; }
    std::optional<QString> error() const { return m_error; }
    std::optional<double> bulkMargin() const { return m_bulkMargin; }
    int count() const { return m_count; }
    int tickedCount() const;

    void propose();
    // m is the typed text of the margin dialog, none when it was cancelled.
    void applyMarginToAll(const std::optional<QString> &typed);
    void askMarginForAll();
    void editPrices(int index);
    void setTicked(int index, bool ticked);
    void tickAll(bool ticked);
    void save();

    bool isClosed() const;

signals:
    // A proposal's stream ended (normally or not).
    void streamEnded();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void setupForm();
    void setupReview();
    void setupSaveBar();
    void retranslate();
    void render();
    void renderRow(int index);
    void openStream(const QString &type, const QString &brief);
    void addRow(const ProductDraft &draft);
    void saveNext();

    ApiService &m_api;
    Session &m_session;

    int m_count = 50;
    bool m_remember = true;
    std::optional<QList<Row>> m_rows;
    StreamHandle m_sub;
    bool m_streaming = false;
    QString m_notes;
    std::optional<double> m_bulkMargin;
    std::optional<QString> m_error;
    bool m_saving = false;
    std::optional<int> m_progress;
    QList<int> m_queue;
    int m_added = 0;
    int m_failed = 0;
    CallHandle m_update;
    CallHandle m_saveCall;

    Button *m_all = nullptr;
    Button *m_none = nullptr;
    QWidget *m_form = nullptr;
    TextLabel *m_typeLabel = nullptr;
    TextField *m_typeCtrl = nullptr;
    TickBox *m_rememberBox = nullptr;
    TextLabel *m_countLabel = nullptr;
    ChipBar *m_countChips = nullptr;
    TextLabel *m_briefLabel = nullptr;
    QPlainTextEdit *m_briefCtrl = nullptr;
    NoticeBox *m_formError = nullptr;
    Button *m_proposeButton = nullptr;

    QWidget *m_review = nullptr;
    QWidget *m_waiting = nullptr;
    TextLabel *m_waitingText = nullptr;
    TextLabel *m_nothing = nullptr;
    QWidget *m_list = nullptr;
    NoticeBox *m_notesBox = nullptr;
    TextLabel *m_selected = nullptr;
    Button *m_marginAll = nullptr;
    QVBoxLayout *m_rowsBox = nullptr;
    QList<QWidget *> m_rowWidgets;
    QWidget *m_tailSpinner = nullptr;

    QWidget *m_saveBar = nullptr;
    NoticeBox *m_saveError = nullptr;
    Button *m_saveButton = nullptr;
};
