/*
 * Fills a script adapter with the constants, classes, members, event types and shell function that
 * report scripts use, and answers the interpreter's questions about live objects. The registration
 * helpers mostly add small lambdas that unpack the script arguments, check the object's class
 * through Self and forward to an engine method. KXRegisterScriptBinding runs the helpers in order
 * and then installs one shared reflection object, which reaches published properties and events
 * through type information. Bare names are resolved by KXScriptObjectByName and members by
 * KXScriptGetMember and KXScriptSetMember; these return false when they have no answer, so the
 * caller can look elsewhere.
 */
#include "core/engine/script_binding.h"

#include "core/base/constants.h"
#include "core/base/prop_access.h"
#include "core/base/units.h"
#include "core/datasource/component_lookup.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/dialog_views.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_drawing.h"
#include "core/objects/picture_view.h"
#include "core/objects/shape_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/object_list.h"
#include "platform/rtl/typinfo.h"
#include "platform/script/library_units.h"
#include "platform/script/program.h"
#include "platform/rtl/rtl_texts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

using script::Adapter;
using script::ArgKind;
using script::ScriptArgs;

namespace {

const char* const ClassUnit = "KX_Class";
const char* const CommonUnit = "KX_Common";
const char* const DatasetUnit = "KX_DataSet";
constexpr int NoColor = 0x1FFFFFFF;

struct NamedValue {
    const char* Name;
    int Value;
};

// Every value goes in as an integer Variant, so unrelated names may share a number: kxvTop and
// kxhLeft are both 0.
void AddConstants(Adapter& a, const char* unit, std::initializer_list<NamedValue> constants) {
    for (const NamedValue& c : constants)
        a.AddConst(unit, c.Name, Variant(c.Value));
}

// The object a member is called on. The adapter looks members up along the object's own class,
// so the object is of the class the member was registered for.
template <class T> T& Self(const ScriptArgs& args) {
    // The pointer form of the cast gives null both for a missing object and for one of another
    // class, so both end in the script's cast error instead of a null dereference.
    auto* object = dynamic_cast<T*>(args.Object());
    if (!object) throw EInvalidCast(KXRtlText(rtltext::InvalidCast));
    return *object;
}

// The report a view belongs to, through its page; null for a view on no page of a report.
TKXReport* ReportOfView(const TKXView& view) {
    // A page object that is no TKXCustomPage, or an owner that is no TKXReport, gives null as
    // well, so callers test the result before using it.
    auto* page = view.Page() ? dynamic_cast<TKXCustomPage*>(view.Page()->PageObject()) : nullptr;
    return page ? dynamic_cast<TKXReport*>(page->OwnerReport()) : nullptr;
}

// --- constants ------------------------------------------------------------------------------

void RegisterColors(Adapter& a) {
    for (const TKXColorName& color : KXColorNames())
        a.AddConst(ClassUnit, color.Name, Variant(int(color.Color)));
    a.AddConst(ClassUnit, "clNone", Variant(NoColor));
}

void RegisterObjectTypes(Adapter& a) {
    AddConstants(a, ClassUnit,
                 {{"kxgtMemo", 0},
                  {"kxgtPicture", 1},
                  {"kxgtCalcMemo", 4},
                  {"kxgtBand", 5},
                  {"gtShape", 6},
                  {"kxgtAddIn", 100}});
}

void RegisterEnumerations(Adapter& a) {
    // The numbers are written out by hand, so a renumbered engine enumeration has to be followed
    // here. One prefix can cover two separate numberings: kxdmDesigning to kxdmPreviewing run from
    // 0 to 2, and kxdmAll to kxdmPart run from 0 to 2 again. The order of the entries is not
    // always the order of the values, as kxvBottom is 2 and kxvCenter is 1.
    AddConstants(a, ClassUnit,
                 {{"kxpoPortrait", 0},
                  {"kxpoLandscape", 1},
                  {"kxvTop", 0},
                  {"kxvBottom", 2},
                  {"kxvCenter", 1},
                  {"kxhLeft", 0},
                  {"kxhCenter", 1},
                  {"kxhRight", 2},
                  {"kxhTop", 3},
                  {"kxdmDesigning", 0},
                  {"kxdmPrinting", 1},
                  {"kxdmPreviewing", 2},
                  {"kxdmAll", 0},
                  {"kxdmAfterCalcHeight", 1},
                  {"kxdmPart", 2},
                  {"kxppAll", 0},
                  {"kxppOdd", 1},
                  {"kxppEven", 2},
                  {"kxcdTopBottomLeftRight", 0},
                  {"kxcdLeftRightTopBottom", 1},
                  {"kxdcSum", 0},
                  {"kxdcCount", 1},
                  {"kxdcAvg", 2},
                  {"kxdcMax", 3},
                  {"kxdcMin", 4},
                  {"kxdcUser", 5},
                  {"kxrtNone", 0},
                  {"kxrt90", 1},
                  {"kxrt180", 2},
                  {"kxrt270", 3},
                  {"kxrt360", 4},
                  {"kxstNone", 0},
                  {"kxstByWidth", 1},
                  {"kxstByHeight", 2},
                  {"kxReportPerReport", 0},
                  {"kxPagePerPage", 1},
                  {"kxbaNone", 0},
                  {"kxbaLeft", 1},
                  {"kxbaRight", 2},
                  {"kxbaBottom", 3},
                  {"kxbaTop", 4},
                  {"kxbaCenter", 5},
                  {"kxsmAlways", 0},
                  {"kxsmNever", 1},
                  {"kxsmWhenOverlapped", 2},
                  {"kxstFixed", 0},
                  {"kxstChild", 1},
                  {"kxskRectangle", 0},
                  {"kxskRoundRectangle", 1},
                  {"kxskEllipse", 2},
                  {"kxskTriangle", 3},
                  {"kxskDiagonal1", 4},
                  {"kxskDiagonal2", 5},
                  {"kxskSquare", 6},
                  {"kxskRoundSquare", 7},
                  {"kxskCircle", 8},
                  {"kxHorLine", 9},
                  {"kxRightAndLeft", 10},
                  {"kxTopAndBottom", 11},
                  {"kxVertLine", 12}});
    AddConstants(
        a, CommonUnit,
        {{"kxutScreenPixels", 0}, {"kxutInches", 1}, {"kxutMillimeters", 2}, {"kxutMMThousandths", 3}});
}

void RegisterMoreConstants(Adapter& a) {
    AddConstants(a, ClassUnit,
                 {{"kxptMetafile", 0}, {"kxptBitmap", 1}, {"kxpsPicture", 0}, {"kxpsFileName", 1}});
    // The position in the array is the value the script sees: kxbtReportTitle is 0, kxbtMasterData
    // is 6 and kxbtNone is 17. Inserting a name in the middle renumbers all that follow it.
    static const char* const bandTypes[] = {
        "kxbtReportTitle",  "kxbtReportSummary", "kxbtPageHeader",  "kxbtPageFooter",  "kxbtHeader",
        "kxbtFooter",       "kxbtMasterData",    "kxbtDetailData",  "kxbtOverlay",     "kxbtColumnHeader",
        "kxbtColumnFooter", "kxbtGroupHeader",   "kxbtGroupFooter", "kxbtCrossHeader", "kxbtCrossData",
        "kxbtCrossFooter",  "kxbtChild",         "kxbtNone"};
    for (int type = 0; type < int(std::size(bandTypes)); ++type)
        a.AddConst(ClassUnit, bandTypes[type], Variant(type));
}

// --- classes ------------------------------------------------------------------------------

void RegisterClasses(Adapter& a) {
    // The views, bands, pages and the report that scripts may name. TKXDataset is not among them,
    // because RegisterDatasetUnit adds it to a unit of its own.
    const TClassInfo* classes[] = {
        &TKXView::StaticClassInfo(),
        &TKXMemoView::StaticClassInfo(),
        &TKXDialogComponent::StaticClassInfo(),
        &TKXDialogControl::StaticClassInfo(),
        &TKXReportView::StaticClassInfo(),
        &TKXStretcheableView::StaticClassInfo(),
        &TKXCalcMemoView::StaticClassInfo(),
        &TKXPictureView::StaticClassInfo(),
        &TKXShapeView::StaticClassInfo(),
        &TKXSubReportView::StaticClassInfo(),
        &TKXCustomBandView::StaticClassInfo(),
        &TKXBand::StaticClassInfo(),
        &TKXBandReportTitle::StaticClassInfo(),
        &TKXBandReportSummary::StaticClassInfo(),
        &TKXBandPageHeader::StaticClassInfo(),
        &TKXBandPageFooter::StaticClassInfo(),
        &TKXBandColumnHeader::StaticClassInfo(),
        &TKXBandColumnFooter::StaticClassInfo(),
        &TKXBandHeader::StaticClassInfo(),
        &TKXBandFooter::StaticClassInfo(),
        &TKXBandMasterData::StaticClassInfo(),
        &TKXBandDetailData::StaticClassInfo(),
        &TKXBandGroupHeader::StaticClassInfo(),
        &TKXBandGroupFooter::StaticClassInfo(),
        &TKXBandOverlay::StaticClassInfo(),
        &TKXBandCrossHeader::StaticClassInfo(),
        &TKXBandCrossData::StaticClassInfo(),
        &TKXBandCrossFooter::StaticClassInfo(),
        &TKXBandChild::StaticClassInfo(),
        &TKXCustomPage::StaticClassInfo(),
        &TKXDialogPage::StaticClassInfo(),
        &TKXReportPage::StaticClassInfo(),
        &TKXReport::StaticClassInfo(),
    };
    for (const TClassInfo* info : classes)
        a.AddClass(ClassUnit, *info);

    const TClassInfo& view = TKXView::StaticClassInfo();
    static const char* const coordinates[] = {"spLeft", "spTop", "spWidth", "spHeight"};
    // The array position doubles as the coordinate index given to GetspCoord and SetspCoord, so
    // spLeft is 0 and spHeight is 3; reordering the names would swap the coordinates.
    for (int index = 0; index < 4; ++index) {
        // The index is captured by value, since the lambda is called long after the loop variable
        // has gone.
        a.AddGet(view, coordinates[index], 0, [index](Variant& result, ScriptArgs& args) {
            result = Self<TKXView>(args).GetspCoord(index);
        });
        a.AddSet(view, coordinates[index], 0, [index](const Variant& value, ScriptArgs& args) {
            Self<TKXView>(args).SetspCoord(index, value.AsInteger());
        });
    }
    // A class-level member, called without an instance, so it does not go through Self. The new
    // view is handed over as a plain pointer with no owner set here; BelongsToScript later tells a
    // view without a page from one that sits on a page.
    a.AddClassGet(TKXMemoView::StaticClassInfo(), "Create", 0,
                  [](Variant& result, ScriptArgs&) { result = Variant::FromObject(new TKXMemoView); });
}

// --- script members -------------------------------------------------------------------------

// Moves the band's data source, which the build binds; a band without one has nothing to move.
void MoveBandDataset(const ScriptArgs& args, void (TKXDataset::*move)()) {
    // The move comes as a pointer to member, so Next, Prior and First share this one null test.
    if (TKXDataset* dataset = Self<TKXBand>(args).Dataset) (dataset->*move)();
}

// The band publishes its objects as a list through its script property "OBJECTS".
TObject* BandObject(TKXBand& band, int index) {
    Variant list;
    // The result of the call is not looked at: when the band does not answer, the Variant stays
    // empty and the object test below turns that into a list error.
    band.GetPropValue(&band, "OBJECTS", ScriptArgs{}, list);
    TList* objects = list.IsObject() ? dynamic_cast<TList*>(list.AsObject()) : nullptr;
    if (!objects) throw EListError(KXRtlText(rtltext::ListIndex, {index}));
    // The index goes on as the script gave it, so the range check is left to the list.
    return objects->Items(index);
}

void RegisterBandMembers(Adapter& a) {
    const TClassInfo& band = TKXBand::StaticClassInfo();
    // A method without a result is registered like a getter and leaves the result Variant
    // untouched.
    a.AddGet(band, "Next", 0, [](Variant&, ScriptArgs& args) { MoveBandDataset(args, &TKXDataset::Next); });
    a.AddGet(band, "Prior", 0, [](Variant&, ScriptArgs& args) { MoveBandDataset(args, &TKXDataset::Prior); });
    a.AddGet(band, "First", 0, [](Variant&, ScriptArgs& args) { MoveBandDataset(args, &TKXDataset::First); });
    a.AddIGet(band, "Objects", 1, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(BandObject(Self<TKXBand>(args), args.Arg(0).AsInteger()));
    });
}

