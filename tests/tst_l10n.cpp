// Language switching, plural texts and the legal links.
#include "l10n/app_localizations.h"
#include "l10n/legal_content.h"
#include "l10n/locale_controller.h"

#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

class TestL10n : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { LocaleController::instance().setCode(QStringLiteral("es")); }

    // Spanish at start; only a real change tells the listeners, once.
    void switching() {
        auto &controller = LocaleController::instance();
        QCOMPARE(controller.code(), QStringLiteral("es"));
        QSignalSpy spy(&controller, &LocaleController::changed);
        controller.setCode(QStringLiteral("es"));
        QCOMPARE(spy.count(), 0);
        controller.setCode(QStringLiteral("en"));
        controller.setCode(QStringLiteral("en"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(tr2(QStringLiteral("Hola"), QStringLiteral("Hi")), QStringLiteral("Hi"));
        QCOMPARE(AppLocalizations::current().currency(), QStringLiteral("Currency"));
        controller.setCode(QStringLiteral("es"));
        QCOMPARE(tr2(QStringLiteral("Hola"), QStringLiteral("Hi")), QStringLiteral("Hola"));
        QCOMPARE(AppLocalizations::current().currency(), QStringLiteral("Moneda"));
    }

    // A language the app does not speak is kept but shows English.
    void unsupportedCodeShowsEnglish() {
        LocaleController::instance().setCode(QStringLiteral("fr"));
        QCOMPARE(LocaleController::instance().code(), QStringLiteral("fr"));
        QCOMPARE(tr2(QStringLiteral("Sí"), QStringLiteral("Yes")), QStringLiteral("Yes"));
        QCOMPARE(AppLocalizations::current().localeName(), QStringLiteral("en"));
    }

    // onLanguageChange runs at once and after each change, and stops with its owner.
    void languageListeners() {
        int runs = 0;
        {
            QObject owner;
            onLanguageChange(&owner, [&runs] { ++runs; });
            QCOMPARE(runs, 1);
            LocaleController::instance().setCode(QStringLiteral("en"));
            QCOMPARE(runs, 2);
        }
        LocaleController::instance().setCode(QStringLiteral("es"));
        QCOMPARE(runs, 2);
    }

    // Only "en" and "es" have a localisation object.
    void lookup() {
        QCOMPARE(lookupAppLocalizations(QStringLiteral("en"))->localeName(), QStringLiteral("en"));
        QCOMPARE(lookupAppLocalizations(QStringLiteral("es"))->localeName(), QStringLiteral("es"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, lookupAppLocalizations(QStringLiteral("fr")));
    }

    // Three phrases with their own plural forms, zero special only in the first.
    void payerHistory_data() {
        QTest::addColumn<int>("paid");
        QTest::addColumn<int>("late");
        QTest::addColumn<int>("lost");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("es");
        QTest::newRow("zeros") << 0 << 0 << 0 << "No debts closed · 0 late · 0 written off"
                               << "Sin deudas cerradas · 0 con demora · 0 perdidas";
        QTest::newRow("ones") << 1 << 1 << 1 << "1 debt paid · 1 late · 1 written off"
                              << "1 deuda pagada · 1 con demora · 1 perdida";
        QTest::newRow("many") << 12 << 3 << 2 << "12 debts paid · 3 late · 2 written off"
                              << "12 deudas pagadas · 3 con demora · 2 perdidas";
    }
    void payerHistory() {
        QFETCH(int, paid);
        QFETCH(int, late);
        QFETCH(int, lost);
        QFETCH(QString, en);
        QFETCH(QString, es);
        QCOMPARE(AppLocalizationsEn().payerHistory(paid, late, lost), en);
        QCOMPARE(AppLocalizationsEs().payerHistory(paid, late, lost), es);
    }

    // The legal pages in the user's language, Spanish for anything but exactly "en".
    void legalLinks_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("tail");
        QTest::newRow("privacy en") << int(LegalDocumentType::Privacy) << "en" << "/legal/en/privacy.html";
        QTest::newRow("terms es") << int(LegalDocumentType::Terms) << "es" << "/legal/es/terms.html";
        QTest::newRow("data usage fr") << int(LegalDocumentType::DataUsage) << "fr" << "/legal/es/data-usage.html";
        QTest::newRow("upper-case EN") << int(LegalDocumentType::Terms) << "EN" << "/legal/es/terms.html";
    }
    void legalLinks() {
        QFETCH(int, type);
        QFETCH(QString, code);
        QFETCH(QString, tail);
        const QString url = legalUrl(LegalDocumentType(type), code);
        QCOMPARE(url, legalOrigin() + tail);
        QVERIFY(url.startsWith(QStringLiteral("https://")));
        QVERIFY(!legalOrigin().endsWith(QLatin1Char('/')));
    }
};

QTEST_GUILESS_MAIN(TestL10n)
#include "tst_l10n.moc"
