/*
 * Fills a shop's price list from the assistant's proposals: the user says what the shop sells,
 * reviews the products that stream in, and adds the ticked ones. The optional m_rows decides the
 * stage: without a value the form shows, with one, even an empty list, the review does. propose()
 * opens that list and leads to openStream(), whose callbacks append rows, set the notes and end
 * the wait. save() then fixes a queue of row indexes, and saveNext() sends it one product after
 * another until it finishes the screen. Handlers change the members and call render(), which draws
 * the widgets from them again.
 */
#include "screens/products/catalogue_ai_screen.h"

#include "api/api_service.h"
#include "api/books_api.h"
#include "api/error_text.h"
#include "api/products_api.h"
#include "api/session.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "core/typed_number.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "shell/refusal_room.h"
#include "ui/dictate_button.h"
#include "ui/keep_room.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/chip_bar.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/kit/tick_box.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used twice on purpose: propose() shows it as the error, and render() passes it to
// keepRefusalRoom() so the room held matches the words that may appear there.
QString catalogueShopUnnamed() {
    return tr2(QStringLiteral("Dinos qué vende la tienda — una lista de abarrotes en una ferretería no sirve."),
               QStringLiteral("Say what the shop sells — a grocer's list in a hardware shop is no use."));
}

// The position in this list is the chip's index, and setupForm() names the chips by hand in the
// same order. Adding or moving a count means changing those names too.
const QList<int> kCatalogueCounts{25, 50, 100, 200};
constexpr int kCatalogueBriefMinHeight = 64;  // about two lines of the brief
constexpr int kCatalogueBriefMaxHeight = 110; // about four
constexpr int kCatalogueDialogButtonWidth = 110;

QString catalogueSparkle() { return QStringLiteral("auto_awesome"); }

// Made with an empty text, since retranslate() writes the words in the current language. The name
// is the object name, not something the user sees.
TextLabel *catalogueCaption(const QString &name, QWidget *parent) {
    auto *label = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// Cancel and a filled confirm, right-aligned, as every dialog ends.
QHBoxLayout *catalogueDialogButtons(QWidget *dialog, const QString &confirmText, const QString &prefix,
                                    std::function<void()> confirm) {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    row->addStretch();
    auto *cancel = new Button(tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")), Button::Kind::Text, dialog);
    cancel->setObjectName(prefix + QStringLiteral("Cancel"));
    row->addWidget(cancel);
    auto *ok = new Button(confirmText, Button::Kind::Primary, dialog);
    ok->setObjectName(prefix + QStringLiteral("Confirm"));
    ok->setCompact(true);
    ok->setMinimumWidth(kCatalogueDialogButtonWidth);
    ok->setDefault(true);
    row->addWidget(ok);
    // Cancel finishes with no answer. The screen tests the type or the size of what comes back, so
    // a cancelled dialog changes no row.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] {
        if (Navigator *nav = Navigator::of(dialog))
            nav->finish(dialog);
    });
    // The confirm handler has to close the dialog itself. That lets the price dialog stay open
    // when an amount can't be read. The dialog is the connection's context, so the handler goes
    // when the dialog does.
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(confirm));
    return row;
}

// Hands back two things: the dialog as the result and its layout through column, to which the
// caller adds its fields and then the buttons. The dialog has no parent yet; it is given to
// Navigator::showDialog() once built.
QWidget *catalogueDialogFrame(const QString &name, const QString &title, QVBoxLayout *&column) {
    auto *dialog = new QWidget;
    dialog->setObjectName(name);
    column = new QVBoxLayout(dialog);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSectionGap);
    auto *heading = new TextLabel(title, TextStyle::Title, ColorRole::Text, dialog);
    heading->setWordWrap(true);
    column->addWidget(heading);
    return dialog;
}

