#include "core/engine/script_binding.h"

#include "build_harness.h"

#include "core/base/object_factory.h"
#include "core/base/prop_access.h"
#include "core/base/units.h"
#include "core/engine/startup.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/dialog_views.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/typinfo.h"
#include "platform/script/program.h"
#include "platform/script/script_error.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A report with one object of each bound kind, a data source, and a script program whose value
// and assignment handlers answer report objects by name as the report's handlers do.
class ScriptBinding : public ::testing::Test {
  protected:
    std::unique_ptr<TKXReport> Report;
    std::unique_ptr<script::Program> Program;
    TKXUserDataset Data;
    TKXReportPage* Page = nullptr;
    TKXMemoView* Memo = nullptr;
    TKXBand* Master = nullptr;
    std::vector<AnsiString> Log;

    void SetUp() override {
        KXClassStartup();
        Report = std::make_unique<TKXReport>();
        Page = Report->Pages().AddReportPage();
        Page->SetName("Page1");
        Report->Pages().AddDialogPage()->SetName("Dialog1");
        Memo = static_cast<TKXMemoView*>(Place(KXCreateObject(kxtcMemo, {}), "Memo1"));
        Place(KXCreateObject(kxtcCalcMemo, {}), "Calc1");
        Place(KXCreateObject(kxtcPicture, {}), "Picture1");
        Place(KXCreateObject(kxtcShape, {}), "Shape1");
        Place(KXCreateObject(kxtcSubReport, {}), "Sub1");
        Master = static_cast<TKXBand*>(Place(KXCreateBand(kxbtMasterData), "Master1"));
        Place(KXCreateBand(kxbtDetailData), "Detail1");
        Place(KXCreateBand(kxbtChild), "Child1");
        Data.SetRangeEnd(kxreCount);
        Data.SetRangeEndCount(3);
        Data.OnGetFieldValue = [](TKXDataset* d, const AnsiString& field, Variant& value) {
            value = field == "Qty" ? Variant(10 * (d->RecordCounter() + 1)) : Variant::Null();
        };
        Master->Dataset = &Data;
        Connect();
    }

    void TearDown() override {
        Program.reset();
        Report.reset();
        KXClassShutdown();
    }

    TKXView* Place(std::unique_ptr<TKXCustomView> created, const AnsiString& name) {
        auto* view = static_cast<TKXView*>(created.release());
        view->SetParentPage(Page);
        view->SetName(name);
        return view;
    }

    void Connect() {
        Program = std::make_unique<script::Program>();
        Program->OnGetValue = [this](script::Program&, std::string_view name, Variant& value,
                                     script::ScriptArgs& args, bool& done) {
            if (args.ObjectKind == script::ObjKind::Object) {
                done = KXScriptGetMember(name, args, value);
            } else if (SameText(name, "Emit")) {
                Log.push_back(VarToStr(args.Arg(0)));
                done = true;
            } else if (SameText(name, "Data")) {
                value = Variant::FromObject(&Data);
                done = true;
            } else {
                done = KXScriptObjectByName(*Report, name, value);
            }
        };
        Program->OnSetValue = [](script::Program&, std::string_view name, const Variant& value,
                                 script::ScriptArgs& args,
                                 bool& done) { done = KXScriptSetMember(name, value, args); };
    }

    // Runs `body` as the main block, after the declarations `declarations`.
    AnsiString Run(const AnsiString& body, const AnsiString& declarations = {}) {
        Log.clear();
        Program->SetSource(declarations + "begin\r\n" + body + "\r\nend.\r\n");
        Program->Compile();
        Program->RunMain();
        AnsiString text;
        for (const AnsiString& line : Log)
            text += (text.empty() ? "" : "|") + line;
        return text;
    }

    TObject* Object(const AnsiString& name) {
        Variant value;
        EXPECT_TRUE(KXScriptObjectByName(*Report, name, value)) << name;
        return value.IsObject() ? value.AsObject() : nullptr;
    }
};

