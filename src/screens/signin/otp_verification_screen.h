#pragma once

#include "api/result.h"
#include "models/book.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class ApiService;
class Button;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QVariantAnimation;
class Spinner;
class TextLabel;

namespace otp_detail {
class CodeInput;
class ShakeBox;
} // namespace otp_detail

// The second step of signing in and up: the six digits e-mailed to the user.
// An accepted code leaves the signed-in root as the only route; a refused one
// shakes the card, empties the boxes and says why. A new code may be asked for
// once the resend countdown has run out.
class OtpVerificationScreen : public QWidget {
    Q_OBJECT
public:
    OtpVerificationScreen(ApiService &api, const OtpChallenge &challenge, QWidget *parent = nullptr);
    ~OtpVerificationScreen() override;

    static constexpr int kDigits = 6;
    static constexpr int kResendSeconds = 60;

    // The address as shown: at most three places before "***@domain".
    static QString maskedEmail(const QString &email);
    // Tests only: how long one second of the resend countdown lasts.
    static void setSecondForTests(int ms);

    QString code() const;
    int filledCount() const;
    int cooldown() const { return m_cooldown; }
    bool isVerifying() const { return m_verifying; }
    bool isResending() const { return m_resending; }
    bool hasError() const { return m_hasError; }
    QLineEdit *box(int index) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *setupTopBar();
    void setupBadge();
    void setupCard();
    void setupFooter();
    void retranslate();
    void render();

    void onDigitChanged(int index, const QString &value);
    void onBackspaceInEmpty(int index);
    void submit();
    void resend();
    void startResendTimer();
    void tick();
    void goBack();
    void focusBox(int index);
    void playEntry();

    ApiService &m_api;
    OtpChallenge m_challenge;
    QList<QLineEdit *> m_boxes;
    QStringList m_settled; // each box's text as this screen last left it
    bool m_verifying = false;
    bool m_resending = false;
    bool m_hasError = false;
    bool m_focusedOnce = false;
    int m_cooldown = kResendSeconds;
    QTimer *m_timer;
    QVariantAnimation *m_entry;
    CallHandle m_verify;
    CallHandle m_resend;

    QWidget *m_badgeRise = nullptr;
    QWidget *m_cardRise = nullptr;
    QWidget *m_footerRise = nullptr;
    TextLabel *m_badge = nullptr;
    TextLabel *m_title = nullptr;
    TextLabel *m_sent = nullptr;
    TextLabel *m_email = nullptr;
    otp_detail::ShakeBox *m_shake = nullptr;
    otp_detail::CodeInput *m_codeInput = nullptr;
    QStackedWidget *m_status = nullptr;
    Spinner *m_spinner = nullptr;
    QWidget *m_countdownRow = nullptr;
    TextLabel *m_countdown = nullptr;
    Button *m_resendButton = nullptr;
};
