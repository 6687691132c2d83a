/*
 * Runs a book's deletion as a two-step sheet, from typed name to e-mailed code to the server's
 * counts. m_step, m_busy and m_error hold the state: the handlers change them and then call
 * render, which puts them on the widgets, while retranslate supplies the words. sendCode moves
 * from the warning to the code step, and deleteBook closes the sheet with a map that show turns
 * back into DeletedCounts. Answers that arrive after the sheet has lost its route are ignored.
 * confirmDelete wraps it all for the settings screen, adding the reload and the way back to the
 * first page.
 */
#include "screens/books/issue_to_track_delete_sheet.h"

#include "api/api_service.h"
#include "api/books_api.h"
#include "api/error_text.h"
#include "l10n/locale_controller.h"
#include "ui/icon.h"
#include "ui/keep_room.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Limits the input field only. The wording of deleteCodeTooShort and the six dots of the
// placeholder are written out separately and have to change with it.
constexpr int kCodeLength = 6;
// Shorter codes are refused on the device; anything from here on is the server's to judge.
constexpr int kMinCodeDigits = 4;
constexpr int kSummaryMs = 5000;

// Shown for fewer than four digits. render also reserves room for it before it is needed.
QString deleteCodeTooShort() {
    return tr2(QStringLiteral("Escribe los 6 dígitos del código."), QStringLiteral("Type the six digits of the code."));
}

// The sheet's result travels as a map of the server's keys.
QVariantMap countsMap(const DeletedCounts &c) {
    // countsFrom reads these same four keys. A key spelled differently on one side would not fail
    // there; its count would come back as 0.
    return {{QStringLiteral("transactions"), c.transactions},
            {QStringLiteral("sales"), c.sales},
            {QStringLiteral("tickets"), c.tickets},
            {QStringLiteral("files"), c.files}};
}

