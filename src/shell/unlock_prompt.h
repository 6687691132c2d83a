#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class Button;
class TextField;

// The system's authentication prompt on a Linux desktop: the user's own login
// password, checked by PAM off the UI thread. Laid over the whole window,
// above the lock screen.
class UnlockPrompt : public QWidget {
    Q_OBJECT
public:
    UnlockPrompt(const QString &reason, std::function<void(bool)> done, QWidget *parent = nullptr);
    ~UnlockPrompt() override;

    // Shows a prompt over the app's window; done gets the answer once (false
    // at once when there is no window to show it in).
    static void ask(const QString &reason, std::function<void(bool)> done);
    // The prompt showing now, if any.
    static UnlockPrompt *current();

    void cancel();

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void submit();
    void finish(bool ok);

    std::function<void(bool)> m_done;
    TextField *m_password;
    Button *m_submit;
    Button *m_cancel;
    bool m_busy = false;
};
