// The add-in objects' stream sections: read from fixtures written from the field tables, the
// settings come back, and saving writes the same bytes again.
#include "addin_support.h"
#include "addins/barcode/barcode_view.h"
#include "addins/checkbox/checkbox_view.h"
#include "addins/ole/ole_view.h"
#include "core/base/object_factory.h"

#include <gtest/gtest.h>

TEST(AddInStreams, SectionsRoundTripByteForByte) {
    RegisterAddInsOnce();
    struct Case {
        const char* ClassName;
        const char* Fixture;
    };
    for (const Case& c :
         {Case{"TKXAsBarCodeView", "barcode_v1.bin"}, Case{"TKXCheckBoxView", "checkbox_v0.bin"},
          Case{"TKXOLEView", "ole_empty.bin"}, Case{"TKXOLEView", "ole_dib.bin"}}) {
        SCOPED_TRACE(c.Fixture);
        const std::unique_ptr<TKXCustomView> created = KXCreateObject(100, c.ClassName);
        auto& view = dynamic_cast<TKXReportView&>(*created);
        const std::string bytes = RecordWithSection(view, c.Fixture);
        LoadBytes(view, bytes);
        EXPECT_EQ(SavedBytes(view), bytes);
    }
}

TEST(AddInStreams, BarcodeSettingsComeBack) {
    TKXAsBarCodeView view;
    view.BarInfo().Bar().Color = 0x00FF00; // not stored: a loaded object is white again
    LoadBytes(view, RecordWithSection(view, "barcode_v1.bin"));
    const TKXAsBarCodeInfo& info = view.BarInfo();
    EXPECT_FALSE(info.ShowText);
    EXPECT_EQ(info.Bar().Modul, 2);
    EXPECT_DOUBLE_EQ(info.Bar().Ratio, 2.5);
    EXPECT_EQ(info.Bar().Typ, bcCode39);
    EXPECT_TRUE(info.Bar().Checksum);
    EXPECT_EQ(info.Bar().CheckSumMethod, csmNone);
    EXPECT_EQ(info.Angle(), kxat180);
    EXPECT_EQ(info.Bar().Angle(), 180);
    EXPECT_EQ(info.Bar().ColorBar, 0x000080);
    EXPECT_EQ(info.Bar().Color, 0xFFFFFF);
    EXPECT_EQ(info.TextFont().Name(), "Courier New");
    EXPECT_EQ(info.TextFont().Height(), -16);
    EXPECT_EQ(info.TextFont().Color(), 0x0000FF);
}

// A version 0 section has no font record: the text font stays Arial 9.
TEST(AddInStreams, BarcodeVersionZeroKeepsTheDefaultFont) {
    TKXAsBarCodeView view;
    LoadBytes(view, RecordWithSection(view, "barcode_v0.bin"));
    EXPECT_EQ(view.BarInfo().Bar().Typ, bcCode39);
    EXPECT_EQ(view.BarInfo().TextFont().Name(), "Arial");
    EXPECT_EQ(view.BarInfo().TextFont().Size(), 9);
    EXPECT_EQ(view.BarInfo().Angle(), kxat180);
}

TEST(AddInStreams, CheckBoxAndOleSettingsComeBack) {
    TKXCheckBoxView check;
    LoadBytes(check, RecordWithSection(check, "checkbox_v0.bin"));
    EXPECT_EQ(check.CheckColor, 0x0000FF);
    EXPECT_EQ(check.CheckStyle, kxcsCheck);

    TKXOLEView empty;
    LoadBytes(empty, RecordWithSection(empty, "ole_empty.bin"));
    EXPECT_EQ(empty.OleContainer().SizeMode, smStretch);
    EXPECT_EQ(empty.PrintType, kxptBitmap);
    EXPECT_FALSE(empty.OleContainer().HasObject());

    TKXOLEView ole;
    LoadBytes(ole, RecordWithSection(ole, "ole_dib.bin"));
    EXPECT_EQ(ole.OleContainer().SizeMode, smScale);
    ASSERT_TRUE(ole.OleContainer().HasObject());
    EXPECT_EQ(ole.OleContainer().Extent(), (TSize{1693, 846}));
    ASSERT_NE(ole.OleContainer().Presentation(), nullptr);
    EXPECT_EQ(ole.OleContainer().Presentation()->Width(), 64);
}

// A cleared object stores "no object" and reads back empty.
TEST(AddInStreams, ClearedOleObjectStoresNoObject) {
    TKXOLEView ole;
    LoadBytes(ole, RecordWithSection(ole, "ole_dib.bin"));
    ole.OleContainer().DestroyObject();
    const std::string saved = SavedBytes(ole);
    EXPECT_EQ(saved.back(), '\0');
    TKXOLEView again;
    LoadBytes(again, saved);
    EXPECT_FALSE(again.OleContainer().HasObject());
}

// A saved form with a wrong signature, or one that claims more bytes than the stream holds, is
// refused with a clear error and leaves the object as it was.
TEST(AddInStreams, DamagedOleObjectIsRefused) {
    TKXOLEView ole;
    const std::string good = RecordWithSection(ole, "ole_dib.bin");
    const size_t form = good.size() - ReadFixture("ole_dib.bin").size() + 5;
    std::string badSignature = good, cutShort = good.substr(0, good.size() - 100);
    badSignature[form] = 'X';
    for (const std::string& bytes : {badSignature, cutShort}) {
        TKXOLEView view;
        TMemoryStream stream;
        stream.Write(bytes.data(), int64_t(bytes.size()));
        stream.SetPosition(0);
        EXPECT_THROW(view.LoadFromStream(stream), EOleError);
        EXPECT_FALSE(view.OleContainer().HasObject());
    }
}
