/*
 * Builds a small form with a name field and a currency list, sends a create request and closes
 * with true or false. show finds the navigator, puts the dialog on it and turns the closing result
 * into the caller's bool. The constructor wires both the Create button and the field's submit to
 * save, which checks the name, locks the form through m_saving and starts the request. The answer
 * is dropped once the dialog has no route; otherwise success and failure both end in finish.
 */
#include "screens/books/create_issue_to_track_dialog.h"

#include "api/api_service.h"
#include "api/books_api.h"
#include "api/error_text.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shared by the constructor, which reserves room for this sentence, and save, which shows it, so
// the room fits the message in either language.
QString bookNameMissing() {
    return tr2(QStringLiteral("Ponle un nombre al asunto"), QStringLiteral("Name the issue to track"));
}
} // namespace

CreateIssueToTrackDialog::CreateIssueToTrackDialog(ApiService &api) : m_api(api) {
    setObjectName(QStringLiteral("createBookDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kFieldGap);
    auto *title = new TextLabel(tr2(QStringLiteral("Nuevo asunto a controlar"), QStringLiteral("New issue to track")),
                                TextStyle::Title, ColorRole::Text, this);
    title->setWordWrap(true);
    column->addWidget(title);

    m_name = new TextField(tr2(QStringLiteral("Asunto a controlar"), QStringLiteral("Issue to track")), this);
    m_name->setName(QStringLiteral("bookName"));
    m_name->setPlaceholder(tr2(QStringLiteral("ej. Gastos de mi negocio"), QStringLiteral("e.g. My business expenses")));
    m_name->setLeadingIcon(QStringLiteral("track_changes"));
    // Create refuses a blank name under the field; the room is kept so the
    // buttons stay under the pointer.
    m_name->keepRoomFor({bookNameMissing()});
    // Typing takes the message away; save puts it back if the name is still blank at the next try.
    connect(m_name, &TextField::textChanged, m_name, [this] { m_name->setError({}); });
    column->addWidget(m_name);

    m_currencyBox = new QComboBox(this);
    m_currencyBox->setObjectName(QStringLiteral("bookCurrency"));
    // The code travels as the row's data, so the translated label can change without touching what
    // is sent.
    for (const CurrencyInfo &info : currencyTable())
        m_currencyBox->addItem(AppLocalizations::current().currencyName(info.code) + QStringLiteral(" (") +
                                   info.symbol + QLatin1Char(')'),
                               info.code);
    m_currencyBox->setCurrentIndex(0);
    // Connected after the first row is selected, so m_currency keeps its PEN default until another
    // row is picked; the box and the field agree only if the table starts with PEN. Index -1, when
    // nothing is selected, has no data and falls back to PEN.
    connect(m_currencyBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString code = m_currencyBox->itemData(index).toString();
        m_currency = code.isEmpty() ? QStringLiteral("PEN") : code;
    });
    column->addWidget(m_currencyBox);
    column->addSpacing(Metrics::kSpace4);

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    row->addStretch();
    auto *cancel = new Button(tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")), Button::Kind::Text, this);
    cancel->setObjectName(QStringLiteral("createCancel"));
    row->addWidget(cancel);
    m_create = new Button(tr2(QStringLiteral("Crear"), QStringLiteral("Create")), Button::Kind::Primary, this);
    m_create->setObjectName(QStringLiteral("createSave"));
    m_create->setCompact(true);
    m_create->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_create->setMinimumWidth(110);
    m_create->setDefault(true);
    row->addWidget(m_create);
    column->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this, false);
    });
    connect(m_create, &QPushButton::clicked, this, &CreateIssueToTrackDialog::save);
    connect(m_name, &TextField::submitted, this, &CreateIssueToTrackDialog::save);
    // Focus once the dialog is on screen, so typing goes straight into the name.
    QTimer::singleShot(0, m_name->edit(), [edit = m_name->edit()] { edit->setFocus(Qt::OtherFocusReason); });
}

void CreateIssueToTrackDialog::save() {
    // Submitting from the field reaches save even while the button is disabled, so this flag is
    // what prevents a second request.
    if (m_saving)
        return;
    // "  Mi tienda " is sent as "Mi tienda", and a name of spaces alone counts as blank.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_name->setError(bookNameMissing());
        m_name->edit()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Focus moves to the dialog itself first: Qt hands the focus to the next widget when the
    // focused one is disabled.
    setFocus();
    m_saving = true;
    m_create->setBusy(true);
    m_create->setEnabled(false);
    m_call = m_api.books().createIssueToTrack(name, m_currency, this, [this](Result<IssueToTrack> result) {
        Navigator *navigator = Navigator::of(this);
        // A dialog already on its way out (cancelled, dismissed) hears nothing.
        if (!navigator || navigator->routeIndexOf(this) < 0)
            return;
        if (result.ok()) {
            navigator->finish(this, true);
            return;
        }
        m_saving = false;
        m_create->setBusy(false);
        m_create->setEnabled(true);
        const QString message = errorText(result.error());
        // Taken before finish, while the navigator is still at hand; the QPointer turns null if
        // closing destroys the page, and the navigator then carries the message.
        QPointer<QWidget> page = navigator->currentPage();
        navigator->finish(this, false);
        SnackBar::show(page ? page.data() : static_cast<QWidget *>(navigator), message);
    });
}

void CreateIssueToTrackDialog::show(ApiService &api, QWidget *from, QObject *context, std::function<void(bool)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    // A close without a result arrives as an invalid QVariant, whose toBool is false.
    navigator->showDialog(new CreateIssueToTrackDialog(api), context, [done = std::move(done)](const QVariant &result) {
        if (done)
            done(result.toBool());
    });
}
