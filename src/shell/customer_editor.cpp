/*
 * Shows a sheet in which a customer is created or changed and sends the result to the sales API.
 * Member variables hold what has no text field of its own (kind, dates, reason, state, flags):
 * handlers change them and call render(), which redraws the widgets from them. The text fields
 * keep their own text until form() gathers both into a CustomerForm. Saving runs validate(), then
 * form(), then the request, and a success closes the sheet with the customer the server returned.
 * The certificate goes its own way: it is uploaded or deleted at once, for a customer that already
 * has an id.
 */
#include "shell/customer_editor.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/local_zone.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "platform/image_picker.h"
#include "ui/date_picker_dialog.h"
#include "ui/first_failing.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/day_field.h"
#include "ui/kit/field_button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/natural_scroll_area.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/natural_height.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/snack_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Both numbers go to the image picker along with the request for a gallery picture of the
// certificate.
constexpr int kCertificateWidth = 2000;
constexpr int kCertificateQuality = 80;
constexpr int kStatusIcon = 20;
// The limit on the sheet's height, as a fraction: of 1000 pixels the sheet may take 920, and
// beyond that the form scrolls inside it.
constexpr double kMaxHeight = 0.92;

// These codes are what the form sends; reasonLabel() turns them into words. pickReason() offers
// them in this order and maps the chosen row back by position, so both must read the same list. A
// code added here also needs a case in reasonLabel(), or the raw code is shown.
const QStringList kReasons{QStringLiteral("resale"), QStringLiteral("government"), QStringLiteral("nonprofit"),
                           QStringLiteral("other")};

// Separates "nothing entered" from a value: three spaces give no value, while " 123 " gives "123".
std::optional<QString> noneWhenBlank(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// The label stays empty here because retranslate() sets it. The name is a fixed identifier and is
// not translated.
TextField *textField(const QString &name, QWidget *parent) {
    auto *field = new TextField(QString(), parent);
    field->setName(name);
    return field;
}

// Two fields side by side, sharing the row in the given proportions.
QWidget *pair(QWidget *left, QWidget *right, QWidget *parent, int leftShare = 1, int rightShare = 1) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace12);
    // The qualified std::pair is needed, since inside this function the plain name means the
    // function itself.
    for (auto [w, share] : {std::pair{left, leftShare}, std::pair{right, rightShare}}) {
        w->setParent(row);
        // With the Ignored policy a widget's own preferred width no longer counts, so the shares
        // alone divide the row. Shares of 2 and 3 over 500 free pixels give 200 and 300, however
        // long the texts are.
        w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());
        line->addWidget(w, share, Qt::AlignTop);
    }
    return row;
}

// A caption over a control, as a text field's label sits over its box.
QWidget *labelled(TextLabel *label, QWidget *control, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace6);
    // Both widgets are adopted here, which is why callers may create them without a parent.
    label->setParent(box);
    control->setParent(box);
    column->addWidget(label);
    column->addWidget(control);
    return box;
}

// The calendar day depends on the zone: 02:00 UTC on the 10th is still the 9th in a zone five
// hours behind. Without an instant the result is an invalid QDate, which fill() tests for.
QDate dayOf(const std::optional<QDateTime> &instant) { return instant ? LocalZone::toLocal(*instant).date() : QDate(); }

// Shared by validate(), which shows the message, and retranslate(), which reserves room for it.
// Both need the same wording, or the reserved height would not fit the message.
QString customerNameMissing() {
    return tr2(QStringLiteral("Ingresa el nombre del cliente"), QStringLiteral("Enter the customer's name"));
}

} // namespace

// The editor takes the first label for m_dni and the last for m_ruc, so the list must not be
// empty; a customer without labels gets the defaults.
QStringList CustomerEditor::labelsFor(const Customer &customer) {
    return customer.documentLabels.isEmpty() ? Customer::defaultDocumentLabels() : customer.documentLabels;
}

// An existing customer keeps the labels that came with the record. A new one has none yet, so the
// country of the active book decides.
QStringList CustomerEditor::labelsFor(const std::optional<Customer> &customer, const Session &session) {
    if (customer)
        return labelsFor(*customer);
    return Customer::documentLabelsIn(bookCountry(session));
}

// Gives an empty string when no book is active; callers pass that on as the country.
QString CustomerEditor::bookCountry(const Session &session) {
    const std::optional<IssueToTrack> book = session.activeIssueToTrack();
    return book ? book->country : QString();
}

bool CustomerEditor::isAcceptableEmail(const QString &email) {
    const QString t = email.trimmed();
    return t.isEmpty() || (t.contains(u'@') && t.contains(u'.'));
}

