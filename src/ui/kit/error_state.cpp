/*
 * Builds a centred column of icon, title, message and retry button, and passes the button's click
 * on as retry(). The title and the button's caption are written only in retranslate(), which runs
 * on a language change and from setTitle(). The message is shown as given and is not translated
 * here.
 */
#include "ui/kit/error_state.h"

#include "l10n/locale_controller.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QVBoxLayout>

ErrorState::ErrorState(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("errorState"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace32, Metrics::kSpace24, Metrics::kSpace32);
    column->setSpacing(Metrics::kSpace10);
    // Kept in no field, as nothing changes it later; its parent deletes it.
    auto *icon = new IconTile(QStringLiteral("cloud_off"), ColorRole::Danger, ColorRole::DangerTint, 72, this);
    icon->setRound(true);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(Metrics::kSpace6);
    m_title = new TextLabel({}, TextStyle::TitleMedium, ColorRole::Text, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_message = new TextLabel({}, TextStyle::Small, ColorRole::Muted, this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    column->addSpacing(Metrics::kSpace6);
    m_retry = new Button({}, Button::Kind::Primary, this);
    m_retry->setObjectName(QStringLiteral("retry"));
    m_retry->setCompact(true);
    m_retry->setFixedWidth(160);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    connect(m_retry, &QPushButton::clicked, this, &ErrorState::retry);
    // Comes last because retranslate() writes to m_title and m_retry, which must exist before it
    // can run.
    onLanguageChange(this, [this] { retranslate(); });
}

void ErrorState::setMessage(const QString &message) {
    m_message->setText(message);
    // Hidden when empty, so that it takes no room between the title and the button.
    m_message->setVisible(!message.isEmpty());
}

QString ErrorState::message() const { return m_message->text(); }

void ErrorState::setTitle(const QString &title) {
    // Stored apart from the label, so a language change does not put the default title back over
    // it. A custom title stays in the language it was given in.
    m_customTitle = title;
    retranslate();
}

void ErrorState::retranslate() {
    m_title->setText(m_customTitle.isEmpty() ? tr2(QStringLiteral("No se pudieron cargar tus datos"),
                                                   QStringLiteral("Couldn't load your data"))
                                             : m_customTitle);
    m_retry->setCaption(tr2(QStringLiteral("Reintentar"), QStringLiteral("Retry")));
}
