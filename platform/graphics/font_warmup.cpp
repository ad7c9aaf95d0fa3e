#include "platform/graphics/font_warmup.h"

#include "platform/graphics/gdi_objects.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

// Latin letters, digits and signs, and common Chinese characters: each script is matched and
// given fallbacks of its own.
constexpr char Sample[] = "Aa0 .,:;%()-/第页共计打印预览合日期名称";

// Uses Qt only: it may run while the libraries that started it are still being loaded. Its
// fonts are made here: a font shared with the application's thread would share the engine Qt
// caches in it.
void WarmUp(const QStringList& applicationFamilies) {
    QFontDatabase::families();
    const QString sample = QString::fromUtf8(Sample);
    // New fonts of a layout, and the dialogs' font, name the default family; the fallbacks Qt
    // keeps do not depend on the size, weight or hinting.
    for (const QFont& font : {QFont(applicationFamilies), QFont(QString::fromUtf8(DefaultFontNameUtf8))})
        QFontMetricsF(font).horizontalAdvance(sample);
}

class TFontWarmUp {
  public:
    ~TFontWarmUp() {
        Wait();
        qRemovePostRoutine(ApplicationGoes);
    }

    void Start() {
        std::lock_guard hold(Lock);
        if (Warmed) return;
        Warmed = true;
        if (Worker.joinable()) Worker.join();
        static const bool forkWaits = pthread_atfork(WaitForFontWarmUp, nullptr, nullptr) == 0;
        (void)forkWaits;
        qAddPostRoutine(ApplicationGoes);
        // Read here, on the application's thread.
        Worker = std::thread(WarmUp, QGuiApplication::font().families());
    }

    void Wait() {
        std::lock_guard hold(Lock);
        if (Worker.joinable()) Worker.join();
    }

  private:
    // The fonts were warmed for the application object that goes; a later one is warmed anew.
    static void ApplicationGoes();

    std::mutex Lock;
    std::thread Worker;
    bool Warmed = false;
};

TFontWarmUp& FontWarmUp() {
    static TFontWarmUp warmUp;
    return warmUp;
}

void TFontWarmUp::ApplicationGoes() {
    TFontWarmUp& warmUp = FontWarmUp();
    std::lock_guard hold(warmUp.Lock);
    if (warmUp.Worker.joinable()) warmUp.Worker.join();
    warmUp.Warmed = false;
}

} // namespace

void StartFontWarmUp() {
    // While the application object is still being made, its fonts are not settled yet.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !QCoreApplication::startingUp())
        FontWarmUp().Start();
}

void WaitForFontWarmUp() {
    FontWarmUp().Wait();
}
