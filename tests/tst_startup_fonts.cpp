// The app's fonts as its start prepares them: the font matching on a worker
// from before the application object exists, Qt's font database filled on
// that worker once the object does, and every face of the app found then.
#include "ui/fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

class TestStartupFonts : public QObject {
    Q_OBJECT

private slots:
    void facesFilledAside_data();
    void facesFilledAside();
    void iconFontFilledAside();
};

void TestStartupFonts::facesFilledAside_data() {
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("style");
    QTest::newRow("200") << 200 << QStringLiteral("ExtraLight");
    QTest::newRow("300") << 300 << QStringLiteral("Light");
    QTest::newRow("400") << 400 << QStringLiteral("Regular");
    QTest::newRow("500") << 500 << QStringLiteral("Medium");
    QTest::newRow("600") << 600 << QStringLiteral("SemiBold");
    QTest::newRow("700") << 700 << QStringLiteral("Bold");
    QTest::newRow("800") << 800 << QStringLiteral("ExtraBold");
}

void TestStartupFonts::facesFilledAside() {
    QFETCH(int, weight);
    QFETCH(QString, style);
    loadAppFonts();
    QVERIFY(appFontLoaded());
    QCOMPARE(appFontFamily(), QStringLiteral("Plus Jakarta Sans"));
    QFont font(appFontFamily());
    font.setPixelSize(15);
    font.setWeight(QFont::Weight(weight));
    const QFontInfo info(font);
    QCOMPARE(info.family(), QStringLiteral("Plus Jakarta Sans"));
    QCOMPARE(info.styleName(), style);
}

void TestStartupFonts::iconFontFilledAside() {
    loadAppFonts();
    QVERIFY(iconFontLoaded());
    QVERIFY(QFontDatabase::families().contains(iconFontFamily()));
}

// As the app's own main(): the worker starts before the application object
// and is asked to fill the database once that object exists.
int main(int argc, char **argv) {
    prepareFonts();
    QApplication app(argc, argv);
    readFontsAside();
    TestStartupFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup_fonts.moc"
