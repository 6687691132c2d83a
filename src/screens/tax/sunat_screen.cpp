/*
 * Loads the SUNAT settings and the issued receipts into one form, saves the settings, uploads the
 * certificate and acts on single receipts. A load makes two calls in turn, then apply() fills the
 * fields and render() shows the outcome. Saves and uploads both end in stored(), which raises
 * m_stored so that an older load cannot overwrite what was just stored. m_saving covers both kinds
 * of write and disables the controls that start them. The sections must all be built before
 * retranslate() and render() run, since those touch their widgets without null checks.
 */
#include "screens/tax/sunat_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/private_files.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "platform/url_opener.h"
#include "platform/user_folders.h"
#include "screens/tax/issued_receipts_section.h"
#include "screens/tax/receipt_share_sheet.h"
#include "ui/first_failing.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/error_state.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/snack_bar.h"
#include "ui/text_question_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kSunatSpinnerSize = 32;
// Narrower than this, a receipt card's buttons go under its pills.
constexpr int kSunatNarrowBelow = 760;

// A green tick and its words: something the server holds.
QWidget *doneLine(const QString &name, TextLabel **text, QWidget *parent) {
    // The caller gets two handles: the returned line, which render() shows or hides as a whole,
    // and the label through text, which retranslate() fills because it starts empty.
    auto *line = new QWidget(parent);
    line->setObjectName(name);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace6);
    row->addWidget(new IconView(QStringLiteral("check_circle"), Metrics::kIconSmall, ColorRole::Income, line));
    *text = new TextLabel(QString(), TextStyle::Small, ColorRole::Income, line);
    row->addWidget(*text, 1);
    return line;
}

// The cast is unchecked, so the widget must already have a QVBoxLayout. The constructor gives
// m_form one before the first setup method runs.
QVBoxLayout *formColumn(QWidget *form) { return static_cast<QVBoxLayout *>(form->layout()); }

// A heading in capitals above a group of the form, further from the group above than from its own.
TextLabel *sunatHeading(QWidget *parent, QList<TextLabel *> &headings) {
    auto *heading = new TextLabel(QString(), TextStyle::Overline, ColorRole::Muted, parent);
    heading->setContentsMargins(0, Metrics::kSpace10, 0, 0);
    // The position in this list decides which words the heading gets in retranslate(), so headings
    // must be created in the order of the texts there.
    headings << heading;
    return heading;
}

} // namespace

// Describes one text field for addField(). The pointer to member says which field of the screen
// receives the new widget, so one function can build them all; digits asks for a numeric keyboard
// and does not itself reject letters.
struct SunatScreen::FieldSpec {
    TextField *SunatScreen::*member;
    const char *name;
    bool digits = false;
};

QString SunatScreen::pdfName(const QString &number) { return PrivateFiles::slug(number) + QStringLiteral(".pdf"); }

// The spinner and the error view are added to the page before the form and beside it, not inside
// it, so they can be seen while the form is hidden.
SunatScreen::SunatScreen(ApiService &api, Session &session, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("sunatScreen"));
    body()->setSpacing(Metrics::kSectionGap);
    setupStates();
    m_form = new QWidget(this);
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, Metrics::kSpace24);
    column->setSpacing(Metrics::kSectionGap);
    body()->addWidget(m_form);
    setupIntro();
    setupSwitches();
    setupIdentity();
    setupAddress();
    setupSol();
    setupCertificate();
    setupSeries();
    setupSave();
    setupReceipts();
    // The refresh keys load quietly: the form stays in view while the answer is on its way, with
    // no spinner in its place.
    addRefreshKeys(this, [this] { load(true); });
    // Both calls are needed on a language change: retranslate() sets the fixed texts, while the
    // production row, the certificate button and the expiry line get words that depend on state in
    // render().
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    retranslate();
    load();
    Navigator::guardLeave(this, [] {
        return LeaveQuestion::forChanges(
            tr2("¿Descartar los cambios de facturación electrónica?", "Discard the electronic receipts changes?"));
    });
}