// The input hint picks a number keyboard where there is an on-screen one; it does not filter what
// is typed or pasted. The text therefore still has to be parsed by whoever takes the answer.
TextField *catalogueNumberField(QWidget *dialog, const QString &name, const QString &label, const QString &text) {
    auto *field = new TextField(label, dialog);
    field->setName(name);
    field->edit()->setText(text);
    field->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// The zero timer waits for control to return to the event loop, so the focus is set after the
// dialog has been put up and not while it is being built. With the edit as context, nothing runs
// if it is deleted first. Selecting the text lets the first key replace the suggested value.
void catalogueFocusLater(TextField *field) {
    QTimer::singleShot(0, field->edit(), [edit = field->edit()] {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    });
}

QWidget *cataloguePercentSuffix(QWidget *parent) {
    return new TextLabel(QStringLiteral("%"), TextStyle::BodyStrong, ColorRole::Muted, parent);
}

// The dialog of "Margin on all": answers the typed text, or nothing.
QWidget *catalogueMarginAllDialog() {
    QVBoxLayout *column = nullptr;
    QWidget *dialog = catalogueDialogFrame(
        QStringLiteral("marginAllDialog"),
        tr2(QStringLiteral("Aplicar un margen a los marcados"), QStringLiteral("Apply a margin to the ticked ones")),
        column);
    TextField *field = catalogueNumberField(dialog, QStringLiteral("marginAllInput"),
                                            tr2(QStringLiteral("Margen"), QStringLiteral("Margin")),
                                            QStringLiteral("40"));
    field->setTrailing(cataloguePercentSuffix(field));
    column->addWidget(field);
    auto *note = new TextLabel(tr2(QStringLiteral("Precio de venta = costo + este margen. Las filas sin costo se dejan "
                                                  "como están."),
                                   QStringLiteral("Sale price = cost + this margin. Rows with no cost are left alone.")),
                               TextStyle::Small, ColorRole::Muted, dialog);
    note->setWordWrap(true);
    column->addWidget(note);
    // Gives back the raw text. Whether it is a usable margin is decided in applyMarginToAll(), so
    // this dialog closes on unreadable text as well. The Apply button and the field's own submit
    // share this handler.
    auto answer = [dialog, field] {
        if (Navigator *nav = Navigator::of(dialog))
            nav->finish(dialog, field->edit()->text());
    };
    column->addLayout(catalogueDialogButtons(dialog, tr2(QStringLiteral("Aplicar"), QStringLiteral("Apply")),
                                             QStringLiteral("marginAll"), answer));
    QObject::connect(field, &TextField::submitted, dialog, answer);
    catalogueFocusLater(field);
    return dialog;
}

// The price dialog of one row: the three fields follow each other while typed;
// answers {cost text, sale text}, or nothing.
QWidget *cataloguePriceDialog(const CatalogueAiScreen::Row &row) {
    // The fields are filled from the row here and the row is not touched again: what the user
    // types reaches it through editPrices() after Save. The margin is worked out from the two
    // prices and is not part of the answer.
    QVBoxLayout *column = nullptr;
    QWidget *dialog = catalogueDialogFrame(QStringLiteral("priceDialog"), row.draft.name, column);
    TextField *cost = catalogueNumberField(dialog, QStringLiteral("priceCost"),
                                           tr2(QStringLiteral("Precio de costo"), QStringLiteral("Cost price")),
                                           row.cost.fixedText());
    TextField *margin = catalogueNumberField(dialog, QStringLiteral("priceMargin"),
                                             tr2(QStringLiteral("Margen"), QStringLiteral("Margin")),
                                             CatalogueAiScreen::marginOf(row.price, row.cost));
    margin->setTrailing(cataloguePercentSuffix(margin));
    TextField *sale = catalogueNumberField(dialog, QStringLiteral("priceSale"),
                                           tr2(QStringLiteral("Precio de venta"), QStringLiteral("Sale price")),
                                           row.price.fixedText());
    column->addWidget(cost);
    column->addWidget(margin);
    column->addWidget(sale);
    // Save refuses text that is no amount under its field: the lines keep
    // their room, so the dialog keeps its size and Save stays under the pointer.
    for (TextField *f : {cost, sale})
        f->keepRoomFor({AppLocalizations::current().unreadableAmount()});
    // textEdited only: a value written here does not start the rule again.
    auto saleFromMargin = [cost, margin, sale](bool needMargin) {
        // Cost and margin lead to the sale price: cost 10.00 with margin 40 writes 14.00. A cost
        // that is missing, unreadable or zero leaves the sale field as it is.
        const std::optional<qint64> c = typedCents(cost->edit()->text());
        const double m = typedNumber(margin->edit()->text());
        // needMargin is set when the cost is being typed: with no margin above zero, the sale
        // price already there is kept and not pulled down to the cost. Typing in the margin field
        // itself has no such limit, so cost 10.00 with margin 0 gives a sale of 10.00.
        if (c && *c > 0 && (!needMargin || m > 0))
            sale->edit()->setText(CatalogueAiScreen::withMargin(Cents(*c), m).fixedText());
    };
    QObject::connect(margin->edit(), &QLineEdit::textEdited, dialog, [saleFromMargin] { saleFromMargin(false); });
    QObject::connect(cost->edit(), &QLineEdit::textEdited, dialog, [saleFromMargin] { saleFromMargin(true); });
    // The other direction: a typed sale price changes the margin and leaves the cost alone. Cost
    // 10.00 and sale 15.00 show 50. If either amount can't be read the margin is cleared, so no
    // stale percentage stands beside the new price.
    QObject::connect(sale->edit(), &QLineEdit::textEdited, dialog, [cost, margin, sale] {
        const std::optional<qint64> c = typedCents(cost->edit()->text());
        const std::optional<qint64> p = typedCents(sale->edit()->text());
        margin->edit()->setText(c && p ? CatalogueAiScreen::marginOf(Cents(*p), Cents(*c)) : QString());
    });
    // Both prices read as amounts (a blank one keeps the row's), or the dialog stays with its errors.
    auto answer = [dialog, cost, sale] {
        bool readable = true;
        // Goes through both fields without stopping at the first bad one, so both errors show at
        // once. Setting an empty error clears the message of an earlier try.
        for (TextField *f : {cost, sale}) {
            const bool unreadable = isUnreadableMoney(f->text());
            f->setError(unreadable ? AppLocalizations::current().unreadableAmount() : QString());
            readable = readable && !unreadable;
        }
        if (!readable)
            return;
        // The order is part of the agreement with editPrices(): cost first, sale second, and
        // exactly two texts, since the count is how an answer is told from a cancel.
        if (Navigator *nav = Navigator::of(dialog))
            nav->finish(dialog, QStringList{cost->edit()->text(), sale->edit()->text()});
    };
    column->addLayout(catalogueDialogButtons(dialog, tr2(QStringLiteral("Guardar"), QStringLiteral("Save")),
                                             QStringLiteral("price"), answer));
    catalogueFocusLater(cost);
    return dialog;
}

// One proposed product: the tick, the texts and the price line, and the price dialog's button.
class CatalogueRowView : public QWidget {
public:
    // Draws what stays fixed for a proposal: name, description and category. The tick and the
    // price line are left for renderRow(), and the signals of the box and the button are connected
    // in addRow(), which knows the row's index.
    CatalogueRowView(const ProductDraft &draft, QWidget *parent) : QWidget(parent) {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, Metrics::kSpace8, 0, Metrics::kSpace8);
        line->setSpacing(Metrics::kSpace10);
        box = new TickBox(this);
        box->setObjectName(QStringLiteral("rowTick"));
        line->addWidget(box, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Metrics::kTextGap);
        auto *name = new TextLabel(draft.name, TextStyle::BodyStrong, ColorRole::Text, this);
        name->setObjectName(QStringLiteral("rowName"));
        name->setWordWrap(true);
        texts->addWidget(name);
        if (!draft.description.isEmpty()) {
            auto *description = new TextLabel(draft.description, TextStyle::Small, ColorRole::Muted, this);
            description->setWordWrap(true);
            // Caps the description at two lines plus two pixels: with a line spacing of 16 that is
            // 34 pixels. Longer text is cut off, so one wordy proposal does not push the others
            // far down.
            description->setMaximumHeight(2 * description->fontMetrics().lineSpacing() + 2);
            texts->addWidget(description);
        }
        if (!draft.category.isEmpty())
            texts->addWidget(new TextLabel(draft.category, TextStyle::Caption, ColorRole::Hint, this));
        prices = new TextLabel(QString(), TextStyle::Small, ColorRole::Primary, this);
        prices->setObjectName(QStringLiteral("rowPrices"));
        prices->setWordWrap(true);
        texts->addWidget(prices);
        line->addLayout(texts, 1);
        edit = new IconButton(QStringLiteral("edit"), QString(), this);
        edit->setObjectName(QStringLiteral("rowEdit"));
        line->addWidget(edit, 0, Qt::AlignVCenter);
    }
    // Open to the screen, which sets the tick, the price line, the tooltip and the enabled state
    // directly. It gets here by a static_cast from m_rowWidgets, so that list must hold nothing
    // but these views.
    TickBox *box;
    TextLabel *prices;
    IconButton *edit;
};

} // namespace

