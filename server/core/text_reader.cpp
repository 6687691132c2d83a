/*
 * Turns the bytes of a picture or PDF into text by running command-line tools on a temporary copy.
 * A PDF is first asked for its own text, and if it has hardly any, its first page is drawn as a
 * picture and goes through ocr; other files pass preparePicture first. Every tool goes through
 * run, which sets the time limit and throws when it is passed. A missing tool or a failed exit
 * ends in empty text, while a copy that cannot be written throws.
 */
#include "core/text_reader.h"

#include "core/api_error.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <mutex>
#include <semaphore>
#include <stdexcept>

namespace standin {

namespace {

// Limits count per tool, not per reading: a scanned PDF may use 20 s for its text, 20 s for
// drawing the page and 60 s for OCR, 100 s in all besides the wait for a slot.
constexpr int kOcrTimeoutMs = 60'000;
constexpr int kPdfTimeoutMs = 20'000;

// Two readings at a time; more would only slow each other down.
std::counting_semaphore<2> &readers() {
    static std::counting_semaphore<2> s(2);
    return s;
}

// Holds a reading slot for a scope, so a throw from run gives it back too.
struct ReaderSlot {
    ReaderSlot() { readers().acquire(); }
    ~ReaderSlot() { readers().release(); }
};

QString tool(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

struct Run {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
};

Run run(const QString &program, const QStringList &args, int timeoutMs) {
    Run r;
    // A tool that was not found leaves finished false, which callers treat like a failed run.
    if (program.isEmpty())
        return r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps tesseract's OpenMP code to one thread, so two readings do not compete for the cores.
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    // A tool that reads its input meets the end of file at once instead of waiting.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(5000))
        return r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Gives the killed process a moment to end before the QProcess is destroyed.
        p.waitForFinished(2000);
        throw ApiError(504, QStringLiteral("reading_timed_out"),
                       Bilingual{QStringLiteral("Leer el archivo tardó demasiado."),
                                 QStringLiteral("Reading the file took too long.")});
    }
    r.finished = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    return r;
}

QString ocr(const QString &imagePath) {
    const Run r = run(tool("tesseract"),
                      {imagePath, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("spa+eng"),
                       QStringLiteral("--psm"), QStringLiteral("4")},
                      kOcrTimeoutMs);
    return r.finished && r.exitCode == 0 ? QString::fromUtf8(r.out) : QString();
}

// A clean grey PNG, enlarged when small: tesseract reads that best, and it
// keeps odd formats and oversized pictures away from it.
bool preparePicture(const QString &source, const QString &target) {
    QImageReader reader(source);
    // Applies the rotation stored in the photo, so text taken with a turned phone stands upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_Grayscale8);
    // A picture 700 pixels wide becomes 1400, the height growing in proportion; one of 1200 or
    // more keeps its size.
    if (image.width() < 1200)
        image = image.scaledToWidth(std::min(image.width() * 2, 2400), Qt::SmoothTransformation);
    return image.save(target, "PNG");
}

} // namespace

QString readText(const QByteArray &bytes, const QByteArray &type) {
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no private temporary folder");
    const QString source = dir.filePath(type == "application/pdf" ? QStringLiteral("in.pdf") : QStringLiteral("in.img"));
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the file to read");
    // Closing flushes the buffered bytes, which the tools must find on disk.
    f.close();

    ReaderSlot slot;
    if (type == "application/pdf") {
        const Run text = run(tool("pdftotext"),
                             {QStringLiteral("-layout"), QStringLiteral("-l"), QStringLiteral("3"),
                              QStringLiteral("-enc"), QStringLiteral("UTF-8"), source, QStringLiteral("-")},
                             kPdfTimeoutMs);
        const QString found = text.finished && text.exitCode == 0 ? QString::fromUtf8(text.out) : QString();
        // Blanks and page breaks are folded away before counting, so a scan that yields nothing
        // but form feeds counts as 0 characters and goes on to OCR.
        if (found.simplified().size() >= 10)
            return found;
        // A scanned PDF holds only pictures: read its first page as one.
        const Run page = run(tool("pdftoppm"),
                             {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), QStringLiteral("-f"),
                              QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                              QStringLiteral("-singlefile"), source, dir.filePath(QStringLiteral("page"))},
                             kPdfTimeoutMs);
        const QString png = dir.filePath(QStringLiteral("page.png"));
        return page.finished && page.exitCode == 0 && QFile::exists(png) ? ocr(png) : QString();
    }
    const QString png = dir.filePath(QStringLiteral("clean.png"));
    return preparePicture(source, png) ? ocr(png) : QString();
}

bool textReaderReady() {
    static std::once_flag once;
    static bool ready = false;
    // Callers that arrive during the first check wait for its result. ApiError is caught inside
    // because an exception leaving call_once would leave the check undone and the next call would
    // repeat it.
    std::call_once(once, [] {
        if (tool("pdftotext").isEmpty())
            return;
        try {
            const Run langs = run(tool("tesseract"), {QStringLiteral("--list-langs")}, 10'000);
            const QString out = QString::fromUtf8(langs.out);
            // The line break before each code ties it to the start of a line below the heading, so
            // the letters inside another word do not count.
            ready = langs.finished && langs.exitCode == 0 && out.contains(QLatin1String("\nspa")) &&
                    out.contains(QLatin1String("\neng"));
        } catch (const ApiError &) {
            ready = false;
        }
    });
    return ready;
}

} // namespace standin