// Puts a view's data source and field back when it goes, also when a load fails.
struct SavedDataField {
    // Held by reference, so the view has to outlive this guard.
    TKXView& View;
    TObject* Dataset;
    AnsiString Field;
    ~SavedDataField() {
        View.DataFieldDataset = Dataset;
        View.DataFieldName = Field;
    }
};

// Points the picture's data source and field at the named field for one load.
void AssignBlobFieldName(TKXPictureView& picture, const AnsiString& name) {
    TKXReport* report = ReportOfView(picture);
    // Without a report there is no dictionary to look the name up in, so a picture on no report
    // page keeps its contents.
    if (!report) return;
    TKXDataset* dataset = nullptr;
    AnsiString field;
    // A cache entry counts only if it has a data source; an entry without one falls through to
    // ResolveField like a name that was not cached.
    if (const TKXCacheItem* cached = report->Dictionary().FindFieldCache(name); cached && cached->DataSet) {
        dataset = cached->DataSet;
        field = cached->Text;
    } else {
        report->ResolveField(name, dataset, field);
    }
    // Both parts are needed for a load. If either is missing the picture has not been touched yet
    // and nothing has to be restored.
    if (!dataset || field.empty()) return;
    // The old values are copied before the two assignments below overwrite them. The guard needs a
    // name: an unnamed temporary would be destroyed at the end of this statement and restore them
    // before the load.
    const SavedDataField saved{picture, picture.DataFieldDataset, picture.DataFieldName};
    picture.DataFieldDataset = dataset;
    picture.DataFieldName = field;
    picture.LoadFieldContents();
}

