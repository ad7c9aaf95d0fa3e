// Test entry point: every test program runs inside a QApplication (offscreen unless told
// otherwise), as the engine always runs inside its host's application object. A program built
// with a screen file (KX_TEST_SCREEN) gives the offscreen platform that screen, also when the
// environment asks for the plain offscreen platform.
#include "platform/rtl/settings.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Leak reports are off: Qt and fontconfig keep process-wide caches until exit, and scripts under
// test may leave objects behind as the scripts of real layouts do.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

QByteArray OffscreenPlatform() {
#ifdef KX_TEST_SCREEN
    return "offscreen:configfile=" KX_TEST_SCREEN;
#else
    return "offscreen";
#endif
}

} // namespace

int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") qputenv("QT_QPA_PLATFORM", OffscreenPlatform());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::temp().filePath("kx-test-runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    QApplication app(argc, argv);
    // Window and report settings go to a folder of the program's own: test programs run side by
    // side, and none may touch the user's settings.
    const QTemporaryDir settings;
    SetSettingsFolder(settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
