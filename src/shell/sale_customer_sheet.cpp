/*
 * Asks who is buying and hands the answer to the caller of show as a SaleCustomer, or nullopt when
 * the sheet closes without one. Typing a name restarts a timer whose search fills m_results, and
 * picking a match copies that customer into the fields and links it through m_pickedId until the
 * name is touched again. The fields, the link and the chosen document are the state; the render
 * methods redraw from them after each change. confirm checks the input, builds the result and
 * finishes the sheet, which brings it back to the callback in show.
 */
#include "shell/sale_customer_sheet.h"

#include "api/api_service.h"
#include "api/sales_api.h"
#include "api/session.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "shell/customer_editor.h"
#include "ui/customer_row.h"
#include "ui/float_under.h"
#include "ui/flow_layout.h"
#include "ui/icon.h"
#include "ui/keep_room.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/natural_scroll_area.h"
#include "ui/kit/pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/natural_height.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QAbstractButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr double kSaleCustomerMaxHeight = 0.85;
constexpr int kSaleCustomerRucLength = 11;
constexpr int kSaleCustomerDniLength = 8;
constexpr int kSaleCustomerCloseSize = 32;

// The IGV treatments, in the order their chips show.
QStringList saleCustomerAffectations() {
    // Chips are made in this order and later matched to their codes by index, so setupDocuments,
    // retranslate and render must all read this one list.
    return {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40")};
}

// Blank input becomes an absent value rather than an empty string: "  Ana " gives "Ana", and a few
// spaces give nullopt.
std::optional<QString> saleCustomerText(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Made without a label. retranslate sets it, so a change of language has one place to rewrite.
TextField *saleCustomerField(const QString &name, QWidget *parent) {
    auto *field = new TextField(QString(), parent);
    field->setName(name);
    return field;
}

QWidget *saleCustomerPair(QWidget *left, QWidget *right, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace12);
    for (QWidget *w : {left, right}) {
        w->setParent(row);
        // With an Ignored width the fields' own size hints do not count, so the equal stretch
        // gives two equal halves even when one field would ask for more room.
        w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());
        line->addWidget(w, 1, Qt::AlignTop);
    }
    return row;
}

// Digits only, up to max: typing is held to it, filling from a saved customer is not.
void saleCustomerDigits(TextField *field, int max) {
    // The lower bound of 0 keeps empty and partial numbers acceptable, which matters because
    // QLineEdit withholds returnPressed from text its validator does not accept. For a max of 8
    // the pattern is \d{0,8}.
    field->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(max)), field->edit()));
    field->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
}

} // namespace

// documentType and affectation carry a choice only when the sheet issues documents, since confirm
// sets them in that case alone.
SaleBuyer SaleCustomer::buyer() const {
    SaleBuyer b;
    b.affectation = affectation;
    b.customerId = id;
    b.customerName = name;
    b.customerFirstName = firstName;
    b.customerLastName = lastName;
    b.customerRuc = ruc;
    b.customerDni = dni;
    b.customerPhone = phone;
    b.customerEmail = email;
    b.documentType = documentType;
    return b;
}

// Code "10" has no test of its own: it and any code not listed here get the taxed label at the
// end.
QString SaleCustomerSheet::affectationLabel(const QString &code) {
    if (code == u"20")
        return tr2(QStringLiteral("Exonerado"), QStringLiteral("Exempt"));
    if (code == u"30")
        return tr2(QStringLiteral("Inafecto"), QStringLiteral("Out of scope"));
    if (code == u"40")
        return tr2(QStringLiteral("Exportación"), QStringLiteral("Export"));
    return tr2(QStringLiteral("Gravado 18%"), QStringLiteral("Taxed 18%"));
}