TEST_F(ScriptBinding, ConstantsAndClassesAreKnownToScripts) {
    EXPECT_EQ(Run("Emit(clNone); Emit(clTransparent); Emit(clRed); Emit(kxgtBand); Emit(gtShape);"
                  "Emit(kxhTop); Emit(kxstChild); Emit(kxutMMThousandths); Emit(kxbtChild); Emit(kxbtNone);"
                  "Emit(kxreCount); Emit(SW_MAXIMIZE); Emit(kxVertLine)"),
              "536870911|536870911|255|5|6|3|1|3|16|17|2|3|12");
    // A band child is known like every other band class: a typecast to it passes.
    EXPECT_EQ(Run("Emit(TKXBandChild(Child1).spTop = Child1.spTop)"), "True");
    for (const char* name :
         {"TKXView", "TKXMemoView", "TKXDialogComponent", "TKXDialogControl", "TKXReportView",
          "TKXStretcheableView", "TKXCalcMemoView", "TKXPictureView", "TKXShapeView", "TKXSubReportView",
          "TKXCustomBandView", "TKXBand", "TKXBandCrossData", "TKXBandChild", "TKXCustomPage",
          "TKXDialogPage", "TKXReportPage", "TKXReport", "TKXDataset"}) {
        const script::Adapter::Global* global = script::GlobalAdapter().FindGlobal(name);
        ASSERT_NE(global, nullptr) << name;
        EXPECT_EQ(global->EntryKind, script::Adapter::Global::gkClass) << name;
    }
}

// Reads a member that only the script binding knows, through the object's own accessor.
using NativeRead = AnsiString (*)(TObject&);

AnsiString LeftPixels(TObject& view) {
    return IntToStr(static_cast<TKXView&>(view).GetspCoord(kxciLeft));
}
AnsiString TopPixels(TObject& view) {
    return IntToStr(static_cast<TKXView&>(view).GetspCoord(kxciTop));
}
AnsiString WidthPixels(TObject& view) {
    return IntToStr(static_cast<TKXView&>(view).GetspCoord(kxciWidth));
}
AnsiString BandRowNo(TObject& band) {
    return IntToStr(static_cast<TKXBand&>(band).RowNo);
}
AnsiString FindsMemo(TObject& page) {
    TKXCustomPage& custom = static_cast<TKXCustomPage&>(page);
    TObject* memo = custom.FindObject("Memo1");
    return memo && memo == custom.FindObject("memo1") ? "True" : "False";
}

