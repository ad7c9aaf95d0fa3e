// kxhost: the demo host. A small library manager that keeps its data in SQLite files (or on a
// PostgreSQL server named in its settings file) and prints through libKXDLL.so, which it loads
// at run time as the original host loaded the library.
#include "host/host_data.h"
#include "host/main_window.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/hostlib/host_services.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

// Qt and fontconfig keep process-wide caches until exit; a sanitizer build reports no leaks.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

// The design password is a setting; a first start makes one and says where it is kept.
void EnsureDesignPassword() {
    TRegIniFile settings("Software\\YXO SoftWare\\Kalvex Itronia");
    if (!settings.ReadString("PrintFormat", "DesignPassword", "").empty()) return;
    const QString password = QString::number(QRandomGenerator::system()->bounded(10000000, 99999999));
    settings.WriteString("PrintFormat", "DesignPassword", cp936::FromUnicode(password));
    std::fprintf(stderr,
                 "kxhost: a design password was made; it is the value DesignPassword in the section "
                 "[PrintFormat] of %s\n",
                 qPrintable(QDir(SettingsFolder()).filePath("YXO SoftWare/Kalvex Itronia.ini")));
}

// Presses the books screen's print button and, once the dialog is up, saves and closes it.
int ScreenshotDialog(QWidget& window, const QString& file) {
    bool saved = false;
    QTimer::singleShot(300, &window, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            saved = dialog->grab().save(file);
            dialog->close();
        }
    });
    window.findChild<QWidget*>("Screen_books")->findChild<QPushButton*>("BtnPrint")->click();
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("kxhost");
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"data", "The folder of the databases and of kxhost.ini.", "folder",
                      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)});
    parser.addOption({"library", "The print library to load.", "file",
                      QDir(QCoreApplication::applicationDirPath()).filePath("../frontend/libKXDLL.so")});
    parser.addOption({"screenshot", "Saves the main window as a PNG picture and ends.", "file"});
    parser.addOption({"screenshot-dialog",
                      "Opens the books' print-format dialog, saves it as a PNG picture and ends.", "file"});
    parser.addOption(
        {"print-samples",
         "Prints each screen's sample layout to the built-in PDF printer as <folder>/<screen>.pdf "
         "and ends.",
         "folder"});
    parser.process(app);
    try {
        InstallErrorBox("kxhost");
        // The library starts the engine as it loads, before the host makes any report.
        const KXDLLExports exports = KXDLLExports::Load(parser.value("library"));
        HostData data(parser.value("data"));
        TZNUser user{KX_ANSI("管理员"), false};
        GConnect_SYS = &data.System;
        GConnect_data = &data.Business;
        curruser = &user;
        EnsureDesignPassword();
        MainWindow window(data, exports);
        GHostMainForm = &window;
        window.show();
        if (parser.isSet("screenshot")) {
            QApplication::processEvents();
            return window.grab().save(parser.value("screenshot")) ? 0 : 1;
        }
        if (parser.isSet("print-samples")) {
            user.PrintWithoutDialog = true;
            window.PrintSamples(parser.value("print-samples"));
            return 0;
        }
        if (parser.isSet("screenshot-dialog"))
            return ScreenshotDialog(window, parser.value("screenshot-dialog"));
        const int result = app.exec();
        GHostMainForm = nullptr;
        return result;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kxhost: %s\n", qPrintable(cp936::ToUnicode(e.what())));
        return 1;
    }
}
