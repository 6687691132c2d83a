/*
 * Edits one payment rule in a sheet: its name and its instalments, each a percentage with an
 * optional note, which can be saved or deleted through the quotes API. Edits go into a working
 * list of rows, kept index for index with the line widgets on screen, and each change ends in a
 * render that works out anew what is enabled, the sum and the warning. One saving flag covers both
 * server calls: while it is set, the fields are read-only and further actions return early.
 * Success closes the sheet with a true result, while failure unlocks it with the typed values
 * still there.
 */
#include "screens/quotes/edit_payment_term_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "core/typed_number.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "screens/quotes/budget_figures.h"
#include "screens/quotes/payment_plan.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kTermPercentWidth = 96;
constexpr int kTermButtonHeight = 50;
constexpr int kTermRemoveDiameter = 32;
} // namespace

// Without a Navigator around the calling widget nothing opens and done is not called. Otherwise
// done gets the sheet's result as a bool: true comes from finish(), after a save or a delete, and
// an empty QVariant reads as false.
void EditPaymentTermSheet::show(ApiService &api, QWidget *from, const PaymentTerm &term, QObject *context,
                                std::function<void(bool)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->showSheet(new EditPaymentTermSheet(api, term), context, [done](const QVariant &result) {
        if (done)
            done(result.toBool());
    });
}

// The rows are copied from the term and edited apart from it, so m_term keeps the label and id it
// came with. The three setup calls must run before render(), which touches the widgets of all of
// them, and their order is also the order from top to bottom in the column.
EditPaymentTermSheet::EditPaymentTermSheet(ApiService &api, const PaymentTerm &term, QWidget *parent)
    : QWidget(parent), m_api(api), m_term(term), m_rows(term.instalments) {
    setObjectName(QStringLiteral("editPaymentTermSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace14);
    auto *title = new TextLabel(tr2(QStringLiteral("Editar regla"), QStringLiteral("Edit rule")), TextStyle::Title,
                                ColorRole::Text, this);
    column->addWidget(title);
    setupName();
    setupShares();
    setupButtons();
    render();
    Navigator::guardLeave(this, [] {
        return LeaveQuestion::forChanges(tr2(QStringLiteral("¿Descartar los cambios de la regla?"),
                                             QStringLiteral("Discard the changes to this rule?")));
    });
}

void EditPaymentTermSheet::setupName() {
    m_name = new TextField(tr2(QStringLiteral("Nombre de la regla"), QStringLiteral("Rule name")), this);
    m_name->setName(QStringLiteral("termName"));
    m_name->setPlaceholder(tr2(QStringLiteral("ej. 30-40-30"), QStringLiteral("e.g. 30-40-30")));
    m_name->setCompact(true);
    // The text is set before the signals are connected: textChanged runs render(), and the sum,
    // the buttons and the other widgets it uses do not exist yet.
    m_name->setText(m_term.label);
    connect(m_name, &TextField::textChanged, this, &EditPaymentTermSheet::render);
    connect(m_name, &TextField::submitted, this, &EditPaymentTermSheet::save);
    layout()->addWidget(m_name);
}

void EditPaymentTermSheet::setupShares() {
    // The cast holds because the constructor installs a QVBoxLayout, and it is needed because
    // plain QLayout has no addLayout().
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The lines get a column of their own, so one added later lands after the last instalment and
    // still above the sum row.
    m_lineColumn = new QVBoxLayout;
    m_lineColumn->setSpacing(Metrics::kSpace10);
    column->addLayout(m_lineColumn);
    for (int i = 0; i < m_rows.size(); ++i)
        m_lines.append(makeLine(i));

    auto *sumRow = new QHBoxLayout;
    m_add = new Button(tr2(QStringLiteral("Agregar cuota"), QStringLiteral("Add instalment")), Button::Kind::Text, this);
    m_add->setObjectName(QStringLiteral("termAddShare"));
    m_add->setIconName(QStringLiteral("add"));
    connect(m_add, &QAbstractButton::clicked, this, &EditPaymentTermSheet::addRow);
    sumRow->addWidget(m_add);
    sumRow->addStretch(1);
    m_sum = new TextLabel(QString(), TextStyle::Label, ColorRole::Income, this);
    m_sum->setObjectName(QStringLiteral("termSum"));
    sumRow->addWidget(m_sum);
    column->addLayout(sumRow);
    m_sentence = new TextLabel(tr2(QStringLiteral("Las cuotas tienen que sumar 100% para poder guardarse."),
                                   QStringLiteral("The instalments must add up to 100% before this can be saved.")),
                               TextStyle::Caption, ColorRole::Danger, this);
    m_sentence->setObjectName(QStringLiteral("termSentence"));
    m_sentence->setWordWrap(true);
    column->addWidget(m_sentence);
}

// Builds the widgets for a row that must already be in m_rows, since the first texts are read from
// there. The caller appends the result to m_lines; until then lineIndex() gives -1 for this line
// and the setters ignore it.
EditPaymentTermSheet::ShareLine EditPaymentTermSheet::makeLine(int index) {
    ShareLine s;
    s.line = new QWidget(this);
    s.line->setObjectName(QStringLiteral("termShare"));
    auto *row = new QHBoxLayout(s.line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace8);
    QWidget *line = s.line;
    // Any text is taken; what does not read counts as 0.
    s.percent = new QLineEdit(budget_figures::trimZeros(m_rows[index].percent), line);
    s.percent->setObjectName(QStringLiteral("termPercent"));
    s.percent->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    s.percent->setFixedWidth(kTermPercentWidth);
    row->addWidget(s.percent);
    row->addWidget(new TextLabel(QStringLiteral("%"), TextStyle::BodyStrong, ColorRole::Muted, line));
    // The handlers capture the line widget, not its index, because indexes shift when a row goes.
    // With three lines, removing index 0 turns the old index 1 into 0, and a captured 1 would then
    // write to the wrong instalment.
    connect(s.percent, &QLineEdit::textChanged, this, [this, line](const QString &t) { setPercent(lineIndex(line), t); });
    s.note = new TextField(QString(), line);
    s.note->setName(QStringLiteral("termNote"));
    s.note->setCompact(true);
    s.note->setPlaceholder(tr2(QStringLiteral("Cuándo"), QStringLiteral("When")));
    s.note->setText(m_rows[index].note.value_or(QString()));
    connect(s.note, &TextField::textChanged, this, [this, line](const QString &t) { setNote(lineIndex(line), t); });
    row->addWidget(s.note, 1);
    auto *remove = new IconButton(QStringLiteral("close"),
                                  tr2(QStringLiteral("Quitar cuota"), QStringLiteral("Remove instalment")), line);
    remove->setObjectName(QStringLiteral("termRemoveShare"));
    remove->setDiameter(kTermRemoveDiameter);
    remove->setRole(ColorRole::Muted);
    connect(remove, &QAbstractButton::clicked, this, [this, line] { removeRow(lineIndex(line)); });
    s.remove = remove;
    row->addWidget(remove);
    m_lineColumn->addWidget(s.line);
    // A child created after its parent is already on screen starts hidden, which is the case for
    // lines that addRow() makes.
    s.line->show();
    return s;
}

// Looks up the line's present place, which is also its row's index in m_rows. The -1 for a line
// not in the list is turned away by the range checks of setPercent(), setNote() and removeRow().
int EditPaymentTermSheet::lineIndex(QWidget *line) const {
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].line == line)
            return i;
    return -1;
}

