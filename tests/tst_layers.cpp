/*
 * Runs the layer-check script against small source trees built on disk and compares what it prints
 * with the fault each case plants. Each row of check_data gives files to add to the tree from
 * cleanTree, the rule names to pass to the script and the text it must report. The check slot
 * writes both sets of files into a temporary folder, starts the script through bash, then judges
 * its output and exit code. All rows share the clean tree, so a change there can upset rows that
 * seem unrelated.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Files = QList<QPair<QString, QByteArray>>;

// A small tree that keeps every rule, with the cases each rule must let
// through: ui includes platform, screens include their own folder, main.cpp
// includes a screen, the server's areas include their own folder and core/
// (by its path and by a relative one), the theme holds hex colours and a style
// sheet, and a screen comments on style sheets.
Files cleanTree() {
    return {
        {"src/core/json.h", "#pragma once\n"},
        {"src/models/ledger.h", "#pragma once\n#include \"core/json.h\"\n"},
        {"src/l10n/strings.h", "#pragma once\n#include \"core/json.h\"\n"},
        {"src/platform/share_channel.h", "#pragma once\n#include \"core/json.h\"\n#include <QWidget>\n"},
        {"src/api/api_service.h", "#pragma once\n#include \"l10n/strings.h\"\n#include \"models/ledger.h\"\n"},
        {"src/ui/theme.h", "#pragma once\n#include \"models/ledger.h\"\n#include \"platform/share_channel.h\"\n"},
        {"src/ui/theme.cpp", "#include \"ui/theme.h\"\nconst QColor kDanger(\"#F04438\");\n"
                             "void apply(QWidget *w) { w->setStyleSheet(sheet()); }\n"},
        {"src/shell/start_up.h", "#pragma once\n#include \"api/api_service.h\"\n#include \"ui/theme.h\"\n"},
        {"src/screens/ledger/home_screen.h", "#pragma once\n#include \"shell/start_up.h\"\n"},
        {"src/screens/ledger/home_screen.cpp",
         "#include \"home_screen.h\"\n#include \"ui/theme.h\"\n#ifdef DEFINE_ADDED\n#endif\n"
         "// The theme's sheet styles this card; setStyleSheet here would fight it.\n"
         "const QString kHelp = QStringLiteral(\"https://example.org/help#faq\");\n"
         "label->setProperty(\"variant\", \"danger\"); // not #F04438\n"},
        {"src/main.cpp", "#include \"screens/ledger/home_screen.h\"\n"},
        {"server/core/db.h", "#pragma once\n"},
        {"server/ledger/routes.h", "#pragma once\n#include \"core/db.h\"\n"},
        {"server/ledger/routes.cpp", "#include \"ledger/routes.h\"\n#include \"../core/db.h\"\n#include <httplib.h>\n"},
        {"server/audit/trail.h", "#pragma once\n#include \"core/db.h\"\n"},
    };
}

} // namespace

// Qt Test pairs check with check_data by name and runs it once for each row, so the two must be
// renamed together.
class TestLayers : public QObject {
    Q_OBJECT
private slots:
    // Each case adds a file to the clean tree; the script names the file and line at fault, or passes.
    void check_data() {
        QTest::addColumn<Files>("extra");
        // Passed after the --root option. With an empty list no rule is named, and such rows still
        // expect include, colour, style sheet and duplicate-name faults.
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<QString>("finding"); // empty: the tree passes; a line for each finding

        // Adds nothing, so a failure here points to cleanTree or the script and not to a row's own
        // files.
        QTest::newRow("clean tree") << Files{} << QStringList{} << QString();
        QTest::newRow("upward include") << Files{{"src/models/draft.cpp",
                                                  "#include \"models/ledger.h\"\n#include \"api/api_service.h\"\n"}}
                                        << QStringList{}
                                        << QString("src/models/draft.cpp:2: models includes api/api_service.h");
        // shell/start_up.h in the clean tree may include both api and ui, but ui may not reach api
        // itself.
        QTest::newRow("ui beside api") << Files{{"src/ui/sheet.cpp", "#include \"api/api_service.h\"\n"}}
                                       << QStringList{} << QString("src/ui/sheet.cpp:1: ui includes api/api_service.h");
        // The reverse of an include the clean tree allows: ui/theme.h includes
        // platform/share_channel.h.
        QTest::newRow("platform under ui")
            << Files{{"src/platform/picker.cpp", "#include \"ui/theme.h\"\n"}} << QStringList{}
            << QString("src/platform/picker.cpp:1: platform includes ui/theme.h");
        // The expected text stops before the end of the script's line. That is enough, because
        // check looks for it inside the output.
        QTest::newRow("server includes the app")
            << Files{{"server/ledger/export.cpp", "#include \"models/ledger.h\"\n"}} << QStringList{}
            << QString("server/ledger/export.cpp:1: the stand-in server includes the app's");
        // From server/ledger the path climbs to src/core/json.h. A relative path is not the fault
        // in itself: routes.cpp in the clean tree includes "../core/db.h" and passes.
        QTest::newRow("server climbs into the app")
            << Files{{"server/ledger/money.cpp", "#include \"../../src/core/json.h\"\n"}} << QStringList{}
            << QString("server/ledger/money.cpp:1: the stand-in server includes the app's");
        QTest::newRow("app includes the server")
            << Files{{"src/api/api_ledger.cpp", "#include \"ledger/routes.h\"\n"}} << QStringList{}
            << QString("src/api/api_ledger.cpp:1: the app includes the stand-in server's");
        // The fault is the folder's, so the finding names src/widgets with no file or line.
        QTest::newRow("unplaced folder") << Files{{"src/widgets/chip.h", "#pragma once\n"}} << QStringList{}
                                         << QString("src/widgets: not a known layer");
        // An area opens another's page through the routes' names; the routes know no area, the app wires both.
        QTest::newRow("another area's page")
            << Files{{"src/screens/share/target_sheet.cpp",
                      "#include \"screens/share/target_sheet.h\"\n#include \"screens/routes/home_routes.h\"\n"
                      "#include \"screens/ledger/home_screen.h\"\n"}}
            << QStringList{}
            << QString("src/screens/share/target_sheet.cpp:3: share includes screens/ledger/home_screen.h");
        QTest::newRow("routes back up into an area")
            << Files{{"src/screens/routes/home_routes.cpp",
                      "#include \"screens/routes/home_routes.h\"\n#include \"screens/ledger/home_screen.h\"\n"}}
            << QStringList{}
            << QString("src/screens/routes/home_routes.cpp:2: the routes include screens/ledger/home_screen.h");
        // The clean tree has no src/app, so this row alone shows that app is a known layer that
        // may include screens and shell.
        QTest::newRow("the app wires the areas")
            << Files{{"src/app/app_routes.cpp",
                      "#include \"screens/ledger/home_screen.h\"\n#include \"shell/start_up.h\"\n"}}
            << QStringList{} << QString();
        QTest::newRow("hex colour in a style")
            << Files{{"src/screens/ledger/card.cpp", "\nconst auto s = QStringLiteral(\"color: #f04;\");\n"}}
            << QStringList{} << QString("src/screens/ledger/card.cpp:2: a hex colour");
        // A colour written as a number, with no string or # to find it by.
        QTest::newRow("hex colour literal")
            << Files{{"src/screens/ledger/alerts.cpp", "QColor tint() { return QColor(0xF79009); }\n"}} << QStringList{}
            << QString("src/screens/ledger/alerts.cpp:1: a hex colour");
        // The argument is a variable, so the call alone must be caught. The same call in
        // src/ui/theme.cpp passes.
        QTest::newRow("style sheet on a widget")
            << Files{{"src/screens/books/row.cpp", "\n\n    m_title->setStyleSheet(css);\n"}} << QStringList{}
            << QString("src/screens/books/row.cpp:3: a style sheet set on a widget");
        // The two files are in different areas, share and ledger, but in one layer, screens, and
        // that is enough to clash. A line added above kHelp in the clean home_screen.cpp breaks
        // this row.
        QTest::newRow("file-private name twice in a layer")
            << Files{{"src/screens/share/help_sheet.cpp",
                      "namespace {\n\nconst QString kHelp = QStringLiteral(\"https://example.org\");\n} // namespace\n"}}
            << QStringList{}
            << QString("src/screens/share/help_sheet.cpp:3: kHelp is also defined at "
                       "src/screens/ledger/home_screen.cpp:6");
        // Only one of the two classes is file-private. The one in root.h counts as well, because a
        // source that includes the header would have two classes called StartUp in reach.
        QTest::newRow("file-private class named like a header's")
            << Files{{"src/shell/start_up.cpp", "namespace {\nclass StartUp : public QWidget {\n};\n} // namespace\n"},
                     {"src/shell/root.h", "#pragma once\nclass StartUp final {\n};\n"}}
            << QStringList{} << QString("src/shell/start_up.cpp:2: StartUp is also defined at src/shell/root.h:2");
        // Three pairs that must not clash: kHelp in ui against the one in screens, links::kHelp
        // against the plain kHelp of the same layer, and the member HomeScreen::render against a
        // free render.
        QTest::newRow("same name in another layer, namespace or class")
            << Files{{"src/ui/help.cpp", "const QString kHelp = QStringLiteral(\"x\");\nvoid render();\n"},
                     {"src/screens/share/links.cpp", "namespace links {\nconst QString kHelp = QStringLiteral(\"x\");\n"
                                                     "} // namespace links\nvoid HomeScreen::render() {\n}\n"}}
            << QStringList{} << QString();
        // The server compiles in unity batches across its area folders.
        QTest::newRow("server name twice across areas")
            << Files{{"server/sales/sales.cpp", "namespace standin {\nnamespace {\nconst char *const kSchema = \"\";\n}\n"},
                     {"server/quotes/quotes.cpp", "namespace standin {\nnamespace {\nconst char *const kSchema = \"\";\n}\n"}}
            << QStringList{"unity"}
            << QString("server/sales/sales.cpp:3: standin::kSchema is also defined at server/quotes/quotes.cpp:3");
        // Text inside a raw string (SQL, a page's style) is not a definition.
        QTest::newRow("raw string text")
            << Files{{"server/quotes/page.cpp", "const char *kCss = R\"(\n.logo{max-height:56px}\n)\";\n"},
                     {"server/books/books.cpp", "void logo(int) {\n}\n"}}
            << QStringList{"unity"} << QString();
        // The first call in a braced list is not the name being defined.
        QTest::newRow("braced list of calls")
            << Files{{"src/screens/share/kinds.cpp", "const QStringList kKinds{QStringLiteral(\"a\"),\n                         QStringLiteral(\"b\")};\n"},
                     {"src/screens/share/reasons.cpp", "const QStringList kReasons{QStringLiteral(\"c\"),\n                           QStringLiteral(\"d\")};\n"}}
            << QStringList{"unity"} << QString();
        // A screen's painter is a decision, written down with its reason.
        const QByteArray rail = "class Rail : public QWidget {\n    void paintEvent(QPaintEvent *) override;\n};\n";
        QTest::newRow("painter not listed")
            << Files{{"src/screens/ledger/rail.h", rail}} << QStringList{"painters"}
            << QString("src/screens/ledger/rail.h:2: Rail paints for itself");
        // An entry is the path below src/screens, the class, then the reason, and several spaces
        // may part them. The line starting with # is not an entry.
        QTest::newRow("painter listed with its reason")
            << Files{{"src/screens/ledger/rail.h", rail},
                     {"src/screens/painters.txt", "# why\nledger/rail.h   Rail   the timeline's own rail\n"}}
            << QStringList{"painters"} << QString();
        // Just one finding is expected, so the bare entry is reported in the list and Rail is not
        // reported again in rail.h.
        QTest::newRow("painter listed without a reason")
            << Files{{"src/screens/ledger/rail.h", rail}, {"src/screens/painters.txt", "ledger/rail.h Rail\n"}}
            << QStringList{"painters"} << QString("src/screens/painters.txt:1: ledger/rail.h Rail is listed without a reason");
        // No rail.h is added, so the entry has outlived its painter. The list must shrink along
        // with the code.
        QTest::newRow("listed painter that paints no more")
            << Files{{"src/screens/painters.txt", "ledger/rail.h Rail the timeline's own rail\n"}} << QStringList{"painters"}
            << QString("src/screens/painters.txt:1: ledger/rail.h Rail paints no more");
        // The painter is the class around it, past a class nested before it.
        QTest::newRow("painter after a nested class")
            << Files{{"src/screens/ledger/card.cpp", "namespace {\nclass Tile : public QWidget {\n    struct Size {\n"
                                                     "        int side;\n    };\n"
                                                     "    void paintEvent(QPaintEvent *) override {}\n};\n}\n"},
                     {"src/screens/painters.txt", "ledger/card.cpp Tile a tile of its own\n"}}
            << QStringList{"painters"} << QString();
        // Areas meet only through core, one way or both.
        QTest::newRow("server area includes another")
            << Files{{"server/audit/reads.cpp", "#include \"audit/trail.h\"\n#include \"ledger/routes.h\"\n"}}
            << QStringList{"includes"}
            << QString("server/audit/reads.cpp:2: the audit area includes the ledger area's ledger/routes.h; "
                       "areas meet only through server/core");
        // The finding quotes the include as written, but names the area it leads to: ../ledger
        // from server/places is server/ledger.
        QTest::newRow("server area includes another by a relative path")
            << Files{{"server/places/map.h", "#pragma once\n#include \"../ledger/routes.h\"\n"}}
            << QStringList{"includes"}
            << QString("server/places/map.h:2: the places area includes the ledger area's ../ledger/routes.h; "
                       "areas meet only through server/core");
        // Areas include core, as ledger/routes.h does, so an include the other way would close a
        // loop.
        QTest::newRow("server core includes an area")
            << Files{{"server/core/hooks.cpp", "#include \"core/db.h\"\n#include \"ledger/routes.h\"\n"}}
            << QStringList{"includes"}
            << QString("server/core/hooks.cpp:2: server/core includes the ledger area's ledger/routes.h");
        // This line has both a style sheet call and a hex colour. Silence shows that naming one
        // rule leaves the others out.
        QTest::newRow("includes rule alone")
            << Files{{"src/screens/books/row.cpp", "m_title->setStyleSheet(\"color: #123456\");\n"}}
            << QStringList{"includes"} << QString();
    }
    void check() {
        // The alias is needed here: QFETCH is a macro, and the comma inside the full QPair type
        // would split its arguments.
        QFETCH(Files, extra);
        QFETCH(QStringList, rules);
        QFETCH(QString, finding);

        // A new folder for each row, so no row sees another's files. It is removed on leaving the
        // function, also when a failed check returns early.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The added files come last, and opening with WriteOnly truncates, so a row that reuses a
        // clean path replaces that file.
        for (const auto &[path, text] : cleanTree() + extra) {
            // QFile does not create folders. mkpath makes the whole chain, such as
            // src/screens/ledger, and also succeeds when it is already there.
            QVERIFY(QDir(root.path()).mkpath(QFileInfo(path).path()));
            QFile file(root.filePath(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file closes at the end of each turn of the loop, so its text is on disk before
            // the script starts.
            file.write(text);
        }

        QProcess script;
        // For the unity rows this amounts to: bash, the script, --root, the folder, unity. Going
        // through bash, the script needs no execute permission.
        script.start(QStringLiteral("bash"),
                     QStringList{TARVIK_CHECK_LAYERS, QStringLiteral("--root"), root.path()} + rules);
        // False after 60 seconds, or if bash could not be started, so a script that hangs fails
        // the row instead of blocking the suite.
        QVERIFY(script.waitForFinished(60000));
        const QString out = QString::fromUtf8(script.readAllStandardOutput());
        // Checked before the findings, so that a shell error cannot pass for a clean tree with
        // nothing printed.
        QVERIFY2(script.readAllStandardError().isEmpty(), qPrintable(out));
        if (finding.isEmpty()) {
            QVERIFY2(out.isEmpty(), qPrintable(out));
            QCOMPARE(script.exitCode(), 0);
        } else {
            // One finding a line: the added files' faults, and nothing else in the clean tree.
            const QStringList findings = finding.split(QLatin1Char('\n'));
            for (const QString &f : findings)
                QVERIFY2(out.contains(f), qPrintable(out));
            // The search above would miss surplus findings, so the lines are counted too. A
            // finding with no newline splits into one item, and the output must then hold exactly
            // one newline.
            QCOMPARE(out.count(QLatin1Char('\n')), findings.size());
            // Exactly 1, not just non-zero: bash ends with other codes for its own troubles, such
            // as 127 for a command it cannot find.
            QCOMPARE(script.exitCode(), 1);
        }
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
