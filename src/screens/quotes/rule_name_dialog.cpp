/*
 * Asks for a rule name in a small dialog and passes the answer back through the navigator. ask()
 * shows the dialog and translates the navigator's untyped result into an optional string;
 * confirm() and the cancel button both end it with finish(), the first with the text and the
 * second without a value.
 */
#include "screens/quotes/rule_name_dialog.h"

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
constexpr int kRuleNameConfirmWidth = 110;
}

RuleNameDialog::RuleNameDialog(const QString &initial, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ruleNameDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace14);
    column->addWidget(new TextLabel(tr2(QStringLiteral("Nombre de la regla"), QStringLiteral("Rule name")),
                                    TextStyle::Title, ColorRole::Text, this));
    m_field = new TextField(QString(), this);
    m_field->setName(QStringLiteral("ruleNameInput"));
    m_field->setPlaceholder(tr2(QStringLiteral("ej. 30-40-30"), QStringLiteral("e.g. 30-40-30")));
    m_field->setText(initial);
    column->addWidget(m_field);

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    row->addStretch();
    auto *cancel = new Button(tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")), Button::Kind::Text, this);
    cancel->setObjectName(QStringLiteral("ruleNameCancel"));
    row->addWidget(cancel);
    auto *save = new Button(tr2(QStringLiteral("Guardar"), QStringLiteral("Save")), Button::Kind::Primary, this);
    save->setObjectName(QStringLiteral("ruleNameSave"));
    save->setCompact(true);
    save->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    save->setMinimumWidth(kRuleNameConfirmWidth);
    save->setDefault(true);
    row->addWidget(save);
    column->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this);
    });
    connect(save, &QPushButton::clicked, this, &RuleNameDialog::confirm);
    // Submitting from the field takes the same path as the save button, so both return the name
    // trimmed.
    connect(m_field, &TextField::submitted, this, &RuleNameDialog::confirm);
    // The zero timer waits for the event loop, so focus is set after the constructor and its
    // caller have finished rather than on a dialog not yet shown. The selected text lets typing
    // replace the initial name at once. With the edit as context, the call is dropped if the edit
    // is destroyed first.
    QTimer::singleShot(0, m_field->edit(), [edit = m_field->edit()] {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    });
}

// A field of blanks only, such as three spaces, finishes with an empty string, which ask() still
// hands on as a name and not as a cancel.
void RuleNameDialog::confirm() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, m_field->text().trimmed());
}

void RuleNameDialog::ask(QWidget *from, const QString &initial, QObject *context,
                         std::function<void(std::optional<QString>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showDialog(new RuleNameDialog(initial), context, [done = std::move(done)](const QVariant &result) {
        if (!done)
            return;
        // The type tells the two endings apart: confirm() sends a QString, even an empty one,
        // while a result of another type means there was no answer.
        if (result.typeId() == QMetaType::QString)
            done(result.toString());
        else
            done(std::nullopt);
    });
}