void EditPaymentTermSheet::setupButtons() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace12);
    m_delete = new Button(tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete")), Button::Kind::Outline, this);
    m_delete->setObjectName(QStringLiteral("deleteTerm"));
    m_delete->setIconName(QStringLiteral("delete_outline"));
    m_delete->setDestructive(true);
    m_delete->setFixedHeight(kTermButtonHeight);
    connect(m_delete, &QAbstractButton::clicked, this, &EditPaymentTermSheet::remove);
    row->addWidget(m_delete, 1);
    m_save = new Button(tr2(QStringLiteral("Guardar"), QStringLiteral("Save")), Button::Kind::Primary, this);
    m_save->setObjectName(QStringLiteral("saveTerm"));
    m_save->setFixedHeight(kTermButtonHeight);
    m_save->setDefault(true);
    connect(m_save, &QAbstractButton::clicked, this, &EditPaymentTermSheet::save);
    row->addWidget(m_save, 2);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

// ---- Editing ---------------------------------------------------------------------------

bool EditPaymentTermSheet::isValid() const { return !m_name->trimmedText().isEmpty() && planAddsUp(m_rows); }

void EditPaymentTermSheet::setPercent(int index, const QString &text) {
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index].percent = typedNumber(text);
    render();
}

// Stores the trimmed note, and no note at all when only blanks are left: " on delivery " is kept
// as "on delivery", "   " as nullopt. The field itself keeps what was typed.
void EditPaymentTermSheet::setNote(int index, const QString &text) {
    if (index < 0 || index >= m_rows.size())
        return;
    const QString note = text.trimmed();
    m_rows[index].note = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    render();
}

