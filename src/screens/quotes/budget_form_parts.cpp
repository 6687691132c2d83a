/*
 * Builds the widget groups the quote form is put together from, and turns blank text into no
 * value. The builders return the outer widget and hand inner labels and layouts back through
 * pointers. Those labels start empty, so the caller has to keep the pointers and set the texts
 * itself.
 */
#include "screens/quotes/budget_form_parts.h"

#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/card.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QWidget *budget_form::panel(QWidget *parent, QVBoxLayout *into, ColorRole accent, TextLabel **title,
                            TextLabel **caption, QVBoxLayout **column) {
    auto *card = new Card(parent);
    QVBoxLayout *body = card->body();
    body->setContentsMargins(Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding);
    body->setSpacing(Metrics::kSpace12);
    // The caption is made inside this branch, so without a title a caption pointer is left
    // unwritten.
    if (title) {
        auto *head = new QHBoxLayout;
        head->setSpacing(Metrics::kSpace8);
        head->addWidget(new IconView(QStringLiteral("circle"), Metrics::kSpace10, accent, card), 0, Qt::AlignVCenter);
        *title = new TextLabel(QString(), TextStyle::TitleMedium, ColorRole::Text, card);
        head->addWidget(*title, 1);
        body->addLayout(head);
        if (caption) {
            *caption = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, card);
            (*caption)->setWordWrap(true);
            body->addWidget(*caption);
        }
    }
    *column = body;
    into->addWidget(card);
    return card;
}

QWidget *budget_form::labelled(QWidget *parent, ElidedText **label, QWidget *control, QWidget *action) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace4);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    *label = new ElidedText(QString(), TextStyle::Label, ColorRole::Muted, box);
    head->addWidget(*label, 1, Qt::AlignBottom);
    if (action) {
        action->setParent(box);
        head->addWidget(action, 0, Qt::AlignRight);
    }
    column->addLayout(head);
    // From here box owns the control, so hiding or deleting box takes the field along with its
    // label. The service name is hidden that way for product quotes.
    control->setParent(box);
    column->addWidget(control);
    return box;
}

TextField *budget_form::field(QWidget *parent, const QString &name, const QString &icon) {
    auto *f = new TextField(QString(), parent);
    f->setName(name);
    f->setCompact(true);
    if (!icon.isEmpty())
        f->setLeadingIcon(icon);
    return f;
}

std::optional<QString> budget_form::textOrNone(const QString &text) {
    const QString t = text.trimmed();
    // The optional is spelled out because std::nullopt and a plain QString have no common type for
    // the conditional.
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}
