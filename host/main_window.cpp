#include "host/main_window.h"

#include "core/printer/printer.h"
#include "platform/printing/qt_print_system.h"

#include "host/host_data.h"
#include "host/host_texts.h"

#include "platform/db/db_grid.h"
#include "platform/db/memory_dataset.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/hostlib/host_services.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/message_loop.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <dlfcn.h>
#include <functional>

KXDLLExports KXDLLExports::Load(const QString& path) {
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW);
    if (!library)
        throw Exception(cp936::FromUnicode(QString::fromUtf8(hosttext::LibraryNotLoaded).arg(path) + "\n" +
                                           QString::fromUtf8(hosttext::Detail) + QString::fromLocal8Bit(dlerror())));
    KXDLLExports exports;
    exports.PrintForReturn = reinterpret_cast<TPrintForReturn>(dlsym(library, "PrintForReturn"));
    exports.AutoPrintByName = reinterpret_cast<TAutoPrintByName>(dlsym(library, "AutoPrintByName"));
    exports.PrintForGrid = reinterpret_cast<TPrintForGrid>(dlsym(library, "PrintForGrid"));
    if (!exports.PrintForReturn || !exports.AutoPrintByName || !exports.PrintForGrid)
        throw Exception(cp936::FromUnicode(QString::fromUtf8(hosttext::LibraryLacksExports).arg(path)));
    return exports;
}

// A screen's form owns its query, so that the grid printing finds the form's caption as the
// title of a grid printed without a stored layout.
struct MainWindow::Screen {
    AnsiString Key, Condition;
    std::unique_ptr<TZNForm> Form;
    TZNAdoQuery* Rows = nullptr;
    std::unique_ptr<TDataSource> Source;
    QPointer<TDBGrid> Grid;
    QCheckBox* Direct = nullptr;
    QCheckBox* PreviewOnly = nullptr;
};

namespace {

// One row: the signed-in operator and the library's account set, under Chinese display names.
std::unique_ptr<TMemoryDataSet> MakePrintInfo() {
    auto info = std::make_unique<TMemoryDataSet>();
    info->SetName("PrintInfo");
    info->FieldDefs().Add("operator", ftString, 40);
    info->FieldDefs().Add("account_set", ftString, 60);
    info->Open();
    info->Fields(0)->SetDisplayLabel(KX_ANSI("操作员"));
    info->Fields(1)->SetDisplayLabel(KX_ANSI("账套名称"));
    info->AppendRecord(
        {Variant(curruser ? curruser->Name : AnsiString()), Variant(KX_ANSI("城东图书馆 2024 年度"))});
    return info;
}

} // namespace

MainWindow::MainWindow(HostData& data, KXDLLExports exports)
    : FData(data), FExports(exports), FPrintInfo(MakePrintInfo()) {
    setObjectName("MainWindow");
    setWindowTitle(QString::fromUtf8(hosttext::WindowTitle));
    auto* tabs = new QTabWidget(this);
    for (const HostScreen& screen : HostScreens())
        tabs->addTab(AddScreen(screen), QString::fromUtf8(screen.Caption));
    setCentralWidget(tabs);
    resize(900, 600);
}

// The grids go before the data sources they show.
MainWindow::~MainWindow() {
    for (const auto& screen : FScreens)
        if (screen->Grid) screen->Grid->SetDataSource(nullptr);
}

AnsiString MainWindow::FirstLayoutName(const Screen& screen, bool grid) {
    TZNAdoQuery first;
    first.SetConnection(&FData.System);
    first.SQL().SetText(AnsiString("SELECT report_name FROM ") + (grid ? "report_print_kx" : "report_module_kx") +
                        " WHERE group_code = :key ORDER BY xh");
    first.Parameters().ParamByName("key").Value = Variant(screen.Key);
    first.Open();
    return first.IsEmpty() ? AnsiString() : first.Fields(0)->AsString();
}

bool MainWindow::PrintGrid(const Screen& screen, bool direct) {
    return FExports.PrintForGrid(QGuiApplication::primaryScreen(), screen.Key.c_str(), screen.Condition.c_str(),
                          screen.Grid.data(), FPrintInfo.get(), direct);
}