// When from has no Navigator the call ends at once and done is not called, so a caller must not
// count on an answer in that case.
void SaleCustomerSheet::show(ApiService &api, Session &session, QWidget *from, const SaleConfirmText &confirmText,
                             QObject *context, std::function<void(std::optional<SaleCustomer>)> done, bool askDocument) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    // The sheet brings its own scroll area around the form, so the title and the confirm button
    // stay in view while the fields scroll.
    options.scrollable = false;
    options.maxHeightFraction = kSaleCustomerMaxHeight;
    navigator->showSheet(
        new SaleCustomerSheet(api, session, confirmText, askDocument), context,
        [done = std::move(done)](const QVariant &result) {
            if (!done)
                return;
            // Only confirm finishes with a SaleCustomer. A result of another type means the sheet
            // closed without a buyer, and the caller gets nullopt.
            if (result.metaType() == QMetaType::fromType<SaleCustomer>())
                return done(result.value<SaleCustomer>());
            done(std::nullopt);
        },
        options);
}

// m_issues reads m_peru, and C++ initialises members in the order the class declares them, so
// m_peru must stay declared before it. With no active issueToTrack m_peru is false, and the
// document part stays hidden whatever askDocument says.
SaleCustomerSheet::SaleCustomerSheet(ApiService &api, Session &session, const SaleConfirmText &confirmText,
                                     bool askDocument, QWidget *parent)
    : QWidget(parent), m_api(api), m_peru(session.activeIssueToTrack() && session.activeIssueToTrack()->isPeru()),
      m_issues(askDocument && m_peru), m_documentLabels(CustomerEditor::labelsFor(std::nullopt, session)),
      m_country(CustomerEditor::bookCountry(session)), m_confirmText(confirmText) {
    setObjectName(QStringLiteral("saleCustomerSheet"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, Metrics::kSpace16);
    m_column->setSpacing(Metrics::kSpace12);
    // The order of these calls matters. setupTitle also makes the form, its layout and the search
    // timer that the others use, and setupConfirm comes last because it connects every field
    // already in the form.
    setupTitle();
    setupName();
    setupDocuments();
    setupContact();
    setupConfirm();
    renderConfirm();
    // retranslate and render write to widgets from all the setup methods, so this comes after
    // them. The fixed texts are rewritten first, then render redoes those that depend on state,
    // such as the caption of the confirm button.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    // Only tells whether saved customers exist: lines show once a name is typed.
    search(QString());
    Navigator::guardLeave(this, [] {
        return LeaveQuestion::forNew(tr2(QStringLiteral("¿Descartar los datos del cliente?"),
                                         QStringLiteral("Discard the customer's details?")));
    });
    m_name->edit()->setFocus();
}

void SaleCustomerSheet::setDebounceMs(int ms) { m_debounce->setInterval(ms); }

// Adds up the parts of the column as they would stand without scrolling. The closing kSpace40
// covers the bottom margin of 16 and the two gaps of 12 around the form; a visible note brings one
// more gap, counted with it. A change to the column's margins or spacing has to be repeated here.
int SaleCustomerSheet::heightForWidth(int width) const {
    const int note = m_exemptNote->isHidden() ? 0 : m_exemptNote->heightForWidth(width) + Metrics::kSpace12;
    return naturalHeight(m_form, width) + m_title->sizeHint().height() + note + m_confirm->sizeHint().height() +
           Metrics::kSpace40;
}

void SaleCustomerSheet::setupTitle() {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide - Metrics::kSpace8, 0);
    m_title = new TextLabel(QString(), TextStyle::Title, ColorRole::Text, this);
    m_title->setObjectName(QStringLiteral("saleCustomerTitle"));
    row->addWidget(m_title, 1);
    m_close = new IconButton(QStringLiteral("close"), QString(), this);
    m_close->setObjectName(QStringLiteral("saleCustomerClose"));
    m_close->setDiameter(kSaleCustomerCloseSize);
    m_close->setRole(ColorRole::Muted);
    // No result is handed over here; confirm is the one that passes one, through finish.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->leave(this);
    });
    row->addWidget(m_close);
    m_column->addLayout(row);

    // Grows to the whole form, but gives way to the title and the button on a short window, and scrolls.
    m_scroll = new NaturalScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("saleCustomerScroll"));
    m_form = new QWidget;
    m_formLayout = new QVBoxLayout(m_form);
    m_formLayout->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace8);
    m_formLayout->setSpacing(Metrics::kSpace14);
    // Keeps the fields together at the top when the form is given more height than it needs.
    m_formLayout->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_form);
    // The scroll area fills its widget with the window colour; the sheet is white.
    m_form->setAutoFillBackground(false);
    m_column->addWidget(m_scroll, 1);

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    // The name is read when the timer fires, not when it starts, so a run of quick keys leads to
    // one search with the latest text.
    connect(m_debounce, &QTimer::timeout, this, [this] { search(m_name->trimmedText()); });
}