// A property written and read back by a script equals the property read through the type
// information, for every class the binding registers. A class that adds no property of its own
// is tried on an object of a class derived from it with a property it inherits or binds.
TEST_F(ScriptBinding, ScriptPropertiesMatchTheTypeInformation) {
    struct Case {
        const char* Class;
        const char* Object;
        const char* Property; // a dotted path reaches a property of an owned object
        const char* Value;    // script literal; null: read-only, only read
        const char* Expected;
        NativeRead Native = nullptr; // null: read through the type information
    };
    const char* const bandNames[] = {"Title1",       "Summary1",      "PageHeader1",   "PageFooter1",
                                     "Header1",      "Footer1",       nullptr,         nullptr,
                                     "Overlay1",     "ColumnHeader1", "ColumnFooter1", "GroupHeader1",
                                     "GroupFooter1", "CrossHeader1",  "CrossData1",    "CrossFooter1"};
    for (int type = 0; type < int(std::size(bandNames)); ++type)
        if (bandNames[type]) Place(KXCreateBand(type), bandNames[type]);
    auto* dialog = static_cast<TKXDialogPage*>(Report->Pages().Pages(1));
    for (TKXView* view : std::initializer_list<TKXView*>{new TKXDialogComponent, new TKXDialogControl}) {
        view->SetParentPage(dialog);
        view->SetName(view->ClassInfo().InheritsFrom(TKXDialogControl::StaticClassInfo()) ? "Control1"
                                                                                          : "Component1");
    }
    Master->RowNo = 4;
    const Case cases[] = {
        {"TKXView", "Shape1", "spLeft", "17", "17", LeftPixels},
        {"TKXMemoView", "Memo1", "LineSpacing", "7", "7"},
        {"TKXDialogComponent", "Component1", "spTop", "9", "9", TopPixels},
        {"TKXDialogControl", "Control1", "spWidth", "75", "75", WidthPixels},
        {"TKXReportView", "Picture1", "PrintFrame", "False", "False"},
        {"TKXStretcheableView", "Calc1", "Stretched", "True", "True"},
        {"TKXCalcMemoView", "Calc1", "IsCurrency", "True", "True"},
        {"TKXPictureView", "Picture1", "PictureRatio", "True", "True"},
        {"TKXShapeView", "Shape1", "Shape", "kxskEllipse", "2"},
        {"TKXSubReportView", "Sub1", "ReprintLastPage", "True", "True"},
        {"TKXCustomBandView", "Master1", "Font.Size", "12", "12"},
        // The band's own members (row and line counters, columns, objects) are read-only.
        {"TKXBand", "Master1", "RowNo", nullptr, "4", BandRowNo},
        {"TKXBandReportTitle", "Title1", "HideIfEmpty", "True", "True"},
        {"TKXBandReportSummary", "Summary1", "AlignToBottom", "True", "True"},
        {"TKXBandPageHeader", "PageHeader1", "PrintOnFirstPage", "False", "False"},
        {"TKXBandPageFooter", "PageFooter1", "PrintOnLastPage", "False", "False"},
        {"TKXBandColumnHeader", "ColumnHeader1", "ReprintOnNewColumn", "True", "True"},
        {"TKXBandColumnFooter", "ColumnFooter1", "PrintBeforeSummaryBand", "True", "True"},
        {"TKXBandHeader", "Header1", "ReprintOnNewPage", "True", "True"},
        {"TKXBandFooter", "Footer1", "DataBandName", "'Master1'", "Master1"},
        {"TKXBandMasterData", "Master1", "LinesPerPage", "12", "12"},
        {"TKXBandDetailData", "Detail1", "Columns", "2", "2"},
        {"TKXBandGroupHeader", "GroupHeader1", "GroupCondition", "'[Qty]'", "[Qty]"},
        {"TKXBandGroupFooter", "GroupFooter1", "GroupHeaderBandName", "'GroupHeader1'", "GroupHeader1"},
        {"TKXBandOverlay", "Overlay1", "PrintChildIfInvisible", "True", "True"},
        {"TKXBandCrossHeader", "CrossHeader1", "ReprintOnNewPage", "True", "True"},
        {"TKXBandCrossData", "CrossData1", "Columns", "3", "3"},
        {"TKXBandCrossFooter", "CrossFooter1", "PrintAtDesignPos", "True", "True"},
        {"TKXBandChild", "Child1", "OutlineText", "'Next'", "Next"},
        // The page class binds only a finder.
        {"TKXCustomPage", "Page1", "FindObject('memo1') = Memo1", nullptr, "True", FindsMemo},
        {"TKXDialogPage", "Dialog1", "Caption", "'Ask'", "Ask"},
        {"TKXReportPage", "Page1", "OutlineText", "'Part one'", "Part one"},
        {"TKXReport", "CurReport", "StoreInDFM", "True", "True"},
        {"TKXDataset", "Data", "AliasName", "'Orders'", "Orders"},
        // Floats, colours, enumerations and sets by their script names, Booleans of a data source.
        {"TKXReportView", "Sub1", "Left", "12.5", "12.5"},
        {"TKXPictureView", "Picture1", "FillColor", "clRed", "255"},
        {"TKXMemoView", "Memo1", "RotationType", "kxrt90", "1"},
        {"TKXCustomBandView", "Master1", "Font.Style", "[fsBold]", "1"},
        {"TKXDataset", "Data", "Visible", "False", "False"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Class) + " " + c.Property);
        const script::Adapter::Global* global = script::GlobalAdapter().FindGlobal(c.Class);
        ASSERT_NE(global, nullptr);
        EXPECT_EQ(global->EntryKind, script::Adapter::Global::gkClass);
        TObject* object = SameText(c.Object, "Data") ? &Data : Object(c.Object);
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->ClassInfo().InheritsFromName(c.Class)) << object->ClassName();

        const AnsiString member = AnsiString(c.Object) + "." + c.Property;
        const AnsiString write = c.Value ? member + " := " + c.Value + "; " : AnsiString();
        EXPECT_EQ(Run(write + "Emit(" + member + ")"), c.Expected);
        if (c.Native) {
            EXPECT_EQ(c.Native(*object), c.Expected);
            continue;
        }
        AnsiString name = c.Property;
        ASSERT_TRUE(KXResolvePropPath(object, name));
        Variant typed;
        ASSERT_TRUE(KXGetPropValue(object, name, typed));
        // The type information gives a Boolean as its ordinal.
        if (GetPropInfo(*object, name)->PropType == &TypeInfo::Boolean()) typed = typed.AsInteger() != 0;
        EXPECT_EQ(VarToStr(typed), c.Expected);
    }
    // The coordinates are script properties of every view, in whole screen pixels.
    EXPECT_EQ(Run("Memo1.spLeft := 40; Memo1.spHeight := 21; Emit(Memo1.spLeft); Emit(Memo1.spHeight)"),
              "40|21");
    EXPECT_EQ(Memo->GetspCoord(kxciLeft), 40);
    EXPECT_EQ(Memo->GetspCoord(kxciHeight), 21);
}

