#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The process's one speech-to-text service. Dictation buttons share it; each
// keeps its own listening flag and only the button that started listening
// gets the results.
class SpeechRecognizer : public QObject {
    Q_OBJECT
public:
    struct ListenOptions {
        QString languageCode; // "es" or "en"
        bool partialResults = true;
        bool onDeviceOnly = false;
        QString mode = QStringLiteral("confirmation");
        bool autoPunctuation = false;
        int pauseForSeconds = 120;  // stop after this long without speech
        int listenForSeconds = 300; // stop after this long in any case
    };
    // The whole best reading so far; each result replaces the previous one.
    using ResultFn = std::function<void(const QString &words, bool final)>;

    using QObject::QObject;

    // Sets recognition up once; done(true) when it can be used.
    virtual void initialize(std::function<void(bool available)> done) = 0;
    virtual void listen(const ListenOptions &options, ResultFn onResult) = 0;
    // done runs once listening has stopped.
    virtual void stop(std::function<void()> done = {}) = 0;

    // The system's recogniser, unless a test set another.
    static SpeechRecognizer &shared();
    // Not owned; null restores the system's.
    static void setShared(SpeechRecognizer *recognizer);

signals:
    // "listening", "notListening", "done"...
    void statusChanged(const QString &status);
    void errorOccurred(const QString &message);
};