void SaleCustomerSheet::setupName() {
    m_name = saleCustomerField(QStringLiteral("saleCustomerName"), m_form);
    m_name->setLeadingIcon(QStringLiteral("search"));
    m_formLayout->addWidget(m_name);
    // Any change of the name, its cursor or its selection unlinks a picked customer.
    QLineEdit *edit = m_name->edit();
    connect(edit, &QLineEdit::textChanged, this, &SaleCustomerSheet::onNameChanged);
    connect(edit, &QLineEdit::cursorPositionChanged, this, &SaleCustomerSheet::onNameChanged);
    connect(edit, &QLineEdit::selectionChanged, this, &SaleCustomerSheet::onNameChanged);
    // The error goes only when the text changes. Moving the cursor or the selection leaves it
    // standing, unlike the link to a picked customer.
    connect(edit, &QLineEdit::textChanged, this, [this] { m_name->setError(QString()); });

    // The picked customer's line and the note share one slot, which keeps
    // the line's room: neither moves the fields below as it comes and goes.
    m_saved = new QWidget(m_form);
    m_saved->setObjectName(QStringLiteral("saleCustomerSaved"));
    auto *slot = new QGridLayout(m_saved);
    slot->setContentsMargins(0, 0, 0, 0);
    m_linked = new QWidget(m_saved);
    auto *row = new QHBoxLayout(m_linked);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace6);
    row->addWidget(new IconView(QStringLiteral("check_circle"), Metrics::kIconSmall, ColorRole::Income, m_linked));
    auto *linkedText = new TextLabel(QString(), TextStyle::Small, ColorRole::Income, m_linked);
    linkedText->setObjectName(QStringLiteral("saleCustomerLinked"));
    row->addWidget(linkedText, 1);
    keepRoomWhenHidden(m_linked);
    m_linked->hide();
    slot->addWidget(m_linked, 0, 0, Qt::AlignTop);
    m_note = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_saved);
    m_note->setObjectName(QStringLiteral("saleCustomerNote"));
    m_note->setWordWrap(true);
    slot->addWidget(m_note, 0, 0, Qt::AlignTop);
    m_formLayout->addWidget(m_saved);

    // Over the form rather than in it: the fields under the name stay where
    // they are while the user may be on the way to one of them.
    m_matches = new Card(this);
    m_matches->setObjectName(QStringLiteral("saleCustomerMatches"));
    m_matches->body()->setContentsMargins(Metrics::kSpace4, Metrics::kSpace4, Metrics::kSpace4, Metrics::kSpace4);
    m_matches->body()->setSpacing(0);
    m_matches->hide();
    m_matchesFloat = new FloatUnder(m_matches, m_name, this);
    // Shown while the name is being typed; a move to another field puts it away.
    connect(qApp, &QApplication::focusChanged, this, &SaleCustomerSheet::showMatches);
    // Key presses go to the line edit rather than the sheet, so the sheet watches it to catch
    // Escape while the matches show.
    edit->installEventFilter(this);

    m_first = saleCustomerField(QStringLiteral("saleCustomerFirstName"), m_form);
    m_last = saleCustomerField(QStringLiteral("saleCustomerLastName"), m_form);
    m_formLayout->addWidget(saleCustomerPair(m_first, m_last, m_form));

    m_ruc = saleCustomerField(QStringLiteral("saleCustomerRuc"), m_form);
    m_ruc->setLeadingIcon(QStringLiteral("badge"));
    m_dni = saleCustomerField(QStringLiteral("saleCustomerDni"), m_form);
    m_dni->setLeadingIcon(QStringLiteral("credit_card"));
    if (m_peru) {
        saleCustomerDigits(m_ruc, kSaleCustomerRucLength);
        saleCustomerDigits(m_dni, kSaleCustomerDniLength);
    } else {
        // Elsewhere a tax ID has its own shape (an EIN is "74-2345678"): the customer editor's rule.
        m_ruc->edit()->setMaxLength(CustomerEditor::kDocumentLength);
        // Unlike a validator, QLineEdit's maximum length also applies to text set by code, as pick
        // does.
        m_dni->edit()->setMaxLength(CustomerEditor::kDocumentLength);
    }
    m_formLayout->addWidget(saleCustomerPair(m_ruc, m_dni, m_form));
    // The proposal comes first because render paints the two tiles from m_docType.
    connect(m_ruc, &TextField::textChanged, this, [this] {
        proposeDocType();
        render();
    });
}

