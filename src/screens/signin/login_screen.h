#pragma once

#include "api/result.h"
#include "models/book.h"
#include "shell/email_availability.h"

#include <QWidget>

#include <optional>

class ApiService;
class Button;
class Pill;
class QBoxLayout;
class QComboBox;
class QScrollArea;
class QVBoxLayout;
class SegmentedControl;
class NoticeBox;
class Session;
class SoftCard;
class TextField;
class TextLabel;

namespace login_detail {
class BrandLogo;
class LanguageSwitch;
class StrengthMeter;
class WrapRow;
} // namespace login_detail

// The first screen without a session, and where every sign-out lands: one card
// that signs in or signs up. Both end with the backend e-mailing a code and the
// code screen taking over; the session is made there, never here.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    LoginScreen(ApiService &api, Session &session, QWidget *parent = nullptr);
    ~LoginScreen() override;

    using EmailStatus = EmailAvailability::Status;

    // How long the e-mail must stay unchanged before its availability is asked.
    static constexpr int kEmailDebounceMs = EmailAvailability::kLookupMs;

    // 0 to 3: six characters, ten characters, and a digit together with a
    // character that is not a plain letter or digit each add one.
    static int passwordScore(const QString &password);
    // Empty, or 7 to 15 digits once everything else is dropped.
    static bool isValidPhone(const QString &phone);

    bool isSignUp() const { return m_isSignUp; }
    bool isBusy() const { return m_busy; }
    EmailStatus emailStatus() const { return m_availability->status(); }
    std::optional<QString> error() const { return m_error; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    enum class Rule { None, BookName, FirstName, LastName, Phone, Email, EmailTaken, Password };
    enum class SizeClass { Regular, Short, Tiny };

    QWidget *setupTopBar();
    QWidget *setupBrand();
    void setupCard();
    void setupRegisterFields(QVBoxLayout *column);
    void setupCredentials(QVBoxLayout *column);
    QWidget *setupLegalFooter();
    void wireFields();
    void retranslate();
    void applySize();

    void setSignUp(bool signUp);
    void renderStrength();
    void clearError();
    void setError(std::optional<QString> text);
    bool validate();
    void showRuleErrors();
    static QString ruleMessage(Rule rule);
    void submit();
    void setBusy(bool busy);
    void switchLanguage(const QString &code);
    void dropFocus();

    ApiService &m_api;
    Session &m_session;
    bool m_isSignUp = false;
    bool m_busy = false;
    QString m_currency = QStringLiteral("PEN");
    std::optional<QString> m_error;
    SizeClass m_size = SizeClass::Regular;
    bool m_namesSideBySide = true;
    // The rule each field failed at the last submission, shown until the next one.
    Rule m_bookNameRule = Rule::None, m_firstNameRule = Rule::None, m_lastNameRule = Rule::None,
         m_phoneRule = Rule::None, m_emailRule = Rule::None, m_passwordRule = Rule::None;
    CallHandle m_submitCall;

    Pill *m_help = nullptr;
    login_detail::LanguageSwitch *m_language = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_content = nullptr;
    login_detail::BrandLogo *m_logo = nullptr;
    TextLabel *m_subtitle = nullptr;
    SoftCard *m_card = nullptr;
    SegmentedControl *m_mode = nullptr;
    NoticeBox *m_banner = nullptr;
    QWidget *m_registerBox = nullptr;
    QBoxLayout *m_namesRow = nullptr;
    TextField *m_issueToTrackName = nullptr;
    TextField *m_firstName = nullptr;
    TextField *m_lastName = nullptr;
    TextField *m_phone = nullptr;
    TextLabel *m_currencyLabel = nullptr;
    QComboBox *m_currencyBox = nullptr;
    QWidget *m_credentials = nullptr;
    TextField *m_email = nullptr;
    TextField *m_password = nullptr;
    login_detail::StrengthMeter *m_strength = nullptr;
    Button *m_submit = nullptr;
    login_detail::WrapRow *m_legal = nullptr;
    QList<Button *> m_legalLinks;
    // Whether the address already has an account: asked while signing up only.
    EmailAvailability *m_availability = nullptr;
};