// A published Boolean is a Boolean to scripts, read through a report object, the report or a
// data source: `not` is logical and it equals True.
TEST_F(ScriptBinding, PublishedBooleansAreBooleans) {
    EXPECT_EQ(Run("Calc1.IsCurrency := True; Emit(Calc1.IsCurrency = True); Emit(not Calc1.IsCurrency);"
                  "if not Calc1.IsCurrency then Emit('wrong')"),
              "True|False");
    EXPECT_EQ(Run("CurReport.StoreInDFM := True; Emit(CurReport.StoreInDFM = True); Emit(not "
                  "CurReport.StoreInDFM)"),
              "True|False");
    EXPECT_EQ(Run("Data.Visible := True; Emit(Data.Visible = True); Emit(not Data.Visible)"), "True|False");
    EXPECT_EQ(Run("Memo1.Visible := False; Emit(Memo1.Visible); Emit(Memo1.Visible or True)"), "False|True");
}

TEST_F(ScriptBinding, MembersCallTheObjects) {
    EXPECT_EQ(Run("Emit(Page1.FindObject('memo1') = Memo1); Emit(Page1.FindObject('none') = nil)"),
              "True|True");
    EXPECT_EQ(
        Run("Master1.Next; Master1.Next; Emit(Data.RecordNo); Master1.Prior; Emit(Data.FieldValue('Qty'));"
            "Master1.First; Emit(Data.RecordNo); Emit(Data.Eof); Data.Last; Emit(Data.Active);"
            "Emit(Data.FieldIsNull('Qty')); Emit(Data.IsBlobField('Qty'))"),
        "2|20|0|False|True|False|False");
    EXPECT_EQ(Run("Data.Next; Data.Next; Data.Next; Emit(Data.Eof)"), "True");
    EXPECT_EQ(Run("m := TKXMemoView.Create; m.spWidth := 30; Emit(m.spWidth); m.Free", "var m: TObject;\r\n"),
              "30");
    Run("Page1.ChangePaper(9, 2100, 2970, 15, kxpoLandscape)");
    EXPECT_EQ(Page->PageOrientation, 1);
    EXPECT_NO_THROW(Run("Dialog1.Close; Calc1.Reset; Child1.Next")); // the child band has no data source
}

// The band answers with the objects the build put on it and with its counters.
TEST_F(ScriptBinding, BandsShowTheirObjectsAndCounters) {
    Master->Objects = {Memo, static_cast<TKXView*>(Report->FindObject("Calc1"))};
    Master->RowNo = 4;
    Master->LineNo = 7;
    Master->Columns = 2;
    EXPECT_EQ(Run("Emit(Master1.Objects[0] = Memo1); Emit(Master1.Objects[1] = Calc1);"
                  "Master1.Objects[0].spWidth := 33; Emit(Memo1.spWidth)"),
              "True|True|33");
    EXPECT_EQ(Run("Emit(Master1.RowNo); Emit(Master1.RowCount); Emit(Master1.Columns);"
                  "Emit(Master1.CurrentColumn); Emit(Master1.Dataset.RecordNo)"),
              "4|7|2|1|0");
    Master->Objects.clear();
    EXPECT_THROW(Run("Emit(Master1.Objects[0])"), Exception);
}

// The report's own properties: the blank-row state and the print offsets in screen pixels.
TEST_F(ScriptBinding, ReportPropertiesReadAndWrite) {
    Report->mmPrintOffsetLeft = 25400; // an inch
    Report->AppendingBlankFlag = true;
    EXPECT_EQ(Run("Emit(CurReport.SpPrintOffsetLeft); Emit(CurReport.SPPRINTOFFSETTOP);"
                  "Emit(CurReport.AppendBlanking)"),
              "96|0|True");
    Run("CurReport.spPrintOffsetTop := 48; CurReport.SPPRINTOFFSETLEFT := -10");
    EXPECT_EQ(Report->mmPrintOffsetTop, 12700);
    EXPECT_EQ(Report->mmPrintOffsetLeft, KXFromUnits(kxutScreenPixels, -10));
    Report->AppendingBlankFlag = false;
    EXPECT_EQ(Run("Emit(CurReport.AppendBlanking)"), "False");
    EXPECT_THROW(Run("CurReport.AppendBlanking := True"), Exception);
    EXPECT_FALSE(Report->AppendingBlankFlag);
}