void SunatScreen::setupStates() {
    m_spinnerBox = new QWidget(this);
    auto *spin = new QVBoxLayout(m_spinnerBox);
    spin->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    auto *spinner = new Spinner(kSunatSpinnerSize, ColorRole::Primary, m_spinnerBox);
    spinner->setObjectName(QStringLiteral("sunatSpinner"));
    spin->addWidget(spinner, 0, Qt::AlignCenter);
    body()->addWidget(m_spinnerBox);

    m_errorView = new ErrorState(this);
    m_errorView->setObjectName(QStringLiteral("sunatError"));
    connect(m_errorView, &ErrorState::retry, this, [this] { load(); });
    body()->addWidget(m_errorView);
}

void SunatScreen::setupIntro() {
    m_intro = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_form);
    m_intro->setWordWrap(true);
    formColumn(m_form)->addWidget(m_intro);
}

void SunatScreen::setupSwitches() {
    auto *card = new Card(m_form);
    card->body()->setSpacing(Metrics::kSpace12);
    m_issuingRow = new LabelledRow(QString(), card);
    m_issuingRow->setObjectName(QStringLiteral("sunatIssuing"));
    m_issuingRow->addSwitch();
    // The signal is clicked, not toggled, so only a user's action reaches the handler.
    // renderSwitches() can call setChecked() without starting another save.
    connect(m_issuingRow, &QAbstractButton::clicked, this, [this](bool on) { flipIssuing(on); });
    m_productionRow = new LabelledRow(QString(), card);
    m_productionRow->setObjectName(QStringLiteral("sunatProduction"));
    m_productionRow->addSwitch();
    connect(m_productionRow, &QAbstractButton::clicked, this, [this](bool on) { flipProduction(on); });
    card->body()->addWidget(m_issuingRow);
    card->body()->addWidget(new DividerLine(Qt::Horizontal, 0, card));
    card->body()->addWidget(m_productionRow);
    formColumn(m_form)->addWidget(card);
}

// Creates a field, wires it and stores it in the member named by the spec. Submitting from any of
// these fields saves the whole form, and a change of text removes the mark that showRefusedField()
// may have left on it.
TextField *SunatScreen::addField(const FieldSpec &spec, QWidget *parent) {
    auto *field = new TextField(QString(), parent);
    field->setName(QString::fromLatin1(spec.name));
    if (spec.digits)
        field->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(field, &TextField::submitted, this, [this] { save(); });
    connect(field, &TextField::textChanged, field, [field] { field->setFailing(false); });
    // Until this assignment the member is not usable; setupSol() and setupSeries() rely on it when
    // they touch their fields straight after adding them.
    this->*(spec.member) = field;
    return field;
}