// An unknown code comes back unchanged, so a reason this list does not know still shows as
// something rather than as an empty field.
QString CustomerEditor::reasonLabel(const QString &value) {
    if (value == u"resale")
        return tr2(QStringLiteral("Reventa"), QStringLiteral("Resale"));
    if (value == u"government")
        return tr2(QStringLiteral("Entidad pública"), QStringLiteral("Government"));
    if (value == u"nonprofit")
        return tr2(QStringLiteral("Sin fines de lucro"), QStringLiteral("Nonprofit"));
    if (value == u"other")
        return tr2(QStringLiteral("Otro"), QStringLiteral("Other"));
    return value;
}

// Opens the editor as a sheet over the page that holds the given widget. The callback receives the
// saved customer, or no value when the sheet closes without one. If no navigator is found, nothing
// opens and the callback is not called.
void CustomerEditor::edit(ApiService &api, Session &session, QWidget *from, const std::optional<Customer> &customer,
                          QObject *context, std::function<void(std::optional<Customer>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    // The editor scrolls its own form and keeps the title and Save outside the scrolling part, so
    // the sheet must not scroll as well.
    options.scrollable = false;
    options.maxHeightFraction = kMaxHeight;
    navigator->showSheet(
        new CustomerEditor(api, session, customer), context,
        [done = std::move(done)](const QVariant &result) {
            if (!done)
                return;
            // The type tells a save from a dismissal: save() finishes the sheet with a Customer,
            // and any other result counts as leaving without saving.
            if (result.metaType() == QMetaType::fromType<Customer>())
                return done(result.value<Customer>());
            done(std::nullopt);
        },
        options);
}

// The order matters. The widgets must exist before fill() writes into them, and setupSave() comes
// last of the setup steps because it searches for the text fields made so far. The labels are
// chosen once, from the record or the book, and stay the same while the sheet is open.
CustomerEditor::CustomerEditor(ApiService &api, Session &session, const std::optional<Customer> &customer, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_customer(customer), m_labels(labelsFor(customer, session)) {
    setObjectName(QStringLiteral("customerEditor"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, Metrics::kSpace4, 0, Metrics::kSpace16);
    m_column->setSpacing(Metrics::kSpace12);
    setupTitle();
    setupIdentity();
    setupDocuments();
    setupContact();
    setupExemption();
    setupSave();
    fill();
    // The widgets are built with empty captions, and the constructor calls retranslate() and
    // render() nowhere else. Rendering follows the translation because some texts, such as the
    // reason, the state and the date hints, are written by the render methods.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    const bool isNew = !m_customer;
    // The texts sit inside the function so that they are worded in the language in use when the
    // question is asked. A new customer and a changed one get different questions.
    Navigator::guardLeave(this, [isNew] {
        return LeaveQuestion::forRecord(
            isNew, tr2(QStringLiteral("¿Descartar este cliente?"), QStringLiteral("Discard this customer?")),
            tr2(QStringLiteral("¿Descartar los cambios del cliente?"),
                QStringLiteral("Discard the changes to this customer?")));
    });
    m_name->setFocus();
}

void CustomerEditor::setupTitle() {
    m_title = new TextLabel(QString(), TextStyle::Title, ColorRole::Text, this);
    m_title->setObjectName(QStringLiteral("customerEditorTitle"));
    m_title->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, 0);
    m_column->addWidget(m_title);

    // The sheet grows to the whole form, and scrolls once the window is shorter.
    m_scroll = new NaturalScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("customerEditorScroll"));
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("customerForm"));
    m_formLayout = new QVBoxLayout(m_form);
    m_formLayout->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace8);
    m_formLayout->setSpacing(Metrics::kFieldGap);
    m_formLayout->setAlignment(Qt::AlignTop);
    // This must come before background filling is switched off, since taking the widget is what
    // switches it on.
    m_scroll->setWidget(m_form);
    // The scroll area fills its widget with the window colour; the sheet is white.
    m_form->setAutoFillBackground(false);
    m_column->addWidget(m_scroll, 1);
}

void CustomerEditor::setupIdentity() {
    m_name = textField(QStringLiteral("customerName"), m_form);
    // Typing withdraws the complaint at once; the name is checked again at the next save.
    connect(m_name, &TextField::textChanged, this, [this] { m_name->setError(QString()); });
    m_formLayout->addWidget(m_name);

    m_kind = new SegmentedControl({QString(), QString()}, m_form);
    m_kind->setObjectName(QStringLiteral("customerKind"));
    m_kind->setSegmentNames({QStringLiteral("customerPerson"), QStringLiteral("customerCompany")});
    m_kind->segment(0)->setIconName(QStringLiteral("person"));
    m_kind->segment(1)->setIconName(QStringLiteral("storefront"));
    // Segment 0 is the person and segment 1 the company, the same mapping render() uses in the
    // other direction.
    connect(m_kind, &SegmentedControl::currentChanged, this, [this](int index) { setCompany(index == 1); });
    m_formLayout->addWidget(m_kind);

    m_legal = textField(QStringLiteral("customerLegalName"), m_form);
    m_formLayout->addWidget(m_legal);
    m_first = textField(QStringLiteral("customerFirstName"), m_form);
    m_last = textField(QStringLiteral("customerLastName"), m_form);
    // First and last name share one row widget, so render() can hide both with a single call when
    // the customer is a company.
    m_personRow = pair(m_first, m_last, m_form);
    m_formLayout->addWidget(m_personRow);
}

