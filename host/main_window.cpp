#include "host/main_window.h"

#include "core/printer/printer.h"
#include "platform/printing/qt_print_system.h"

#include "host/host_data.h"

#include "platform/hostlib/host_services.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <dlfcn.h>

namespace {

// The rows of an open dataset, read once.
class RowsModel : public QAbstractTableModel {
  public:
    explicit RowsModel(TDataSet& dataSet) {
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            FHeaders << cp936::ToUnicode(dataSet.Fields(i)->DisplayLabel());
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            QStringList row;
            for (int i = 0; i < dataSet.FieldCount(); ++i)
                row << cp936::ToUnicode(dataSet.Fields(i)->AsString());
            FRows.push_back(row);
        }
        dataSet.First();
    }
    int rowCount(const QModelIndex&) const override { return int(FRows.size()); }
    int columnCount(const QModelIndex&) const override { return int(FHeaders.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(FRows[size_t(index.row())][index.column()]) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        return role == Qt::DisplayRole && orientation == Qt::Horizontal ? QVariant(FHeaders[section])
                                                                        : QVariant();
    }

  private:
    QStringList FHeaders;
    std::vector<QStringList> FRows;
};

} // namespace

KXDLLExports KXDLLExports::Load(const QString& path) {
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW);
    if (!library) throw Exception(dlerror());
    KXDLLExports exports;
    exports.PrintForReturn = reinterpret_cast<TPrintForReturn>(dlsym(library, "PrintForReturn"));
    exports.AutoPrintByName = reinterpret_cast<TAutoPrintByName>(dlsym(library, "AutoPrintByName"));
    exports.PrintForGrid = reinterpret_cast<TPrintForGrid>(dlsym(library, "PrintForGrid"));
    if (!exports.PrintForReturn || !exports.AutoPrintByName || !exports.PrintForGrid)
        throw Exception("The library " + cp936::FromUnicode(path) + " lacks the print exports");
    return exports;
}

struct MainWindow::Screen {
    AnsiString Key;
    std::unique_ptr<TZNAdoQuery> Rows;
    std::unique_ptr<RowsModel> Model;
};

MainWindow::MainWindow(HostData& data, KXDLLExports exports) : FData(data), FExports(exports) {
    setObjectName("MainWindow");
    setWindowTitle(QString::fromUtf8("图书馆管理系统 — KXReport 演示"));
    auto* tabs = new QTabWidget(this);
    tabs->addTab(
        AddScreen(HostData::BooksKey, QString::fromUtf8("图书"),
                  "SELECT code AS 书号, title AS 书名, author AS 作者, category AS 分类, price AS 定价 "
                  "FROM books ORDER BY code"),
        QString::fromUtf8("图书"));
    tabs->addTab(
        AddScreen(HostData::ReadersKey, QString::fromUtf8("读者"),
                  "SELECT card_no AS 借书证号, name AS 姓名, phone AS 电话 FROM readers ORDER BY card_no"),
        QString::fromUtf8("读者"));
    tabs->addTab(
        AddScreen(HostData::LoansKey, QString::fromUtf8("借阅"),
                  "SELECT b.title AS 书名, r.name AS 读者, l.loan_date AS 借出日期, l.due_date AS 应还日期 "
                  "FROM loans l JOIN books b ON b.id = l.book_id JOIN readers r ON r.id = l.reader_id "
                  "ORDER BY l.id"),
        QString::fromUtf8("借阅"));
    setCentralWidget(tabs);
    resize(900, 600);
}

MainWindow::~MainWindow() = default;

void MainWindow::PrintSamples(const QString& folder) {
    TKXPrinter& printer = KXPrinter();
    for (const auto& screen : FScreens) {
        TZNAdoQuery first;
        first.SetConnection(&FData.System);
        first.SQL().SetText("SELECT report_name FROM report_module_kx WHERE group_code = :key ORDER BY xh");
        first.Parameters().ParamByName("key").Value = Variant(screen->Key);
        first.Open();
        if (first.IsEmpty()) continue;
        const AnsiString name = first.Fields(0)->AsString();
        printer.SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
        printer.FileName = cp936::FromUnicode(QDir(folder).filePath(cp936::ToUnicode(screen->Key) + ".pdf"));
        screen->Rows->First();
        FExports.AutoPrintByName(QGuiApplication::primaryScreen(), screen->Key.c_str(), name.c_str(),
                                 screen->Rows.get(), nullptr, nullptr, nullptr, nullptr, false);
    }
    printer.FileName.clear();
}

QWidget* MainWindow::AddScreen(const char* key, const QString& caption, const char* sql) {
    auto screen = std::make_unique<Screen>();
    screen->Key = key;
    screen->Rows = std::make_unique<TZNAdoQuery>();
    screen->Rows->SetName(key);
    screen->Rows->SetConnection(&FData.Business);
    screen->Rows->SQL().SetText(cp936::FromUtf8(sql));
    screen->Rows->Open();
    screen->Model = std::make_unique<RowsModel>(*screen->Rows);

    auto* page = new QWidget;
    page->setObjectName(QString("Screen_") + key);
    auto* grid = new QTableView;
    grid->setObjectName("DBGrid");
    grid->setModel(screen->Model.get());
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setStretchLastSection(true);
    auto* print = new QPushButton(QString::fromUtf8("打印格式…"));
    print->setObjectName("BtnPrint");
    auto* quick = new QPushButton(QString::fromUtf8("直接预览“%1”").arg(caption));
    quick->setObjectName("BtnQuickPreview");
    auto* gridPrint = new QPushButton(QString::fromUtf8("网格打印…"));
    gridPrint->setObjectName("BtnGridPrint");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addWidget(quick);
    buttons->addWidget(gridPrint);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(grid);

    Screen* shown = screen.get();
    // The exports let errors through to the host; the host shows them as its other errors.
    connect(print, &QPushButton::clicked, this, [this, shown] {
        CallGuarded([&] {
            FExports.PrintForReturn(QGuiApplication::primaryScreen(), shown->Key.c_str(), shown->Rows.get(),
                                    nullptr, nullptr, nullptr, nullptr);
        });
    });
    connect(quick, &QPushButton::clicked, this, [this, shown] {
        CallGuarded([&] {
            TZNAdoQuery first;
            first.SetConnection(&FData.System);
            first.SQL().SetText(
                "SELECT report_name FROM report_module_kx WHERE group_code = :key ORDER BY xh");
            first.Parameters().ParamByName("key").Value = Variant(shown->Key);
            first.Open();
            const AnsiString name = first.IsEmpty() ? AnsiString() : first.Fields(0)->AsString();
            FExports.AutoPrintByName(QGuiApplication::primaryScreen(), shown->Key.c_str(), name.c_str(),
                                     shown->Rows.get(), nullptr, nullptr, nullptr, nullptr, true);
        });
    });
    connect(gridPrint, &QPushButton::clicked, this, [this, shown] {
        CallGuarded([&] {
            FExports.PrintForGrid(QGuiApplication::primaryScreen(), shown->Key.c_str(), "", nullptr, nullptr,
                                  false);
        });
    });
    FScreens.push_back(std::move(screen));
    return page;
}
