#include "platform/speech_recognizer.h"

#include <QTimer>

namespace {

// Linux offers no speech-to-text service that serves both Spanish and English
// out of the box, so recognition is reported as unavailable and dictation
// controls stay hidden.
class UnavailableRecognizer final : public SpeechRecognizer {
public:
    void initialize(std::function<void(bool)> done) override {
        QTimer::singleShot(0, this, [done] {
            if (done)
                done(false);
        });
    }
    void listen(const ListenOptions &, ResultFn) override { emit errorOccurred(QStringLiteral("unavailable")); }
    void stop(std::function<void()> done) override {
        if (done)
            done();
    }
};

SpeechRecognizer *g_sharedRecognizer = nullptr;

} // namespace

SpeechRecognizer &SpeechRecognizer::shared() {
    static UnavailableRecognizer *system = new UnavailableRecognizer;
    return g_sharedRecognizer ? *g_sharedRecognizer : *system;
}

void SpeechRecognizer::setShared(SpeechRecognizer *recognizer) { g_sharedRecognizer = recognizer; }
