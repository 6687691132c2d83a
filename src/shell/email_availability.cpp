#include "shell/email_availability.h"

#include "api/account_api.h"
#include "api/api_service.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "ui/icon.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_field.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QTimer>

namespace {
constexpr int kAvailabilitySpinner = 16;
constexpr int kAvailabilityMark = 20;
} // namespace

EmailAvailability::EmailAvailability(ApiService &api, TextField *field, TakenMeans taken,
                                     std::optional<qint64> exceptUserId, const QString &givenEmail)
    : QObject(field), m_api(api), m_field(field), m_takenMeans(taken), m_exceptUserId(exceptUserId),
      m_givenEmail(givenEmail), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(kLookupMs);
    connect(m_timer, &QTimer::timeout, this, [this] { lookUp(m_field->trimmedText()); });

    m_marks = new QWidget;
    auto *row = new QHBoxLayout(m_marks);
    row->setContentsMargins(0, 0, Metrics::kSpace4, 0);
    row->setSpacing(0);
    m_spinner = new Spinner(kAvailabilitySpinner, ColorRole::Muted, m_marks);
    m_spinner->setObjectName(QStringLiteral("emailChecking"));
    row->addWidget(m_spinner);
    m_mark = new IconView(QStringLiteral("check_circle"), kAvailabilityMark, ColorRole::Income, m_marks);
    m_mark->setObjectName(QStringLiteral("emailMark"));
    row->addWidget(m_mark);
    // The marks' place stays in the box while they come and go: the box's
    // inset is worked out from what it holds, so a place that came and went
    // would make the box two pixels taller or shorter as the status changes.
    m_marks->setFixedHeight(kAvailabilityMark);
    m_field->setTrailing(m_marks);

    connect(m_field, &TextField::textChanged, this, &EmailAvailability::onEdited);
    onLanguageChange(this, [this] { render(); });
}

void EmailAvailability::setIntervalMs(int ms) { m_timer->setInterval(ms); }

void EmailAvailability::keepRoomFor(const QStringList &errors) {
    m_errors = errors;
    render();
}

void EmailAvailability::setActive(bool active) {
    m_active = active;
    if (active) {
        onEdited();
        return;
    }
    m_timer->stop();
    setStatus(Status::Idle);
}

bool EmailAvailability::isTakenNow() const {
    return m_status == Status::Taken && m_field->trimmedText() == m_lastLookedUp;
}

void EmailAvailability::onEdited() {
    if (!m_active)
        return;
    m_timer->stop();
    const QString email = m_field->trimmedText();
    if (email.isEmpty() || !email.contains(u'@') || (!m_givenEmail.isEmpty() && email == m_givenEmail)) {
        setStatus(Status::Idle);
        return;
    }
    setStatus(Status::Checking);
    m_timer->start();
}

void EmailAvailability::lookUp(const QString &email) {
    // Not cancelled: an answer for an address the field has moved away from
    // is told apart by comparing it with the field, and dropped.
    m_api.account().isEmailAvailable(email, m_exceptUserId, this, [this, email](Result<bool> available) {
        if (!available.ok() || !m_active || m_field->trimmedText() != email)
            return;
        m_lastLookedUp = email;
        setStatus(*available ? Status::Available : Status::Taken);
    });
}

void EmailAvailability::setStatus(Status status) {
    const bool changed = status != m_status;
    m_status = status;
    render();
    if (changed)
        emit statusChanged(status);
}

void EmailAvailability::render() {
    const bool account = m_takenMeans == TakenMeans::ExistingAccount;
    m_spinner->setVisible(m_status == Status::Checking);
    m_mark->setVisible(m_status == Status::Available || m_status == Status::Taken);
    if (m_status == Status::Taken) {
        m_mark->setName(account ? QStringLiteral("person") : QStringLiteral("error"));
        m_mark->setRole(account ? ColorRole::AccentBlue : ColorRole::Danger);
    } else {
        m_mark->setName(QStringLiteral("check_circle"));
        m_mark->setRole(ColorRole::Income);
    }
    const QString checking = tr2("Verificando correo…", "Checking email…");
    const QString available = tr2("Correo disponible", "Email available");
    const QString taken = account ? tr2("Ya tiene cuenta en Tarvik — entra con la suya",
                                        "Already has a Tarvik account — they sign in with it")
                                  : AppLocalizations::current().takenEmail();
    // The status comes as soon as the address holds "@", while the user is
    // on the way to the next field: its line keeps its room all along.
    m_field->keepRoomFor(m_active ? QStringList{checking, available, taken} + m_errors : m_errors);
    switch (m_status) {
    case Status::Idle: m_field->setHelper({}); break;
    case Status::Checking: m_field->setHelper(checking, ColorRole::Muted); break;
    case Status::Available: m_field->setHelper(available, ColorRole::Income); break;
    case Status::Taken: m_field->setHelper(taken, account ? ColorRole::AccentBlue : ColorRole::Danger); break;
    }
}