// The type tells a deletion from a cancel: Cancel closes with an invalid QVariant, which gives
// nullopt, while a map full of zeros is still a deletion.
std::optional<DeletedCounts> countsFrom(const QVariant &result) {
    if (result.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // The braces fill DeletedCounts by position, so the order of the four values matters as much
    // as their keys.
    const QVariantMap m = result.toMap();
    return DeletedCounts{m.value(QStringLiteral("transactions")).toLongLong(),
                         m.value(QStringLiteral("sales")).toLongLong(), m.value(QStringLiteral("tickets")).toLongLong(),
                         m.value(QStringLiteral("files")).toLongLong()};
}

// A button caption is read for "&" shortcuts; a book's name is shown as typed.
QString literalCaption(const QString &text) {
    // "Luz & Sol" becomes "Luz && Sol", which a button draws as "Luz & Sol" again.
    QString out = text;
    return out.replace(u'&', QStringLiteral("&&"));
}

// A box in the generated style sheet's tone: "danger" for a failure, "neutral" for facts.
QFrame *tintedBox(const char *name, const char *tone, QWidget *parent) {
    // The tone is set before the box is first shown, so the style sheet finds it when it first
    // styles the box; a property changed later would need the style applied again.
    auto *box = new QFrame(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setProperty("tone", QString::fromLatin1(tone));
    return box;
}

} // namespace

// The labels and buttons are created without words and get them from retranslate, reached here
// through onLanguageChange. That has to follow setupWarning and setupCode, because retranslate and
// render touch the widgets of both pages without checking for null.
IssueToTrackDeleteSheet::IssueToTrackDeleteSheet(ApiService &api, const QString &name, QWidget *parent)
    : QWidget(parent), m_api(api), m_name(name) {
    setObjectName(QStringLiteral("deleteBookSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace16);
    column->setSpacing(Metrics::kSectionGap);
    setupTop(column);
    m_warningPage = new QWidget(this);
    m_codePage = new QWidget(this);
    column->addWidget(m_warningPage);
    column->addWidget(m_codePage);
    setupWarning();
    setupCode();
    onLanguageChange(this, [this] { retranslate(); });
    render();
}

// The title and the error box sit above both pages, so one box serves the failures of either step
// and keeps its place when the step changes.
void IssueToTrackDeleteSheet::setupTop(QVBoxLayout *column) {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    auto *bin = new IconTile(QStringLiteral("delete_outline"), ColorRole::Danger, ColorRole::DangerTint, Metrics::kLeadLarge, this);
    bin->setRound(true);
    row->addWidget(bin);
    m_title = new TextLabel({}, TextStyle::TitleMedium, ColorRole::Text, this);
    m_title->setWordWrap(true);
    row->addWidget(m_title, 1);
    column->addLayout(row);

    m_errorBox = tintedBox("deleteBookErrorBox", "danger", this);
    auto *errorLine = new QHBoxLayout(m_errorBox);
    errorLine->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    m_errorText = new TextLabel({}, TextStyle::Small, ColorRole::Danger, m_errorBox);
    m_errorText->setObjectName(QStringLiteral("deleteBookError"));
    // Plain text keeps a message holding "<" or a tag as typed; a label left to detect the format
    // could take it for markup.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    errorLine->addWidget(m_errorText);
    // Works with keepRoomFor in render: the label is sized for the longest expected message, and
    // the hidden box goes on holding that space.
    keepRoomWhenHidden(m_errorBox);
    column->addWidget(m_errorBox);
}

void IssueToTrackDeleteSheet::setupWarning() {
    auto *column = new QVBoxLayout(m_warningPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace12);
    m_warningText = new TextLabel({}, TextStyle::Body, ColorRole::Text, m_warningPage);
    m_warningText->setObjectName(QStringLiteral("deleteBookWarning"));
    m_warningText->setTextFormat(Qt::PlainText);
    m_warningText->setWordWrap(true);
    column->addWidget(m_warningText);

    QFrame *goes = tintedBox("deleteBookGoes", "neutral", m_warningPage);
    auto *lines = new QVBoxLayout(goes);
    lines->setContentsMargins(Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace14, Metrics::kSpace12);
    lines->setSpacing(Metrics::kSpace8);
    // Each line starts empty; retranslate fills the labels by their index in m_goesLines.
    for (int i = 0; i < 4; ++i) {
        auto *line = new QHBoxLayout;
        line->setSpacing(Metrics::kSpace10);
        line->addWidget(new IconView(QStringLiteral("remove"), Metrics::kIconSmall, ColorRole::Muted, goes), 0, Qt::AlignTop);
        auto *text = new TextLabel({}, TextStyle::Small, ColorRole::Text, goes);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        lines->addLayout(line);
        m_goesLines.append(text);
    }
    column->addWidget(goes);

    m_typeCaption = new TextLabel({}, TextStyle::Overline, ColorRole::Muted, m_warningPage);
    column->addWidget(m_typeCaption);
    auto *field = new TextField({}, m_warningPage);
    field->setName(QStringLiteral("deleteBookConfirmName"));
    // The hint shows what to type but is not part of the field's text, so nameMatches does not see
    // it.
    field->setPlaceholder(m_name);
    m_confirmEdit = field->edit();
    // The name is typed as it is written: no suggestions or corrections.
    m_confirmEdit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    column->addWidget(field);
    // Each keystroke re-evaluates whether the code may be requested. The code page's widgets are
    // still null at this point, so setting text in this field before setupCode has run would crash
    // in render.
    connect(m_confirmEdit, &QLineEdit::textChanged, this, &IssueToTrackDeleteSheet::render);

    m_sendCode = new Button({}, Button::Kind::Danger, m_warningPage);
    m_sendCode->setObjectName(QStringLiteral("deleteBookSendCode"));
    column->addWidget(m_sendCode);
    m_cancelWarning = new Button({}, Button::Kind::Text, m_warningPage);
    m_cancelWarning->setObjectName(QStringLiteral("deleteBookCancel"));
    column->addWidget(m_cancelWarning, 0, Qt::AlignHCenter);

    // Only the button starts the request; Enter in the name field is not connected to it.
    connect(m_sendCode, &QPushButton::clicked, this, &IssueToTrackDeleteSheet::sendCode);
    connect(m_cancelWarning, &QPushButton::clicked, this, [this] { closeWith({}); });
}

void IssueToTrackDeleteSheet::setupCode() {
    auto *column = new QVBoxLayout(m_codePage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSectionGap);
    m_codeText = new TextLabel({}, TextStyle::Body, ColorRole::Text, m_codePage);
    m_codeText->setObjectName(QStringLiteral("deleteBookSentTo"));
    m_codeText->setTextFormat(Qt::PlainText);
    m_codeText->setWordWrap(true);
    column->addWidget(m_codeText);

    m_codeEdit = new QLineEdit(m_codePage);
    m_codeEdit->setObjectName(QStringLiteral("deleteBookCode"));
    m_codeEdit->setAlignment(Qt::AlignCenter);
    m_codeEdit->setMaxLength(kCodeLength);
    // Starting the range at 0 matters: QLineEdit emits returnPressed only for acceptable input, so
    // with exactly six digits required, Enter on "123" would do nothing. This way it reaches
    // deleteBook, which explains the problem. A paste such as "12a4" is refused whole.
    m_codeEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kCodeLength)), m_codeEdit));
    m_codeEdit->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont big = themeFont(TextStyle::Headline);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    m_codeEdit->setFont(big);
    m_codeEdit->setMinimumHeight(60);
    column->addWidget(m_codeEdit);
    connect(m_codeEdit, &QLineEdit::returnPressed, this, &IssueToTrackDeleteSheet::deleteBook);

    m_delete = new Button({}, Button::Kind::Danger, m_codePage);
    m_delete->setObjectName(QStringLiteral("deleteBookConfirm"));
    // A long name is cut to the button's width instead of widening the sheet.
    m_delete->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The button's width is known only once the layout has set it, so eventFilter fits the caption
    // again at each resize.
    m_delete->installEventFilter(this);
    column->addWidget(m_delete);
    m_cancelCode = new Button({}, Button::Kind::Text, m_codePage);
    m_cancelCode->setObjectName(QStringLiteral("deleteBookCancelCode"));
    column->addWidget(m_cancelCode, 0, Qt::AlignHCenter);

    connect(m_delete, &QPushButton::clicked, this, &IssueToTrackDeleteSheet::deleteBook);
    connect(m_cancelCode, &QPushButton::clicked, this, [this] { closeWith({}); });
}