void SaleCustomerSheet::setupDocuments() {
    m_documents = new QWidget(m_form);
    m_documents->setObjectName(QStringLiteral("saleCustomerDocuments"));
    auto *column = new QVBoxLayout(m_documents);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace8);
    m_receiptHeading = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted, m_documents);
    column->addWidget(m_receiptHeading);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(Metrics::kSpace10);
    auto tile = [this, tiles](const QString &code, const QString &name) {
        // The two captions are the same in both languages, so they are set once here and
        // retranslate leaves them alone.
        auto *b = new Button(code == u"01" ? QStringLiteral("Factura") : QStringLiteral("Boleta"),
                             Button::Kind::Outline, m_documents);
        b->setObjectName(name);
        b->setCompact(true);
        // A click marks the choice as the user's own, and from then on proposeDocType no longer
        // changes it, whatever happens to the RUC.
        connect(b, &QPushButton::clicked, this, [this, code] {
            m_docType = code;
            m_docTypeTouched = true;
            render();
        });
        tiles->addWidget(b, 1);
        return b;
    };
    m_boleta = tile(QStringLiteral("03"), QStringLiteral("saleDocBoleta"));
    m_factura = tile(QStringLiteral("01"), QStringLiteral("saleDocFactura"));
    column->addLayout(tiles);

    m_igvHeading = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted, m_documents);
    column->addSpacing(Metrics::kSpace4);
    column->addWidget(m_igvHeading);
    auto *chips = new QWidget(m_documents);
    auto *flow = new FlowLayout(chips, Metrics::kSpace8);
    for (const QString &code : saleCustomerAffectations()) {
        auto *chip = new Pill(QString(), Pill::Kind::Choice, chips);
        chip->setObjectName(QStringLiteral("saleIgv_") + code);
        chip->setCompact(true);
        connect(chip, &QPushButton::clicked, this, [this, code] {
            m_affectation = code;
            render();
        });
        flow->addWidget(chip);
        // Appended in the order of the codes, which is what lets the other methods find a chip's
        // code by its index.
        m_igvChips.append(chip);
    }
    column->addWidget(chips);
    m_formLayout->addWidget(m_documents);
    // The part is built even when it stays hidden, so retranslate can set its headings and chips
    // without asking whether documents are issued.
    m_documents->setVisible(m_issues);
}

