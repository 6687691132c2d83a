/*
 * Asks for one line of text through the navigator and turns the dialog's result into an optional
 * string. ask() creates the dialog and hands it over with a callback. The confirm button and the
 * field's submitted signal both end in confirm(), which finishes with the text, while Cancel
 * finishes without one. The callback tells the two apart by the result's type.
 */
#include "ui/text_question_dialog.h"

#include "l10n/locale_controller.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kQuestionConfirmWidth = 120;
constexpr int kQuestionDialogWidth = 420;
} // namespace

TextQuestionDialog::TextQuestionDialog(const Question &question, QWidget *parent)
    : QWidget(parent), m_question(question) {
    setObjectName(question.name);
    setMinimumWidth(kQuestionDialogWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace14);
    column->addWidget(new TextLabel(question.title, TextStyle::Title, ColorRole::Text, this));
    m_field = new TextField(question.label, this);
    m_field->setName(question.name + QStringLiteral("Input"));
    m_field->setPlaceholder(question.placeholder);
    m_field->setText(question.text);
    if (question.secret)
        m_field->edit()->setEchoMode(QLineEdit::Password);
    if (question.emailKeys)
        m_field->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    column->addWidget(m_field);

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    row->addStretch();
    auto *cancel = new Button(tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")), Button::Kind::Text, this);
    cancel->setObjectName(question.name + QStringLiteral("Cancel"));
    row->addWidget(cancel);
    auto *confirm = new Button(question.confirm, Button::Kind::Primary, this);
    confirm->setObjectName(question.name + QStringLiteral("Confirm"));
    confirm->setCompact(true);
    confirm->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    confirm->setMinimumWidth(kQuestionConfirmWidth);
    confirm->setDefault(true);
    row->addWidget(confirm);
    column->addLayout(row);

    // Passes no text along, so that ask() can report a cancel rather than an empty answer.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this);
    });
    connect(confirm, &QPushButton::clicked, this, &TextQuestionDialog::confirm);
    connect(m_field, &TextField::submitted, this, &TextQuestionDialog::confirm);
    // A zero timer fires only once control is back in the event loop, after the constructor and
    // the code that called it have moved on. With the editor as its context, the call is dropped
    // if the editor is destroyed first. Selecting the first text lets typing replace it.
    QTimer::singleShot(0, m_field->edit(), [edit = m_field->edit()] {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    });
}

void TextQuestionDialog::confirm() {
    // With trimmed set, " a b " is answered as "a b": blanks inside stay.
    const QString text = m_question.trimmed ? m_field->text().trimmed() : m_field->text();
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, text);
}

void TextQuestionDialog::ask(QWidget *from, const Question &question, QObject *context,
                             std::function<void(std::optional<QString>)> done) {
    Navigator *navigator = Navigator::of(from);
    // Without a navigator no dialog is created and done is not called at all.
    if (!navigator)
        return;
    navigator->showDialog(new TextQuestionDialog(question), context, [done = std::move(done)](const QVariant &result) {
        if (!done)
            return;
        // The type is tested, not the content: confirming an empty field still gives done an empty
        // string, and only a result of another type becomes nullopt.
        if (result.typeId() == QMetaType::QString)
            done(result.toString());
        else
            done(std::nullopt);
    });
}
