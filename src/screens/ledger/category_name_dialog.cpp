/*
 * Asks for one line of text in a dialog, used for a new category, a rename or any other question
 * given by its own title. ask builds the widget and hands it to the navigator; cancel finishes it
 * without a value, while confirm finishes it with the field's text. ask then turns that result
 * into an optional for the caller. The text is passed on as typed, so trimming and refusing a
 * blank answer are left to the caller.
 */
#include "screens/ledger/category_name_dialog.h"

#include "l10n/locale_controller.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CategoryNameDialog::CategoryNameDialog(const std::optional<QString> &initial, const std::optional<QString> &title,
                                       const std::optional<QString> &hint, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("categoryNameDialog"));
    // Having an initial text at all marks a rename, whatever it contains. A title outranks this: a
    // caller that passes both gets its own heading and the "Draft it" button.
    const bool rename = initial.has_value();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kFieldGap);
    QString heading;
    if (title)
        heading = *title;
    else if (rename)
        heading = tr2(QStringLiteral("Renombrar categoría"), QStringLiteral("Rename category"));
    else
        heading = tr2(QStringLiteral("Nueva categoría"), QStringLiteral("New category"));
    auto *titleLabel = new TextLabel(heading, TextStyle::Title, ColorRole::Text, this);
    titleLabel->setObjectName(QStringLiteral("categoryNameTitle"));
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);

    m_field = new TextField(QString(), this);
    m_field->setName(QStringLiteral("categoryNameInput"));
    m_field->setLeadingIcon(QStringLiteral("label"));
    m_field->setPlaceholder(
        hint ? *hint : tr2(QStringLiteral("ej. Entradas, Catering"), QStringLiteral("e.g. Tickets, Catering")));
    // A rename starts from the current name, so a small correction does not mean typing it all
    // again.
    m_field->edit()->setText(initial.value_or(QString()));
    column->addWidget(m_field);

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    row->addStretch();
    auto *cancel = new Button(tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")), Button::Kind::Text, this);
    cancel->setObjectName(QStringLiteral("categoryNameCancel"));
    row->addWidget(cancel);
    QString caption;
    // Follows the same order as the heading, title first, then rename, then create; the two chains
    // must stay in step or the button would not match the question.
    if (title)
        caption = tr2(QStringLiteral("Redactar"), QStringLiteral("Draft it"));
    else if (rename)
        caption = tr2(QStringLiteral("Guardar"), QStringLiteral("Save"));
    else
        caption = tr2(QStringLiteral("Crear"), QStringLiteral("Create"));
    m_confirm = new Button(caption, Button::Kind::Primary, this);
    m_confirm->setObjectName(QStringLiteral("categoryNameConfirm"));
    m_confirm->setCompact(true);
    m_confirm->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_confirm->setMinimumWidth(110);
    m_confirm->setDefault(true);
    row->addWidget(m_confirm);
    column->addLayout(row);

    // Finishing without a value is what ask later reports as no answer.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this);
    });
    connect(m_confirm, &QPushButton::clicked, this, &CategoryNameDialog::confirm);
    // Submitting from the field takes the same path as the button.
    connect(m_field, &TextField::submitted, this, &CategoryNameDialog::confirm);
    // Delayed until control returns to the event loop, because the dialog is not on screen yet
    // while it is being constructed. With the edit as context, the call is dropped if the edit is
    // destroyed first. Selecting everything lets the first key replace the old name.
    QTimer::singleShot(0, m_field->edit(), [edit = m_field->edit()] {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    });
}

// Does not check the text: a blank field also closes the dialog and reaches the caller as an empty
// string.
void CategoryNameDialog::confirm() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, m_field->edit()->text());
}

void CategoryNameDialog::ask(QWidget *from, const std::optional<QString> &initial, const std::optional<QString> &title,
                             const std::optional<QString> &hint, QObject *context,
                             std::function<void(std::optional<QString>)> done) {
    // Without a navigator no dialog is built and done is not called.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    // The result's type tells the two endings apart: a string is a confirmed answer, while
    // anything else, such as the invalid variant of a cancelled dialog, becomes none.
    navigator->showDialog(new CategoryNameDialog(initial, title, hint), context,
                          [done = std::move(done)](const QVariant &result) {
                              if (!done)
                                  return;
                              // An empty answer still travels as a (valid) empty text.
                              if (result.typeId() == QMetaType::QString)
                                  done(result.toString());
                              else
                                  done(std::nullopt);
                          });
}