void CustomerEditor::setupDocuments() {
    m_ruc = textField(QStringLiteral("customerRuc"), m_form);
    m_ruc->setLeadingIcon(QStringLiteral("badge"));
    m_dni = textField(QStringLiteral("customerDni"), m_form);
    m_dni->setLeadingIcon(QStringLiteral("credit_card"));
    // The length limit is the only restriction set on the documents here: letters are accepted as
    // well as digits, and neither field is required by validate().
    for (TextField *field : {m_ruc, m_dni})
        field->edit()->setMaxLength(kDocumentLength);
    m_formLayout->addWidget(pair(m_ruc, m_dni, m_form));
}

void CustomerEditor::setupContact() {
    m_phone = textField(QStringLiteral("customerPhone"), m_form);
    m_phone->setLeadingIcon(QStringLiteral("phone"));
    // The hint steers an on-screen keyboard; it does not check text typed on a physical one, and
    // form() merely trims the number.
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_formLayout->addWidget(m_phone);
    m_email = textField(QStringLiteral("customerEmail"), m_form);
    m_email->setLeadingIcon(QStringLiteral("mail_outline"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(m_email, &TextField::textChanged, this, [this] { m_email->setError(QString()); });
    m_formLayout->addWidget(m_email);
    m_address = textField(QStringLiteral("customerAddress"), m_form);
    m_address->setLeadingIcon(QStringLiteral("place"));
    m_formLayout->addWidget(m_address);

    m_birthLabel = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted);
    m_birthField = new DayField(DayField::Format::Long, m_form);
    m_birthField->setObjectName(QStringLiteral("customerBirthDate"));
    m_birthField->setIconName(QStringLiteral("cake"));
    m_birthField->setClearable(true);
    m_birthField->clearButton()->setObjectName(QStringLiteral("customerBirthDateClear"));
    connect(m_birthField, &QPushButton::clicked, this, &CustomerEditor::pickBirthDate);
    // Clearing drops the stored day as well as the display. Without the reset the old date would
    // return at the next render() and be saved.
    connect(m_birthField, &DayField::cleared, this, [this] {
        m_birthDate.reset();
        render();
    });
    m_formLayout->addWidget(labelled(m_birthLabel, m_birthField, m_form));
}

void CustomerEditor::setupExemption() {
    auto *box = new Card(m_form);
    m_exemptBox = box;
    m_exemptBox->setObjectName(QStringLiteral("customerExemption"));
    QVBoxLayout *column = box->body();
    column->setContentsMargins(Metrics::kSpace12, Metrics::kSpace8, Metrics::kSpace12, Metrics::kSpace12);
    column->setSpacing(Metrics::kSpace12);
    m_exemptRow = new LabelledRow(QString(), m_exemptBox);
    m_exemptRow->setObjectName(QStringLiteral("customerTaxExemptRow"));
    m_exemptRow->setIcon(QStringLiteral("verified_user"), ColorRole::Primary);
    Switch *toggle = m_exemptRow->addSwitch();
    toggle->setObjectName(QStringLiteral("customerTaxExempt"));
    // Compared with the stored state first, so a toggle that only repeats what is already known
    // causes no further render.
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != m_taxExempt)
            setTaxExempt(on);
    });
    column->addWidget(m_exemptRow);

    // Everything that matters only for an exempt customer sits in this one widget, which
    // renderExemption() shows or hides as a whole.
    m_exemptDetails = new QWidget(m_exemptBox);
    auto *details = new QVBoxLayout(m_exemptDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(Metrics::kSpace12);
    setupExemptionFields(details);
    setupCertificate(details);
    column->addWidget(m_exemptDetails);
    m_formLayout->addWidget(m_exemptBox);
}