void SaleCustomerSheet::setupContact() {
    m_phone = saleCustomerField(QStringLiteral("saleCustomerPhone"), m_form);
    m_phone->setLeadingIcon(QStringLiteral("phone"));
    // The hint suits an on-screen keyboard to phone numbers; it does not filter what a hardware
    // keyboard types.
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_formLayout->addWidget(m_phone);
    m_email = saleCustomerField(QStringLiteral("saleCustomerEmail"), m_form);
    m_email->setLeadingIcon(QStringLiteral("mail_outline"));
    // The example reads the same in both languages, so it is set here and not in retranslate.
    m_email->setPlaceholder(QStringLiteral("maria@example.com"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_formLayout->addWidget(m_email);
}

void SaleCustomerSheet::setupConfirm() {
    m_exemptNote = new TextLabel(QString(), TextStyle::Small, ColorRole::Income, this);
    m_exemptNote->setObjectName(QStringLiteral("saleCustomerExempt"));
    m_exemptNote->setWordWrap(true);
    m_exemptNote->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, 0);
    m_exemptNote->hide();
    // In the sheet's column rather than the form, so the note stays beside the button it explains
    // while the form scrolls.
    m_column->addWidget(m_exemptNote);
    m_confirm = new Button(QString(), Button::Kind::Primary, this);
    m_confirm->setObjectName(QStringLiteral("saleCustomerConfirm"));
    m_confirm->setIconName(QStringLiteral("check"));
    connect(m_confirm, &QPushButton::clicked, this, &SaleCustomerSheet::confirm);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, 0);
    row->addWidget(m_confirm);
    m_column->addLayout(row);
    // Finds the fields that exist at this moment, so a field added to the form after this call
    // would not confirm on submit.
    for (TextField *field : m_form->findChildren<TextField *>())
        connect(field, &TextField::submitted, this, &SaleCustomerSheet::confirm);
}

void SaleCustomerSheet::retranslate() {
    m_title->setText(tr2(QStringLiteral("¿Quién compra?"), QStringLiteral("Who is buying?")));
    m_close->setToolTip(tr2(QStringLiteral("Cerrar"), QStringLiteral("Close")));
    m_name->setLabel(tr2(QStringLiteral("Nombre completo del cliente"), QStringLiteral("Customer full name")));
    m_name->setPlaceholder(tr2(QStringLiteral("ej. María Quispe Rojas"), QStringLiteral("e.g. Mary Johnson")));
    m_first->setLabel(tr2(QStringLiteral("Nombres (opcional)"), QStringLiteral("First name (optional)")));
    m_last->setLabel(tr2(QStringLiteral("Apellidos (opcional)"), QStringLiteral("Last name (optional)")));
    if (m_peru) {
        m_ruc->setLabel(tr2(QStringLiteral("RUC (opcional)"), QStringLiteral("RUC (optional)")));
        m_dni->setLabel(tr2(QStringLiteral("DNI (opcional)"), QStringLiteral("DNI (optional)")));
    } else {
        // Outside Peru the first label names the DNI field and the last one the RUC field. The
        // list must not be empty, because first() and last() need an element; a single label would
        // go to both.
        m_ruc->setLabel(m_documentLabels.last());
        m_dni->setLabel(m_documentLabels.first());
    }
    m_receiptHeading->setText(tr2(QStringLiteral("Comprobante"), QStringLiteral("Receipt")));
    m_igvHeading->setText(tr2(QStringLiteral("Afectación IGV"), QStringLiteral("IGV treatment")));
    for (int i = 0; i < m_igvChips.size(); ++i)
        m_igvChips[i]->setText(affectationLabel(saleCustomerAffectations().at(i)));
    m_phone->setLabel(tr2(QStringLiteral("Teléfono (opcional)"), QStringLiteral("Phone (optional)")));
    m_phone->setPlaceholder(AppLocalizations::current().phoneExample(m_country));
    m_email->setLabel(tr2(QStringLiteral("Correo (opcional)"), QStringLiteral("Email (optional)")));
    // Room for the error is reserved in advance so that showing it does not push the fields below.
    // It is measured again here because the sentence changes with the language.
    m_name->keepRoomFor({nameMissing()});
    // This label has no member and is looked up by object name. The name must match the one given
    // in setupName, or the lookup returns null and the call on it fails.
    m_linked->findChild<TextLabel *>(QStringLiteral("saleCustomerLinked"))
        ->setText(tr2(QStringLiteral("Clientes guardados"), QStringLiteral("Saved customers")));
    m_note->setText(tr2(QStringLiteral("Aún no tienes clientes guardados — se guardan solos al registrar una venta."),
                        QStringLiteral("No saved customers yet — they are saved automatically when you record a "
                                       "sale.")));
}

QString SaleCustomerSheet::nameMissing() {
    return tr2(QStringLiteral("Ingresa el nombre del cliente"), QStringLiteral("Enter the customer's name"));
}