// Two columns of equal stretch for a pair of short fields. The grid is made without a parent, so
// the caller has to hand it to a layout with addLayout(), which takes ownership.
QGridLayout *SunatScreen::pairRow() {
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(Metrics::kSpace12);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

// Adds the first of the five headings. The setup methods for identity, address, SOL, certificate
// and series must run in this order to match the texts in retranslate().
void SunatScreen::setupIdentity() {
    QVBoxLayout *column = formColumn(m_form);
    column->addWidget(sunatHeading(m_form, m_headings));
    for (const FieldSpec &spec :
         {FieldSpec{&SunatScreen::m_ruc, "sunatRuc", true}, FieldSpec{&SunatScreen::m_razonSocial, "sunatRazonSocial"},
          FieldSpec{&SunatScreen::m_nombreComercial, "sunatNombreComercial"}})
        column->addWidget(addField(spec, m_form));
}

void SunatScreen::setupAddress() {
    QVBoxLayout *column = formColumn(m_form);
    column->addWidget(sunatHeading(m_form, m_headings));
    column->addWidget(addField({&SunatScreen::m_direccion, "sunatDireccion"}, m_form));
    column->addWidget(addField({&SunatScreen::m_urbanizacion, "sunatUrbanizacion"}, m_form));
    QGridLayout *first = pairRow();
    first->addWidget(addField({&SunatScreen::m_distrito, "sunatDistrito"}, m_form), 0, 0);
    first->addWidget(addField({&SunatScreen::m_provincia, "sunatProvincia"}, m_form), 0, 1);
    column->addLayout(first);
    QGridLayout *second = pairRow();
    second->addWidget(addField({&SunatScreen::m_departamento, "sunatDepartamento"}, m_form), 0, 0);
    second->addWidget(addField({&SunatScreen::m_ubigeo, "sunatUbigeo", true}, m_form), 0, 1);
    column->addLayout(second);
}

void SunatScreen::setupSol() {
    QVBoxLayout *column = formColumn(m_form);
    column->addWidget(sunatHeading(m_form, m_headings));
    m_solNote = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_form);
    m_solNote->setWordWrap(true);
    column->addWidget(m_solNote);
    column->addWidget(addField({&SunatScreen::m_solUser, "sunatSolUser"}, m_form));
    column->addWidget(addField({&SunatScreen::m_solPass, "sunatSolPass"}, m_form));
    // Typed as dots and never shown in the clear: no button reveals it.
    m_solPass->edit()->setEchoMode(QLineEdit::Password);
    // The server's answer only tells whether a password is held, not what it is. This line shows
    // that fact, since the field itself is emptied after a load or a save.
    m_passwordSaved = doneLine(QStringLiteral("sunatPasswordSaved"), &m_passwordSavedText, m_form);
    column->addWidget(m_passwordSaved);
}

void SunatScreen::setupCertificate() {
    QVBoxLayout *column = formColumn(m_form);
    column->addWidget(sunatHeading(m_form, m_headings));
    m_certificateButton = new Button(QString(), Button::Kind::Outline, m_form);
    m_certificateButton->setObjectName(QStringLiteral("sunatCertificate"));
    m_certificateButton->setIconName(QStringLiteral("shield"));
    connect(m_certificateButton, &QAbstractButton::clicked, this, &SunatScreen::pickCertificate);
    column->addWidget(m_certificateButton);
    m_certificateLoaded = doneLine(QStringLiteral("sunatCertificateLoaded"), &m_certificateLoadedText, m_form);
    column->addWidget(m_certificateLoaded);
    m_expiry = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_form);
    m_expiry->setObjectName(QStringLiteral("sunatCertificateExpiry"));
    column->addWidget(m_expiry);
}

void SunatScreen::setupSeries() {
    QVBoxLayout *column = formColumn(m_form);
    column->addWidget(sunatHeading(m_form, m_headings));
    QGridLayout *pair = pairRow();
    pair->addWidget(addField({&SunatScreen::m_serieBoleta, "sunatSerieBoleta"}, m_form), 0, 0);
    pair->addWidget(addField({&SunatScreen::m_serieFactura, "sunatSerieFactura"}, m_form), 0, 1);
    column->addLayout(pair);
    // Starting values for a book without settings: apply() returns early when there is no issuer
    // and leaves them standing. An existing issuer replaces both with its own series.
    m_serieBoleta->setText(QStringLiteral("B001"));
    m_serieFactura->setText(QStringLiteral("F001"));
}

void SunatScreen::setupSave() {
    m_saveButton = new Button(QString(), Button::Kind::Primary, m_form);
    m_saveButton->setObjectName(QStringLiteral("sunatSave"));
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { save(); });
    formColumn(m_form)->addWidget(m_saveButton);
}