// ---- Numbers ------------------------------------------------------------------

Cents CatalogueAiScreen::withMargin(Cents cost, double margin) { return cost + cost.percent(margin); }

// The margin is counted on the cost, not on the sale price: price 14.00 and cost 10.00 give 40. It
// undoes withMargin() except for rounding to a whole percent, so 13.33 over 10.00 reads 33. A
// price below the cost gives a negative number, such as -20 for 8.00 over 10.00.
QString CatalogueAiScreen::marginOf(Cents price, Cents cost) {
    // Without a positive cost there is no percentage to give, and the division below would have
    // zero under it. Callers get an empty text.
    if (!(cost > 0))
        return QString();
    // A ratio of two amounts: a percent, no longer money.
    return QString::number(double((price - cost).hundredths()) / double(cost.hundredths()) * 100, 'f', 0);
}

// Takes a comma or a point as the decimal sign, whatever the system's language: "12,5" and "12.5"
// both give 12.5. A number with both signs, such as "1,234.5", turns into "1.234.5", fails to
// parse and gives the fallback.
double CatalogueAiScreen::parseNumber(const QString &text, double fallback) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The parser also accepts words such as "inf" and "nan"; the finite check sends those to the
    // fallback, so they can't get into a price.
    return ok && std::isfinite(v) ? v : fallback;
}

// ---- Opening --------------------------------------------------------------------

void CatalogueAiScreen::open(ApiService &api, Session &session, QWidget *from, QObject *context,
                             std::function<void(bool)> done) {
    // With no navigator around the calling widget nothing opens, and done is not called either.
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    // The screen's answer is true when at least one product was added, see saveNext(). An empty
    // answer converts to false.
    nav->push(new CatalogueAiScreen(api, session), context, [done = std::move(done)](const QVariant &result) {
        if (done)
            done(result.toBool());
    });
}

CatalogueAiScreen::CatalogueAiScreen(ApiService &api, Session &session, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("catalogueAiScreen"));
    body()->setSpacing(Metrics::kSpace10);
    m_all = new Button(QString(), Button::Kind::Text, this);
    m_all->setObjectName(QStringLiteral("tickAll"));
    connect(m_all, &QPushButton::clicked, this, [this] { tickAll(true); });
    appBar()->addWidget(m_all);
    m_none = new Button(QString(), Button::Kind::Text, this);
    m_none->setObjectName(QStringLiteral("tickNone"));
    connect(m_none, &QPushButton::clicked, this, [this] { tickAll(false); });
    appBar()->addWidget(m_none);
    setupForm();
    setupReview();
    setupSaveBar();
    // The captions and most buttons are built without words. retranslate() sets the fixed ones and
    // render() those that depend on the state, so a language change needs both. Between them they
    // touch widgets from the form, the review and the save bar, which is why the three setup calls
    // come first.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    // The assistant's proposals are input too: they took a while to come.
    LeaveGuard *guard = Navigator::guardLeave(this, [] {
        return LeaveQuestion::forNew(tr2(QStringLiteral("¿Descartar la propuesta del catálogo?"),
                                         QStringLiteral("Discard the proposed catalogue?")));
    });
    // Looks at m_rows when the question comes up, not when the rule is set. An empty list, still
    // waiting or with nothing new in it, does not raise the question by itself.
    guard->setRule([this, guard] { return guard->typed() || (m_rows && !m_rows->isEmpty()); });
}