// Length alone decides, after trimming: 11 characters count as complete, 10 or 12 do not.
bool SaleCustomerSheet::rucComplete() const { return m_ruc->trimmedText().size() == kSaleCustomerRucLength; }

void SaleCustomerSheet::render() {
    // Without documents the tiles and chips are hidden, so only the saved-customer part and the
    // button need drawing.
    if (m_issues) {
        m_boleta->setKind(m_docType == u"03" ? Button::Kind::Primary : Button::Kind::Outline);
        m_factura->setKind(m_docType == u"01" ? Button::Kind::Primary : Button::Kind::Outline);
        // Greyed while the RUC is short, even when it is the chosen one.
        m_factura->setEnabled(rucComplete());
        for (int i = 0; i < m_igvChips.size(); ++i)
            m_igvChips[i]->setChosen(saleCustomerAffectations().at(i) == m_affectation);
    }
    renderSaved();
    renderConfirm();
}

// m_pickedExempt keeps its last value when a customer is unlinked, so it means something only
// together with m_pickedId. An empty exemptLabel also turns the exemption off, leaving the usual
// caption and no note.
bool SaleCustomerSheet::dropsTax() const {
    return m_pickedId && m_pickedExempt && !m_confirmText.exemptLabel.isEmpty();
}

void SaleCustomerSheet::renderConfirm() {
    const bool exempt = dropsTax();
    m_confirm->setCaption(exempt ? m_confirmText.exemptLabel : m_confirmText.label);
    m_exemptNote->setText(tr2(QStringLiteral("Cliente exento del impuesto de %1: la venta va sin impuesto."),
                              QStringLiteral("Customer exempt from %1 sales tax: the sale carries no tax."))
                              .arg(m_confirmText.homeState));
    // True only when the note's state is wrong: hidden for an exempt customer, or shown for
    // another. isHidden is asked rather than isVisible, because isVisible is also false while the
    // sheet itself is not on screen.
    if (m_exemptNote->isHidden() == exempt) {
        m_exemptNote->setVisible(exempt);
        updateGeometry(); // the sheet grows by the note rather than scroll
    }
}

void SaleCustomerSheet::renderSaved() {
    const bool named = !m_name->trimmedText().isEmpty();
    m_linked->setVisible(m_pickedId.has_value());
    // Until a saved customer is known of: hidden once a name is typed, its room kept.
    m_note->setVisible(!m_pickedId && !m_hasSaved && !named);
    // sizePolicy returns a copy, so the changed policy has to be set back. Once a saved customer
    // is known of, the hidden note gives up its room and the slot needs only the height of the
    // linked line.
    QSizePolicy policy = m_note->sizePolicy();
    policy.setRetainSizeWhenHidden(!m_hasSaved);
    m_note->setSizePolicy(policy);
    renderMatches();
    // The note's room may have changed, and with it heightForWidth, so the parent layout is told
    // to ask again.
    updateGeometry();
}