void CustomerEditor::setupExemptionFields(QVBoxLayout *column) {
    m_reasonLabel = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted);
    m_reasonField = new FieldButton;
    m_reasonField->setObjectName(QStringLiteral("customerExemptReason"));
    connect(m_reasonField, &QPushButton::clicked, this, &CustomerEditor::pickReason);
    column->addWidget(labelled(m_reasonLabel, m_reasonField, m_exemptDetails));

    m_exemptNumber = textField(QStringLiteral("customerExemptNumber"), m_exemptDetails);
    column->addWidget(m_exemptNumber);

    m_stateLabel = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted);
    // Made without a parent; labelled() adopts it below, and pair() then places the labelled box
    // in the row.
    m_stateField = new FieldButton;
    m_stateField->setObjectName(QStringLiteral("customerExemptState"));
    connect(m_stateField, &QPushButton::clicked, this, &CustomerEditor::pickState);
    m_expiryLabel = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted);
    m_expiryField = new DayField(DayField::Format::Short);
    m_expiryField->setObjectName(QStringLiteral("customerExemptExpires"));
    m_expiryField->setClearable(true);
    m_expiryField->clearButton()->setObjectName(QStringLiteral("customerExemptExpiresClear"));
    connect(m_expiryField, &QPushButton::clicked, this, &CustomerEditor::pickExpiry);
    // No stored day stands for a certificate without an expiry, so clearing the field is a valid
    // choice and not a missing entry.
    connect(m_expiryField, &DayField::cleared, this, [this] {
        m_exemptExpires.reset();
        render();
    });
    // A state is two letters; the expiry's date needs the room.
    column->addWidget(pair(labelled(m_stateLabel, m_stateField, nullptr),
                           labelled(m_expiryLabel, m_expiryField, nullptr), m_exemptDetails, 2, 3));
}

void CustomerEditor::setupCertificate(QVBoxLayout *column) {
    auto *status = new QHBoxLayout;
    status->setSpacing(Metrics::kSpace8);
    m_certIcon = new IconView(QString(), kStatusIcon, ColorRole::Income, m_exemptDetails);
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    status->addWidget(m_certIcon, 0, Qt::AlignTop);
    m_certText = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_exemptDetails);
    m_certText->setObjectName(QStringLiteral("customerCertificate"));
    m_certText->setWordWrap(true);
    status->addWidget(m_certText, 1);
    column->addLayout(status);

    m_expiredLine = new TextLabel(QString(), TextStyle::CardTitle, ColorRole::Danger, m_exemptDetails);
    m_expiredLine->setObjectName(QStringLiteral("customerExemptExpired"));
    m_expiredLine->setWordWrap(true);
    column->addWidget(m_expiredLine);

    m_certNote = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_exemptDetails);
    m_certNote->setObjectName(QStringLiteral("customerCertificateNote"));
    m_certNote->setWordWrap(true);
    column->addWidget(m_certNote);

    // Attach and delete share a widget of their own because both need a customer id:
    // renderCertificate() hides the pair until the customer has been saved.
    m_certActions = new QWidget(m_exemptDetails);
    auto *actions = new QHBoxLayout(m_certActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(Metrics::kSpace8);
    m_attach = new Button(QString(), Button::Kind::Outline, m_certActions);
    m_attach->setObjectName(QStringLiteral("customerAttachCertificate"));
    m_attach->setIconName(QStringLiteral("upload"));
    connect(m_attach, &QPushButton::clicked, this, &CustomerEditor::attachCertificate);
    actions->addWidget(m_attach, 1);
    m_certDelete = new IconButton(QStringLiteral("delete_outline"), QString(), m_certActions);
    m_certDelete->setObjectName(QStringLiteral("customerDeleteCertificate"));
    m_certDelete->setRole(ColorRole::Danger);
    connect(m_certDelete, &QAbstractButton::clicked, this, &CustomerEditor::removeCertificate);
    actions->addWidget(m_certDelete);
    column->addWidget(m_certActions);
}

void CustomerEditor::setupSave() {
    m_save = new Button(QString(), Button::Kind::Primary, this);
    m_save->setObjectName(QStringLiteral("customerSave"));
    connect(m_save, &QPushButton::clicked, this, &CustomerEditor::save);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, 0);
    row->addWidget(m_save);
    m_column->addLayout(row);
    // Enter in any field saves, as the button does.
    for (TextField *field : findChildren<TextField *>())
        connect(field, &TextField::submitted, this, &CustomerEditor::save);
}