// A sample counts as printed when the library answered true and wrote its file; any other end
// is told on standard error, naming the screen and the row, and the next sample is printed.
int MainWindow::PrintSamples(const QString& folder) {
    QDir().mkpath(folder);
    TKXPrinter& printer = KXPrinter();
    int failed = 0;
    auto print = [&](const Screen& screen, const AnsiString& row, const QString& name,
                     const std::function<bool(QString& why)>& call) {
        const QString file = QDir(folder).filePath(name + ".pdf");
        // A file left by an earlier run must not pass for this one's.
        DeleteFile(cp936::FromUnicode(file));
        printer.SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
        printer.FileName = cp936::FromUnicode(file);
        QString why;
        bool printed = false;
        // What the library reports while it runs (a failed build, say) is the reason; it is
        // told once, on the sample's own line.
        const TExceptionHandler previous = SetExceptionHandler([&why](const std::exception& e) {
            if (why.isEmpty()) why = cp936::ToUnicode(e.what());
        });
        try {
            printed = call(why);
        } catch (const std::exception& e) {
            why = cp936::ToUnicode(e.what());
        }
        SetExceptionHandler(previous);
        if (printed && QFileInfo(file).size() == 0) {
            printed = false;
            why = QString::fromUtf8("没有写出文件“%1”").arg(file);
        }
        const int unanswered = PendingModalAnswers();
        ClearModalAnswers();
        if (printed) return;
        ++failed;
        if (why.isEmpty() && unanswered > 0)
            why = QString::fromUtf8("打印库没有打开要打印时应当出现的窗口（还有 %1 个窗口没有出现），所以没有打印")
                      .arg(unanswered);
        if (why.isEmpty()) why = QString::fromUtf8("打印库没有报告错误，但也没有打印（打印被取消，或者没有可打印的内容）");
        why.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::fprintf(stderr, "kxhost: %s\n",
                     qPrintable(QString::fromUtf8("“%1”的报表“%2”没有打印：%3")
                                    .arg(cp936::ToUnicode(screen.Form->Caption), cp936::ToUnicode(row), why)));
    };
    for (const auto& screen : FScreens) {
        const AnsiString row = FirstLayoutName(*screen);
        if (row.empty()) continue;
        screen->Rows->First();
        print(*screen, row, cp936::ToUnicode(screen->Key), [&](QString&) {
            return FExports.AutoPrintByName(QGuiApplication::primaryScreen(), screen->Key.c_str(), row.c_str(),
                                            screen->Rows, nullptr, nullptr, nullptr, FPrintInfo.get(), false);
        });
    }
    // The grid print-format dialog: "打印F8" on its first layout, then OK in the print dialog.
    // Every window the click opens is answered, one after another, so that none waits for a
    // person who is not there: a question (a layout read with damage: go on?) is answered no
    // and is why; an error box is closed, as the refusal that follows it names the row; any
    // other window (the print dialog) is confirmed. Each answer leaves one for the window after
    // it; what is left once the click has returned is taken away.
    const Screen& books = *FScreens.front();
    const AnsiString gridRow = FirstLayoutName(books, true);
    if (!gridRow.empty()) {
        books.Rows->First();
        print(books, gridRow, cp936::ToUnicode(books.Key) + "-grid", [&](QString& why) {
            std::function<TModalResult(QDialog&)> answer = [&why, &answer](QDialog& dialog) {
                PushModalAnswer(answer);
                auto* box = qobject_cast<QMessageBox*>(&dialog);
                if (box && (box->standardButtons() & QMessageBox::No)) {
                    why = box->text();
                    return mrNo;
                }
                return mrOk;
            };
            PushModalAnswer([&answer](QDialog& dialog) {
                PushModalAnswer(answer);
                dialog.findChild<QToolButton*>("BtnPrint")->click();
                ClearModalAnswers();
                return mrCancel;
            });
            return PrintGrid(books, false);
        });
    }
    printer.FileName.clear();
    return failed;
}

QWidget* MainWindow::AddScreen(const HostScreen& info) {
    auto screen = std::make_unique<Screen>();
    screen->Key = info.Key;
    screen->Condition = cp936::FromUtf8(info.Condition);
    screen->Form = std::make_unique<TZNForm>();
    screen->Form->SetName(AnsiString("Frm_") + info.Key);
    screen->Form->Caption = cp936::FromUtf8(info.Caption);
    screen->Rows = new TZNAdoQuery(screen->Form.get());
    screen->Rows->SetName(info.Key);
    screen->Rows->SetConnection(&FData.Business);
    screen->Rows->SQL().SetText(cp936::FromUtf8(info.Sql));
    screen->Rows->Open();
    screen->Source = std::make_unique<TDataSource>();
    screen->Source->SetDataSet(screen->Rows);

    auto* page = new QWidget;
    page->setObjectName(QString("Screen_") + info.Key);
    auto* grid = new TDBGrid;
    grid->setObjectName("DBGrid");
    grid->SetReadOnly(true);
    grid->SetDataSource(screen->Source.get());
    SetUpScreenColumns(*grid, info);
    screen->Grid = grid;
    const QString caption = QString::fromUtf8(info.Caption);
    auto* print = new QPushButton(QString::fromUtf8(hosttext::PrintFormat));
    print->setObjectName("BtnPrint");
    auto* quick = new QPushButton(QString::fromUtf8(hosttext::PrintByName).arg(caption));
    quick->setObjectName("BtnQuickPreview");
    screen->PreviewOnly = new QCheckBox(QString::fromUtf8(hosttext::PreviewOnly));
    screen->PreviewOnly->setObjectName("PreviewOnly");
    screen->PreviewOnly->setChecked(true);
    auto* gridPrint = new QPushButton(QString::fromUtf8(hosttext::GridPrint));
    gridPrint->setObjectName("BtnGridPrint");
    screen->Direct = new QCheckBox(QString::fromUtf8(hosttext::DirectGridPreview));
    screen->Direct->setObjectName("DirectGridPrint");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addWidget(quick);
    buttons->addWidget(screen->PreviewOnly);
    buttons->addWidget(gridPrint);
    buttons->addWidget(screen->Direct);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(grid);

    Screen* shown = screen.get();
    // The exports let errors through to the host; the host shows them as its other errors.
    connect(print, &QPushButton::clicked, this, [this, shown] {
        CallGuarded([&] {
            FExports.PrintForReturn(QGuiApplication::primaryScreen(), shown->Key.c_str(), shown->Rows,
                                    nullptr, nullptr, nullptr, FPrintInfo.get());
        });
    });
    connect(quick, &QPushButton::clicked, this, [this, shown] {
        CallGuarded([&] {
            const AnsiString name = FirstLayoutName(*shown);
            FExports.AutoPrintByName(QGuiApplication::primaryScreen(), shown->Key.c_str(), name.c_str(),
                                     shown->Rows, nullptr, nullptr, nullptr, FPrintInfo.get(),
                                     shown->PreviewOnly->isChecked());
        });
    });
    connect(gridPrint, &QPushButton::clicked, this,
            [this, shown] { CallGuarded([&] { PrintGrid(*shown, shown->Direct->isChecked()); }); });
    FScreens.push_back(std::move(screen));
    return page;
}