void SaleCustomerSheet::renderMatches() {
    QVBoxLayout *list = m_matches->body();
    // A row under a press stays until its release, so the click picks the
    // customer pressed: the lines of a newer answer (the whole name's after
    // a shorter query's) show once it is over.
    for (int i = 0; i < list->count(); ++i)
        if (auto *row = qobject_cast<QAbstractButton *>(list->itemAt(i)->widget()); row && row->isDown()) {
            m_matchesHeld = true;
            return;
        }
    m_matchesHeld = false;
    while (QLayoutItem *item = list->takeAt(0)) {
        // The old row may be the very button whose click led here through pick, so it must outlive
        // its own signal. It is hidden at once and deleted later from the event loop.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item, which does not own its widget, so the item is deleted
        // on its own.
        delete item;
    }
    const int shown = int(qMin<qsizetype>(m_results.size(), kShownMatches));
    for (int i = 0; i < shown; ++i) {
        const Customer &c = m_results.at(i);
        if (i > 0)
            list->addWidget(new DividerLine(Qt::Horizontal, 0, m_matches));
        // The DNI is preferred and the RUC used when it is absent or empty; with neither, the
        // detail stays blank.
        const QString detail = c.dni && !c.dni->isEmpty() ? *c.dni : c.ruc.value_or(QString());
        auto *row = new CustomerRow(c, detail, QStringLiteral("north_east"), CustomerRow::Look::Flat, m_matches);
        row->setObjectName(QStringLiteral("saleMatch_%1").arg(c.id));
        // The row holds its own copy of the customer, because a newer answer replaces m_results
        // and pick clears it.
        connect(row, &QAbstractButton::clicked, this, [this, c] { pick(c); });
        // After the click (a pick renders anew by itself), or when the press
        // left the row without one.
        connect(row, &QAbstractButton::released, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (m_matchesHeld)
                    renderMatches();
            });
        });
        list->addWidget(row);
    }
    // The dots tell that more customers matched than the rows show. Exactly kShownMatches results
    // get no dots.
    if (m_results.size() > kShownMatches) {
        auto *more = new TextLabel(QStringLiteral("…"), TextStyle::Body, ColorRole::Muted, m_matches);
        more->setObjectName(QStringLiteral("saleCustomerMore"));
        more->setContentsMargins(Metrics::kSpace12, 0, Metrics::kSpace12, Metrics::kSpace4);
        list->addWidget(more);
    }
    // Shown now, not in the queued call a shown layout makes for a widget
    // added to it: until then the panel would stand without its rows.
    for (int i = 0; i < list->count(); ++i)
        if (QWidget *w = list->itemAt(i)->widget())
            w->show();
    showMatches();
}

// The matches show while the name is typed (or the keyboard is on one of
// them), until a pick, an Escape or a move to another field.
void SaleCustomerSheet::showMatches() {
    QWidget *focus = QApplication::focusWidget();
    // Focus inside the panel counts as typing too; otherwise moving the keyboard onto a row would
    // close the panel under it.
    const bool typing = focus && (focus == m_name->edit() || m_matches->isAncestorOf(focus));
    // The test for an empty name is needed because m_results can hold the answer to the empty
    // query sent when the sheet opens. Those customers must not drop down before anything is
    // typed.
    m_matchesFloat->setShown(typing && !m_matchesPutAway && !m_pickedId && !m_results.isEmpty() &&
                             !m_name->trimmedText().isEmpty());
}

bool SaleCustomerSheet::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_name->edit() && event->type() == QEvent::KeyPress && m_matchesFloat->isShown() &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // The matches go first; the next Escape leaves the sheet.
        m_matchesPutAway = true;
        // m_matchesPutAway stays set until onNameChanged clears it, so a later answer or a return
        // of the focus does not reopen the panel by itself.
        showMatches();
        // Returning true stops the key here, so neither the field nor the sheet sees this Escape.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SaleCustomerSheet::onNameChanged() {
    m_matchesPutAway = false;
    // m_filling marks changes made by pick itself, which must not undo a link. A real edit drops
    // it, and render then takes away the linked line and any exempt caption.
    if (m_pickedId && !m_filling) {
        m_pickedId.reset();
        render();
    }
    showMatches();
    // Runs for cursor moves and for the name filled in by pick as well. search ignores a text it
    // has already asked for, and showMatches keeps the panel closed while a customer is linked.
    m_debounce->start();
}

// Follows the RUC both ways until the user clicks a tile: the eleventh digit turns "03" into "01",
// and deleting one turns it back. It does not redraw, so its callers run render afterwards.
void SaleCustomerSheet::proposeDocType() {
    if (m_docTypeTouched)
        return;
    const QString proposal = rucComplete() ? QStringLiteral("01") : QStringLiteral("03");
    if (proposal != m_docType)
        m_docType = proposal;
}

