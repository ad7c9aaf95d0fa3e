#include "platform/printing/qt_print_system.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/paint_queue.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/rtl_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <malloc.h>

namespace {

constexpr int PdfResolution = 600;
// Papers without a Windows id get ids from here up, in the driver's order.
constexpr int FirstOwnPaperId = 1000;

bool IsPdfPrinter(const AnsiString& device) {
    return device == PdfPrinterName();
}

QList<QPageSize> PdfPageSizes() {
    QList<QPageSize> sizes;
    for (auto id :
         {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::A2, QPageSize::JisB4, QPageSize::JisB5,
          QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid, QPageSize::Ledger})
        sizes.append(QPageSize(id));
    return sizes;
}

QList<QPageSize> SupportedPageSizes(const AnsiString& device) {
    if (IsPdfPrinter(device)) return PdfPageSizes();
    return QPrinterInfo::printerInfo(cp936::ToUnicode(device)).supportedPageSizes();
}

int PaperId(const QPageSize& size, int index) {
    int id = size.windowsId();
    return id > 0 && id < FirstOwnPaperId ? id : FirstOwnPaperId + index;
}

int Tenths(qreal millimetres) {
    return int(std::lround(millimetres * 10));
}

// The paper a settings record asks for: its own size, a Windows paper, or one of the driver's
// papers by our id; A4 when none of these fits.
QPageSize PageSizeOf(const AnsiString& device, const TDeviceMode& mode) {
    if (auto custom = mode.CustomPaperSize())
        return QPageSize(QSizeF(custom->first / 10.0, custom->second / 10.0), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    if (mode.dmPaperSize >= FirstOwnPaperId) {
        const QList<QPageSize> sizes = SupportedPageSizes(device);
        int index = mode.dmPaperSize - FirstOwnPaperId;
        if (index < sizes.size()) return sizes[index];
    }
    QPageSize::PageSizeId id = QPageSize::id(mode.dmPaperSize);
    return QPageSize(id == QPageSize::Custom ? QPageSize::A4 : id);
}

// Qt's PDF and print writers read every finished page through two new 10 MB buffers. With
// glibc's sliding thresholds such blocks come from the top of the heap and go back to the
// system at every page, and mapping and unmapping them cost more than compressing the page.
// From the first document on, blocks up to 32 MB stay on the heap and up to 64 MB of its free
// top is kept for the next page; only what is written to stays resident.
void KeepPageBuffersOnHeap() {
#ifdef __GLIBC__
    static const bool kept = mallopt(M_MMAP_THRESHOLD, 32 << 20) && mallopt(M_TRIM_THRESHOLD, 64 << 20);
    (void)kept;
#endif
}

void ApplyMode(QPrinter& printer, const AnsiString& device, const TDeviceMode& mode) {
    printer.setPageSize(PageSizeOf(device, mode));
    printer.setPageOrientation(mode.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait);
    printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
    // Copies, colour and duplex belong to the whole document: a job keeps those it began with.
    if (printer.printerState() == QPrinter::Active) return;
    printer.setCopyCount(mode.dmCopies > 0 ? mode.dmCopies : 1);
    printer.setColorMode(mode.dmColor == DMCOLOR_MONOCHROME ? QPrinter::GrayScale : QPrinter::Color);
    switch (mode.dmDuplex) {
    case DMDUP_VERTICAL:
        printer.setDuplex(QPrinter::DuplexLongSide);
        break;
    case DMDUP_HORIZONTAL:
        printer.setDuplex(QPrinter::DuplexShortSide);
        break;
    default:
        printer.setDuplex(QPrinter::DuplexNone);
    }
}

// Whether the PDF file Qt's writer made holds the whole document. The writer ignores the
// errors of its device (a full disk, a file size limit): what it could not write is missing and
// every later object sits elsewhere than its cross-reference table says. So the file is whole
// when it ends with the trailer, the trailer points at the table, and each object the table
// lists starts where the table says.
bool PdfFileComplete(const QString& fileName) {
    const int handle = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) return false;
    struct stat info {};
    const bool sized = ::fstat(handle, &info) == 0 && info.st_size > 0;
    void* mapped = sized ? ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, handle, 0) : MAP_FAILED;
    ::close(handle);
    if (mapped == MAP_FAILED) return false;
    const std::string_view file(static_cast<const char*>(mapped), size_t(info.st_size));
    const auto complete = [&file] {
        const size_t end = file.find_last_not_of(" \r\n");
        if (end == std::string_view::npos || end < 4 || file.substr(end - 4, 5) != "%%EOF") return false;
        const size_t start = file.rfind("startxref", end);
        if (start == std::string_view::npos) return false;
        const char* cursor = file.data() + start + 9;
        char* next = nullptr;
        const unsigned long long table = std::strtoull(cursor, &next, 10);
        if (next == cursor || table >= start || file.substr(table, 4) != "xref") return false;
        cursor = file.data() + table + 4;
        const unsigned long long first = std::strtoull(cursor, &next, 10);
        cursor = next;
        const unsigned long long count = std::strtoull(cursor, &next, 10);
        if (next == cursor) return false;
        size_t entry = size_t(next - file.data());
        while (entry < file.size() && (file[entry] == '\r' || file[entry] == '\n' || file[entry] == ' ')) ++entry;
        constexpr size_t EntrySize = 20;
        if (count > (start - entry) / EntrySize) return false;
        for (unsigned long long i = 0; i < count; ++i, entry += EntrySize) {
            if (file[entry + 17] != 'n') continue;
            const unsigned long long at = std::strtoull(file.data() + entry, nullptr, 10);
            const std::string object = std::to_string(first + i) + " ";
            if (at >= table || file.substr(at, object.size()) != object) return false;
        }
        return true;
    }();
    ::munmap(mapped, size_t(info.st_size));
    return complete;
}