// Sets the texts anew from the current language, m_name and m_email, so it can run at any time
// after construction. It leaves the step, the typed text and an error already on show as they are.
void IssueToTrackDeleteSheet::retranslate() {
    m_title->setText(
        tr2(QStringLiteral("Eliminar este asunto a controlar"), QStringLiteral("Delete this issue to track")));
    m_warningText->setText(tr2(QStringLiteral("Vas a eliminar «%1» para siempre. Con él se va todo esto:"),
                               QStringLiteral("You are about to delete “%1” for good. This goes with it:"))
                               .arg(m_name));
    const QStringList goes{
        tr2(QStringLiteral("Los ingresos y gastos, con sus fotos"),
            QStringLiteral("The income and expenses, with their photographs")),
        tr2(QStringLiteral("Los productos, las ventas y las facturas"),
            QStringLiteral("The products, the sales and the invoices")),
        tr2(QStringLiteral("Los eventos, sus tickets y las deudas"),
            QStringLiteral("The events, their tickets and the debts")),
        tr2(QStringLiteral("Los clientes y las personas invitadas al libro"),
            QStringLiteral("The customers and anybody invited to the book")),
    };
    // The loop runs over the labels, so goes needs at least as many entries as setupWarning made
    // lines: a shorter list would be read past its end, and a fifth entry would not show.
    for (int i = 0; i < m_goesLines.size(); ++i)
        m_goesLines[i]->setText(goes[i]);
    m_typeCaption->setText(
        tr2(QStringLiteral("ESCRIBE EL NOMBRE PARA CONFIRMAR"), QStringLiteral("TYPE THE NAME TO CONFIRM")));
    m_sendCode->setCaption(tr2(QStringLiteral("Enviarme el código"), QStringLiteral("Send me the code")));
    const QString cancel = tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel"));
    m_cancelWarning->setCaption(cancel);
    m_cancelCode->setCaption(cancel);
    // m_email is empty until sendCode succeeds. The code page is hidden until then, and sendCode
    // calls retranslate again once the address is known.
    m_codeText->setText(tr2(QStringLiteral("Te mandamos un código a %1. Escríbelo aquí para terminar."),
                            QStringLiteral("We sent a code to %1. Type it here to finish."))
                            .arg(m_email));
    m_codeEdit->setPlaceholderText(QStringLiteral("••••••"));
    refreshDeleteCaption();
}

