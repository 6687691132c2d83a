/*
 * Runs one form for both signing in and signing up, and hands an accepted request on to
 * OtpVerificationScreen. The constructor builds the widgets and leaves most wording to
 * retranslate(), which setSignUp() calls on a change of mode and the language listener on a change
 * of language. A submit passes through validate(), which keeps a Rule for each field, then makes
 * one of two API calls that share a callback. That callback opens the next screen or fills the
 * error banner, and ends the busy state either way. Resizing runs applySize(), which fits the
 * measures to the window.
 */
#include "screens/signin/login_screen.h"

#include "api/account_api.h"
#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/legal_content.h"
#include "l10n/locale_controller.h"
#include "models/book.h"
#include "platform/url_opener.h"
#include "screens/signin/login_parts.h"
#include "screens/signin/otp_verification_screen.h"
#include "screens/signin/sign_in_help_sheet.h"
#include "screens/signin/soft_card.h"
#include "ui/icon.h"
#include "ui/keep_room.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/pill.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRadialGradient>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

using namespace login_detail;

namespace {

constexpr int kLoginMaxWidth = 420;
constexpr int kMinPassword = 6;
constexpr int kPhoneMaxLength = 20;

// The language is read at the moment of the click, so a page opened after a switch comes in the
// new language without the links being rebuilt.
void openLegalPage(QWidget *from, LegalDocumentType type) {
    UrlOpener::open(QUrl(legalUrl(type, LocaleController::instance().code())), from,
                    [from] { SnackBar::show(from, AppLocalizations::current().pageNotOpened()); });
}

} // namespace