void RegisterPictureMembers(Adapter& a) {
    const TClassInfo& picture = TKXPictureView::StaticClassInfo();
    a.AddGet(picture, "LoadFromFile", 1, [](Variant&, ScriptArgs& args) {
        TPicture& target = Self<TKXPictureView>(args).Picture();
        const AnsiString fileName = args.Text(0);
        // An empty name or a missing file takes the other branch and clears the picture, so a
        // script never gets an error for a file that is not there, nor keeps showing the previous
        // image.
        if (!fileName.empty() && FileExists(fileName))
            target.LoadFromFile(fileName);
        else
            target.Assign(nullptr);
    });
    a.AddGet(picture, "Assign", 1, [](Variant&, ScriptArgs& args) {
        // Null is a valid source and reaches Assign as null. An object that is not a TPersistent
        // fails the cast and raises the conversion error, which names its class; without that test
        // it would be taken for null.
        TObject* source = args.Arg(0).AsObject();
        auto* persistent = dynamic_cast<TPersistent*>(source);
        if (source && !persistent)
            throw EConvertError(KXRtlText(rtltext::AssignClass, {source->ClassName(), "TPicture"}));
        Self<TKXPictureView>(args).Picture().Assign(persistent);
    });
    a.AddGet(picture, "AssignBlobFieldName", 1, [](Variant&, ScriptArgs& args) {
        AssignBlobFieldName(Self<TKXPictureView>(args), args.Text(0));
    });
    a.AddGet(TKXCalcMemoView::StaticClassInfo(), "Reset", 0,
             [](Variant&, ScriptArgs& args) { Self<TKXCalcMemoView>(args).Reset(); });
}