void CatalogueAiScreen::setupForm() {
    m_form = new QWidget(this);
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace10);
    m_typeLabel = catalogueCaption(QStringLiteral("typeLabel"), m_form);
    column->addWidget(m_typeLabel);
    m_typeCtrl = new TextField(QString(), m_form);
    m_typeCtrl->setName(QStringLiteral("businessType"));
    // Starts from the business type stored in the active book. propose() compares the text with
    // that same value, so leaving it unchanged causes no update of the book.
    if (const auto book = m_session.activeIssueToTrack())
        m_typeCtrl->edit()->setText(book->businessType.value_or(QString()));
    connect(m_typeCtrl, &TextField::submitted, this, &CatalogueAiScreen::propose);
    column->addWidget(m_typeCtrl);
    m_rememberBox = new TickBox(m_form);
    m_rememberBox->setObjectName(QStringLiteral("rememberType"));
    m_rememberBox->setChecked(m_remember);
    connect(m_rememberBox, &QAbstractButton::toggled, this, [this](bool on) { m_remember = on; });
    column->addWidget(m_rememberBox);
    m_countLabel = catalogueCaption(QStringLiteral("countLabel"), m_form);
    column->addWidget(m_countLabel);
    QStringList labels;
    for (int c : kCatalogueCounts)
        labels << QString::number(c);
    m_countChips = new ChipBar(labels, m_form);
    m_countChips->setObjectName(QStringLiteral("countChips"));
    m_countChips->setChipNames(
        {QStringLiteral("count25"), QStringLiteral("count50"), QStringLiteral("count100"), QStringLiteral("count200")});
    // Set before the signal is connected, so the first selection does not write back to m_count.
    // m_count has to be one of kCatalogueCounts, or indexOf() gives -1 and no chip matches it.
    m_countChips->setCurrentIndex(int(kCatalogueCounts.indexOf(m_count)));
    // An index outside the list, such as -1 for no chip, keeps the count chosen before.
    connect(m_countChips, &ChipBar::currentChanged, this,
            [this](int i) { m_count = kCatalogueCounts.value(i, m_count); });
    column->addWidget(m_countChips);
    m_briefLabel = catalogueCaption(QStringLiteral("briefLabel"), m_form);
    column->addWidget(m_briefLabel);
    m_briefCtrl = new QPlainTextEdit(m_form);
    m_briefCtrl->setObjectName(QStringLiteral("brief"));
    m_briefCtrl->setMinimumHeight(kCatalogueBriefMinHeight);
    m_briefCtrl->setMaximumHeight(kCatalogueBriefMaxHeight);
    column->addWidget(new DictateButton(m_briefCtrl, true, m_form));
    column->addWidget(m_briefCtrl);
    m_formError = new NoticeBox(NoticeBox::Tone::Danger, m_form);
    m_formError->setObjectName(QStringLiteral("formError"));
    keepRoomWhenHidden(m_formError);
    column->addWidget(m_formError);
    m_proposeButton = new Button(QString(), Button::Kind::Gradient, m_form);
    m_proposeButton->setObjectName(QStringLiteral("propose"));
    m_proposeButton->setIconName(catalogueSparkle());
    connect(m_proposeButton, &QPushButton::clicked, this, &CatalogueAiScreen::propose);
    column->addWidget(m_proposeButton);
    body()->addWidget(m_form);
    // Unlike in the dialogs the text is not selected: the business type may be filled in from the
    // book, and the first key should not wipe it.
    QTimer::singleShot(0, m_typeCtrl->edit(), [edit = m_typeCtrl->edit()] { edit->setFocus(Qt::OtherFocusReason); });
}

