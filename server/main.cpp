#include "core/stand_in_server.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char **argv) {
#if defined(__GLIBC__)
    // Each HTTP worker that answers would get an allocator arena of its own
    // (up to eight a core), and a large answer (a print sheet's 10,000
    // numbers) leaves its freed records in that arena for good: resident
    // memory grew by some 40 MB a sheet and was never given back. Two arenas
    // serve the workers, which mostly wait on the database's lock anyway.
    // Blocks of a megabyte and more (an answer's text) are mapped on their
    // own and go back to the system once freed, rather than the allocator
    // raising that size after the first and keeping the later ones in its
    // pools. Set before any thread starts.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    // Stop signals are taken synchronously below; block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The PDF report draws text, which needs Qt's font database and so a GUI
    // application object; the server never shows a window, so no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvik-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tarvik stand-in backend on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0 picks a free one)."),
                                        QStringLiteral("port"), QStringLiteral("8787"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("dir"),
                                        QDir::current().filePath(QStringLiteral("tarvik-server-data")));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("\"demo\" makes the demo account."),
                                        QStringLiteral("what"));
    const QCommandLineOption demoEmailOption(QStringLiteral("demo-email"), QStringLiteral("E-mail of the demo account."),
                                             QStringLiteral("email"), QStringLiteral("demo@example.com"));
    const QCommandLineOption demoPasswordOption(
        QStringLiteral("demo-password"),
        QStringLiteral("Password of the demo account (else TARVIK_DEMO_PASSWORD, else a random one)."),
        QStringLiteral("password"));
    const QCommandLineOption superAdminOption(QStringLiteral("super-admin"),
                                              QStringLiteral("Give this account the super-administrator flag."),
                                              QStringLiteral("email"));
    const QCommandLineOption aiOption(QStringLiteral("ai"), QStringLiteral("Tell the app the assistant is enabled."));
    const QCommandLineOption sunatOption(
        QStringLiteral("sunat"),
        QStringLiteral("How the local SUNAT simulator answers: \"unreachable\" (every sending fails) or "
                       "\"refuses\" (every receipt and withdrawal is rejected)."),
        QStringLiteral("fault"));
    const QCommandLineOption workersOption(
        QStringLiteral("workers"), QStringLiteral("Workers of the HTTP pool; each open chat stream holds one."),
        QStringLiteral("count"));
    const QCommandLineOption streamsOption(
        QStringLiteral("chat-streams"),
        QStringLiteral("Open chat streams allowed in all and per account, as \"total,perAccount\"."),
        QStringLiteral("caps"));
    const QCommandLineOption mailDomainOption(
        QStringLiteral("mail-domain"),
        QStringLiteral("Domain of the users' addresses for forwarded invoices (none: no e-mail is taken). No mail "
                       "server runs: .eml files put into <data>/inbound are the mail that arrived."),
        QStringLiteral("domain"));
    parser.addOptions({portOption, dataOption, seedOption, demoEmailOption, demoPasswordOption, superAdminOption,
                       aiOption, sunatOption, workersOption, streamsOption, mailDomainOption});
    parser.process(app);

    standin::StandInOptions options;
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "bad --port\n");
        return 2;
    }
    options.port = quint16(port);
    options.dataDir = QDir(parser.value(dataOption)).absolutePath();
    if (parser.isSet(seedOption) && parser.value(seedOption) != QLatin1String("demo")) {
        std::fprintf(stderr, "--seed only knows \"demo\"\n");
        return 2;
    }
    options.seedDemo = parser.isSet(seedOption);
    options.demoEmail = parser.value(demoEmailOption);
    options.demoPassword = parser.value(demoPasswordOption);
    const bool passwordGiven = !options.demoPassword.isEmpty() || !qEnvironmentVariableIsEmpty("TARVIK_DEMO_PASSWORD");
    options.superAdmins = parser.values(superAdminOption);
    options.aiEnabled = parser.isSet(aiOption);
    if (parser.isSet(workersOption)) {
        options.workerThreads = parser.value(workersOption).toInt(&ok);
        if (!ok || options.workerThreads < 4 || options.workerThreads > 4096) {
            std::fprintf(stderr, "bad --workers\n");
            return 2;
        }
    }
    if (parser.isSet(streamsOption)) {
        const QStringList caps = parser.value(streamsOption).split(QLatin1Char(','));
        bool totalOk = false, eachOk = false;
        options.chatStreamsTotal = caps.value(0).toInt(&totalOk);
        options.chatStreamsPerAccount = caps.value(1).toInt(&eachOk);
        if (caps.size() != 2 || !totalOk || !eachOk || options.chatStreamsTotal < 1 || options.chatStreamsPerAccount < 1) {
            std::fprintf(stderr, "bad --chat-streams\n");
            return 2;
        }
    }
    options.mailDomain = parser.value(mailDomainOption).trimmed().toLower();
    static const QRegularExpression domainShape(QStringLiteral("^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*$"));
    if (!options.mailDomain.isEmpty() && !domainShape.match(options.mailDomain).hasMatch()) {
        std::fprintf(stderr, "bad --mail-domain\n");
        return 2;
    }
    for (const QString &fault : parser.values(sunatOption)) {
        if (fault == QLatin1String("unreachable"))
            options.sunatUnreachable = true;
        else if (fault == QLatin1String("refuses"))
            options.sunatRefuses = true;
        else {
            std::fprintf(stderr, "--sunat only knows \"unreachable\" and \"refuses\"\n");
            return 2;
        }
    }

    standin::StandInServer server;
    if (server.start(options) == 0) {
        std::fprintf(stderr, "tarvik-server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("Tarvik stand-in server on %s (data: %s)\n", qPrintable(server.baseUrl()), qPrintable(options.dataDir));
    if (options.seedDemo) {
        std::printf("Demo account: %s\n", qPrintable(server.demoEmail()));
        // A password we made up ourselves is useless unless someone can read it once.
        if (!server.demoPassword().isEmpty() && !passwordGiven)
            std::printf("Demo password (made for this data folder): %s\n", qPrintable(server.demoPassword()));
        std::printf("Sign-in codes are printed here and written to %s/mail\n", qPrintable(options.dataDir));
    }
    if (!options.mailDomain.isEmpty())
        std::printf("Invoices by e-mail: addresses @%s; drop .eml files into %s/inbound\n",
                    qPrintable(options.mailDomain), qPrintable(options.dataDir));
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}