QString IssueToTrackDeleteSheet::deleteCaption() const {
    return tr2(QStringLiteral("Eliminar «%1»"), QStringLiteral("Delete “%1”")).arg(m_name);
}

// A button 320 wide leaves 320 - 48 = 272 for the text; below 88 the floor of 40 applies. The new
// caption cannot change the button's width, since its horizontal size policy ignores the size
// hint, so a resize does not set off another one.
void IssueToTrackDeleteSheet::refreshDeleteCaption() {
    // Room left for the text inside the button's padding.
    const int room = std::max(40, m_delete->width() - 48);
    // Cut first, then escaped: the other way round, doubled ampersands would be measured as two
    // characters and a pair could be split at the cut. The tooltip keeps the whole name.
    m_delete->setCaption(literalCaption(m_delete->fontMetrics().elidedText(deleteCaption(), Qt::ElideRight, room)));
    m_delete->setToolTip(deleteCaption());
}

// Only listens: the event goes on to the base class, so the button still handles its own resize.
// The width is already the new one when the event arrives.
bool IssueToTrackDeleteSheet::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_delete && event->type() == QEvent::Resize)
        refreshDeleteCaption();
    return QWidget::eventFilter(watched, event);
}

int IssueToTrackDeleteSheet::heightForWidth(int width) const {
    // Measured at the width left beside the sheet's scroll bar: a height that
    // is only just enough would bring the bar in, which narrows the text,
    // wraps it once more and keeps the bar for good.
    constexpr int kScrollBarRoom = 10;
    // For a width of 400 the text is measured at 390, which can only make the answer the same or
    // taller.
    return layout()->totalHeightForWidth(width - kScrollBarRoom);
}

// Case and outer spaces are forgiven: " mi TIENDA " matches "Mi tienda". Accents and inner spaces
// count, so "Cafe" does not match "Café".
bool IssueToTrackDeleteSheet::nameMatches() const {
    return m_confirmEdit->text().trimmed().toLower() == m_name.trimmed().toLower();
}

// Sets the widgets from m_step, m_busy and m_error without looking at what they showed before, so
// a handler changes the fields first and calls this once afterwards.
void IssueToTrackDeleteSheet::render() {
    // A refusal comes in the box over the step's field and buttons: the box
    // keeps the room of what it may say, so they stay under the pointer. A
    // longer refusal from the server keeps its own.
    QStringList room{deleteCodeTooShort(), offlineText()};
    if (!m_error.isEmpty())
        room << m_error;
    m_errorText->keepRoomFor(room);
    m_errorBox->setVisible(!m_error.isEmpty());
    m_errorText->setText(m_error);
    m_warningPage->setVisible(m_step == Step::Warning);
    m_codePage->setVisible(m_step == Step::Code);
    // Only the button of the current step shows the wait, while both steps' controls are locked.
    m_sendCode->setBusy(m_busy && m_step == Step::Warning);
    m_sendCode->setEnabled(!m_busy && nameMatches());
    m_cancelWarning->setEnabled(!m_busy);
    // Read-only rather than disabled, so the field keeps its text and the focus during the
    // request.
    m_confirmEdit->setReadOnly(m_busy);
    m_delete->setBusy(m_busy && m_step == Step::Code);
    m_delete->setEnabled(!m_busy);
    m_cancelCode->setEnabled(!m_busy);
    m_codeEdit->setReadOnly(m_busy);
}

// False once the navigator no longer lists a route for the sheet, even if the object itself still
// exists. Both request callbacks ask this before touching any state.
bool IssueToTrackDeleteSheet::isOpen() const {
    const Navigator *navigator = Navigator::of(this);
    return navigator && navigator->routeIndexOf(this) >= 0;
}