LoginScreen::LoginScreen(ApiService &api, Session &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("loginScreen"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("loginScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto *holder = new QWidget;
    m_content = new QVBoxLayout(holder);
    m_content->setSpacing(0);
    auto *centre = new QHBoxLayout;
    auto *column = new QWidget(holder);
    // On a wider window the column stops at this width, and the layout centres it in the space
    // left over.
    column->setMaximumWidth(kLoginMaxWidth);
    auto *body = new QVBoxLayout(column);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    centre->addWidget(column);
    // Equal stretches above and below centre the form vertically while the window is taller than
    // it; once it is not, they shrink to nothing and the area scrolls.
    m_content->addStretch(1);
    m_content->addLayout(centre);
    m_content->addStretch(1);
    m_scroll->setWidget(holder);
    // The scroll area would paint the window colour over the backdrop.
    holder->setAutoFillBackground(false);

    // The order of these five items matters: applySize() finds the two gaps by their index, 1 and
    // 3, around the card at 2. An item added before the second gap means changing those numbers
    // too.
    body->addWidget(setupBrand());
    body->addSpacing(Metrics::kSpace24);
    setupCard();
    body->addWidget(m_card);
    body->addSpacing(Metrics::kSpace16);
    body->addWidget(setupLegalFooter());

    // Laid over the scrolling content, which leaves room for it at the top.
    setupTopBar()->raise();

    wireFields();
    Theme::repaintOnChange(this);
    onLanguageChange(this, [this] { retranslate(); });
    // Comes last because it reaches, directly and through retranslate(), the widgets built above.
    // It also gives the form its first texts.
    setSignUp(false);
}

LoginScreen::~LoginScreen() = default;

QWidget *LoginScreen::setupTopBar() {
    auto *bar = new QWidget(this);
    // The bar belongs to no layout. resizeEvent() looks it up by this name among the direct
    // children and sets its geometry, so the name and the parent must stay as they are there.
    bar->setObjectName(QStringLiteral("loginTopBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(Metrics::kSpace14, Metrics::kSpace10, Metrics::kSpace14, Metrics::kSpace6);
    row->setSpacing(Metrics::kSpace10);
    m_help = new Pill({}, Pill::Kind::Action, bar);
    m_help->setIconName(QStringLiteral("help_outline"));
    m_help->setObjectName(QStringLiteral("signInHelp"));
    row->addWidget(m_help, 1, Qt::AlignLeft);
    m_language = new LanguageSwitch(bar);
    m_language->setObjectName(QStringLiteral("languageSwitch"));
    row->addWidget(m_language, 0, Qt::AlignRight);
    connect(m_help, &QAbstractButton::clicked, this, [this] { SignInHelpSheet::show(this); });
    m_language->onChoose = [this](const QString &code) { switchLanguage(code); };
    return bar;
}

QWidget *LoginScreen::setupBrand() {
    auto *brand = new QWidget;
    auto *column = new QVBoxLayout(brand);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace10);
    m_logo = new BrandLogo(brand);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    m_subtitle = new TextLabel({}, TextStyle::Small, ColorRole::Muted, brand);
    m_subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);
    return brand;
}

void LoginScreen::setupCard() {
    m_card = new SoftCard(Metrics::kRadius24);
    m_card->setObjectName(QStringLiteral("loginCard"));
    QVBoxLayout *body = m_card->body();
    body->setSpacing(Metrics::kFieldGap);

    // The two empty names fix the number of segments; retranslate() supplies the words. Index 0 is
    // signing in and index 1 signing up, here and in setSignUp().
    m_mode = new SegmentedControl({QString(), QString()}, m_card);
    m_mode->setObjectName(QStringLiteral("loginMode"));
    m_mode->setSegmentNames({QStringLiteral("modeSignIn"), QStringLiteral("modeSignUp")});
    body->addWidget(m_mode);
    connect(m_mode, &SegmentedControl::currentChanged, this, [this](int index) { setSignUp(index == 1); });

    m_banner = new NoticeBox(NoticeBox::Tone::Danger, m_card);
    m_banner->setObjectName(QStringLiteral("loginError"));
    m_banner->setIconName(QStringLiteral("error_outline"));
    m_banner->textLabel()->setObjectName(QStringLiteral("loginErrorText"));
    m_banner->setClosable(true);
    m_banner->closeButton()->setObjectName(QStringLiteral("loginErrorClose"));
    m_banner->hide();
    // The hidden banner goes on taking its place in the card's layout, so showing an error doesn't
    // push the fields down.
    keepRoomWhenHidden(m_banner);
    // Closing goes through setError() so that m_error is emptied as well. If the box were merely
    // hidden, the next retranslate() would pass the old text back and show it again.
    connect(m_banner, &NoticeBox::closed, this, [this] { setError(std::nullopt); });
    body->addWidget(m_banner);

    setupRegisterFields(body);
    setupCredentials(body);

    m_submit = new Button({}, Button::Kind::Gradient, m_card);
    m_submit->setObjectName(QStringLiteral("loginSubmit"));
    m_submit->setIconName(QStringLiteral("arrow_forward"), true);
    body->addWidget(m_submit);
    connect(m_submit, &QPushButton::clicked, this, &LoginScreen::submit);
}

void LoginScreen::setupRegisterFields(QVBoxLayout *column) {
    m_registerBox = new QWidget(m_card);
    auto *fields = new QVBoxLayout(m_registerBox);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(Metrics::kFieldGap);

    m_issueToTrackName = new TextField({}, m_registerBox);
    m_issueToTrackName->setName(QStringLiteral("signUpIssueToTrackName"));
    m_issueToTrackName->setLeadingIcon(QStringLiteral("dashboard"));
    fields->addWidget(m_issueToTrackName);

    // The direction is only a start: applySize() stacks the two names on a narrow window.
    m_namesRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_namesRow->setSpacing(Metrics::kSpace10);
    m_firstName = new TextField({}, m_registerBox);
    m_firstName->setName(QStringLiteral("signUpFirstName"));
    m_firstName->setLeadingIcon(QStringLiteral("person_outline"));
    m_namesRow->addWidget(m_firstName, 1);
    m_lastName = new TextField({}, m_registerBox);
    m_lastName->setName(QStringLiteral("signUpLastName"));
    m_lastName->setLeadingIcon(QStringLiteral("person_outline"));
    m_namesRow->addWidget(m_lastName, 1);
    fields->addLayout(m_namesRow);

    m_phone = new TextField({}, m_registerBox);
    m_phone->setName(QStringLiteral("signUpPhone"));
    m_phone->setLeadingIcon(QStringLiteral("phone"));
    // No book yet: the example is written as the book signed up for starts, in Peru.
    m_phone->setPlaceholder(AppLocalizations::current().phoneExample(IssueToTrack().country));
    // The limit counts characters, not digits. It leaves five for a plus sign, spaces or brackets
    // beside the 15 digits that isValidPhone() accepts at most.
    m_phone->edit()->setMaxLength(kPhoneMaxLength);
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // This only limits which characters can be typed; the count of digits is checked by
    // isValidPhone() on submit. The star lets the field be empty, as the phone is optional. The
    // edit field owns the validator.
    m_phone->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+\\-\\s().]*")), m_phone->edit()));
    fields->addWidget(m_phone);

    auto *currency = new QWidget(m_registerBox);
    auto *currencyColumn = new QVBoxLayout(currency);
    currencyColumn->setContentsMargins(0, 0, 0, 0);
    currencyColumn->setSpacing(Metrics::kSpace6);
    m_currencyLabel = new TextLabel({}, TextStyle::Label, ColorRole::Muted, currency);
    currencyColumn->addWidget(m_currencyLabel);
    m_currencyBox = new QComboBox(currency);
    m_currencyBox->setObjectName(QStringLiteral("signUpCurrency"));
    // The currency code travels as item data and the visible text stays empty until retranslate().
    // Sign-up sends the code, so translated names never reach the request.
    for (const CurrencyInfo &info : currencyTable())
        m_currencyBox->addItem(QString(), info.code);
    currencyColumn->addWidget(m_currencyBox);
    fields->addWidget(currency);
    // Connected after the list is filled, so adding the items does not touch m_currency.
    connect(m_currencyBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_currency = m_currencyBox->itemData(index).toString(); });

    column->addWidget(m_registerBox);
}

