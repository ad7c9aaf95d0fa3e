// kxhost: the demo host. A small library manager that keeps its data in SQLite files (or on a
// PostgreSQL server named in its settings file) and prints through libKXDLL.so, which it loads
// at run time with dlopen, as a host program that ships without the library does.
#include "host/host_data.h"
#include "host/main_window.h"
#include "host/startup.h"
#include "host/host_texts.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/forms/qt_translations.h"
#include "platform/hostlib/host_services.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/password_hash.h"
#include "platform/rtl/settings.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Qt and fontconfig keep process-wide caches until exit; a sanitizer build reports no leaks.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

// The design password is a setting kept as a salted digest; a first start makes one and tells
// it once, on the terminal that started the host.
void EnsureDesignPassword() {
    TRegIniFile settings("Software\\YXO SoftWare\\Kalvex Itronia");
    if (!settings.ReadString("PrintFormat", "DesignPassword", "").empty()) return;
    const QString password = QString::number(QRandomGenerator::system()->bounded(10000000, 99999999));
    settings.WriteString("PrintFormat", "DesignPassword", cp936::FromUnicode(KXHashPassword(password)));
    std::fputs(qPrintable(QString::fromUtf8(hosttext::DesignPassword)
                              .arg(password, QDir(SettingsFolder()).filePath("YXO SoftWare/Kalvex Itronia.ini"))),
               stderr);
}