// The background picture from a file, shown at its size in screen pixels.
void LoadPageBackground(TKXReportPage& page, const AnsiString& fileName) {
    TPicture& picture = page.BackPicture();
    if (fileName.empty() || !FileExists(fileName)) {
        picture.Assign(nullptr);
        return;
    }
    picture.LoadFromFile(fileName);
    // Without a graphic there is no resolution to read, and the dereference below needs one.
    if (!picture.Graphic()) return;
    // The starting values match the 96 of the formula below, so a resolution the call leaves alone
    // gives an unscaled size.
    int dpiX = 96, dpiY = 96;
    KXGetBitmapDPI(*picture.Graphic(), dpiX, dpiY);
    // Pixels become screen pixels at 96 per inch: a picture 1000 pixels wide at 300 dpi gives 1000
    // * 96 / 300 = 320, and 1001 gives 320.32, which rounds to 320 too. Writing 96.0 keeps the
    // division in floating point, so the fraction is still there for the rounding. Each axis uses
    // its own resolution.
    page.BackPictureWidth = int(std::lround(picture.Width() * 96.0 / dpiX));
    page.BackPictureHeight = int(std::lround(picture.Height() * 96.0 / dpiY));
}

void RegisterPageMembers(Adapter& a) {
    a.AddGet(TKXCustomPage::StaticClassInfo(), "FindObject", 1, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(Self<TKXCustomPage>(args).FindObject(args.Text(0)));
    });
    const TClassInfo& reportPage = TKXReportPage::StaticClassInfo();
    a.AddGet(reportPage, "LoadFromFile", 1,
             [](Variant&, ScriptArgs& args) { LoadPageBackground(Self<TKXReportPage>(args), args.Text(0)); });
    a.AddGet(reportPage, "ChangePaper", 5, [](Variant&, ScriptArgs& args) {
        Self<TKXReportPage>(args).ChangePaper(args.Arg(0).AsInteger(), args.Arg(1).AsInteger(),
                                              args.Arg(2).AsInteger(), args.Arg(3).AsInteger(),
                                              args.Arg(4).AsInteger());
    });
    a.AddGet(TKXDialogPage::StaticClassInfo(), "Close", 0, [](Variant&, ScriptArgs& args) {
        // The page has a form only at times, so Close does nothing when there is none.
        if (TKXDialogPageForm* form = Self<TKXDialogPage>(args).Form()) form->Dialog().close();
    });
}