// The painter works on a thread of its own for the length of each document (paint_queue.h):
// beginning the document, every new page, the page's drawing and the end all go through the
// queue in order, and only Reset and the painter lent to pictures wait for it to finish.
class QtPrinterDeviceContext : public PrinterDeviceContext {
  public:
    QtPrinterDeviceContext(const AnsiString& device, const TDeviceMode& mode) : FDevice(device) {
        if (IsPdfPrinter(device)) {
            FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
            FPrinter->setOutputFormat(QPrinter::PdfFormat);
            FPrinter->setResolution(PdfResolution);
        } else {
            FPrinter = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(cp936::ToUnicode(device)),
                                                  QPrinter::HighResolution);
        }
        FColor = IsPdfPrinter(device) || QPrinterInfo::printerInfo(cp936::ToUnicode(device))
                                             .supportedColorModes()
                                             .contains(QPrinter::Color);
        ApplyMode(*FPrinter, device, mode);
    }

    ~QtPrinterDeviceContext() override {
        try {
            Stop(false);
        } catch (...) {
            // A context going away with its job open ends it as well as it can.
        }
    }

    TPrinterMetrics Metrics() const override {
        TPrinterMetrics metrics;
        metrics.LogPixelsX = metrics.LogPixelsY = FPrinter->resolution();
        QRectF paper = FPrinter->paperRect(QPrinter::DevicePixel);
        QRectF page = FPrinter->pageRect(QPrinter::DevicePixel);
        metrics.PhysicalWidth = int(std::lround(paper.width()));
        metrics.PhysicalHeight = int(std::lround(paper.height()));
        metrics.PhysicalOffsetX = int(std::lround(page.left()));
        metrics.PhysicalOffsetY = int(std::lround(page.top()));
        metrics.HorzRes = int(std::lround(page.width()));
        metrics.VertRes = int(std::lround(page.height()));
        metrics.Color = FColor;
        return metrics;
    }

    bool Reset(const TDeviceMode& mode) override {
        if (FQueue) FQueue->Finish();
        ApplyMode(*FPrinter, FDevice, mode);
        return true;
    }

    bool StartDoc(const AnsiString& title, const AnsiString& outputFile) override {
        FError.clear();
        FPrinter->setDocName(cp936::ToUnicode(title));
        const QString file = cp936::ToUnicode(outputFile);
        if (file.isEmpty() && IsPdfPrinter(FDevice)) {
            FError = QString::fromUtf8(rtltext::PrintNoOutputFile);
            return false;
        }
        FOutput.reset();
        if (!file.isEmpty()) {
            try {
                FOutput = std::make_unique<TFileReplacement>(outputFile);
            } catch (const std::exception& error) {
                FError = cp936::ToUnicode(error.what());
                return false;
            }
        }
        FPrinter->setOutputFileName(FOutput ? cp936::ToUnicode(FOutput->TemporaryName()) : QString());
        FPageCount = 0;
        KeepPageBuffersOnHeap();
        FQueue = std::make_unique<TPaintQueue>(FPainter);
        QPrinter* printer = FPrinter.get();
        FActive = FQueue->Run([printer](QPainter& painter) { return painter.begin(printer); });
        if (FActive) return true;
        FQueue.reset();
        FOutput.reset();
        FError = QString::fromUtf8(rtltext::PrintRefused);
        return false;
    }

    // The first page comes with the document; each later one is a new sheet in the settings
    // of the moment.
    bool StartPage() override {
        if (!FActive) return false;
        if (FPageCount > 0) {
            QPrinter* printer = FPrinter.get();
            FQueue->Post([printer](QPainter&) { printer->newPage(); });
        }
        ++FPageCount;
        FPageOpen = true;
        return true;
    }

    bool EndPage() override {
        FPageOpen = false;
        return FActive;
    }

    // A document written to a file takes the file's place only when it is whole.
    bool EndDoc() override {
        FPageOpen = false;
        const bool ended = FActive && Stop(false);
        std::unique_ptr<TFileReplacement> output = std::move(FOutput);
        if (!output) return ended;
        const QString written = cp936::ToUnicode(output->TemporaryName());
        if (!ended || (FPrinter->outputFormat() == QPrinter::PdfFormat && !PdfFileComplete(written))) {
            FError = QString::fromUtf8(rtltext::PrintIncomplete);
            return false;
        }
        try {
            output->Commit();
        } catch (const std::exception& error) {
            FError = cp936::ToUnicode(error.what());
            return false;
        }
        return true;
    }

    // An aborted document leaves no file.
    bool AbortDoc() override {
        FPageOpen = false;
        const std::unique_ptr<TFileReplacement> output = std::move(FOutput);
        if (!FQueue) return FPrinter->abort();
        return Stop(true);
    }

    QPainter* Painter() override {
        if (!FPageOpen || !FActive) return nullptr;
        FQueue->Finish();
        return &FPainter;
    }
    TPaintQueue* PaintQueue() override { return FPageOpen && FActive ? FQueue.get() : nullptr; }

    AnsiString ErrorText() const override { return cp936::FromUnicode(FError); }

  private:
    // Ends the document on the painter's thread after what is queued (or, aborting, instead of
    // it) and stops the thread. A failure of a queued painting is passed on once the document is
    // closed.
    bool Stop(bool abort) {
        if (!FQueue) return false;
        std::unique_ptr<TPaintQueue> queue = std::move(FQueue);
        FActive = false;
        if (abort) queue->Discard();
        QPrinter* printer = FPrinter.get();
        std::exception_ptr failure;
        try {
            queue->Finish();
        } catch (...) {
            failure = std::current_exception();
        }
        const bool ended = queue->Run([printer, abort](QPainter& painter) {
            const bool aborted = abort && printer->abort();
            const bool ended = painter.isActive() && painter.end();
            return abort ? aborted : ended;
        });
        if (failure) {
            FOutput.reset();
            std::rethrow_exception(failure);
        }
        return ended;
    }

    AnsiString FDevice;
    std::unique_ptr<QPrinter> FPrinter;
    QPainter FPainter;
    std::unique_ptr<TPaintQueue> FQueue; // while a document is open
    std::unique_ptr<TFileReplacement> FOutput; // the file of the open document, until it is whole
    bool FActive = false;                // the painter began the document
    bool FColor = true;
    bool FPageOpen = false;
    int FPageCount = 0;
    QString FError;
};

} // namespace