// The section only reports what the user asked for; the calls to the server and the list of
// documents stay with this screen, which hands the list back through render().
void SunatScreen::setupReceipts() {
    m_receipts = new IssuedReceiptsSection(m_form);
    connect(m_receipts, &IssuedReceiptsSection::viewRequested, this, &SunatScreen::openReceipt);
    connect(m_receipts, &IssuedReceiptsSection::shareRequested, this, &SunatScreen::shareReceipt);
    connect(m_receipts, &IssuedReceiptsSection::retryRequested, this, &SunatScreen::retryReceipt);
    formColumn(m_form)->addSpacing(Metrics::kSpace8);
    formColumn(m_form)->addWidget(m_receipts);
}

void SunatScreen::retranslate() {
    appBar()->setTitle(tr2("Facturación electrónica", "Electronic receipts"));
    m_intro->setText(tr2(
        "Cada venta emite una boleta, o una factura si el cliente da su RUC. Se envían a SUNAT solas, unos minutos "
        "después.",
        "Every sale issues a boleta, or a factura when the customer gives a RUC. They go to SUNAT on their own, a few "
        "minutes later."));
    const QStringList headings{tr2("Identidad ante SUNAT", "Who you are to SUNAT"),
                               tr2("Domicilio fiscal", "Fiscal address"), QStringLiteral("Clave SOL"),
                               tr2("Certificado digital", "Digital certificate"), QStringLiteral("Series")};
    // Texts are matched to headings by position. Adding a heading without a text at the same place
    // would shift the words of those after it and read past the end of the list.
    for (int i = 0; i < m_headings.size(); ++i)
        m_headings.at(i)->setText(headings.at(i).toUpper());
    m_ruc->setLabel(QStringLiteral("RUC"));
    m_razonSocial->setLabel(tr2("Razón social", "Registered name"));
    m_nombreComercial->setLabel(tr2("Nombre comercial (opcional)", "Trading name (optional)"));
    m_direccion->setLabel(tr2("Dirección", "Address"));
    m_urbanizacion->setLabel(tr2("Urbanización (opcional)", "Urbanización (optional)"));
    m_distrito->setLabel(tr2("Distrito", "District"));
    m_provincia->setLabel(tr2("Provincia", "Province"));
    m_departamento->setLabel(tr2("Departamento", "Department"));
    m_ubigeo->setLabel(QStringLiteral("Ubigeo"));
    m_solUser->setLabel(tr2("Usuario secundario", "Secondary user"));
    m_solPass->setLabel(tr2("Clave", "Password"));
    m_serieBoleta->setLabel(tr2("Serie de boletas", "Boleta series"));
    m_serieFactura->setLabel(tr2("Serie de facturas", "Factura series"));
    m_solNote->setText(tr2("Crea un usuario secundario en SUNAT con permiso de facturación. No uses tu clave principal.",
                           "Create a secondary SOL user with invoicing rights. Do not use your main password."));
    m_passwordSavedText->setText(tr2("Clave guardada", "Password saved"));
    m_certificateLoadedText->setText(tr2("Certificado cargado", "Certificate loaded"));
    m_issuingRow->setTitle(tr2("Emitir comprobantes", "Issue receipts"));
    m_issuingRow->setCaption(
        tr2("Al activarlo, cada venta nueva genera su comprobante.", "Once on, every new sale produces its receipt."));
    m_saveButton->setCaption(tr2("Guardar cambios", "Save changes"));
}

void SunatScreen::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    // The limit itself counts as wide: 759 pixels gives the narrow layout, 760 does not.
    m_receipts->setNarrow(width() < kSunatNarrowBelow);
}

// ---- Loading -----------------------------------------------------------------------