// Lets the window settle (layout, fonts, the preview's first page) before it is photographed.
void Settle() {
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

// Encodes the picture in the format its file's extension names (PNG by default) and writes the
// file through the library's safe write.
bool SavePicture(const QPixmap& picture, const QString& file) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QByteArray format = QFileInfo(file).suffix().toLatin1();
    if (!picture.save(&buffer, format.isEmpty() ? "PNG" : format.constData())) return false;
    try {
        WriteStreamSafely(cp936::FromUnicode(file),
                          [&bytes](TStream& stream) { stream.WriteBuffer(bytes.constData(), bytes.size()); });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool Save(QWidget& widget, const QString& file) {
    Settle();
    const bool saved = SavePicture(widget.grab(), file);
    std::fputs(qPrintable(QString::fromUtf8(saved ? hosttext::Saved : hosttext::NotSaved).arg(file)), stderr);
    return saved;
}

// A modal answer that photographs the dialog and closes it.
TModalAnswer Photograph(const QString& file, bool& saved) {
    return [file, &saved](QDialog& dialog) {
        saved = Save(dialog, file) && saved;
        return mrCancel;
    };
}

// The main window, the print-format dialogs and the previews of the books screen, as PNG
// pictures in the folder.
int TakeScreenshots(QWidget& window, const QString& folder) {
    QDir().mkpath(folder);
    const QDir dir(folder);
    bool saved = Save(window, dir.filePath("main.png"));
    QWidget* books = window.findChild<QWidget*>("Screen_books");
    auto press = [&](const char* button) { books->findChild<QPushButton*>(button)->click(); };
    // The print-format dialog, then the preview of its grid layout (the second row).
    PushModalAnswer([&](QDialog& dialog) {
        saved = Save(dialog, dir.filePath("print-format.png")) && saved;
        auto* list = dialog.findChild<QTableView*>("DBGrid1");
        list->setCurrentIndex(list->model()->index(1, 0));
        PushModalAnswer(Photograph(dir.filePath("print-format-grid-preview.png"), saved));
        dialog.findChild<QToolButton*>("BtnPrew")->click();
        return mrCancel;
    });
    press("BtnPrint");
    PushModalAnswer(Photograph(dir.filePath("preview.png"), saved));
    press("BtnQuickPreview");
    // By name without "仅预览": the print dialog of the first layout.
    books->findChild<QCheckBox*>("PreviewOnly")->setChecked(false);
    PushModalAnswer([&](QDialog& dialog) {
        saved = dialog.objectName() != "FrmKXPrintdlg" && Save(dialog, dir.filePath("print-by-name.png")) &&
                saved;
        return mrCancel;
    });
    press("BtnQuickPreview");
    PushModalAnswer([&](QDialog& dialog) {
        saved = Save(dialog, dir.filePath("grid-format.png")) && saved;
        PushModalAnswer(Photograph(dir.filePath("grid-preview.png"), saved));
        dialog.findChild<QToolButton*>("BtnPrew")->click();
        return mrCancel;
    });
    press("BtnGridPrint");
    saved = saved && PendingModalAnswers() == 0;
    ClearModalAnswers();
    return saved ? 0 : 1;
}

// Whether the application object is told where to show windows: a display, or a platform named
// in the environment or with Qt's own -platform option.
bool WindowSystemNamed(int argc, char** argv) {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    return false;
}

// Qt's own options, which the application object takes from the line when it is made (those
// that take a value with it): the line is judged before that, so they are known here too, and
// left out of the help.
void DeclareQtOptions(QCommandLineParser& parser) {
    const QString valued =
        "platform platformpluginpath platformtheme plugin qmljsdebugger qwindowgeometry "
        "qwindowicon qwindowtitle session display geometry style stylesheet title icon name "
        "visual";
    for (const QString& name : valued.split(' ')) {
        QCommandLineOption option(name, {}, "value");
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The options in the parser; gives the one that asks for help. Qt's own options are written
// with one dash ("-platform offscreen"), so every word after a dash names one option.
QCommandLineOption DeclareOptions(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromUtf8(hosttext::HelpDescription));
    const QCommandLineOption help({"h", "help"}, QString::fromUtf8(hosttext::HelpHelp));
    parser.addOption(help);
    parser.addOption({"data", QString::fromUtf8(hosttext::HelpData), QString::fromUtf8(hosttext::ValueFolder),
                      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)});
    parser.addOption({"library", QString::fromUtf8(hosttext::HelpLibrary), QString::fromUtf8(hosttext::ValueFile),
                      QDir(QCoreApplication::applicationDirPath()).filePath("../frontend/libKXDLL.so")});
    parser.addOption({"screenshot", QString::fromUtf8(hosttext::HelpScreenshot), QString::fromUtf8(hosttext::ValueFile)});
    parser.addOption({"screenshots",
                      QString::fromUtf8(hosttext::HelpScreenshots),
                      QString::fromUtf8(hosttext::ValueFolder)});
    parser.addOption(
        {"print-samples",
         QString::fromUtf8(hosttext::HelpPrintSamples),
         QString::fromUtf8(hosttext::ValueFolder)});
    DeclareQtOptions(parser);
    return help;
}

// Why the command line cannot be used, in the host's words: the options it does not know, or an
// option that ends the line without the value it takes.
QString OptionsError(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QString::fromUtf8(hosttext::UnknownOptions).arg(unknown.join(QString::fromUtf8("”、“")));
    // The options that take a value, and what the value is.
    const std::pair<const char*, const char*> valued[] = {{"data", hosttext::ValueFolder},
                                                          {"library", hosttext::ValueFile},
                                                          {"screenshot", hosttext::ValueFile},
                                                          {"screenshots", hosttext::ValueFolder},
                                                          {"print-samples", hosttext::ValueFolder}};
    const QString last = arguments.size() > 1 ? arguments.last() : QString();
    for (const auto& [name, value] : valued)
        if (last == QString("--") + name || last == QString("-") + name)
            return QString::fromUtf8(hosttext::MissingValue).arg(last, QString::fromUtf8(value));
    if (!parser.positionalArguments().isEmpty())
        return QString::fromUtf8(hosttext::StrayArguments)
            .arg(parser.positionalArguments().join(QString::fromUtf8("”、“")));
    return QString::fromUtf8(hosttext::BadOptions).arg(parser.errorText());
}

// Qt ends the process (an abort, with its own English text) when the application object finds
// no window system where the environment names one. While the host's application object is
// made, Qt's messages are held back: such an end is told in the host's words and the process
// ends with an exit code; otherwise they are passed on once the object stands.
class TWindowSystemCheck {
  public:
    TWindowSystemCheck() { FPrevious = qInstallMessageHandler(Hold); }
    ~TWindowSystemCheck() { Passed(); }
    TWindowSystemCheck(const TWindowSystemCheck&) = delete;
    TWindowSystemCheck& operator=(const TWindowSystemCheck&) = delete;

    void Passed() {
        if (!FPrevious) return;
        qInstallMessageHandler(FPrevious);
        for (const Held& message : HeldMessages()) {
            const QMessageLogContext context(message.File.c_str(), message.Line, message.Function.c_str(),
                                             message.Category.c_str());
            FPrevious(message.Type, context, message.Text);
        }
        HeldMessages().clear();
        FPrevious = nullptr;
    }

  private:
    struct Held {
        QtMsgType Type;
        std::string File, Function, Category;
        int Line;
        QString Text;
    };
    static std::vector<Held>& HeldMessages() {
        static std::vector<Held> held;
        return held;
    }
    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtFatalMsg) {
            HeldMessages().push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                                      context.category ? context.category : "", context.line, text});
            return;
        }
        QString named;
        if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            named = QString::fromUtf8(hosttext::NamedPlatform).arg(qEnvironmentVariable("QT_QPA_PLATFORM"));
        else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            named = QString::fromUtf8(hosttext::NamedDisplay).arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
        else
            named = QString::fromUtf8(hosttext::NamedDisplay).arg(qEnvironmentVariable("DISPLAY"));
        std::fputs(qPrintable(QString::fromUtf8(hosttext::NoWindowsThere).arg(named)), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }

    QtMessageHandler FPrevious = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    // The options are read and answered before anything needs a window system, so that help
    // and wrong options are answered alike on any terminal: with a display, with one that cannot
    // be reached and with none. A wrong option is refused even beside --help.
    QCommandLineParser parser;
    {
        QCoreApplication reader(argc, argv);
        reader.setApplicationName("kxhost");
        const QCommandLineOption help = DeclareOptions(parser);
        const bool read = parser.parse(reader.arguments()) && parser.positionalArguments().isEmpty();
        if (!read || parser.isSet(help)) {
            KXLoadQtTranslations("zh_CN"); // Qt's own words ("用法：", "选项：") in the help
            parser.parse(reader.arguments());
            if (!read) {
                std::fputs(qPrintable(OptionsError(parser, reader.arguments())), stderr);
                return 2;
            }
            std::fputs(qPrintable(parser.helpText()), stdout);
            return 0;
        }
        if (!WindowSystemNamed(argc, argv)) {
            std::fputs(qPrintable(QString::fromUtf8(hosttext::NoWindowSystem)), stderr);
            return 1;
        }
    }
    TWindowSystemCheck check;
    QApplication app(argc, argv);
    check.Passed();
    app.setApplicationName("kxhost");
    KXLoadQtTranslations("zh_CN"); // Qt's own words in its dialogs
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
            return SavePicture(window.grab(), parser.value("screenshot")) ? 0 : 1;
        }
        if (parser.isSet("print-samples")) {
            user.PrintWithoutDialog = true;
            return window.PrintSamples(parser.value("print-samples")) == 0 ? 0 : 1;
        }
        if (parser.isSet("screenshots")) return TakeScreenshots(window, parser.value("screenshots"));
        const int result = app.exec();
        GHostMainForm = nullptr;
        return result;
    } catch (const std::exception& e) {
        ReportStartError(cp936::ToUnicode(e.what()), HasDisplay());
        return 1;
    }
}