// Builds three blocks of which render() shows one at a time: the wait before the first row, the
// message that nothing new came, and the list itself.
void CatalogueAiScreen::setupReview() {
    m_review = new QWidget(this);
    auto *column = new QVBoxLayout(m_review);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace10);

    m_waiting = new QWidget(m_review);
    auto *wait = new QVBoxLayout(m_waiting);
    wait->setContentsMargins(0, Metrics::kSpace40, 0, 0);
    wait->setSpacing(Metrics::kSpace14);
    wait->addWidget(new Spinner(32, ColorRole::Primary, m_waiting), 0, Qt::AlignHCenter);
    m_waitingText = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, m_waiting);
    m_waitingText->setAlignment(Qt::AlignCenter);
    m_waitingText->setWordWrap(true);
    wait->addWidget(m_waitingText);
    column->addWidget(m_waiting);

    m_nothing = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, m_review);
    m_nothing->setObjectName(QStringLiteral("nothingNew"));
    m_nothing->setAlignment(Qt::AlignCenter);
    m_nothing->setWordWrap(true);
    m_nothing->setContentsMargins(0, Metrics::kSpace40, 0, 0);
    column->addWidget(m_nothing);

    m_list = new QWidget(m_review);
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(Metrics::kSpace10);
    m_notesBox = new NoticeBox(NoticeBox::Tone::Info, m_list);
    m_notesBox->setObjectName(QStringLiteral("notes"));
    list->addWidget(m_notesBox);
    auto *head = new QHBoxLayout;
    m_selected = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Text, m_list);
    m_selected->setObjectName(QStringLiteral("selectedCount"));
    head->addWidget(m_selected, 1);
    m_marginAll = new Button(QString(), Button::Kind::Outline, m_list);
    m_marginAll->setObjectName(QStringLiteral("marginAll"));
    m_marginAll->setIconName(QStringLiteral("percent"));
    m_marginAll->setCompact(true);
    connect(m_marginAll, &QPushButton::clicked, this, &CatalogueAiScreen::askMarginForAll);
    head->addWidget(m_marginAll);
    list->addLayout(head);
    // A layout of its own for the rows, so addRow() can append to it and each new row still lands
    // below the heading and above the tail spinner.
    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setSpacing(0);
    list->addLayout(m_rowsBox);
    // Sits inside m_list, so it shows while more rows are expected after the first. Before that
    // the large spinner of m_waiting does the job.
    m_tailSpinner = new Spinner(20, ColorRole::Primary, m_list);
    m_tailSpinner->setObjectName(QStringLiteral("tailSpinner"));
    list->addWidget(m_tailSpinner, 0, Qt::AlignHCenter);
    column->addWidget(m_list);
    body()->addWidget(m_review);
    // The stretch comes after both the form and the review and holds the visible one at the top.
    // This relies on setupForm() having added its part to the body before.
    body()->addStretch(1);
}

// The bar goes in as the page's footer, apart from the rows in the body. It carries its own error
// box, because the one in the form is hidden as soon as there is a list.
void CatalogueAiScreen::setupSaveBar() {
    m_saveBar = new QWidget;
    auto *column = new QVBoxLayout(m_saveBar);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace8, Metrics::kPageSide, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace8);
    m_saveError = new NoticeBox(NoticeBox::Tone::Danger, m_saveBar);
    m_saveError->setObjectName(QStringLiteral("saveError"));
    keepRoomWhenHidden(m_saveError);
    column->addWidget(m_saveError);
    m_saveButton = new Button(QString(), Button::Kind::Primary, m_saveBar);
    m_saveButton->setObjectName(QStringLiteral("addProducts"));
    connect(m_saveButton, &QPushButton::clicked, this, &CatalogueAiScreen::save);
    column->addWidget(m_saveButton);
    setFooter(m_saveBar);
}

// Sets the words that do not depend on the state. Texts with counts, the title and the price lines
// are written by render(), which has to follow for the new language to reach them.
void CatalogueAiScreen::retranslate() {
    m_all->setText(tr2(QStringLiteral("Todos"), QStringLiteral("All")));
    m_none->setText(tr2(QStringLiteral("Ninguno"), QStringLiteral("None")));
    m_typeLabel->setText(tr2(QStringLiteral("¿Qué vende la tienda?"), QStringLiteral("What does the shop sell?")));
    m_typeCtrl->setPlaceholder(tr2(QStringLiteral("ej. abarrotes, ferretería, farmacia, repuestos de moto"),
                                   QStringLiteral("e.g. groceries, hardware, pharmacy, motorbike parts")));
    m_rememberBox->setText(
        tr2(QStringLiteral("Recordar esto para la próxima"), QStringLiteral("Remember this for next time")));
    m_countLabel->setText(tr2(QStringLiteral("Cuántos artículos"), QStringLiteral("How many articles")));
    m_briefLabel->setText(tr2(QStringLiteral("Algo más (opcional)"), QStringLiteral("Anything else (optional)")));
    m_briefCtrl->setPlaceholderText(tr2(QStringLiteral("ej. solo lo que más rota, sin licores"),
                                        QStringLiteral("e.g. only what sells most, no alcohol")));
    m_proposeButton->setText(tr2(QStringLiteral("Proponer la lista"), QStringLiteral("Propose the list")));
    m_waitingText->setText(tr2(QStringLiteral("Proponiendo artículos… puede tardar un minuto."),
                               QStringLiteral("Proposing articles… this can take a minute.")));
    m_nothing->setText(tr2(QStringLiteral("No vino nada nuevo — todo lo propuesto ya está en tu lista."),
                           QStringLiteral("Nothing new came back — everything proposed is already in your list.")));
    m_marginAll->setText(tr2(QStringLiteral("Margen a todos"), QStringLiteral("Margin on all")));
    // Rows that came in under the former language need their tooltip again; addRow() sets it just
    // once, when the row is made.
    for (QWidget *w : m_rowWidgets)
        static_cast<CatalogueRowView *>(w)->edit->setToolTip(tr2(QStringLiteral("Precios"), QStringLiteral("Prices")));
}

// Taken off the navigator: deletion comes later, so answers arriving
// meanwhile must find the screen closed, and the stream ends now.
bool CatalogueAiScreen::isClosed() const {
    const Navigator *nav = Navigator::of(this);
    return !nav || nav->routeIndexOf(this) < 0;
}

void CatalogueAiScreen::hideEvent(QHideEvent *event) {
    Page::hideEvent(event);
    // Being hidden is not enough to end the stream: as long as the screen still has its route in
    // the navigator, the proposals keep coming in.
    if (isClosed())
        m_sub.close();
}