void EditPaymentTermSheet::addRow() {
    if (m_saving)
        return;
    // The row goes in before its line, because makeLine() reads m_rows at that index: with three
    // rows, the new one is the fourth and its index is 3.
    m_rows.append(PaymentInstalment{});
    m_lines.append(makeLine(int(m_rows.size()) - 1));
    render();
}

// Refuses to take the last remaining row, so removing can never empty the list. The row and its
// line are taken out at the same index to keep both lists in step.
void EditPaymentTermSheet::removeRow(int index) {
    if (m_saving || m_rows.size() < 2 || index < 0 || index >= m_rows.size())
        return;
    m_rows.removeAt(index);
    ShareLine gone = m_lines.takeAt(index);
    // Hidden at once so that it leaves the layout now, but deleted only later: the click being
    // handled comes from a button inside this very line, which must outlive its own signal.
    gone.line->hide();
    gone.line->deleteLater();
    render();
}

// Sets every state that depends on the rows, the name or m_saving. It never writes to the name,
// percent or note texts, so it can run on each keystroke without moving the cursor or starting
// another textChanged.
void EditPaymentTermSheet::render() {
    for (const ShareLine &s : std::as_const(m_lines)) {
        s.remove->setVisible(m_rows.size() >= 2);
        s.remove->setEnabled(!m_saving);
        s.percent->setReadOnly(m_saving);
        s.note->edit()->setReadOnly(m_saving);
    }
    m_name->edit()->setReadOnly(m_saving);
    const bool adds = planAddsUp(m_rows);
    // Only %1 is replaced and the last % stays as the sign: a sum of 90 reads "They add up to
    // 90%".
    m_sum->setText(tr2(QStringLiteral("Suman %1%"), QStringLiteral("They add up to %1%"))
                       .arg(budget_figures::trimZeros(planSum(m_rows))));
    m_sum->setColorRole(adds ? ColorRole::Income : ColorRole::Danger);
    m_sentence->setVisible(!adds);
    m_add->setEnabled(!m_saving);
    // A term without an id has nothing stored to delete.
    m_delete->setEnabled(!m_saving && m_term.id.has_value());
    m_save->setBusy(m_saving);
    m_save->setEnabled(isValid() && !m_saving);
}

// ---- Saving and deleting ----------------------------------------------------------------

void EditPaymentTermSheet::save() {
    if (m_saving || !isValid())
        return;
    m_saving = true;
    render();
    // The answer comes later, when the sheet may be gone; the QPointer is then null and the
    // callback leaves without touching it.
    QPointer<EditPaymentTermSheet> self(this);
    m_call = m_api.quotes().savePaymentTerm(m_rows, m_name->trimmedText(), m_term.id, this, [self](Result<PaymentTerm> r) {
        if (!self)
            return;
        if (!r.ok())
            return self->fail(r.error());
        self->finish(tr2(QStringLiteral("Regla guardada"), QStringLiteral("Rule saved")));
    });
}

void EditPaymentTermSheet::remove() {
    if (m_saving || !m_term.id)
        return;
    ConfirmOptions ask;
    ask.title = tr2(QStringLiteral("¿Eliminar la regla?"), QStringLiteral("Delete this rule?"));
    ask.message = tr2(QStringLiteral("Las cotizaciones que ya la usan conservan su copia, así que ninguna cambia."),
                      QStringLiteral("Quotes already using it keep their own copy, so none of them change."));
    ask.confirmText = tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete"));
    ask.destructive = true;
    QPointer<EditPaymentTermSheet> self(this);
    ConfirmDialog::ask(this, ask, this, [self](bool yes) {
        // The question is answered some time after it was asked, so both the sheet's existence and
        // m_saving are checked again before the delete is sent.
        if (!self || !yes || self->m_saving)
            return;
        self->m_saving = true;
        self->render();
        self->m_call = self->m_api.quotes().deletePaymentTerm(*self->m_term.id, self, [self](Result<void> r) {
            if (!self)
                return;
            if (!r.ok())
                return self->fail(r.error());
            self->finish(tr2(QStringLiteral("Regla eliminada"), QStringLiteral("Rule deleted")));
        });
    });
}

// The message is shown on the navigator because the sheet is closing and could not carry it.
// m_saving stays set, so nothing can be edited or sent again while the sheet goes away.
void EditPaymentTermSheet::finish(const QString &message) {
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    nav->finish(this, true);
    SnackBar::show(nav, message);
}

void EditPaymentTermSheet::fail(const CallError &error) {
    Haptics::heavy();
    // Cleared before render(), which reads it to unlock the fields and buttons for another try.
    // The sheet stays open, so here it carries the message itself.
    m_saving = false;
    render();
    SnackBar::show(this, failureText(error));
    emit failed();
}