// A 24-bit bitmap `width` pixels wide and one high, stored with `pixelsPerMetre`.
AnsiString WriteBitmap(const QTemporaryDir& dir, int width, int pixelsPerMetre) {
    const int row = (width * 3 + 3) / 4 * 4;
    QByteArray bytes(54 + row, '\0');
    auto put = [&](int at, uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, uint32_t(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, 1, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, uint32_t(row), 4);
    put(38, uint32_t(pixelsPerMetre), 4);
    put(42, uint32_t(pixelsPerMetre), 4);
    const QString path = dir.filePath("wide.bmp");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path.toStdString();
}

TEST_F(ScriptBinding, PicturesLoadFromFilesOrClear) {
    QTemporaryDir dir;
    const AnsiString file = WriteBitmap(dir, 400, 7800); // 200 dpi
    Run("Page1.LoadFromFile('" + file + "'); Picture1.LoadFromFile('" + file + "')");
    EXPECT_EQ(Page->BackPicture().Width(), 400);
    EXPECT_EQ(Page->BackPictureWidth, 192);
    auto* picture = static_cast<TKXPictureView*>(Object("Picture1"));
    EXPECT_EQ(picture->Picture().Width(), 400);

    Run("Picture1.Assign(Page1.BackPicture)"); // a copy of another picture
    EXPECT_EQ(picture->Picture().Width(), 400);
    EXPECT_NE(picture->Picture().Graphic(), Page->BackPicture().Graphic());

    Run("Page1.LoadFromFile(''); Picture1.LoadFromFile('" + file + ".missing')");
    EXPECT_EQ(Page->BackPicture().Graphic(), nullptr);
    EXPECT_EQ(picture->Picture().Graphic(), nullptr);
}

// A picture loads once from a field the dictionary knows, and keeps its own data field.
TEST_F(ScriptBinding, PicturesLoadFromANamedField) {
    QTemporaryDir dir;
    const AnsiString file = WriteBitmap(dir, 4, 3780);
    auto* picture = static_cast<TKXPictureView*>(Object("Picture1"));
    picture->Picture().LoadFromFile(file);
    Report->Dictionary().AddFieldCache("Photo", &Data, "Pic");
    AnsiString askedField;
    Data.NullTestHook = [&](const AnsiString& field, bool& isNull) {
        askedField = picture->DataFieldName;
        isNull = field == "Pic";
    };

    Run("Picture1.AssignBlobFieldName('Unknown')");
    EXPECT_NE(picture->Picture().Graphic(), nullptr); // nothing found, nothing happens

    Run("Picture1.AssignBlobFieldName('Photo')"); // a null field empties the picture
    EXPECT_EQ(picture->Picture().Graphic(), nullptr);
    EXPECT_EQ(askedField, "Pic");
    EXPECT_EQ(picture->DataFieldDataset, nullptr);
    EXPECT_TRUE(picture->DataFieldName.empty());

    // A failing load reaches the script and still gives the picture its own field back.
    Data.NullTestHook = [](const AnsiString&, bool&) { throw EDatabaseError("Field 'Pic' not found"); };
    EXPECT_THROW(Run("Picture1.AssignBlobFieldName('Photo')"), EDatabaseError);
    EXPECT_EQ(Program->LastError().Message, "Field 'Pic' not found");
    EXPECT_EQ(picture->DataFieldDataset, nullptr);
    EXPECT_TRUE(picture->DataFieldName.empty());
}

// Events bound from the objects' tables run the script routines and hand back what the routines
// set or return.
TEST_F(ScriptBinding, EventsWriteTheirArgumentsBack) {
    Program->SetSource("function MasterRec(var aRePrintCount: Integer): Integer;\r\n"
                       "begin Result := 2 end;\r\n"
                       "procedure DetailRec(var aRePrintCount: Integer);\r\n"
                       "begin aRePrintCount := aRePrintCount + 3 end;\r\n"
                       "procedure PictureClick(Sender: TObject; Button: TMouseButton; Shift: TShiftState; "
                       "var Modified: Boolean);\r\n"
                       "begin Modified := Sender = Picture1 end;\r\n"
                       "procedure PageStart(PageNo: Integer);\r\n"
                       "begin Emit(PageNo) end;\r\n"
                       "procedure MemoUrl(Sender: TObject);\r\n"
                       "begin Emit(Sender = Memo1) end;\r\n"
                       "begin end.\r\n");
    Program->Compile();
    auto* detail = static_cast<TKXBand*>(Object("Detail1"));
    auto* picture = static_cast<TKXPictureView*>(Object("Picture1"));
    Master->GetScriptEvents().SetValue("OnBeforePrintRecord", Variant("MasterRec"));
    detail->GetScriptEvents().SetValue("OnBeforePrintRecord", Variant("DetailRec"));
    picture->GetScriptEvents().SetValue("OnPreviewClick", Variant("PictureClick"));
    Memo->GetScriptEvents().SetValue("OnPreviewClick", Variant("PictureClick"));
    Memo->GetScriptEvents().SetValue("OnPreviewClickUrl", Variant("MemoUrl"));
    Page->GetScriptEvents().SetValue("OnBeginPage", Variant("PageStart"));
    Page->GetScriptEvents().SetValue("OnEndPage", Variant("PageStart"));
    TKXScriptHandlerList handlers;
    for (TKXPersistent* object : std::initializer_list<TKXPersistent*>{Master, detail, picture, Memo, Page})
        object->BindScriptEvents(handlers, *Program);
    ASSERT_EQ(handlers.size(), 7u);

    int count = 1;
    Master->OnBeforePrintRecord(Master, count);
    EXPECT_EQ(count, 2);
    detail->OnBeforePrintRecord(detail, count);
    EXPECT_EQ(count, 5);
    bool modified = false;
    picture->OnPreviewClick(picture, 0, 0, modified);
    EXPECT_TRUE(modified);
    ASSERT_TRUE(Memo->OnPreviewClick && Memo->OnPreviewClickUrl);
    Memo->OnPreviewClick(Memo, 0, 0, modified);
    EXPECT_FALSE(modified);
    Memo->OnPreviewClickUrl(Memo);
    Page->OnBeginPage(4);
    Page->OnEndPage(5);
    EXPECT_EQ(Log, (std::vector<AnsiString>{"True", "4", "5"}));
}

// What layouts do in their handlers, fired here as the page engine fires them: the memo's text
// and font set before it prints, a band hidden by a field's value, a sum kept in a script
// variable and shown by the summary, and the margins changed before the page is formed.
TEST_F(ScriptBinding, HandlersChangeObjectsBeforeTheyPrint) {
    Program->SetSource("var Total: Integer;\r\n"
                       "procedure Page1Activate(Sender: TObject);\r\n"
                       "begin Page1.spMarginLeft := 40; Total := 0 end;\r\n"
                       "procedure Memo1BeforePrint(Sender: TObject);\r\n"
                       "begin\r\n"
                       "  Memo1.Memo := 'Qty ' + IntToStr(Data.FieldValue('Qty'));\r\n"
                       "  Memo1.Font.Size := 14; Memo1.Font.Style := [fsBold];\r\n"
                       "  Master1.Visible := Data.FieldValue('Qty') < 25;\r\n"
                       "  Total := Total + Data.FieldValue('Qty')\r\n"
                       "end;\r\n"
                       "procedure Sum1BeforePrint(Sender: TObject);\r\n"
                       "begin Calc1.Memo := 'Total ' + IntToStr(Total) end;\r\n"
                       "begin end.\r\n");
    Program->Compile();
    auto* summary = static_cast<TKXCustomMemoView*>(Object("Calc1"));
    Page->GetScriptEvents().SetValue("OnActivate", Variant("Page1Activate"));
    Memo->GetScriptEvents().SetValue("OnBeforePrint", Variant("Memo1BeforePrint"));
    summary->GetScriptEvents().SetValue("OnBeforePrint", Variant("Sum1BeforePrint"));
    TKXScriptHandlerList handlers;
    for (TKXPersistent* object : std::initializer_list<TKXPersistent*>{Page, Memo, summary})
        object->BindScriptEvents(handlers, *Program);
    ASSERT_EQ(handlers.size(), 3u);

    Page->OnActivate(Page);
    EXPECT_EQ(Page->GetspValue(kxpmMarginLeft), 40);
    std::vector<bool> shown;
    for (Data.First(); !Data.Eof(); Data.Next()) {
        Memo->OnBeforePrint(Memo);
        shown.push_back(Master->Visible);
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Memo->Memo().Text(), "Qty 30\r\n");
    EXPECT_EQ(Memo->Font().Size(), 14);
    EXPECT_TRUE(Memo->Font().Style().Contains(fsBold));
    summary->OnBeforePrint(summary);
    EXPECT_EQ(summary->Memo().Text(), "Total 60\r\n");
}

// Bad scripts end in an error that names the place, never in a crash; the objects stay usable.
TEST_F(ScriptBinding, BadScriptsEndInErrorsWithTheirPosition) {
    struct Case {
        const char* Body;
        int Code; // of the script error, or of the last error for a native one
    };
    const Case cases[] = {
        {"Page1.ChangePaper(1, 2)", script::ecNotEnoughParams},
        {"Emit(Page1.FindObject('a', 'b'))", script::ecTooManyParams},
        {"Memo1.spLeft := 'wide'", script::ecNative},
        {"Master1.LinesPerPage := 'many'", script::ecNative},
        {"Page1.FindObject('none').spLeft := 1", script::ecNilObject},
        {"Emit(Master1.Objects[0])", script::ecNative},
        {"Data.FieldValue", script::ecNotEnoughParams},
        {"Picture1.Assign(Data)", script::ecNative},
        {"Picture1.Assign(3)", script::ecNative},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        EXPECT_THROW(Run(c.Body), Exception);
        EXPECT_EQ(Program->LastError().Code, c.Code);
        EXPECT_GE(Program->LastError().Position, 6); // after "begin\r\n"
    }
    EXPECT_EQ(Run("Emit(Memo1.spLeft)"), "0");
}

TEST_F(ScriptBinding, EndlessRecursionIsAScriptError) {
    Program->SetSource("procedure Again(n: Integer); begin Again(n + 1) end;\r\nbegin Again(0) end.\r\n");
    Program->Compile();
    try {
        Program->RunMain();
        FAIL() << "no error";
    } catch (const script::EScriptError& error) {
        EXPECT_EQ(error.Code(), script::ecStackOverflow);
        EXPECT_GE(error.Position(), 0);
    }
}

// A script global still holding a report object after the report freed it gets an error.
TEST_F(ScriptBinding, AFreedObjectIsAScriptError) {
    Program->SetSource("var Kept: TObject;\r\n"
                       "procedure Keep; begin Kept := Memo1 end;\r\n"
                       "procedure Use; begin Emit(Kept.spLeft) end;\r\n"
                       "begin end.\r\n");
    Program->Compile();
    std::vector<Variant> none;
    Program->CallRoutine("Report", "Keep", none);
    Program->CallRoutine("Report", "Use", none);
    Report->Pages().Clear();
    try {
        Program->CallRoutine("Report", "Use", none);
        FAIL() << "no error";
    } catch (const script::EScriptError& error) {
        EXPECT_EQ(error.Code(), script::ecNilObject);
        EXPECT_EQ(error.Message(), KX_ANSI("对象已经释放"));
        EXPECT_GT(error.Position(), 0);
    }
    EXPECT_EQ(Log, std::vector<AnsiString>{"0"});
}

// A report object a script makes and leaves lying goes when the script is compiled again; one
// the script put on a page stays with the page, and one it freed is not freed twice.
TEST_F(ScriptBinding, ObjectsAScriptMakesGoUnlessPlaced) {
    std::vector<TObject*> made;
    const auto names = Program->OnGetValue;
    Program->OnGetValue = [&](script::Program& program, std::string_view name, Variant& value,
                              script::ScriptArgs& args, bool& done) {
        if (!SameText(name, "Keep")) return names(program, name, value, args, done);
        made.push_back(args.Arg(0).AsObject());
        done = true;
    };
    Program->SetSource("var m: TObject;\r\nbegin\r\n"
                       "m := TKXMemoView.Create; Keep(m);\r\n"
                       "m := TKXMemoView.Create; Keep(m); m.ParentPage := Page1;\r\n"
                       "m := TKXMemoView.Create; Keep(m); m.Free\r\nend.\r\n");
    Program->Compile();
    Program->RunMain();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(KXObjectState(made[0]), kxosLive);
    EXPECT_EQ(KXObjectState(made[2]), kxosFreed);
    Program->Compile();
    EXPECT_EQ(KXObjectState(made[0]), kxosFreed);
    ASSERT_EQ(KXObjectState(made[1]), kxosLive);
    EXPECT_EQ(static_cast<TKXView*>(made[1])->Page(), Page);
}

// Takes what the desktop is asked to open instead of opening it.
class TOpened : public QObject {
    Q_OBJECT
  public:
    std::vector<std::string> Urls;
    Q_INVOKABLE void Open(const QUrl& url) { Urls.push_back(url.toString().toStdString()); }
};

// ShellExecute opens a file that exists, as given or in the folder given, or an address with a
// scheme; a name that is neither opens nothing rather than a guessed web address.
TEST_F(ScriptBinding, ShellExecuteOpensFilesAndAddresses) {
    QTemporaryDir dir;
    QFile file(dir.filePath("notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const AnsiString folder = dir.path().toStdString();
    TOpened opened;
    for (const char* scheme : {"file", "http", "https", "mailto"})
        QDesktopServices::setUrlHandler(scheme, &opened, "Open");
    struct Case {
        AnsiString File, Folder;
        std::string Opened; // empty: nothing opens
    };
    const Case cases[] = {
        {"notes.txt", folder, QUrl::fromLocalFile(dir.filePath("notes.txt")).toString().toStdString()},
        {folder + "/notes.txt", "", QUrl::fromLocalFile(dir.filePath("notes.txt")).toString().toStdString()},
        {"https://example.org/a?b=1", "", "https://example.org/a?b=1"},
        {"mailto:desk@example.org", "", "mailto:desk@example.org"},
        {"missing.txt", folder, ""},
        {"", folder, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        opened.Urls.clear();
        Run("ShellExecute(0, 'open', '" + c.File + "', '', '" + c.Folder + "', SW_RESTORE)");
        EXPECT_EQ(opened.Urls, c.Opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Opened});
    }
    for (const char* scheme : {"file", "http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST_F(ScriptBinding, MemberAccessReachesComponentsAndNamesResolveToTheReport) {
    EXPECT_EQ(Object("self"), Report.get());
    EXPECT_EQ(Object("KXCurReport"), Report.get());
    EXPECT_EQ(Object("dialog1"), Report->Pages().Pages(1));
    Variant value;
    EXPECT_FALSE(KXScriptObjectByName(*Report, "Nothing", value));
    // A plain value is no object: the report does not answer member access on it.
    script::ScriptArgs args;
    args.Obj = Variant(5);
    EXPECT_FALSE(KXScriptGetMember("Text", args, value));
    // Another component answers with its owned component of that name.
    TComponent owner;
    auto* part = new TComponent(&owner);
    part->SetName("Part");
    args.Obj = Variant::FromObject(&owner);
    args.ObjectKind = script::ObjKind::Object;
    ASSERT_TRUE(KXScriptGetMember("part", args, value));
    EXPECT_EQ(value.AsObject(), part);
}

// The script's main block hands the report procedures to call when its pages begin and end.
class ScriptedBuild : public BuildTest {};

TEST_F(ScriptedBuild, MainBlockAssignsTheReportsBeginAndEnd) {
    BindScripts();
    AddTable("Items", {"Name"}, {{Variant("Tea")}, {Variant("Rice")}});
    AddBand<TKXBandMasterData>("Data", 0, 10000)->SetDataSetName("Items");
    AddMemo("Memo1", 0, 0, 50000, 10000, "[Items.Name]");
    SetScript({"procedure Starting(Sender: TObject);", "begin Emit('begin ' + Sender.ClassName) end;",
               "procedure Ending(Sender: TObject);", "begin Emit('end ' + IntToStr(_KX_TotalPages)) end;",
               "begin", "  CurReport.OnScriptBeginReport := Starting;",
               "  CurReport.OnScriptEndReport := Ending;", "end."});
    std::vector<AnsiString> log;
    Report->OnScriptGetValue = [&](std::string_view name, Variant&, script::ScriptArgs& args, bool& done) {
        done = SameText(name, "Emit");
        if (done) log.push_back(VarToStr(args.Arg(0)));
    };
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_EQ(log, (std::vector<AnsiString>{"begin TKXReport", "end 1"}));
    EXPECT_FALSE(Report->OnScriptBeginReport);
    EXPECT_FALSE(Report->OnScriptEndReport);
}

// A build that ends with an error frees the objects its script made and left lying, as
// compiling again would; one the script put on a page goes with the page, once.
TEST_F(ScriptedBuild, AFailedBuildFreesWhatItsScriptMade) {
    BindScripts();
    AddTable("Items", {"Name"}, {{Variant("Tea")}});
    AddBand<TKXBandMasterData>("Data", 0, 10000)->SetDataSetName("Items");
    AddMemo("Memo1", 0, 0, 50000, 10000, "[Items.Name]");
    SetScript({"var m: TObject;", "begin", "  m := TKXMemoView.Create; Keep(m);",
               "  m := TKXMemoView.Create; Keep(m); m.ParentPage := Page1;",
               "  raise Exception.Create('no build today');", "end."});
    std::vector<TObject*> made;
    Report->OnScriptGetValue = [&](std::string_view name, Variant&, script::ScriptArgs& args, bool& done) {
        done = SameText(name, "Keep");
        if (done) made.push_back(args.Arg(0).AsObject());
    };
    std::vector<AnsiString> shown;
    Report->OnShowError = [&](const AnsiString& text) { shown.push_back(text); };
    EXPECT_FALSE(Report->PrepareReport());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("no build today"), AnsiString::npos) << shown[0];
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(KXObjectState(made[0]), kxosFreed);
    EXPECT_EQ(KXObjectState(made[1]), kxosFreed); // the page went with the layout read back
}

} // namespace

#include "script_binding_test.moc"