// ---- Drawing --------------------------------------------------------------------

int CatalogueAiScreen::tickedCount() const {
    // Counted from the rows each time and not kept in a member, so it can't drift from the ticks.
    // Without a list it is 0.
    int n = 0;
    if (m_rows)
        for (const Row &r : *m_rows)
            n += r.ticked ? 1 : 0;
    return n;
}

// Works out every visible state from the members and keeps none of its own, so it can be called
// after each change and as often as needed. A new state belongs in a member that is read here, not
// in a widget set from a handler.
void CatalogueAiScreen::render() {
    const bool listed = m_rows.has_value();
    const int total = listed ? int(m_rows->size()) : 0;
    const int ticked = tickedCount();
    appBar()->setTitle(listed
                           ? tr2(QStringLiteral("Revisa la lista"), QStringLiteral("Review the list"))
                           : tr2(QStringLiteral("Llenar la lista de precios"), QStringLiteral("Stock the price list")));
    // All and None wait until the stream has ended, since rows arriving after a click on None
    // would come in ticked again. Single rows can be ticked while the stream runs.
    m_all->setVisible(listed && !m_streaming && !m_saving);
    m_none->setVisible(listed && !m_streaming && !m_saving);

    m_form->setVisible(!listed);
    // A refused proposal says why over the button just clicked, in the room
    // of what it may say, the assistant's own words among it: the button
    // stays under the pointer.
    keepRefusalRoom(m_formError->textLabel(), {catalogueShopUnnamed()});
    m_formError->setVisible(!listed && m_error.has_value());
    m_formError->setText(m_error.value_or(QString()));

    m_review->setVisible(listed);
    // With no rows the stream decides between two messages: still running shows the wait, ended
    // shows that nothing new came. From the first row on both give way to the list.
    m_waiting->setVisible(listed && total == 0 && m_streaming);
    m_nothing->setVisible(listed && total == 0 && !m_streaming);
    m_list->setVisible(listed && total > 0);
    m_notesBox->setVisible(!m_notes.isEmpty());
    m_notesBox->setText(m_notes);
    m_selected->setText(
        tr2(QStringLiteral("%1 de %2 marcados"), QStringLiteral("%1 of %2 selected")).arg(ticked).arg(total));
    // Available while rows are still coming: applyMarginToAll() remembers the margin and addRow()
    // uses it for the later ones.
    m_marginAll->setEnabled(!m_saving && ticked > 0);
    m_tailSpinner->setVisible(m_streaming);
    for (int i = 0; i < m_rowWidgets.size(); ++i)
        renderRow(i);

    m_saveBar->setVisible(listed && total > 0);
    // A list broken off says why over Add in the room kept for it: the bar
    // does not rise over the rows the user is ticking.
    keepRefusalRoom(m_saveError->textLabel());
    // m_error feeds this box and the one in the form, but they don't show together: the form's
    // needs the list to be absent, and this bar is hidden unless there are rows.
    m_saveError->setVisible(m_error.has_value());
    m_saveError->setText(m_error.value_or(QString()));
    // While saving, the first number counts the answers received, failures included, and the
    // second the length of the queue: after three answers out of 25 it reads "Adding 3 of 25…".
    m_saveButton->setText(
        m_saving ? tr2(QStringLiteral("Agregando %1 de %2…"), QStringLiteral("Adding %1 of %2…"))
                       .arg(m_progress.value_or(0))
                       .arg(m_queue.size())
                 : tr2(QStringLiteral("Agregar %1 productos"), QStringLiteral("Add %1 products")).arg(ticked));
    // Adding waits for the end of the stream, so the list can't grow once save() has taken its
    // queue. save() checks the same flags again.
    m_saveButton->setEnabled(!m_saving && !m_streaming && ticked > 0);
}

void CatalogueAiScreen::renderRow(int index) {
    // value() gives a null pointer for an index out of range, which the next check catches
    // together with a missing list.
    auto *view = static_cast<CatalogueRowView *>(m_rowWidgets.value(index));
    if (!view || !m_rows || index >= m_rows->size())
        return;
    const Row &row = m_rows->at(index);
    {
        // Without the block, each box changed by tickAll() would fire toggled, go through
        // setTicked() and start another full render() inside this one.
        const QSignalBlocker block(view->box);
        view->box->setChecked(row.ticked);
    }
    view->box->setEnabled(!m_saving);
    view->edit->setEnabled(!m_saving);
    QString line = tr2(QStringLiteral("Costo %1 · venta %2"), QStringLiteral("Cost %1 · sale %2"))
                       .arg(moneyInText(row.cost), moneyInText(row.price));
    // marginOf() is empty for a row without a cost, which would leave a bare percent sign at the
    // end of the line.
    if (row.cost > 0)
        line += QStringLiteral(" · ") + marginOf(row.price, row.cost) + QStringLiteral("%");
    view->prices->setText(line);
}

// ---- Proposing ------------------------------------------------------------------