void SunatScreen::load(bool quiet) {
    if (!quiet) {
        m_loading = true;
        m_error.reset();
        render();
    }
    QPointer<SunatScreen> self(this);
    // Remembers how many writes had succeeded when this load began. If the count is 2 here and a
    // save makes it 3 before the answers arrive, the settings read are older than the form and are
    // dropped.
    const int stored = m_stored;
    // The receipts are asked for only once the settings have arrived, so a failure of the first
    // call ends the load at once. Each way to the end clears m_loading, renders and emits
    // loaded(); the QPointer check covers a screen destroyed in the meantime.
    m_sunatCall = m_api.tax().fetchSunat(this, [self, stored](Result<SunatOverview> overview) {
        if (!self)
            return;
        if (!overview.ok()) {
            self->m_error = errorText(overview.error());
            self->m_loading = false;
            self->render();
            emit self->loaded();
            return;
        }
        // The settings are copied into the second callback and wait there. Nothing is applied
        // until both answers are in, so a failed second call leaves the fields as they were.
        self->m_documentsCall = self->m_api.tax().fetchTaxDocuments(
            self, [self, stored, overview = overview.value()](Result<TaxDocumentPage> page) {
                if (!self)
                    return;
                if (!page.ok()) {
                    self->m_error = errorText(page.error());
                } else {
                    // An answer read before the latest save or upload holds the old settings: its
                    // issuer would undo what was just stored, so only the receipts are taken.
                    if (stored == self->m_stored)
                        self->apply(overview.issuer);
                    self->m_counts = overview.counts;
                    self->m_documents = page.value().items;
                    self->m_error.reset();
                }
                self->m_loading = false;
                self->render();
                // The form's first field takes the focus once the form first shows.
                if (page.ok() && !self->m_focusGiven) {
                    self->m_focusGiven = true;
                    self->m_ruc->edit()->setFocus(Qt::OtherFocusReason);
                }
                emit self->loaded();
            });
    });
}

// Makes the server's answer the state of the form, overwriting what is typed in it. Without an
// issuer only m_issuer is cleared, and the fields and switches keep their values.
void SunatScreen::apply(const std::optional<SunatIssuer> &issuer) {
    m_issuer = issuer;
    if (!issuer)
        return;
    m_ruc->setText(issuer->ruc);
    m_razonSocial->setText(issuer->razonSocial);
    // Pairs each field with the address of its optional value, so one loop can treat them alike.
    // An absent value becomes empty text, which also clears what an earlier answer had put there.
    const std::pair<TextField *, const std::optional<QString> *> optional[] = {
        {m_nombreComercial, &issuer->nombreComercial},
        {m_ubigeo, &issuer->ubigeo},
        {m_direccion, &issuer->direccion},
        {m_urbanizacion, &issuer->urbanizacion},
        {m_distrito, &issuer->distrito},
        {m_provincia, &issuer->provincia},
        {m_departamento, &issuer->departamento},
        {m_solUser, &issuer->solUser}};
    for (const auto &[field, value] : optional)
        field->setText(value->value_or(QString()));
    m_serieBoleta->setText(issuer->serieBoleta);
    m_serieFactura->setText(issuer->serieFactura);
    m_production = issuer->production;
    m_enabled = issuer->enabled;
    // Emptied because the typed password has done its work; otherwise form() would send it again
    // with the next save.
    m_solPass->setText(QString());
}

// An upload answers with a whole issuer, but only what concerns the certificate and readiness is
// taken. A RUC typed and not yet saved therefore stays in its field. With no issuer held so far
// the whole answer is kept, still without touching the fields.
void SunatScreen::takeCertificate(const SunatIssuer &issuer) {
    if (!m_issuer) {
        m_issuer = issuer;
        return;
    }
    m_issuer->hasCertificate = issuer.hasCertificate;
    m_issuer->certExpiresAt = issuer.certExpiresAt;
    m_issuer->configured = issuer.configured;
}

// ---- Saving ------------------------------------------------------------------------

SunatSettingsForm SunatScreen::form() const {
    // Collects the fields as they stand, without trimming or checking them. The issuing switch is
    // left out on purpose of the caller: save() sets enabled itself.
    SunatSettingsForm f;
    f.ruc = m_ruc->text();
    f.razonSocial = m_razonSocial->text();
    f.nombreComercial = m_nombreComercial->text();
    f.ubigeo = m_ubigeo->text();
    f.direccion = m_direccion->text();
    f.urbanizacion = m_urbanizacion->text();
    f.distrito = m_distrito->text();
    f.provincia = m_provincia->text();
    f.departamento = m_departamento->text();
    f.solUser = m_solUser->text();
    f.serieBoleta = m_serieBoleta->text();
    f.serieFactura = m_serieFactura->text();
    f.production = m_production;
    f.solPass = m_solPass->text();
    return f;
}