void RegisterDatasetUnit(Adapter& a) {
    AddConstants(
        a, DatasetUnit,
        {{"kxrbFirst", 0}, {"kxrbCurrent", 1}, {"kxreLast", 0}, {"kxreCurrent", 1}, {"kxreCount", 2}});
    const TClassInfo& dataset = TKXDataset::StaticClassInfo();
    // The class is added together with its members here, and each of these works on the data
    // source itself, while the band members of the same names go through the band's Dataset.
    a.AddClass(DatasetUnit, dataset);
    a.AddGet(dataset, "Next", 0, [](Variant&, ScriptArgs& args) { Self<TKXDataset>(args).Next(); });
    a.AddGet(dataset, "Prior", 0, [](Variant&, ScriptArgs& args) { Self<TKXDataset>(args).Prior(); });
    a.AddGet(dataset, "First", 0, [](Variant&, ScriptArgs& args) { Self<TKXDataset>(args).First(); });
    a.AddGet(dataset, "Last", 0, [](Variant&, ScriptArgs& args) { Self<TKXDataset>(args).Last(); });
    a.AddGet(dataset, "Eof", 0,
             [](Variant& result, ScriptArgs& args) { result = Self<TKXDataset>(args).Eof(); });
    a.AddGet(dataset, "Active", 0,
             [](Variant& result, ScriptArgs& args) { result = Self<TKXDataset>(args).Active(); });
    // The script's RecordNo is the engine's RecordCounter, passed on without adjustment.
    a.AddGet(dataset, "RecordNo", 0,
             [](Variant& result, ScriptArgs& args) { result = Self<TKXDataset>(args).RecordCounter(); });
    a.AddGet(dataset, "FieldValue", 1, [](Variant& result, ScriptArgs& args) {
        Self<TKXDataset>(args).GetFieldValue(args.Text(0), true, result);
    });
    a.AddGet(dataset, "IsBlobField", 1, [](Variant& result, ScriptArgs& args) {
        result = Self<TKXDataset>(args).IsBlobField(args.Text(0));
    });
    a.AddGet(dataset, "FieldIsNull", 1, [](Variant& result, ScriptArgs& args) {
        result = Self<TKXDataset>(args).FieldIsNull(args.Text(0));
    });
}

// --- event types ----------------------------------------------------------------------------

using script::EventHandler;
using script::EventParam;
using Handler = std::weak_ptr<EventHandler>;

// The wrappers hold the script handler weakly, so an event stored in an engine object does not
// keep the handler alive. Each call locks it first, which keeps it alive for the length of Invoke,
// and does nothing once it has gone. The std::any holds the exact event type, which the setter
// reached through SetEvent has to expect.
std::any MakePageEvent(Handler handler) {
    return TKXPageEvent([handler = std::move(handler)](int pageNo) {
        if (const auto live = handler.lock()) {
            std::vector<Variant> args{Variant(pageNo)};
            live->Invoke(args);
        }
    });
}