void CatalogueAiScreen::propose() {
    // A list already open, even an empty one, means a proposal is under way or under review. This
    // stops a second stream when the field's submit and the button come close together.
    if (m_rows || m_saving)
        return;
    const QString type = m_typeCtrl->edit()->text().trimmed();
    if (type.isEmpty()) {
        Haptics::light();
        m_error = catalogueShopUnnamed();
        render();
        return;
    }
    const QString brief = m_briefCtrl->toPlainText().trimmed();
    // Clears what a failed attempt may have left, then opens an empty list. That switches the
    // screen from the form to the review before any answer is there.
    m_error.reset();
    m_notes.clear();
    m_rows = QList<Row>{};
    m_bulkMargin.reset();
    // Counted as streaming from here, so the wait shows while the book is updated.
    m_streaming = true;
    render();
    const auto book = m_session.activeIssueToTrack();
    const QString current = book ? book->businessType.value_or(QString()) : QString();
    // The book is updated only if the user wants the type remembered and it differs from the
    // stored one. Without an active book the stored type counts as empty, so a typed one is sent
    // for storing.
    if (!m_remember || type == current) {
        openStream(type, brief);
        return;
    }
    // Only the business type is filled in. The stream is opened from the answer to this call, not
    // beside it, so the proposal starts after the update has succeeded or failed.
    IssueToTrackChanges changes;
    changes.businessType = type;
    QPointer<CatalogueAiScreen> self(this);
    // Storing it may fail quietly: the proposal goes on either way.
    m_update = m_api.books().updateIssueToTrack(changes, this, [self, type, brief](Result<void>) {
        if (self)
            self->openStream(type, brief);
    });
}

void CatalogueAiScreen::openStream(const QString &type, const QString &brief) {
    QPointer<CatalogueAiScreen> self(this);
    // The handle stays in m_sub so hideEvent() can close the stream when the screen is taken off.
    // Each callback also checks that the screen exists and is open, because an answer may arrive
    // between leaving and deletion.
    m_sub = m_api.products().draftCatalogueStream(
        brief, type, m_count, this,
        [self](ProductDraft draft) {
            if (self && !self->isClosed())
                self->addRow(draft);
        },
        [self](QString notes) {
            if (!self || self->isClosed())
                return;
            self->m_notes = notes;
            self->render();
        },
        [self](std::optional<CallError> error) {
            if (!self || self->isClosed())
                return;
            self->m_streaming = false;
            if (error) {
                self->m_error = errorText(*error);
                // An error before the first row drops the empty list, which brings back the form
                // with the message over its button, ready for another try. If 30 rows had arrived,
                // they stay and can still be added, and the message shows over Add.
                if (self->m_rows && self->m_rows->isEmpty())
                    self->m_rows.reset();
            }
            self->render();
            // Sent last, after an error as well, so a listener finds the flags set and the widgets
            // drawn.
            emit self->streamEnded();
        });
}

void CatalogueAiScreen::addRow(const ProductDraft &draft) {
    if (!m_rows)
        return;
    // Each proposal starts ticked, with the assistant's prices copied beside the draft. Later
    // edits change the row's price and cost and leave the draft as it came.
    Row row{draft, true, draft.salePrice, draft.costPrice};
    // A margin applied while the stream was running holds for later rows too. With 40 applied, a
    // draft with cost 10.00 and sale 12.00 comes in at 14.00; a draft without a cost keeps its own
    // sale price.
    if (m_bulkMargin && row.cost > 0)
        row.price = withMargin(row.cost, *m_bulkMargin);
    m_rows->append(row);
    // The handlers below keep this number, and m_rowWidgets and m_queue rely on it too. It stays
    // right because rows are appended and not removed or reordered; taking one out would make the
    // later rows' handlers point at the wrong product.
    const int index = int(m_rows->size()) - 1;
    auto *view = new CatalogueRowView(draft, m_list);
    view->setObjectName(QStringLiteral("row_%1").arg(index));
    view->edit->setToolTip(tr2(QStringLiteral("Precios"), QStringLiteral("Prices")));
    connect(view->box, &QAbstractButton::toggled, this, [this, index](bool on) { setTicked(index, on); });
    connect(view->edit, &QAbstractButton::clicked, this, [this, index] { editPrices(index); });
    m_rowsBox->addWidget(view);
    m_rowWidgets.append(view);
    render();
}

// ---- Review ---------------------------------------------------------------------

void CatalogueAiScreen::setTicked(int index, bool ticked) {
    // While saving, the ticks stay as they were when the queue was taken; a late click is dropped
    // here.
    if (!m_rows || index < 0 || index >= m_rows->size() || m_saving)
        return;
    (*m_rows)[index].ticked = ticked;
    render();
}

void CatalogueAiScreen::tickAll(bool ticked) {
    if (!m_rows || m_saving)
        return;
    // Changes all rows first and draws once at the end, with the boxes' signals blocked in
    // renderRow().
    for (Row &r : *m_rows)
        r.ticked = ticked;
    render();
}

void CatalogueAiScreen::askMarginForAll() {
    if (m_saving || tickedCount() == 0)
        return;
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    QPointer<CatalogueAiScreen> self(this);
    nav->showDialog(catalogueMarginAllDialog(), this, [self](const QVariant &result) {
        // A text, even an empty one, is an answer; anything else means the dialog was cancelled
        // and becomes nullopt.
        if (self)
            self->applyMarginToAll(result.typeId() == QMetaType::QString ? std::optional(result.toString())
                                                                         : std::nullopt);
    });
}