void SaleCustomerSheet::search(const QString &query) {
    if (query == m_lastQuery)
        return;
    // Stored before the request goes out, since the callback compares its own query with this one
    // to tell whether the answer is still wanted.
    m_lastQuery = query;
    QPointer<SaleCustomerSheet> self(this);
    m_searchCall = m_api.sales().fetchCustomers(CustomerFilter{false, 25, query}, this,
                                                [self, query](Result<QList<Customer>> r) {
                                                    if (!self)
                                                        return;
                                                    // A failure changes nothing; an answer for an older query is dropped.
                                                    if (r.ok() && query == self->m_lastQuery) {
                                                        self->m_results = r.value();
                                                        if (!self->m_results.isEmpty()) {
                                                            // Set once and not cleared again: an empty answer
                                                            // for a longer name does not mean that the book has
                                                            // no saved customers.
                                                            self->m_hasSaved = true;
                                                            self->takeDocumentLabels(self->m_results.first());
                                                        }
                                                        self->render();
                                                    }
                                                    // Emitted for each answer that reaches a living
                                                    // sheet, including a failed or outdated one, so a
                                                    // listener learns that a call ended and not that the
                                                    // results changed.
                                                    emit self->searched();
                                                });
}

void SaleCustomerSheet::takeDocumentLabels(const Customer &customer) {
    // Every customer of the book carries its country's labels.
    const QStringList labels = CustomerEditor::labelsFor(customer);
    // In Peru retranslate uses fixed labels and does not read this list. Equal labels need no
    // work, which spares rewriting every text after each search.
    if (m_peru || labels == m_documentLabels)
        return;
    m_documentLabels = labels;
    retranslate();
}

void SaleCustomerSheet::pick(Customer customer) {
    // The name field lets go of the keyboard; the sheet keeps it, so Escape
    // still reaches the sheet and its question.
    Navigator::takeFocusFromField(this);
    // Filling notifies the fields as typing would; the link is made after it.
    m_filling = true;
    m_name->setText(customer.name);
    // Absent values empty their fields, so nothing typed earlier is left mixed with the details of
    // the picked customer.
    m_first->setText(customer.firstName.value_or(QString()));
    m_last->setText(customer.lastName.value_or(QString()));
    m_ruc->setText(customer.ruc.value_or(QString()));
    m_dni->setText(customer.dni.value_or(QString()));
    m_phone->setText(customer.phone.value_or(QString()));
    m_email->setText(customer.email.value_or(QString()));
    m_filling = false;
    // From here on a change of the name, its cursor or its selection counts as the user's and
    // breaks the link again.
    m_pickedId = customer.id;
    m_pickedExempt = customer.exemptIn(m_confirmText.homeState);
    // The parameter is a copy, so clearing the list does not touch the customer in hand. render
    // then removes the old rows.
    m_results.clear();
    proposeDocType();
    render();
}

void SaleCustomerSheet::confirm() {
    const QString name = m_name->trimmedText();
    // The name is the one field that must be filled in every case; the other details may stay
    // blank.
    if (name.isEmpty()) {
        m_name->setError(nameMissing());
        Haptics::light();
        return;
    }
    // Needed although the tile is disabled for a short RUC: a user can choose the factura with 11
    // digits and then delete one, and the choice stays at "01" because it was made by hand.
    if (m_issues && m_docType == u"01" && !rucComplete()) {
        Haptics::light();
        SnackBar::show(this, tr2(QStringLiteral("Una factura necesita el RUC del cliente: 11 dígitos."),
                                 QStringLiteral("A factura needs the customer's RUC: 11 digits.")));
        return;
    }
    SaleCustomer c;
    // Empty for a customer who was typed in rather than picked, or whose name was touched after
    // the pick.
    c.id = m_pickedId;
    c.name = name;
    c.firstName = saleCustomerText(m_first->text());
    c.lastName = saleCustomerText(m_last->text());
    c.ruc = saleCustomerText(m_ruc->text());
    c.dni = saleCustomerText(m_dni->text());
    c.phone = saleCustomerText(m_phone->text());
    c.email = saleCustomerText(m_email->text());
    if (m_issues) {
        c.documentType = m_docType;
        c.affectation = m_affectation;
    }
    // A search still waiting for its pause would serve no purpose once the sheet is finishing.
    m_debounce->stop();
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, QVariant::fromValue(c));
}