// Copies an existing record into the fields and state variables; for a new customer the initial
// values stand. Optional values that are absent become empty text, and form() turns blank text
// back into no value for most of them.
void CustomerEditor::fill() {
    if (!m_customer)
        return;
    const Customer &c = *m_customer;
    m_name->setText(c.name);
    m_isCompany = c.isCompany;
    // No widget shows this flag. It is carried along so that form() sends it back as it came
    // instead of resetting it.
    m_isCustomer = c.isCustomer;
    m_legal->setText(c.legalName.value_or(QString()));
    m_first->setText(c.firstName.value_or(QString()));
    m_last->setText(c.lastName.value_or(QString()));
    m_ruc->setText(c.ruc.value_or(QString()));
    m_dni->setText(c.dni.value_or(QString()));
    m_email->setText(c.email.value_or(QString()));
    m_phone->setText(c.phone.value_or(QString()));
    m_address->setText(c.address.value_or(QString()));
    // An invalid day leaves the variable without a value, so "no date" has one form throughout: an
    // optional that holds nothing.
    if (const QDate day = dayOf(c.birthDate); day.isValid())
        m_birthDate = day;
    m_taxExempt = c.taxExempt;
    m_exemptReason = c.exemptionReason;
    m_exemptNumber->setText(c.exemptionNumber.value_or(QString()));
    m_exemptState = c.exemptionState;
    if (const QDate day = dayOf(c.exemptionExpiresAt); day.isValid())
        m_exemptExpires = day;
    m_hasCertificate = c.hasExemptionFile;
}

