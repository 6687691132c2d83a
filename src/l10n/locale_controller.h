#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The one holder of the app's language. The device language is never asked:
// the shell sets the session's language at start, Spanish until then.
class LocaleController : public QObject {
    Q_OBJECT
public:
    static LocaleController &instance();

    QString code() const { return m_code; }
    // Emits changed() only when the code really differs, so setting the
    // language that is already showing rebuilds nothing.
    void setCode(const QString &code);

signals:
    void changed(const QString &code);

private:
    LocaleController() = default;
    QString m_code = QStringLiteral("es");
};

// True when the Spanish texts show; any other code, even one the app does not
// speak, shows English.
bool isSpanish();

// The Spanish or English text of a place of use, by the current language.
QString tr2(const QString &es, const QString &en);
// The same for texts written in place as UTF-8 literals.
inline QString tr2(const char *es, const char *en) { return tr2(QString::fromUtf8(es), QString::fromUtf8(en)); }

// Runs fn now and again after every language change while ctx lives; the usual
// way for a view to keep its texts in the current language.
void onLanguageChange(QObject *ctx, std::function<void()> fn, bool runNow = true);