void LoginScreen::setupCredentials(QVBoxLayout *column) {
    // These fields serve both modes and stay visible, so an email or password already typed
    // survives a switch between them.
    m_credentials = new QWidget(m_card);
    auto *fields = new QVBoxLayout(m_credentials);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(Metrics::kFieldGap);

    m_email = new TextField({}, m_credentials);
    m_email->setName(QStringLiteral("loginEmail"));
    m_email->setLeadingIcon(QStringLiteral("mail_outline"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_availability = new EmailAvailability(m_api, m_email, EmailAvailability::TakenMeans::Clash);
    // Whether an email is taken matters only to a new account. setSignUp() turns the check on and
    // off with the mode.
    m_availability->setActive(false);
    fields->addWidget(m_email);

    m_password = new TextField({}, m_credentials);
    m_password->setName(QStringLiteral("loginPassword"));
    m_password->setLeadingIcon(QStringLiteral("lock_outline"));
    m_password->setPlaceholder(QStringLiteral("••••••••"));
    m_password->setPassword(true);
    fields->addWidget(m_password);

    m_strength = new StrengthMeter(m_credentials);
    m_strength->setObjectName(QStringLiteral("passwordStrength"));
    fields->addWidget(m_strength);

    column->addWidget(m_credentials);
}

QWidget *LoginScreen::setupLegalFooter() {
    m_legal = new WrapRow(12, 4);
    m_legal->setObjectName(QStringLiteral("legalFooter"));
    // retranslate() matches captions to links by position, so this order and its list of captions
    // must be the same.
    const std::pair<LegalDocumentType, const char *> links[] = {
        {LegalDocumentType::Terms, "legalTerms"},
        {LegalDocumentType::Privacy, "legalPrivacy"},
        {LegalDocumentType::DataUsage, "legalDataUsage"},
    };
    for (const auto &[type, name] : links) {
        auto *link = new Button({}, Button::Kind::Link, m_legal);
        link->setObjectName(QString::fromLatin1(name));
        connect(link, &QPushButton::clicked, this, [this, type] { openLegalPage(this, type); });
        m_legal->addWidget(link);
        m_legalLinks.append(link);
    }
    return m_legal;
}

// The chain includes the sign-up fields, but while those are hidden only the step from email to
// password can be reached. Return in the password field sends the form.
void LoginScreen::wireFields() {
    // Return moves on to the next field, as the keyboard's "next" would.
    const std::pair<TextField *, TextField *> next[] = {
        {m_issueToTrackName, m_firstName},
        {m_firstName, m_lastName},
        {m_lastName, m_phone},
        {m_phone, m_email},
        {m_email, m_password},
    };
    for (const auto &[from, to] : next)
        connect(from, &TextField::submitted, this, [to] { to->edit()->setFocus(Qt::TabFocusReason); });
    connect(m_password, &TextField::submitted, this, [this] {
        if (!m_busy)
            submit();
    });
    // Typing in a field takes down the banner, which speaks of the previous request. The rule
    // messages under the fields are not reset by clearError(); they change through
    // showRuleErrors().
    for (TextField *field : {m_issueToTrackName, m_firstName, m_lastName, m_phone, m_email, m_password})
        connect(field, &TextField::textChanged, this, &LoginScreen::clearError);
    connect(m_password, &TextField::textChanged, this, &LoginScreen::renderStrength);
}

// Sets the texts that depend on the language or the mode, in one place. It may run at any time
// after construction, also during a request, and it leaves what the user typed alone.
void LoginScreen::retranslate() {
    m_help->setText(tr2(QStringLiteral("Cómo funciona Tarvik"), QStringLiteral("How Tarvik works")));
    m_language->setCurrent(LocaleController::instance().code());
    m_subtitle->setText(m_isSignUp ? tr2(QStringLiteral("Configura tu primer asunto a controlar y usuario administrador"),
                                         QStringLiteral("Set up your first issue to track & admin user"))
                                   : tr2(QStringLiteral("Bienvenido de nuevo — inicia sesión para continuar"),
                                         QStringLiteral("Welcome back — sign in to continue")));
    m_mode->setLabels({tr2(QStringLiteral("Iniciar sesión"), QStringLiteral("Sign in")),
                       tr2(QStringLiteral("Registrarse"), QStringLiteral("Sign up"))});
    m_submit->setCaption(m_isSignUp ? tr2(QStringLiteral("Crear cuenta"), QStringLiteral("Create account"))
                                    : tr2(QStringLiteral("Iniciar sesión"), QStringLiteral("Sign in")));
    m_issueToTrackName->setLabel(tr2(QStringLiteral("Asunto a controlar"), QStringLiteral("Issue to track")));
    m_issueToTrackName->setPlaceholder(
        tr2(QStringLiteral("ej. Gastos de mi negocio"), QStringLiteral("e.g. My business expenses")));
    m_firstName->setLabel(tr2(QStringLiteral("Nombres"), QStringLiteral("First name")));
    m_lastName->setLabel(tr2(QStringLiteral("Apellidos"), QStringLiteral("Last name")));
    m_phone->setLabel(tr2(QStringLiteral("Teléfono (opcional)"), QStringLiteral("Phone (optional)")));
    m_currencyLabel->setText(tr2(QStringLiteral("Moneda"), QStringLiteral("Currency")));
    // The name is looked up again from the code in the item data. Changing an item's text leaves
    // the selected index, and so m_currency, as it was.
    for (int i = 0; i < m_currencyBox->count(); ++i) {
        const CurrencyInfo &info = currencyInfo(m_currencyBox->itemData(i).toString());
        m_currencyBox->setItemText(i, AppLocalizations::current().currencyName(info.code) + QStringLiteral(" (") +
                                          info.symbol + QLatin1Char(')'));
    }
    m_email->setLabel(tr2(QStringLiteral("Correo electrónico"), QStringLiteral("Email")));
    m_email->setPlaceholder(tr2(QStringLiteral("tu@correo.com"), QStringLiteral("you@example.com")));
    m_password->setLabel(tr2(QStringLiteral("Contraseña"), QStringLiteral("Password")));
    const QStringList legal = {
        tr2(QStringLiteral("Términos y Condiciones"), QStringLiteral("Terms and Conditions")),
        tr2(QStringLiteral("Política de Privacidad"), QStringLiteral("Privacy Policy")),
        tr2(QStringLiteral("Uso de datos"), QStringLiteral("Data usage")),
    };
    for (int i = 0; i < m_legalLinks.size(); ++i)
        m_legalLinks[i]->setCaption(legal.value(i));
    // New captions have new widths, so links may wrap at other places than before.
    m_legal->relayout();
    // Rules are kept as enum values rather than as text, so messages already showing can be
    // written again in the new language. The banner differs: m_error is finished text and stays in
    // the language it came in.
    showRuleErrors();
    setError(m_error); // its room, in the new language
    renderStrength();
}

void LoginScreen::setSignUp(bool signUp) {
    // Focus is given up first, because the field that holds it may be one that is about to be
    // hidden.
    dropFocus();
    // Must be set before retranslate(), which reads it to choose the subtitle, the button caption
    // and whether the strength meter shows.
    m_isSignUp = signUp;
    m_mode->setCurrentIndex(signUp ? 1 : 0);
    setError(std::nullopt);
    // The sign-up fields come back without the messages of an earlier try.
    m_bookNameRule = m_firstNameRule = m_lastNameRule = m_phoneRule = Rule::None;
    // A taken email is an error only when signing up. The other email and password rules hold in
    // both modes, so their messages stay across the switch.
    if (m_emailRule == Rule::EmailTaken)
        m_emailRule = Rule::None;
    m_registerBox->setVisible(signUp);
    retranslate();
    m_availability->setActive(signUp);
}

void LoginScreen::renderStrength() {
    // The meter is for choosing a new password; signing in hides it. The score is set even then,
    // so the meter is right as soon as it appears.
    m_strength->setVisible(m_isSignUp);
    m_strength->setPassword(m_password->text());
}

void LoginScreen::clearError() {
    if (m_error)
        setError(std::nullopt);
}

// The text is taken by value, so retranslate() can pass m_error itself: the copy is made before
// the member is overwritten. An empty optional hides the banner.
void LoginScreen::setError(std::optional<QString> text) {
    m_error = std::move(text);
    // A refused request says so over the fields and the button just clicked:
    // the banner keeps the room of what it may say, so the card neither grows
    // nor moves them. A longer refusal from the server keeps its own.
    QStringList room{offlineText()};
    if (m_error)
        room << *m_error;
    m_banner->textLabel()->keepRoomFor(room);
    m_banner->setText(m_error.value_or(QString()));
    m_banner->setVisible(m_error.has_value());
}

// One point each for 6 characters, for 10 characters, and for having both a digit and a character
// that is neither an ASCII letter nor a digit; a space or an accented letter counts as the latter.
// "abc123" scores 1, "abc123!" scores 2 and "abcdefgh1!" scores 3. The score never blocks a
// submit.
int LoginScreen::passwordScore(const QString &password) {
    const qsizetype n = password.size();
    bool digit = false;
    bool other = false;
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digit = true;
        else if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')))
            other = true;
    }
    return (n >= 6 ? 1 : 0) + (n >= 10 ? 1 : 0) + (digit && other ? 1 : 0);
}

// Only digits count, so separators are free: "(01) 234-5678" has 9 and passes, "12345" has 5 and
// fails. No digits passes too, since the phone is optional.
bool LoginScreen::isValidPhone(const QString &phone) {
    qsizetype digits = 0;
    for (const QChar c : phone)
        digits += (c >= u'0' && c <= u'9') ? 1 : 0;
    return digits == 0 || (digits >= 7 && digits <= 15);
}

// Checks all the fields before answering, so one submit shows each problem at once instead of one
// per try.
bool LoginScreen::validate() {
    const QString email = m_email->trimmedText();
    // Cleared in both modes; when signing in, the hidden fields must not keep a rule that would
    // block the loop at the end.
    m_bookNameRule = m_firstNameRule = m_lastNameRule = m_phoneRule = Rule::None;
    if (m_isSignUp) {
        m_bookNameRule = m_issueToTrackName->trimmedText().isEmpty() ? Rule::BookName : Rule::None;
        m_firstNameRule = m_firstName->trimmedText().isEmpty() ? Rule::FirstName : Rule::None;
        m_lastNameRule = m_lastName->trimmedText().isEmpty() ? Rule::LastName : Rule::None;
        m_phoneRule = isValidPhone(m_phone->text()) ? Rule::None : Rule::Phone;
    }
    // Asks only for an at sign, after trimming. Whether the address is taken is looked at only
    // once it passes this test, so the two messages never compete.
    if (email.isEmpty() || !email.contains(u'@'))
        m_emailRule = Rule::Email;
    else if (m_isSignUp && m_availability->isTakenNow())
        m_emailRule = Rule::EmailTaken;
    else
        m_emailRule = Rule::None;
    // Counted as typed: spaces are characters of a password too.
    m_passwordRule = m_password->text().size() < kMinPassword ? Rule::Password : Rule::None;
    showRuleErrors();
    for (Rule rule : {m_bookNameRule, m_firstNameRule, m_lastNameRule, m_phoneRule, m_emailRule, m_passwordRule})
        if (rule != Rule::None)
            return false;
    return true;
}

// The words are fetched on each call, in the language of that moment. The switch has no default,
// which lets a compiler warn about a Rule added without a message.
QString LoginScreen::ruleMessage(Rule rule) {
    switch (rule) {
    case Rule::None: return {};
    case Rule::BookName:
        return tr2(QStringLiteral("Ingresa el nombre de tu asunto a controlar"),
                   QStringLiteral("Enter the issue to track name"));
    case Rule::FirstName: return tr2(QStringLiteral("Ingresa tus nombres"), QStringLiteral("Enter your first name"));
    case Rule::LastName: return tr2(QStringLiteral("Ingresa tus apellidos"), QStringLiteral("Enter your last name"));
    case Rule::Phone: return AppLocalizations::current().unreadablePhone();
    case Rule::Email: return AppLocalizations::current().unreadableEmail();
    case Rule::EmailTaken: return AppLocalizations::current().takenEmail();
    case Rule::Password: return AppLocalizations::current().shortPassword();
    }
    return {};
}

void LoginScreen::showRuleErrors() {
    // The submit checks every field: what it may say under one keeps its
    // room, so the card neither grows nor moves the button under the pointer.
    m_issueToTrackName->keepRoomFor({ruleMessage(Rule::BookName)});
    m_firstName->keepRoomFor({ruleMessage(Rule::FirstName)});
    m_lastName->keepRoomFor({ruleMessage(Rule::LastName)});
    m_phone->keepRoomFor({ruleMessage(Rule::Phone)});
    // Email is the one field with two possible messages, so room is kept for both.
    m_availability->keepRoomFor({ruleMessage(Rule::Email), ruleMessage(Rule::EmailTaken)});
    m_password->keepRoomFor({ruleMessage(Rule::Password)});
    // Rule::None gives an empty text, so the same calls that show messages also clear those of
    // fields that are now in order.
    m_issueToTrackName->setError(ruleMessage(m_bookNameRule));
    m_firstName->setError(ruleMessage(m_firstNameRule));
    m_lastName->setError(ruleMessage(m_lastNameRule));
    m_phone->setError(ruleMessage(m_phoneRule));
    m_email->setError(ruleMessage(m_emailRule));
    m_password->setError(ruleMessage(m_passwordRule));
}

void LoginScreen::submit() {
    // The button and the Return key both lead here; this guard keeps a second request from
    // starting while one is under way.
    if (m_busy)
        return;
    dropFocus();
    setError(std::nullopt);
    if (!validate())
        return;
    // Set before the request is made, so that an answer could not end the busy state before it had
    // begun.
    setBusy(true);
    // Both calls answer with a challenge, so signing in and signing up continue alike. The next
    // screen is pushed on top and this one remains beneath; ending the busy state after a success
    // as well leaves the form usable for someone who comes back.
    auto done = [this](Result<OtpChallenge> challenge) {
        if (challenge.ok()) {
            if (Navigator *navigator = Navigator::of(this))
                navigator->push(new OtpVerificationScreen(m_api, *challenge));
        } else {
            setError(errorText(challenge.error()));
        }
        setBusy(false);
    };
    if (m_isSignUp) {
        // Names, email and phone go out trimmed, but the password goes exactly as typed, matching
        // how validate() counted it.
        m_submitCall = m_api.account().registerAccount(m_issueToTrackName->trimmedText(), m_email->trimmedText(),
                                                       m_password->text(), m_currency, m_firstName->trimmedText(),
                                                       m_lastName->trimmedText(), m_phone->trimmedText(), this, done);
    } else {
        m_submitCall = m_api.account().login(m_email->trimmedText(), m_password->text(), this, done);
    }
}

// Locks the mode control and both groups of fields, so the mode and the values can't change under
// a request. The top bar and the legal links remain usable.
void LoginScreen::setBusy(bool busy) {
    m_busy = busy;
    m_submit->setBusy(busy);
    m_mode->setEnabled(!busy);
    m_registerBox->setEnabled(!busy);
    m_credentials->setEnabled(!busy);
}

void LoginScreen::switchLanguage(const QString &code) {
    if (code == LocaleController::instance().code())
        return;
    // The session gets the code first; the controller's change then brings on retranslate(), which
    // also moves the mark to the new language chip.
    m_session.setLocaleLocal(code);
    LocaleController::instance().setCode(code);
}

void LoginScreen::dropFocus() { Navigator::takeFocusFromField(this); }

void LoginScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Placed by hand over the scroll area: full width, and as high as its contents ask for.
    if (QWidget *bar = findChild<QWidget *>(QStringLiteral("loginTopBar"), Qt::FindDirectChildrenOnly))
        bar->setGeometry(0, 0, width(), bar->sizeHint().height());
    applySize();
}