// Sets the texts that depend on the language alone. Texts that also depend on the editor's state
// are written by the render methods, so a language change has to run both.
void CustomerEditor::retranslate() {
    m_title->setText(m_customer ? tr2(QStringLiteral("Editar cliente"), QStringLiteral("Edit customer"))
                                : tr2(QStringLiteral("Nuevo cliente"), QStringLiteral("New customer")));
    m_name->setLabel(tr2(QStringLiteral("Nombre completo"), QStringLiteral("Full name")));
    m_name->setPlaceholder(tr2(QStringLiteral("ej. "), QStringLiteral("e.g. ")) + QStringLiteral("María Quispe Rojas"));
    m_kind->setLabels({tr2(QStringLiteral("Persona"), QStringLiteral("Person")),
                       tr2(QStringLiteral("Empresa"), QStringLiteral("Company"))});
    m_legal->setLabel(tr2(QStringLiteral("Razón social"), QStringLiteral("Registered name")));
    m_first->setLabel(tr2(QStringLiteral("Nombres (opcional)"), QStringLiteral("First name (optional)")));
    m_last->setLabel(tr2(QStringLiteral("Apellidos (opcional)"), QStringLiteral("Last name (optional)")));
    // The server's labels are shown as they come, in every language.
    m_ruc->setLabel(m_labels.last());
    m_dni->setLabel(m_labels.first());
    m_phone->setLabel(tr2(QStringLiteral("Teléfono (opcional)"), QStringLiteral("Phone (optional)")));
    // The sample number follows the country of the active book, not anything entered for the
    // customer.
    m_phone->setPlaceholder(AppLocalizations::current().phoneExample(bookCountry(m_session)));
    m_email->setLabel(tr2(QStringLiteral("Correo (opcional)"), QStringLiteral("Email (optional)")));
    m_email->setPlaceholder(tr2(QStringLiteral("nombre@correo.com"), QStringLiteral("name@example.com")));
    // Save checks the name and the e-mail: what it may say under them keeps
    // its room, so the fields below and Save stay under the pointer.
    m_name->keepRoomFor({customerNameMissing()});
    m_email->keepRoomFor({AppLocalizations::current().unreadableEmail()});
    m_address->setLabel(tr2(QStringLiteral("Dirección (opcional)"), QStringLiteral("Address (optional)")));
    m_birthLabel->setText(
        tr2(QStringLiteral("Fecha de nacimiento (opcional)"), QStringLiteral("Date of birth (optional)")));
    m_exemptRow->setTitle(tr2(QStringLiteral("Compra sin sales tax"), QStringLiteral("Buys without sales tax")));
    m_exemptRow->setCaption(tr2(
        QStringLiteral("Revendedores, entidades públicas y organizaciones sin fines de lucro. Guarda su certificado: "
                       "en una auditoría lo tienes que mostrar tú."),
        QStringLiteral("Resellers, government bodies and nonprofits. Keep their certificate: at an audit you are the "
                       "one who has to produce it.")));
    m_reasonLabel->setText(tr2(QStringLiteral("Motivo"), QStringLiteral("Reason")));
    m_exemptNumber->setLabel(tr2(QStringLiteral("Número del certificado"), QStringLiteral("Certificate number")));
    m_stateLabel->setText(tr2(QStringLiteral("Estado que lo emitió"), QStringLiteral("Issued by")));
    m_expiryLabel->setText(tr2(QStringLiteral("Vence"), QStringLiteral("Expires")));
    m_expiredLine->setText(tr2(QStringLiteral("El certificado venció: las ventas nuevas vuelven a llevar impuesto."),
                               QStringLiteral("The certificate has expired: new sales are taxed again.")));
    m_certNote->setText(tr2(QStringLiteral("Guarda el cliente primero y luego adjuntas su certificado."),
                            QStringLiteral("Save the customer first, then attach their certificate.")));
    m_attach->setCaption(tr2(QStringLiteral("Adjuntar certificado"), QStringLiteral("Attach certificate")));
    m_certDelete->setToolTip(tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete")));
    m_save->setCaption(tr2(QStringLiteral("Guardar"), QStringLiteral("Save")));
}

// Brings the widgets in line with the state variables and can be called after any change. It
// leaves what was typed in the text fields alone. The height is asked for last, once it is settled
// which parts are visible.
void CustomerEditor::render() {
    m_kind->setCurrentIndex(m_isCompany ? 1 : 0);
    m_legal->setVisible(m_isCompany);
    m_personRow->setVisible(!m_isCompany);
    m_save->setBusy(m_saving);
    m_exemptRow->setEnabled(!m_saving);
    renderDates();
    renderExemption();
    askForHeight();
}

void CustomerEditor::renderDates() {
    m_birthField->setDay(m_birthDate.value_or(QDate()), tr2(QStringLiteral("Elegir fecha"), QStringLiteral("Set date")));
    m_expiryField->setDay(m_exemptExpires.value_or(QDate()),
                          tr2(QStringLiteral("Sin vencimiento"), QStringLiteral("No expiry")));
}

void CustomerEditor::renderExemption() {
    // The exemption concerns US sales tax, so the card appears for a book in the United States.
    // form() uses the same test, so hidden exemption values are not sent.
    m_exemptBox->setVisible(isUnitedStates());
    {
        // Setting the switch from code would otherwise emit toggled as if the user had tapped it.
        // The braces end the blocking right after the change.
        const QSignalBlocker block(m_exemptRow->switchButton());
        m_exemptRow->switchButton()->setChecked(m_taxExempt);
    }
    m_exemptDetails->setVisible(m_taxExempt);
    m_reasonField->setValue(m_exemptReason ? reasonLabel(*m_exemptReason) : QString());
    m_stateField->setValue(m_exemptState.value_or(QString()),
                           tr2(QStringLiteral("Cualquier estado"), QStringLiteral("Any state")));
    renderCertificate();
}

void CustomerEditor::renderCertificate() {
    // The file name comes from the record the editor was opened with; whether a certificate is on
    // file is tracked separately, because attaching or deleting changes it while the sheet is
    // open.
    const QString fileName = m_customer ? m_customer->exemptionFileName.value_or(QString()) : QString();
    if (m_hasCertificate) {
        m_certIcon->setName(QStringLiteral("description"));
        m_certIcon->setRole(ColorRole::Income);
        m_certText->setColorRole(ColorRole::Muted);
        // Without a file name in the record, a general word takes its place.
        m_certText->setText(!fileName.isEmpty() ? fileName
                                                : tr2(QStringLiteral("Certificado"), QStringLiteral("Certificate")));
    } else {
        m_certIcon->setName(QStringLiteral("warning_amber"));
        m_certIcon->setRole(ColorRole::Warning);
        m_certText->setColorRole(ColorRole::Warning);
        m_certText->setText(tr2(QStringLiteral("Falta el certificado. Sin él, el impuesto lo terminas pagando tú."),
                                QStringLiteral("No certificate on file. Without it the tax comes out of your pocket.")));
    }
    m_expiredLine->setVisible(isExpired());
    const bool saved = m_customer.has_value();
    // The note and the buttons exclude each other: a new customer is told to save first, an
    // existing one gets the actions.
    m_certNote->setVisible(!saved);
    m_certActions->setVisible(saved);
    m_attach->setBusy(m_certBusy);
    m_attach->setEnabled(!m_certBusy);
    m_certDelete->setVisible(m_hasCertificate);
    m_certDelete->setEnabled(!m_certBusy);
}

// The sheet sizes itself to its content: a part that shows or hides asks again.
void CustomerEditor::askForHeight() {
    // The form goes first and the scroll area second, because the outer size is derived from the
    // inner one.
    m_form->updateGeometry();
    m_scroll->updateGeometry();
    // Posted rather than sent, so it is handled after the current code has returned and all
    // visibility changes are made. The event queue takes ownership of the event, which is why it
    // is allocated with new.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

// Counts the full form rather than the scroll area's current size, so the sheet can grow until
// nothing needs scrolling. The column holds three items (title, form and Save), hence two gaps.
int CustomerEditor::heightForWidth(int width) const {
    const QMargins m = m_column->contentsMargins();
    return m.top() + m.bottom() + m_title->heightForWidth(width) + naturalHeight(m_form, width) +
           m_save->sizeHint().height() + 2 * m_column->spacing();
}

// Without an active book the answer is no, and the exemption is then neither shown nor sent.
bool CustomerEditor::isUnitedStates() const {
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    return book && book->isUnitedStates();
}

// Compares with the local midnight at which the stored day begins. Without an expiry day a
// certificate does not expire. The result decides whether the warning line is shown; it does not
// keep the customer from being saved.
bool CustomerEditor::isExpired() const {
    return m_exemptExpires && localDateTime(*m_exemptExpires, QTime(0, 0)) < Clock::now();
}

void CustomerEditor::setCompany(bool company) {
    m_isCompany = company;
    render();
}

// Ignored while a save is under way, because the form has already been sent and the sheet would
// show something other than what was saved.
void CustomerEditor::setTaxExempt(bool exempt) {
    if (m_saving)
        return;
    m_taxExempt = exempt;
    render();
}

// Gathers the request from the fields and the state. It checks nothing itself; save() calls
// validate() first.
CustomerForm CustomerEditor::form() const {
    CustomerForm f;
    // The id marks an update of that customer; a new one is sent without it being set.
    if (m_customer)
        f.id = m_customer->id;
    f.name = m_name->text().trimmed();
    // Only the names belonging to the chosen kind are sent. Text typed before switching between
    // person and company stays in its hidden field, so switching back brings it up again, but it
    // does not reach the server.
    if (!m_isCompany) {
        f.firstName = noneWhenBlank(m_first->text());
        f.lastName = noneWhenBlank(m_last->text());
    }
    f.taxId = noneWhenBlank(m_ruc->text());
    f.documentId = noneWhenBlank(m_dni->text());
    f.isCompany = m_isCompany;
    f.isCustomer = m_isCustomer;
    f.legalName = m_isCompany ? m_legal->text().trimmed() : QString();
    f.email = noneWhenBlank(m_email->text());
    f.phone = noneWhenBlank(m_phone->text());
    f.address = noneWhenBlank(m_address->text());
    f.birthDate = m_birthDate;
    if (isUnitedStates()) {
        // Tells the receiver that the exemption values below are meant. The reason, number, state
        // and expiry go along even when the switch is off, so turning it off does not by itself
        // erase them.
        f.includeExemption = true;
        f.taxExempt = m_taxExempt;
        f.exemptionReason = m_exemptReason;
        f.exemptionNumber = m_exemptNumber->text().trimmed();
        f.exemptionState = m_exemptState;
        f.exemptionExpiresAt = m_exemptExpires;
    }
    return f;
}

// Runs both checks before returning, so a missing name and an unreadable e-mail are marked in the
// same attempt.
bool CustomerEditor::validate() {
    bool ok = true;
    if (m_name->text().trimmed().isEmpty()) {
        m_name->setError(customerNameMissing());
        ok = false;
    }
    if (!isAcceptableEmail(m_email->text())) {
        m_email->setError(AppLocalizations::current().unreadableEmail());
        ok = false;
    }
    askForHeight();
    return ok;
}

// Reached from the button and from Enter in any text field, so a second trigger during a running
// request has to be turned away here.
void CustomerEditor::save() {
    if (m_saving)
        return;
    Navigator::takeFocusFromField(this);
    if (!validate()) {
        Haptics::light();
        // On a short window the form scrolls: the first field to mend comes into view.
        showFirstFailing(this);
        return;
    }
    // Set before the request goes out and taken back only on failure. After a success it stays
    // set, so nothing can be saved twice while the sheet closes.
    m_saving = true;
    render();
    // The answer may arrive after the sheet is gone; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<CustomerEditor> self(this);
    m_saveCall = m_api.sales().saveCustomer(form(), this, [self](Result<Customer> r) {
        if (!self)
            return;
        if (!r.ok()) {
            Haptics::heavy();
            // The sheet stays open with everything typed, so the user can try again.
            self->m_saving = false;
            self->render();
            SnackBar::show(self, failureText(r.error()));
            return;
        }
        // Fetched before finishing, since the editor may not outlive the close. The message is
        // therefore shown over the navigator and not over the editor.
        QPointer<Navigator> navigator = Navigator::of(self);
        if (!navigator)
            return;
        // The customer as the server returned it becomes the sheet's result, which the callback in
        // edit() recognises by its type.
        navigator->finish(self, QVariant::fromValue(r.value()));
        SnackBar::show(navigator, tr2(QStringLiteral("Cliente guardado"), QStringLiteral("Customer saved")));
    });
}

// Days in the future cannot be picked. In 2030 an empty field opens at 1 January 2005, and the
// choice reaches back to 1 January 1910.
void CustomerEditor::pickBirthDate() {
    Navigator::takeFocusFromField(this);
    const QDate today = Clock::todayDate();
    const QDate start = m_birthDate.value_or(QDate(today.year() - 25, 1, 1));
    QPointer<CustomerEditor> self(this);
    DatePickerDialog::pick(this, start, QDate(today.year() - 120, 1, 1), today, this, [self](std::optional<QDate> day) {
        // Closing the dialog without a choice gives no day and keeps the earlier date; removing it
        // is the job of the field's clear button.
        if (!self || !day)
            return;
        self->m_birthDate = *day;
        self->render();
    });
}

// An empty field starts one year from today. Past days are allowed, so a certificate that has
// already run out can be recorded too: in 2030 the range runs from 1 January 2025 to 1 January
// 2050.
void CustomerEditor::pickExpiry() {
    Navigator::takeFocusFromField(this);
    const QDate today = Clock::todayDate();
    const QDate start = m_exemptExpires.value_or(today.addYears(1));
    QPointer<CustomerEditor> self(this);
    DatePickerDialog::pick(this, start, QDate(today.year() - 5, 1, 1), QDate(today.year() + 20, 1, 1), this,
                           [self](std::optional<QDate> day) {
                               if (!self || !day)
                                   return;
                               self->m_exemptExpires = *day;
                               self->render();
                           });
}

void CustomerEditor::pickReason() {
    QList<SheetOption> options;
    for (const QString &value : kReasons)
        options.append({QString(), reasonLabel(value), QString(), QStringLiteral("reason_") + value, false, false});
    QPointer<CustomerEditor> self(this);
    OptionsSheet::pick(m_reasonField, tr2(QStringLiteral("Motivo"), QStringLiteral("Reason")), options, this,
                       [self](int index) {
                           // An index outside the list means nothing was chosen, and the earlier
                           // reason stays.
                           if (!self || index < 0 || index >= kReasons.size())
                               return;
                           // The code is stored, not the translated label, so the choice survives
                           // a change of language.
                           self->m_exemptReason = kReasons.at(index);
                           self->render();
                       });
}

// Offers the states of the active book after a first row for "any state". Without a book that row
// is the only one.
void CustomerEditor::pickState() {
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    const QStringList states = book ? book->salesTaxStates : QStringList();
    QList<SheetOption> options;
    options.append({QString(), tr2(QStringLiteral("Cualquier estado"), QStringLiteral("Any state")), QString(),
                    QStringLiteral("state_any"), false, false});
    for (const QString &code : states)
        options.append({QString(), code, QString(), QStringLiteral("state_") + code, false, false});
    QPointer<CustomerEditor> self(this);
    // The list is captured by value, so the index is matched against the very states that were
    // offered, even if the active book changes meanwhile.
    OptionsSheet::pick(m_stateField, tr2(QStringLiteral("Estado que lo emitió"), QStringLiteral("Issued by")), options,
                       this, [self, states](int index) {
                           // The upper bound includes states.size() because the extra first row
                           // shifts every state by one. With CA and NY there are three rows, and
                           // index 2 gives states.at(1), NY.
                           if (!self || index < 0 || index > states.size())
                               return;
                           self->m_exemptState = index == 0 ? std::nullopt : std::optional<QString>(states.at(index - 1));
                           self->render();
                       });
}

// Takes effect as soon as a picture is chosen, without waiting for Save. The id is required, hence
// the early return for a new customer.
void CustomerEditor::attachCertificate() {
    if (!m_customer || m_certBusy)
        return;
    const qint64 id = m_customer->id;
    QPointer<CustomerEditor> self(this);
    ImagePicker::pickFromGallery(
        this, {kCertificateWidth, kCertificateQuality}, this, [self, id](std::optional<QString> path) {
            // Checked again because time passes while the gallery is open: the editor may have
            // closed, or a removal may have started. No path means that no picture was chosen.
            if (!self || !path || self->m_certBusy)
                return;
            self->m_certBusy = true;
            self->render();
            self->m_certCall = self->m_api.sales().uploadExemptionCertificate(id, *path, self, [self](Result<Customer> r) {
                if (!self)
                    return;
                if (r.ok())
                    self->m_hasCertificate = true;
                else
                    SnackBar::show(self, failureText(r.error()));
                // Released on success and failure alike; otherwise the attach and delete buttons
                // would stay disabled for as long as the sheet is open.
                self->m_certBusy = false;
                self->render();
            });
        });
}

// Shares the busy flag with attachCertificate(), so an upload and a removal cannot run at the same
// time. Like the upload, it acts at once and does not depend on Save.
void CustomerEditor::removeCertificate() {
    if (!m_customer || m_certBusy)
        return;
    m_certBusy = true;
    render();
    QPointer<CustomerEditor> self(this);
    m_certCall = m_api.sales().deleteExemptionCertificate(m_customer->id, this, [self](Result<Customer> r) {
        if (!self)
            return;
        // A failed removal says nothing: the certificate simply stays on file.
        if (r.ok())
            self->m_hasCertificate = false;
        self->m_certBusy = false;
        self->render();
    });
}
