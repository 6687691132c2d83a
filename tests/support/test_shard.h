#pragma once

// A long test file run as several CTest entries at once: with
// TARVIK_TEST_SHARD=<i>/<n> in its environment, the executable runs only every
// n-th of its test functions, starting with the i-th (1-based), so the entries
// share the work between them and each still runs initTestCase and
// cleanupTestCase. Function names given on the command line win over the
// shard, so a single case can still be run by name.

#include <QApplication>
#include <QMetaMethod>
#include <QStringList>
#include <QTest>

namespace TestShard {

// The functions QtTest would run, in its order: the object's own private
// slots without arguments, less the fixture's hooks and the data functions.
inline QStringList testFunctions(const QObject &test) {
    static const QStringList hooks{QStringLiteral("initTestCase"), QStringLiteral("cleanupTestCase"),
                                   QStringLiteral("init"), QStringLiteral("cleanup"),
                                   QStringLiteral("initTestCase_data")};
    QStringList names;
    const QMetaObject *meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        const QString name = QString::fromLatin1(m.name());
        if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Private && m.parameterCount() == 0 &&
            !hooks.contains(name) && !name.endsWith(QLatin1String("_data")))
            names << name;
    }
    return names;
}

// The i-th of n shares of `functions` (i from 1), or all of them when `shard`
// is empty or not of the form "i/n".
inline QStringList share(const QStringList &functions, const QString &shard) {
    const QStringList parts = shard.split(QLatin1Char('/'));
    bool iOk = false, nOk = false;
    const int i = parts.value(0).toInt(&iOk), n = parts.value(1).toInt(&nOk);
    if (parts.size() != 2 || !iOk || !nOk || n < 1 || i < 1 || i > n)
        return functions;
    QStringList mine;
    for (int k = i - 1; k < functions.size(); k += n)
        mine << functions.at(k);
    return mine;
}

inline int exec(QObject &test, int argc, char **argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool namesGiven = std::any_of(args.cbegin() + 1, args.cend(),
                                        [](const QString &a) { return !a.startsWith(QLatin1Char('-')); });
    const QString shard = qEnvironmentVariable("TARVIK_TEST_SHARD");
    if (!namesGiven && !shard.isEmpty()) {
        const QStringList mine = share(testFunctions(test), shard);
        if (mine.isEmpty())
            return 0;
        args << mine;
    }
    return QTest::qExec(&test, args);
}

} // namespace TestShard

// QTEST_MAIN for a widgets test, run in shares when TARVIK_TEST_SHARD is set.
#define TARVIK_TEST_MAIN_SHARDED(TestObject)                                                                          \
    int main(int argc, char *argv[]) {                                                                                 \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return TestShard::exec(tc, argc, argv);                                                                        \
    }