std::any MakePreviewClickEvent(Handler handler) {
    return TKXPreviewClickEvent(
        [handler = std::move(handler)](TObject* sender, int button, uint32_t shift, bool& modified) {
            if (const auto live = handler.lock()) {
                // The arguments live in a local vector because Invoke writes var parameters back
                // into it. Modified is the fourth, so it is read from args[3] afterwards; with no
                // live handler the caller's value stays as it was.
                std::vector<Variant> args{Variant::FromObject(sender), Variant(button),
                                          Variant::FromSet(shift), Variant(modified)};
                live->Invoke(args);
                modified = args[3].AsBoolean();
            }
        });
}

// A function gives the count as its result; a procedure leaves it in its var parameter.
std::any MakeBeforePrintRecordEvent(Handler handler) {
    // The sender is dropped, so the script sees the count as its single argument.
    return TKXBeforePrintRecordEvent([handler = std::move(handler)](TObject*, int& rePrintCount) {
        if (const auto live = handler.lock()) {
            std::vector<Variant> args{Variant(rePrintCount)};
            const Variant result = live->Invoke(args);
            // With a count of 1 coming in, a function that returns 3 and a procedure that sets its
            // parameter to 3 both leave 3. Reading args[0] for a function would miss its result.
            rePrintCount = live->RoutineIsFunction() ? result.AsInteger() : args[0].AsInteger();
        }
    });
}

void RegisterEventTypes(Adapter& a) {
    // The parameter lists declared here have to agree in number and order with the argument
    // vectors the wrappers build. The first flag is set for just the two parameters whose values
    // are read back, Modified and aRePrintCount.
    const EventParam pageNo{"PageNo", false, false, false, "Integer"};
    a.AddEventType(ClassUnit, "TKXBeginPageEvent", MakePageEvent, {pageNo});
    a.AddEventType(ClassUnit, "TKXEndPageEvent", MakePageEvent, {pageNo});
    a.AddEventType(ClassUnit, "TKXPreviewClickEvent", MakePreviewClickEvent,
                   {{"Sender", false, false, false, "TObject"},
                    {"Button", false, false, false, "TMouseButton"},
                    {"Shift", false, false, false, "TShiftState"},
                    {"Modified", true, false, false, "Boolean"}});
    a.AddEventType(ClassUnit, "TKXPreviewClickUrlEvent", script::MakeNotifyEvent,
                   {{"Sender", false, false, false, "TObject"}});
    const EventParam rePrintCount{"aRePrintCount", true, false, false, "Integer"};
    a.AddEventType(ClassUnit, "TKXBandBeforePrintRecordEvent", MakeBeforePrintRecordEvent, {rePrintCount});
}

// A file or folder that exists, as given or inside the folder given, opens as a local file;
// a name with a scheme ("https://...", "mailto:...") opens as that address. Anything else is
// no target: the desktop would guess a web address from it.
QUrl ShellTarget(const QString& file, const QString& folder) {
    // QFileInfo ignores the folder when the file name is already absolute; a relative name is
    // looked up in the given folder, or in the current one if none is given.
    const QFileInfo local(QDir(folder.isEmpty() ? QDir::currentPath() : folder), file);
    if (local.exists()) return QUrl::fromLocalFile(local.absoluteFilePath());
    const QUrl url(file, QUrl::StrictMode);
    // The scheme must be longer than one letter because a drive letter parses as one: a missing
    // "C:/a.txt" has the scheme "c" and is turned down. A bare "a.txt" has no scheme and is turned
    // down too.
    return url.isValid() && url.scheme().size() > 1 ? url : QUrl();
}

// The show command has no meaning for the desktop's opener; the operation neither.
void ShellExecute(Variant&, ScriptArgs& args) {
    // The arguments follow the Windows function of this name: the third is the file and the fifth
    // the folder. The rest are accepted but not read. Script strings hold code page 936 bytes, and
    // Qt needs them as Unicode.
    const QString file = cp936::ToUnicode(args.Text(2));
    if (file.isEmpty()) return;
    const QUrl target = ShellTarget(file, cp936::ToUnicode(args.Text(4)));
    // ShellTarget reports no target as an empty address, and then nothing is opened.
    if (!target.isEmpty()) QDesktopServices::openUrl(target);
}