void LoginScreen::applySize() {
    // Measured on the whole window rather than this widget. Heights up to 619 are Tiny, 620 to 739
    // Short, and 740 upwards Regular.
    const QSize screen = window() ? window()->size() : size();
    const SizeClass size = screen.height() < 620   ? SizeClass::Tiny
                           : screen.height() < 740 ? SizeClass::Short
                                                   : SizeClass::Regular;
    const bool regular = size == SizeClass::Regular;
    const int gap = regular ? 22 : size == SizeClass::Short ? 16 : 12;
    const int fieldGap = regular ? 14 : 12;
    // This margin keeps the start of the form clear of the top bar that lies over it.
    const int top = regular ? 52 : size == SizeClass::Short ? 46 : 40;
    const int side = screen.width() >= 380 ? 18 : 16;
    m_content->setContentsMargins(side, top, side, Metrics::kSpace16);
    // The card's parent is the column built in the constructor, whose layout is a QVBoxLayout, so
    // the cast holds.
    auto *column = static_cast<QVBoxLayout *>(m_card->parentWidget()->layout());
    if (QSpacerItem *spacer = column->itemAt(1)->spacerItem())
        spacer->changeSize(0, gap);
    // The gap under the card is four fifths of the one above it, rounded down: 22 and 17, 16 and
    // 12, or 12 and 9.
    if (QSpacerItem *spacer = column->itemAt(3)->spacerItem())
        spacer->changeSize(0, int(gap * 0.8));
    // Changing a spacer does not tell its layout; without this the old gaps could remain.
    column->invalidate();

    const int logoWidth = int(screen.width() * 0.58);
    // The logo takes 58 percent of the window's width within limits set by the height. A window
    // 360 wide gives 208, which stays 208 when Regular but is cut to 200 when Short and to 172
    // when Tiny.
    m_logo->setLogoWidth(regular                    ? qBound(178, logoWidth, 232)
                         : size == SizeClass::Short ? qBound(178, logoWidth, 200)
                                                    : qBound(150, logoWidth, 172));
    QFont subtitle = themeFont(TextStyle::Small);
    subtitle.setPixelSize(size == SizeClass::Tiny ? 12 : 13);
    m_subtitle->setFont(subtitle);

    m_card->setPadding(regular ? Metrics::kSpace20 : size == SizeClass::Short ? Metrics::kSpace16 : Metrics::kSpace14);
    // Replaces the spacing given at setup. The card, the sign-up group and the credentials each
    // have a layout, so all three need the same value for the fields to look like one list.
    m_card->body()->setSpacing(fieldGap);
    m_registerBox->layout()->setSpacing(fieldGap);
    m_credentials->layout()->setSpacing(fieldGap);
    for (TextField *field : {m_issueToTrackName, m_firstName, m_lastName, m_phone, m_email, m_password})
        field->setCompact(!regular);
    m_mode->setTrackHeight(regular ? 46 : 42);
    m_submit->setFixedHeight(regular ? 54 : 50);
    m_currencyBox->setFixedHeight(regular ? 50 : 46);

    const bool sideBySide = screen.width() >= 350;
    m_namesRow->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Stacked names are a part of the vertical list, so they take its gap instead of the one
    // between columns.
    m_namesRow->setSpacing(sideBySide ? Metrics::kSpace10 : fieldGap);
    m_size = size;
    m_namesSideBySide = sideBySide;
}

void LoginScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), themeColor(ColorRole::Background));
    // Two soft glows, each 1.1 times the window width across.
    const qreal radius = width() * 0.55;
    // Fades from alpha at the centre through 45 percent of it halfway to nothing at the radius:
    // 0.20, 0.09, 0. Past the radius a gradient repeats its last colour, here fully transparent,
    // so filling the whole rectangle leaves the rest untouched. The colour is a copy, free to be
    // changed between stops.
    auto glow = [&](QPointF centre, QColor colour, float alpha) {
        QRadialGradient gradient(centre, radius);
        colour.setAlphaF(alpha);
        gradient.setColorAt(0, colour);
        colour.setAlphaF(alpha * 0.45f);
        gradient.setColorAt(0.5, colour);
        colour.setAlphaF(0);
        gradient.setColorAt(1, colour);
        p.fillRect(rect(), gradient);
    };
    // Centred near the corners, so mostly their soft edges show.
    glow(QPointF(width() * 0.02, height() * 0.04), AppColors::indigoBright(), 0.20f);
    glow(QPointF(width() * 1.0, height() * 0.96), AppColors::navy(), 0.10f);
}
