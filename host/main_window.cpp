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
#include "platform/rtl/message_loop.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <dlfcn.h>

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

AnsiString MainWindow::FirstLayoutName(const Screen& screen) {
    TZNAdoQuery first;
    first.SetConnection(&FData.System);
    first.SQL().SetText("SELECT report_name FROM report_module_kx WHERE group_code = :key ORDER BY xh");
    first.Parameters().ParamByName("key").Value = Variant(screen.Key);
    first.Open();
    return first.IsEmpty() ? AnsiString() : first.Fields(0)->AsString();
}

void MainWindow::PrintGrid(const Screen& screen, bool direct) {
    FExports.PrintForGrid(QGuiApplication::primaryScreen(), screen.Key.c_str(), screen.Condition.c_str(),
                          screen.Grid.data(), FPrintInfo.get(), direct);
}

void MainWindow::PrintSamples(const QString& folder) {
    QDir().mkpath(folder);
    TKXPrinter& printer = KXPrinter();
    auto printTo = [&](const QString& name) {
        printer.SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
        printer.FileName = cp936::FromUnicode(QDir(folder).filePath(name + ".pdf"));
    };
    for (const auto& screen : FScreens) {
        const AnsiString name = FirstLayoutName(*screen);
        if (name.empty()) continue;
        printTo(cp936::ToUnicode(screen->Key));
        screen->Rows->First();
        FExports.AutoPrintByName(QGuiApplication::primaryScreen(), screen->Key.c_str(), name.c_str(),
                                 screen->Rows, nullptr, nullptr, nullptr, FPrintInfo.get(), false);
    }
    // The grid print-format dialog: "打印F8" on its first layout, then OK in the print dialog.
    const Screen& books = *FScreens.front();
    printTo(cp936::ToUnicode(books.Key) + "-grid");
    books.Rows->First();
    PushModalAnswer([](QDialog& dialog) {
        dialog.findChild<QToolButton*>("BtnPrint")->click();
        return mrCancel;
    });
    PushModalAnswer(AcceptWith());
    PrintGrid(books, false);
    ClearModalAnswers();
    printer.FileName.clear();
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