void RegisterShell(Adapter& a) {
    AddConstants(a, ClassUnit, {{"SW_RESTORE", 9}, {"SW_MAXIMIZE", 3}});
    a.AddFun(ClassUnit, "ShellExecute", 6, ShellExecute);
}

TKXScriptReflection& EngineReflection() {
    // Created on first use and kept until the program ends, so the pointer handed to an adapter
    // stays valid. It has no state, so several adapters can share it.
    static TKXScriptReflection reflection;
    return reflection;
}

} // namespace

void KXRegisterScriptBinding(Adapter& adapter) {
    RegisterColors(adapter);
    RegisterObjectTypes(adapter);
    // The classes go in before the band, picture and page members that are attached to them
    // further down.
    RegisterClasses(adapter);
    RegisterEnumerations(adapter);
    RegisterMoreConstants(adapter);
    RegisterBandMembers(adapter);
    RegisterPictureMembers(adapter);
    RegisterPageMembers(adapter);
    RegisterDatasetUnit(adapter);
    RegisterEventTypes(adapter);
    RegisterShell(adapter);
    adapter.SetReflection(&EngineReflection());
}

// --- TKXScriptReflection ----------------------------------------------------------------------

namespace {

// Published Booleans are read as their ordinal; a script gets a Boolean, so that `not` is
// logical and a comparison with True holds.
void BooleanForScript(const TObject& object, std::string_view name, Variant& value) {
    // A name that is only a script property has no published entry, and its value is left as it
    // came.
    const TPropInfo* prop = GetPropInfo(object, name, tkProperties);
    // The type is compared by address, so only Boolean itself is converted and other enumerations
    // keep their numbers. Left as an ordinal, not 1 would be computed bitwise and give -2, which
    // still counts as true.
    if (prop && prop->PropType == &TypeInfo::Boolean()) value = value.AsInteger() != 0;
}

} // namespace

bool TKXScriptReflection::GetProperty(TObject* object, std::string_view name, Variant& value) {
    // The lookup is limited to property kinds, so an event's name is not answered here but through
    // EventTypeOf and SetEvent.
    const TPropInfo* prop = object ? GetPropInfo(*object, name, tkProperties) : nullptr;
    if (!prop || !KXGetPropValue(object, name, value)) return false;
    BooleanForScript(*object, name, value);
    return true;
}

bool TKXScriptReflection::SetProperty(TObject* object, std::string_view name, const Variant& value) {
    return KXSetPropValue(object, name, value);
}

AnsiString TKXScriptReflection::EventTypeOf(TObject* object, std::string_view name) {
    const TPropInfo* prop = object ? GetPropInfo(*object, name, tkMethods) : nullptr;
    // The declared type name, of the kind RegisterEventTypes uses for its entries; an empty string
    // means the object is null or has no such event.
    return prop ? prop->PropType->Name : AnsiString();
}

bool TKXScriptReflection::SetEvent(TObject* object, std::string_view name, const std::any& callable) {
    const TPropInfo* prop = object ? GetPropInfo(*object, name, tkMethods) : nullptr;
    // Access holds one of several kinds of accessor, and get_if gives null unless it is the method
    // kind. An event without a setter is refused in the same way, by returning false.
    const auto* access = prop ? std::get_if<TPropInfo::MethodAccess>(&prop->Access) : nullptr;
    if (!access || !access->Set) return false;
    access->Set(*object, callable);
    return true;
}

bool TKXScriptReflection::IsAlive(const TObject* object) {
    // Only the freed state counts as dead; whatever else KXObjectState reports is taken as alive.
    return KXObjectState(object) != kxosFreed;
}

bool TKXScriptReflection::BelongsToScript(const TObject* object) {
    // Null and objects that are not views fail the cast and so do not belong to the script. The
    // answer for a view changes once it is put on a page.
    const auto* view = dynamic_cast<const TKXView*>(object);
    return view && !view->Page();
}

// --- the report's script properties --------------------------------------------------------------

