/*
 * Builds a question or a notice from ConfirmOptions and shows it through the Navigator found from
 * the asking widget. The buttons don't call the caller's function themselves: each finishes the
 * dialog with a bool, which the Navigator hands as a QVariant to the lambda in ask(), and that
 * passes it on to done.
 */
#include "ui/confirm_dialog.h"

#include "l10n/locale_controller.h"
#include "ui/kit/button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(const ConfirmOptions &options) {
    setObjectName(QStringLiteral("confirmDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace10);
    auto *title = new TextLabel(options.title, TextStyle::TitleMedium, ColorRole::Text, this);
    title->setWordWrap(true);
    column->addWidget(title);
    auto *message = new TextLabel(options.message, TextStyle::Body, ColorRole::Muted, this);
    message->setWordWrap(true);
    // A hidden label takes no room in the layout, so an empty message leaves no blank line under
    // the title.
    message->setVisible(!options.message.isEmpty());
    column->addWidget(message);
    column->addSpacing(Metrics::kSpace8);

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    auto *no = new Button(options.cancelText.isEmpty() ? tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel"))
                                                       : options.cancelText,
                          Button::Kind::Outline, this);
    no->setObjectName(QStringLiteral("confirmNo"));
    no->setCompact(true);
    no->setVisible(!options.notice);
    // The caller's own text wins even for a notice; the defaults apply when it is empty.
    const QString yesText = !options.confirmText.isEmpty() ? options.confirmText
                            : options.notice               ? tr2(QStringLiteral("Entendido"), QStringLiteral("OK"))
                                                           : tr2(QStringLiteral("Sí"), QStringLiteral("Yes"));
    // confirmAsText is tested before destructive, so a question with both gets the Text kind here
    // and its red from the role set below.
    auto *yes = new Button(yesText,
                           options.confirmAsText ? Button::Kind::Text
                           : options.destructive ? Button::Kind::Danger
                                                 : Button::Kind::Primary,
                           this);
    yes->setObjectName(QStringLiteral("confirmYes"));
    // A destructive button that isn't a text button matches neither branch: its Danger kind
    // already carries the colour, and the tone is ignored. The Brand tone passes nullopt, which
    // asks for no special role.
    if (options.confirmAsText && options.destructive)
        yes->setRole(ColorRole::Danger);
    else if (!options.destructive)
        yes->setRole(options.tone == ConfirmTone::Income    ? std::optional(ColorRole::Income)
                     : options.tone == ConfirmTone::Warning ? std::optional(ColorRole::Warning)
                                                            : std::nullopt);
    yes->setCompact(true);
    yes->setDefault(true);
    // A notice hides the cancel button, so the stretch pushes the single button to the right
    // instead of letting it fill the row.
    if (options.notice)
        row->addStretch(1);
    row->addWidget(no);
    row->addWidget(yes);
    column->addLayout(row);

    // The navigator is looked up on the click because the dialog is built without a parent, before
    // showDialog receives it.
    connect(no, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this, false);
    });
    connect(yes, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this, true);
    });
}

void ConfirmDialog::ask(QWidget *from, const ConfirmOptions &options, QObject *context, std::function<void(bool)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    // An invalid QVariant converts to false, so closing without a result counts as a no.
    navigator->showDialog(new ConfirmDialog(options), context, [done = std::move(done)](const QVariant &result) {
        if (done)
            done(result.toBool());
    });
}
