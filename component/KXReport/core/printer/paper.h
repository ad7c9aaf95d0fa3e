#pragma once
// Papers and printers as the engine sees them: the built-in paper table, the page settings the
// page setup exchanges, and the process-wide list of printers whose first two entries stand for
// the system default and for the paper-only virtual printer.
//
// Paper lengths are tenths of a millimetre, width and height as the paper stands in portrait.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/object.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/thread.h"

#include <array>
#include <memory>
#include <utility>

struct TPaperInfo {
    int Id;          // a Windows paper id; 256 is the custom size
    AnsiString Name; // filled from the UI texts
    int Width;
    int Height;
};

constexpr int KXPaperCount = 67;
constexpr int KXExtraPaperCount = 5;
constexpr int KXCustomPaperId = 256;
// The bin id that means "the driver's default bin".
constexpr int KXDefaultBin = 0xFFFF;

// The built-in table: the standard papers, the custom size last.
const std::array<TPaperInfo, KXPaperCount>& KXPaperTable();
// The extra paper sizes that every printer offers after its own.
const std::array<TPaperInfo, KXExtraPaperCount>& KXExtraPapers();
// Fills (again, on a change of language) the names of the built-in table.
void KXLoadPaperNames();
// Empties the names when the library stops.
void KXReleasePaperNames();

// The UI name of a paper id: the custom size, a standard paper, or "Unknown".
AnsiString KXPaperName(int id);
// "210 x 297 mm" for 2100 x 2970.
AnsiString KXPaperSizeText(int width, int height);
// The built-in size of a paper id; 0 x 0 when the table lacks it.
std::pair<int, int> KXStandardPaperSize(int id);

enum TKXPrinterOrientation { kxpoPortrait, kxpoLandscape };
enum TKXDuplex { kxdpNone, kxdpHorizontal, kxdpVertical };

// The page settings that the page setup dialog edits.
class TKXPageSetting : public TPersistent {
    KX_CLASS(TKXPageSetting)
  public:
    AnsiString Title;
    int PaperSize = 9;
    int PageWidth = 0; // as oriented
    int PageHeight = 0;
    uint8_t Orientation = kxpoPortrait;
    int Bin = 0;
    bool Taoda = false; // print without the background picture
    double MarginLeft = 0;
    double MarginTop = 0;
    double MarginRight = 0;
    double MarginBottom = 0;
    bool PrintToPrevPage = false;
    bool UnlimitedHeight = false;
    bool DoublePass = false;
    int ColumnCount = 0;
    double ColumnGap = 0;
    AnsiString PrinterName;
    bool ColorPrint = false;
    bool AutoPageLength = false;
    bool ConvertNulls = false;

    // Index 0 left, 1 top, 2 right, 3 bottom, 4 column gap; a negative value is ignored.
    void SetMargin(int index, double value);
    // The left, top, right and bottom margins in thousandths of a millimetre, as pages keep them.
    std::array<int32_t, 4> MarginsInThousandths() const;
    // Only counts above 0 are taken.
    void SetColumnCount(int value);
    // A new orientation exchanges the page width and height.
    void SetOrientation(uint8_t value);
};

// One entry of the printer list, with the papers and bins its driver offers once loaded.
class TKXPrinterInfo : public TObject {
    KX_CLASS(TKXPrinterInfo)
  public:
    TKXPrinterInfo(AnsiString driver, AnsiString device, AnsiString port);

    AnsiString Driver;
    AnsiString Device;
    AnsiString Port;
    bool Valid = true;
    bool Loaded = false;
    // The papers from here on are the extra sizes and the custom entry (last).
    int DevicePaperCount = 0;
    TCriticalSection Lock;
    TStringList PaperNames;
    TStringList PaperSizes; // paper ids as decimal text
    TStringList PaperWidths;
    TStringList PaperHeights;
    TStringList BinNames;
    TStringList Bins;

    // The virtual printer takes the built-in table; a device asks its driver.
    virtual void LoadCapabilities(bool isVirtual);
    int GetPaperCount();
    // An index outside the lists raises EStringListError; a malformed number EConvertError.
    int GetPaperWidth(int index);
    int GetPaperHeight(int index);
    int GetPaperId(int index);
    void SetPaperWidth(int index, int value);
    void SetPaperHeight(int index, int value);
    // The custom entry's index for an id the list lacks.
    int GetPaperIndex(int id);
    // 0 (the default bin) for a bin id the list lacks.
    int GetBinIndex(int id);
    // 0 beyond the list.
    int GetBinId(int index);
    int CustomPaperIndex() { return GetPaperCount() - 1; }

  private:
    void LoadVirtualPapers();
    void LoadDevicePapers();
    void RepairPapers();
    void RepairBins();
};

class TKXPrinterList : public TObject {
    KX_CLASS(TKXPrinterList)
  public:
    // Enumerates the printers and finds the system default.
    TKXPrinterList();
    ~TKXPrinterList() override;

    int DefaultIndex = 1;
    TStringList Printers; // display names, each with its owned TKXPrinterInfo
    TCriticalSection Lock;

    int GetCount();
    // Index 0 stands for the default printer. Loads the entry's lists on first use; null for an
    // index outside the list.
    TKXPrinterInfo* GetPrinterInfo(int index);
    // True when only the default and virtual entries are there: no printer is installed.
    bool NoPrinters();

  private:
    void FillPrinters();
    void FindDefaultPrinter();
    void FreeEntries();
};

constexpr int KXVirtualPrinterIndex = 1;