AnsiString PdfPrinterName() {
    return "KXReport PDF";
}

std::optional<std::vector<AnsiString>> QtPrintSystem::EnumPrinters() {
    std::vector<AnsiString> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(cp936::FromUnicode(name));
    names.push_back(PdfPrinterName());
    return names;
}

AnsiString QtPrintSystem::DefaultPrinter() {
    QString name = QPrinterInfo::defaultPrinterName();
    return name.isEmpty() ? PdfPrinterName() : cp936::FromUnicode(name);
}

TPrinterCapabilities QtPrintSystem::DeviceCapabilities(const AnsiString& device) {
    TPrinterCapabilities capabilities;
    const QList<QPageSize> sizes = SupportedPageSizes(device);
    for (int i = 0; i < sizes.size(); ++i) {
        QSizeF mm = sizes[i].size(QPageSize::Millimeter);
        capabilities.PaperNames.push_back(cp936::FromUnicode(sizes[i].name()));
        capabilities.Papers.push_back(PaperId(sizes[i], i));
        capabilities.PaperSizes.emplace_back(Tenths(mm.width()), Tenths(mm.height()));
    }
    return capabilities;
}

AnsiString QtPrintSystem::FileExtension(const AnsiString& device) {
    return IsPdfPrinter(device) ? AnsiString("pdf") : AnsiString();
}