// Sends the whole form, including edits not saved before, whichever control started it. A plain
// save passes no value for enabled; only flipIssuing() gives one.
void SunatScreen::save(std::optional<bool> enable) {
    // Disabling the button is not enough, because submitting from a text field also comes here.
    // This check keeps a second save from starting while a write is under way.
    if (m_saving)
        return;
    SunatSettingsForm settings = form();
    settings.enabled = enable;
    m_saving = true;
    render();
    QPointer<SunatScreen> self(this);
    m_saveCall = m_api.tax().saveSunat(settings, this, [self](Result<SunatIssuer> r) {
        if (self)
            self->stored(r, tr2("Guardado", "Saved"));
    });
}

// The common end of a save and of an upload. Success counts the write, marks the change for the
// navigator and takes over the answer; failure leaves the fields and the count alone, so the user
// can correct the entry and try again.
void SunatScreen::stored(const Result<SunatIssuer> &answer, const QString &done, Stored what) {
    m_saving = false;
    if (answer.ok()) {
        // Raised before anything else is taken over, so that a load still waiting with the older
        // count skips its issuer and brings in only the receipts.
        ++m_stored;
        Navigator::markChanged(this);
        if (what == Stored::Certificate) {
            takeCertificate(answer.value());
        } else {
            apply(answer.value());
            // Only a save of the form clears the question about leaving. After a certificate
            // upload the fields may still hold unsaved edits, and that question must still be
            // asked.
            if (LeaveGuard *guard = LeaveGuard::of(this))
                guard->markSaved();
        }
        SnackBar::show(this, done);
    } else {
        SnackBar::show(this, errorText(answer.error()));
    }
    render();
    if (!answer.ok())
        showRefusedField(answer.error());
}

// Save stands at the foot, the identity at the head: the field the server
// refused is marked and comes into view while the snack bar says why.
void SunatScreen::showRefusedField(const CallError &error) {
    // Only an error from the server that names a field goes further; a failure without one has
    // nothing to mark.
    const ApiException *api = error.api();
    if (!api || !api->field || api->field->isEmpty())
        return;
    const QString key = *api->field;
    // Turns the server's key into a widget name: "razonSocial" becomes "sunatRazonSocialField".
    // The names given to addField() have to follow these keys, and a key without a matching field
    // marks nothing.
    const QString name = QStringLiteral("sunat") + key.left(1).toUpper() + key.mid(1) + QStringLiteral("Field");
    if (auto *field = m_form->findChild<TextField *>(name)) {
        field->setFailing(true);
        showFirstFailing(this);
    }
}

void SunatScreen::flipIssuing(bool on) {
    // Only turning on has a condition. It looks at the issuer last received, not at the form, so
    // fields filled in but not yet saved do not count. Turning off passes straight through.
    if (on && !(m_issuer && m_issuer->configured)) {
        // The click has already moved the switch, so it is drawn again from m_enabled, which has
        // not changed.
        renderSwitches();
        SnackBar::show(this, tr2("Completa el domicilio, la clave SOL y el certificado antes de activarlo.",
                                 "Fill in the address, the clave SOL and the certificate first."));
        return;
    }
    m_enabled = on;
    // The value is passed along because form() does not carry m_enabled.
    save(on);
}

void SunatScreen::flipProduction(bool on) {
    // Must be set before save(), since form() reads m_production to build the request. The issuing
    // switch is not part of this save.
    m_production = on;
    save();
}

// ---- The certificate ---------------------------------------------------------------