// Repeats the conditions of the enabled button, so a call from elsewhere cannot skip the typed
// name. A failure leaves the step at Warning, and the user can try again with the name still in
// place.
void IssueToTrackDeleteSheet::sendCode() {
    if (m_busy || m_step != Step::Warning || !nameMatches())
        return;
    m_busy = true;
    m_error.clear();
    render();
    m_call = m_api.books().requestIssueToTrackDeleteCode(this, [this](Result<QString> sent) {
        if (!isOpen())
            return;
        m_busy = false;
        if (!sent.ok()) {
            m_error = errorText(sent.error());
            render();
            return;
        }
        // The answer is the address the code went to. It has to be stored before retranslate,
        // which writes it into the text, and the step has to change before render, which swaps the
        // pages.
        m_email = *sent;
        m_step = Step::Code;
        retranslate();
        render();
        // The zero timer waits until this callback has returned and the code page is visible. With
        // m_codeEdit as its context, the timer is dropped if the field is destroyed first.
        QTimer::singleShot(0, m_codeEdit, [edit = m_codeEdit] { edit->setFocus(Qt::OtherFocusReason); });
    });
}

// Reached by the button and by Enter in the field. Disabling the button does not stop Enter, so
// the m_busy test is what prevents a second deletion request.
void IssueToTrackDeleteSheet::deleteBook() {
    if (m_busy || m_step != Step::Code)
        return;
    const QString code = m_codeEdit->text().trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // An empty field or "123" stops here, and "1234" goes to the server. The digits are checked
    // again because a validator filters typing, not text set from code.
    if (code.size() < kMinCodeDigits || !digits.match(code).hasMatch()) {
        m_error = deleteCodeTooShort();
        render();
        return;
    }
    m_busy = true;
    m_error.clear();
    render();
    // A refusal keeps the code step and the typed digits, and returns the focus to the field so
    // the code can be corrected at once.
    m_call = m_api.books().deleteIssueToTrack(code, this, [this](Result<DeletedCounts> deleted) {
        if (!isOpen())
            return;
        m_busy = false;
        if (!deleted.ok()) {
            m_error = errorText(deleted.error());
            render();
            m_codeEdit->setFocus(Qt::OtherFocusReason);
            return;
        }
        closeWith(countsMap(*deleted));
    });
}

void IssueToTrackDeleteSheet::closeWith(const QVariant &result) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, result);
}

// Without a navigator nothing is shown and done is not called, so a caller cannot count on an
// answer in that case.
void IssueToTrackDeleteSheet::show(ApiService &api, QWidget *from, const QString &name, QObject *context,
                                   std::function<void(std::optional<DeletedCounts>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    // Neither the scrim nor Escape closes it: only Cancel, or the deletion.
    options.dismissible = false;
    navigator->showSheet(
        new IssueToTrackDeleteSheet(api, name), context,
        [done = std::move(done)](const QVariant &result) {
            if (done)
                done(countsFrom(result));
        },
        options);
}

void IssueToTrackDeleteSheet::confirmDelete(ApiService &api, QWidget *settingsScreen, const QString &name) {
    // The screen can disappear while the sheet or the reload is running, so both callbacks test
    // this pointer before using it. api is held by reference and has to outlive both steps.
    QPointer<QWidget> screen(settingsScreen);
    show(api, settingsScreen, name, settingsScreen, [&api, screen](std::optional<DeletedCounts> counts) {
        if (!counts || !screen)
            return;
        api.refreshIssuesToTrack(screen, [screen, counts = *counts](Result<void>) {
            // The book is gone whether or not the reload worked, and the client
            // has already dropped it from the session: a settings screen left
            // open here would save into whichever book is active now. So the
            // way back to the chooser is taken either way.
            Navigator *navigator = screen ? Navigator::of(screen) : nullptr;
            if (!navigator)
                return;
            // With chooser, book and settings stacked, this pops twice and leaves the chooser. The
            // navigator was looked up beforehand because popping may destroy the screen it was
            // found through; the summary then goes on the page that remains.
            while (navigator->canPop())
                navigator->pop();
            SnackBar::show(navigator->currentPage(), summaryText(counts), kSummaryMs);
        });
    });
}

// Names two of the four counts: 12 transactions and 3 tickets give "Deleted: 12 movements and 3
// tickets." Sales and files are left out.
QString IssueToTrackDeleteSheet::summaryText(const DeletedCounts &counts) {
    return tr2(QStringLiteral("Eliminado: %1 movimientos y %2 tickets."),
               QStringLiteral("Deleted: %1 movements and %2 tickets."))
        .arg(counts.transactions)
        .arg(counts.tickets);
}