namespace {

// Returns the field itself, so the getter and the setter share one list of names. The comparison
// is exact, so names have to arrive in upper case, as KXScriptGetMember and KXScriptSetMember pass
// them.
int32_t* PrintOffset(TKXReport& report, const AnsiString& name) {
    if (name == "SPPRINTOFFSETLEFT") return &report.mmPrintOffsetLeft;
    if (name == "SPPRINTOFFSETTOP") return &report.mmPrintOffsetTop;
    return nullptr;
}

} // namespace

bool TKXReport::GetPropValue(const AnsiString& name, const ScriptArgs& args, Variant& value) {
    // This name is handled for reading only; an assignment to it goes on to the base class.
    if (name == "APPENDBLANKING") {
        value = AppendingBlank();
    } else if (const int32_t* offset = PrintOffset(*this, name)) {
        // Scripts see the offset in whole screen pixels, converted from the stored unit and
        // rounded to the nearest; by default nearbyint takes a half to the even number, so 2.5
        // becomes 2.
        value = int(std::nearbyint(KXToUnits(*offset, kxutScreenPixels)));
    } else {
        return TKXCustomReport::GetPropValue(name, args, value);
    }
    return true;
}

bool TKXReport::SetPropValue(const AnsiString& name, const Variant& value) {
    // The pixels are converted back to the stored unit and written through the pointer, the
    // reverse of what GetPropValue does.
    if (int32_t* offset = PrintOffset(*this, name)) {
        *offset = KXFromUnits(kxutScreenPixels, value.AsInteger());
        return true;
    }
    return TKXCustomReport::SetPropValue(name, value);
}

// --- the script's view of report objects ------------------------------------------------------

bool KXScriptObjectByName(TKXReport& report, std::string_view name, Variant& value) {
    const AnsiString text(name);
    TObject* found = report.FindObject(text);
    // The loop condition includes the search result, so pages are tried only when no object
    // matched, and the first page of that name wins. Letter case does not matter.
    for (int i = 0; !found && i < report.Pages().Count(); ++i)
        if (TKXCustomPage* page = report.Pages().Pages(i); page && SameText(page->Name(), text)) found = page;
    // These names come last, so an object or page that is itself called Self hides the report.
    if (!found && (SameText(text, "Self") || SameText(text, "KXCurReport") || SameText(text, "CurReport")))
        found = &report;
    // On failure the caller's value is left untouched.
    if (!found) return false;
    value = Variant::FromObject(found);
    return true;
}

bool KXScriptGetMember(std::string_view name, ScriptArgs& args, Variant& value) {
    // The kind is tested first, because only then does args hold an object to ask.
    TObject* object = args.ObjectKind == script::ObjKind::Object ? args.Object() : nullptr;
    if (!object) return false;
    // Script properties are matched in upper case, while the name as given still serves the type
    // information and the component search below.
    const AnsiString upper = AnsiUpperCase(name);
    // The two base classes have different GetPropValue signatures, so each needs its own cast.
    // Their answer is final: a property they do not know returns false without trying the owned
    // components.
    auto* persistent = dynamic_cast<TKXPersistent*>(object);
    auto* kxComponent = dynamic_cast<TKXComponent*>(object);
    if (persistent || kxComponent) {
        const bool found = persistent ? persistent->GetPropValue(object, upper, args, value)
                                      : kxComponent->GetPropValue(upper, args, value);
        if (found) BooleanForScript(*object, name, value);
        return found;
    }
    // Other components have no script properties, so the name is taken as that of a component they
    // own.
    if (auto* component = dynamic_cast<TComponent*>(object)) {
        TComponent* found = KXFindComponent(component, name);
        if (found) value = Variant::FromObject(found);
        return found != nullptr;
    }
    return false;
}

bool KXScriptSetMember(std::string_view name, const Variant& value, ScriptArgs& args) {
    TObject* object = args.ObjectKind == script::ObjKind::Object ? args.Object() : nullptr;
    const AnsiString upper = AnsiUpperCase(name);
    // A null object fails all three casts and ends in false. Data sources are not among the three,
    // so their members can be read but not assigned through here.
    if (auto* report = dynamic_cast<TKXReport*>(object)) return report->SetPropValue(upper, value);
    if (auto* view = dynamic_cast<TKXView*>(object)) return view->SetPropValue(object, upper, value);
    if (auto* page = dynamic_cast<TKXCustomPage*>(object)) return page->SetPropValue(object, upper, value);
    return false;
}