void SunatScreen::pickCertificate() {
    if (m_saving)
        return;
    // Any file: whether it is a certificate is told by its name below, and by the server.
    auto *dialog = new QFileDialog(this, tr2("Elegir certificado", "Choose a certificate"), UserFolders::documents());
    // The dialog is opened without blocking and outlives this method, so it deletes itself on
    // closing. Its deletion waits for the event loop, which lets the handler below still read the
    // selected files.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<SunatScreen> self(this);
    connect(dialog, &QFileDialog::finished, this, [self, dialog](int result) {
        if (!self || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return;
        const QString path = dialog->selectedFiles().constFirst();
        QFile file(path);
        // Stays without a value when the file cannot be opened, and useCertificate() then tells
        // the user. An empty file that opens does give a value, so the two cases remain distinct.
        std::optional<QByteArray> contents;
        if (file.open(QIODevice::ReadOnly))
            contents = file.readAll();
        self->useCertificate(QFileInfo(path).fileName(), contents);
    });
    dialog->open();
}

void SunatScreen::useCertificate(const QString &fileName, const std::optional<QByteArray> &contents) {
    // Takes what follows the last dot, in lower case: "firma.PFX" gives "pfx" and "a.b.pem" gives
    // "pem". A name without a dot gives an empty extension and is refused. The name is checked
    // before the contents, so a file of the wrong kind is reported as such even if it could not be
    // read.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (extension != u"pfx" && extension != u"p12" && extension != u"pem")
        return SnackBar::show(this, tr2("Ese archivo no es un certificado. Busca uno .pfx, .p12 o .pem.",
                                        "That file is not a certificate. Look for a .pfx, .p12 or .pem."));
    if (!contents)
        return SnackBar::show(
            this, tr2("No pudimos leer ese archivo. Intenta de nuevo.", "That file could not be read. Try again."));
    TextQuestionDialog::Question question;
    question.name = QStringLiteral("certificatePassword");
    question.title = tr2("Clave del certificado", "Certificate password");
    question.label = question.title;
    question.confirm = tr2("Guardar cambios", "Save changes");
    question.secret = true;
    QPointer<SunatScreen> self(this);
    // The bytes are copied into the callback because the reference to them is no longer valid when
    // the answer comes. A dismissed question brings no password, and nothing is uploaded.
    TextQuestionDialog::ask(this, question, this, [self, fileName, bytes = *contents](std::optional<QString> password) {
        if (self && password)
            self->upload(fileName, bytes, *password);
    });
}

// The bytes and the password live only in this call: nothing keeps them once it ends.
void SunatScreen::upload(const QString &fileName, const QByteArray &contents, const QString &password) {
    // Shares the flag with save(), so the save button, the switches and the certificate button are
    // all disabled until stored() clears it.
    m_saving = true;
    render();
    QPointer<SunatScreen> self(this);
    m_certificateCall = m_api.tax().uploadSunatCertificate(
        contents, fileName, password, this, [self](Result<SunatIssuer> r) {
            if (self)
                self->stored(r, tr2("Certificado cargado", "Certificate loaded"), Stored::Certificate);
        });
}

// ---- The receipts' actions -----------------------------------------------------------

void SunatScreen::openReceipt(const TaxDocument &doc) {
    // The address only tells whether a PDF exists; the download itself goes by the document's id.
    if (!doc.pdfUrl)
        return;
    const QString name = pdfName(doc.number);
    // The callback captures just the file name and touches no member of the screen, so it needs no
    // QPointer check.
    m_pdfCall = m_api.tax().downloadReceiptPdf(doc.id, this, [name](Result<DownloadedFile> file) {
        if (!file.ok())
            return;
        if (const std::optional<QString> path = PrivateFiles::write(name, file.value().bytes))
            UrlOpener::open(QUrl::fromLocalFile(*path));
    });
}

void SunatScreen::shareReceipt(const TaxDocument &doc) {
    QPointer<SunatScreen> self(this);
    ReceiptShareSheet::show(m_api, this, doc, this, [self](std::optional<TaxDocument> shared) {
        if (!self || !shared)
            return;
        // Looks the receipt up by id, because a load may have replaced the list while the sheet
        // was open. If it is no longer there, nothing changes.
        for (TaxDocument &d : self->m_documents)
            if (d.id == shared->id)
                d = *shared;
        self->render();
    });
}

void SunatScreen::retryReceipt(const TaxDocument &doc) {
    QPointer<SunatScreen> self(this);
    m_retryCall = m_api.tax().retryTaxDocument(doc.id, this, [self](Result<TaxDocument> r) {
        if (!self)
            return;
        if (!r.ok())
            return SnackBar::show(self, errorText(r.error()));
        Navigator::markChanged(self);
        SnackBar::show(self, tr2("Reintentando el envío", "Sending again"));
        // The receipt in the answer is not put into the list; loading again brings the counts and
        // the list up to date together.
        self->load();
    });
}

// ---- Drawing -----------------------------------------------------------------------

void SunatScreen::render() {
    // Exactly one of the three parts is visible: the spinner while loading, otherwise the error
    // view if m_error is set, otherwise the form. The form's widgets are updated even while it is
    // hidden, so they are right when it appears.
    m_spinnerBox->setVisible(m_loading);
    m_errorView->setVisible(!m_loading && m_error.has_value());
    if (m_error)
        m_errorView->setMessage(*m_error);
    m_form->setVisible(!m_loading && !m_error);
    renderSwitches();
    m_passwordSaved->setVisible(m_issuer && m_issuer->hasSolPass);
    renderCertificate();
    m_saveButton->setBusy(m_saving);
    m_saveButton->setEnabled(!m_saving);
    // Amounts use the active book's currency; without an active book the session's currency takes
    // its place.
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    m_receipts->setReceipts(m_counts, m_documents, book ? book->currency : m_session.currencyCode());
}

void SunatScreen::renderSwitches() {
    // Draws both switches from the members, not from the last click, which is how flipIssuing()
    // undoes a refused one.
    m_issuingRow->setChecked(m_enabled);
    m_productionRow->setChecked(m_production);
    m_issuingRow->setEnabled(!m_saving);
    m_productionRow->setEnabled(!m_saving);
    m_productionRow->setTitle(m_production ? tr2("Producción", "Production") : tr2("Pruebas", "Testing"));
    m_productionRow->setCaption(
        m_production
            ? tr2("Los comprobantes son reales y quedan en SUNAT.", "Receipts are real and stay on SUNAT’s record.")
            : tr2("Nada de lo que envíes aquí es un comprobante real.", "Nothing sent here is a real receipt."));
}

void SunatScreen::renderCertificate() {
    const bool has = m_issuer && m_issuer->hasCertificate;
    m_certificateButton->setCaption(has ? tr2("Reemplazar certificado", "Replace certificate")
                                        : tr2("Elegir archivo .pfx o .pem", "Choose a .pfx or .pem file"));
    m_certificateButton->setEnabled(!m_saving);
    m_certificateLoaded->setVisible(has);
    // Kept apart from the check above because a certificate may be held without a known expiry
    // date; then the line is hidden and the text below is not built.
    const std::optional<QDateTime> expires = m_issuer ? m_issuer->certExpiresAt : std::nullopt;
    m_expiry->setVisible(expires.has_value());
    if (!expires)
        return;
    // By instant: a certificate that runs out later today still holds.
    const bool expired = *expires < Clock::now();
    // With an expiry at 18:00 today, the line reads "Expires" in the muted colour at 15:00 and
    // "Expired" in the danger colour at 18:01, although the date shown is the same.
    m_expiry->setText((expired ? tr2("Venció el ", "Expired ") : tr2("Vence el ", "Expires ")) + DateText::date(*expires));
    m_expiry->setColorRole(expired ? ColorRole::Danger : ColorRole::Muted);
}