void CatalogueAiScreen::applyMarginToAll(const std::optional<QString> &typed) {
    if (!typed || !m_rows || m_saving)
        return;
    // The fallback of -1 joins unreadable text with negative margins, and both are dropped by the
    // next check. Zero is accepted and makes the sale price equal to the cost.
    const double m = parseNumber(*typed, -1);
    if (m < 0)
        return;
    // Kept for rows that are still to come, see addRow(). It is set even if no row below gets a
    // new price.
    m_bulkMargin = m;
    int n = 0;
    for (Row &r : *m_rows) {
        // Rows without a cost have nothing to add the margin to, and unticked ones keep their
        // price. The message counts the rows changed, not those ticked: 25 ticked with 5 lacking a
        // cost reports 20.
        if (r.ticked && r.cost > 0) {
            r.price = withMargin(r.cost, m);
            ++n;
        }
    }
    render();
    SnackBar::show(this, tr2(QStringLiteral("%1 precios recalculados"), QStringLiteral("%1 prices recalculated")).arg(n));
}

void CatalogueAiScreen::editPrices(int index) {
    if (!m_rows || index < 0 || index >= m_rows->size() || m_saving)
        return;
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    QPointer<CatalogueAiScreen> self(this);
    nav->showDialog(cataloguePriceDialog(m_rows->at(index)), this, [self, index](const QVariant &result) {
        // Checked again because the dialog was open in the meantime and the screen or its list may
        // have changed.
        if (!self || !self->m_rows || index >= self->m_rows->size() || self->m_saving)
            return;
        const QStringList texts = result.toStringList();
        if (texts.size() != 2)
            return;
        // Looked up by index only now: rows may have been appended while the dialog was open, and
        // that can move the list's storage, so a reference taken before would no longer hold.
        Row &row = (*self->m_rows)[index];
        const std::optional<qint64> price = typedCents(texts.at(1));
        const std::optional<qint64> cost = typedCents(texts.at(0));
        // A blank amount gives no value and keeps the row's price; the same goes for the cost. The
        // margin is not stored, as renderRow() works it out from these two.
        row.price = price ? Cents(*price) : row.price;
        row.cost = cost ? Cents(*cost) : row.cost;
        self->render();
    });
}

// ---- Adding ---------------------------------------------------------------------

void CatalogueAiScreen::save() {
    if (!m_rows || m_saving || m_streaming)
        return;
    m_queue.clear();
    // The queue holds indexes into m_rows, not copies: with rows 0, 2 and 3 ticked out of four it
    // is {0, 2, 3}. An empty queue returns before any state is changed.
    for (int i = 0; i < m_rows->size(); ++i)
        if (m_rows->at(i).ticked)
            m_queue << i;
    if (m_queue.isEmpty())
        return;
    // Set before render(), which then disables the boxes, the price buttons and Add. It stays set
    // for the rest of the run, which ends with saveNext() finishing the screen.
    m_saving = true;
    m_error.reset();
    m_progress = 0;
    m_added = 0;
    m_failed = 0;
    render();
    saveNext();
}

void CatalogueAiScreen::saveNext() {
    // The number of answers so far is also the position of the next product in the queue. Each
    // answer must therefore raise exactly one of the two counters, or a product would be sent
    // twice or skipped.
    const int sent = m_added + m_failed;
    if (sent >= m_queue.size()) {
        Navigator *nav = Navigator::of(this);
        const QString report =
            m_failed == 0
                ? tr2(QStringLiteral("Se agregaron %1 productos."), QStringLiteral("%1 products added.")).arg(m_added)
                : tr2(QStringLiteral("Se agregaron %1; %2 no se pudieron guardar."),
                      QStringLiteral("%1 added, %2 could not be saved."))
                      .arg(m_added)
                      .arg(m_failed);
        // The message is shown on the navigator and not on this screen, which is finished in the
        // next step. The answer is true if at least one product was stored, even when others
        // failed.
        if (nav) {
            SnackBar::show(nav, report);
            nav->finish(this, m_added > 0);
        }
        return;
    }
    const Row &row = m_rows->at(m_queue.at(sent));
    // Turns an empty text into no value, so the form tells a field the proposal left out from one
    // that has content.
    auto orNone = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
    ProductForm form;
    form.name = row.draft.name;
    form.description = orNone(row.draft.description);
    form.sku = orNone(row.draft.sku);
    form.category = orNone(row.draft.category);
    // The prices come from the row, with the user's edits and margins in them, and not from the
    // draft, which still has the assistant's.
    form.salePrice = row.price;
    form.costPrice = row.cost;
    QPointer<CatalogueAiScreen> self(this);
    // One at a time; once the screen is gone its callback never runs, so the rest is not sent.
    m_saveCall = m_api.products().saveProduct(form, this, [self](Result<Product> r) {
        if (!self || self->isClosed())
            return;
        if (r.ok()) {
            ++self->m_added;
            // Called for each stored product rather than once at the end, because the user may
            // leave with part of the queue done.
            Navigator::markChanged(self);
        } else {
            // A failure is counted and the queue goes on; the product is not tried again. With 25
            // queued and 2 refused, the report says 23 added and 2 not saved.
            ++self->m_failed;
        }
        self->m_progress = self->m_added + self->m_failed;
        self->render();
        // Starts the next call from the answer to the last one, so the products go out in the
        // order of the list. It comes after render() because with the queue used up it finishes
        // the screen.
        self->saveNext();
    });
}