std::optional<TDeviceMode> QtPrintSystem::DocumentProperties(const AnsiString& device) {
    QPageSize size(QPageSize::A4);
    if (!IsPdfPrinter(device)) {
        QPrinterInfo info = QPrinterInfo::printerInfo(cp936::ToUnicode(device));
        if (info.isNull()) return std::nullopt;
        size = info.defaultPageSize();
    }
    TDeviceMode mode;
    mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_COLOR | DM_DUPLEX;
    const QList<QPageSize> sizes = SupportedPageSizes(device);
    int index = int(sizes.indexOf(size));
    mode.dmPaperSize = int16_t(index >= 0 ? PaperId(size, index) : DMPAPER_A4);
    return mode;
}

std::unique_ptr<PrinterDeviceContext>
QtPrintSystem::CreateDC(const AnsiString& device, const TDeviceMode* mode, bool /*informationOnly*/) {
    if (!IsPdfPrinter(device) && QPrinterInfo::printerInfo(cp936::ToUnicode(device)).isNull()) return nullptr;
    return std::make_unique<QtPrinterDeviceContext>(device, mode ? *mode : TDeviceMode());
}

namespace {

QString QtText(const char* context, const char* text) {
    return QCoreApplication::translate(context, text);
}

// The properties of one printer that the engine keeps in its settings record: the paper among
// those the printer offers, the orientation and the number of copies. It is a dialog of our
// own, as Qt's page setup dialog works only for printers of its native print engine (not for
// the PDF printer). Its texts are Qt's own, translated with Qt's dialogs.
class PrinterPropertiesDialog : public QDialog {
  public:
    PrinterPropertiesDialog(const AnsiString& device, const TDeviceMode& mode)
        : Sizes(SupportedPageSizes(device)) {
        setObjectName("PrinterProperties");
        setWindowTitle(cp936::ToUnicode(device));
        auto* form = new QFormLayout;
        Paper = new QComboBox(this);
        Paper->setObjectName("Paper");
        for (const QPageSize& size : Sizes)
            Paper->addItem(size.name());
        Paper->setCurrentIndex(std::max<int>(0, int(Sizes.indexOf(PageSizeOf(device, mode)))));
        form->addRow(QtText("QPageSetupWidget", "Page size:"), Paper);
        Landscape = new QCheckBox(QtText("QPageSetupWidget", "Landscape"), this);
        Landscape->setObjectName("Landscape");
        Landscape->setChecked(mode.dmOrientation == DMORIENT_LANDSCAPE);
        form->addRow(QtText("QPageSetupWidget", "Orientation"), Landscape);
        Copies = new QSpinBox(this);
        Copies->setObjectName("Copies");
        Copies->setRange(1, 999);
        Copies->setValue(mode.dmCopies > 0 ? mode.dmCopies : 1);
        form->addRow(QtText("QPrintSettingsOutput", "Copies:"), Copies);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);
    }

    void ReadInto(TDeviceMode& mode) const {
        mode.dmOrientation = int16_t(Landscape->isChecked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
        mode.dmCopies = int16_t(Copies->value());
        const int index = Paper->currentIndex();
        if (index < 0 || index >= Sizes.size()) return;
        mode.dmPaperSize = int16_t(PaperId(Sizes[index], index));
        mode.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
        mode.dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
    }

  private:
    QList<QPageSize> Sizes;
    QComboBox* Paper;
    QCheckBox* Landscape;
    QSpinBox* Copies;
};

} // namespace

bool QtPrintSystem::PropertiesDialog(const AnsiString& device, TDeviceMode& mode) {
    if (!IsPdfPrinter(device) && QPrinterInfo::printerInfo(cp936::ToUnicode(device)).isNull()) return false;
    PrinterPropertiesDialog dialog(device, mode);
    if (ShowModalDialog(dialog) != mrOk) return false;
    dialog.ReadInto(mode);
    return true;
}

std::optional<TPrinterStatus> QtPrintSystem::PrinterStatus(const AnsiString& device) {
    if (IsPdfPrinter(device)) return TPrinterStatus{"PDF", "FILE:", {}, 0, 0};
    const QPrinterInfo info = QPrinterInfo::printerInfo(cp936::ToUnicode(device));
    if (info.isNull()) return std::nullopt;
    constexpr uint32_t StatusError = 0x2;
    constexpr uint32_t StatusPrinting = 0x400;
    TPrinterStatus status;
    status.DriverName = cp936::FromUnicode(info.makeAndModel());
    status.PortName = cp936::FromUnicode(info.location());
    status.Comment = cp936::FromUnicode(info.description());
    switch (info.state()) {
    case QPrinter::Active:
        status.Status = StatusPrinting;
        break;
    case QPrinter::Aborted:
    case QPrinter::Error:
        status.Status = StatusError;
        break;
    default:
        break;
    }
    return status;
}
