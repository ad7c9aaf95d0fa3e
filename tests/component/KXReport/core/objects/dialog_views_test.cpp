/*
 * Saves and reloads dialog component records, and draws, names and moves dialog objects. The
 * record tests work on memory streams alone and compare the stream's position with its size, so a
 * field read too much or too little shows up. The remaining tests use KXDialogForm, so their
 * fixture starts the class library before a test and shuts it down afterwards. Results are read
 * back as properties or as single pixels of an image.
 */
#include "core/objects/dialog_views.h"

#include "core/base/application.h"
#include "core/base/stream_io.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/streams.h"
#include "view_doubles.h"
#include "core/engine/startup.h"

#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

struct DialogsStarted : testing::Test {
    void SetUp() override { KXClassStartup(); }
    // Painting a control shows the hidden form; the next test gets a fresh one.
    void TearDown() override { KXClassShutdown(); }
};

TEST(DialogComponentRecord, DesignAndPreparedFormsRoundTrip) {
    for (bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "design");
        TKXDialogComponent source;
        source.PreparedForm = prepared;
        source.SetName("ADOQuery1");
        source.SetspBounds(5, 6, 28, 28);
        source.SetInContainer(true);
        source.ParentControl = "Panel1";
        source.GetScriptEvents().SetValue("OnClick", Variant("P"));
        TMemoryStream stream;
        source.SaveToStream(stream);
        // Two bytes, then the event name and its script, both counted as two bytes plus their
        // characters: 2 + 9 + 3 = 14. The whole record is therefore 60 bytes in design form and 45
        // in prepared form, which leaves the events out.
        const int64_t eventBytes = 2 + (2 + 7) + (2 + 1);
        EXPECT_EQ(stream.Size(),
                  2 + 2 + 16 + 4 + 1 + (2 + 9) + 1 + (prepared ? 0 : eventBytes + 1) + (2 + 6));

        stream.SetPosition(0);
        TKXDialogComponent copy;
        copy.PreparedForm = prepared;
        copy.LoadFromStream(stream);
        EXPECT_EQ(stream.Position(), stream.Size());
        EXPECT_EQ(copy.Name(), "ADOQuery1");
        EXPECT_EQ(copy.GetspCoord(kxciTop), 6);
        EXPECT_TRUE(copy.GetInContainer());
        EXPECT_EQ(copy.ParentControl, "Panel1");
        EXPECT_EQ(copy.HasScriptEvents(), !prepared);
    }
}

TEST(DialogComponentRecord, OlderVersionsStopEarlier) {
    // These records end before the parent control's name, and version 1 holds one word more than
    // version 0. The loader has to branch on the version word, or it would read past the end.
    for (uint16_t version : {0, 1}) {
        SCOPED_TRACE(version);
        TMemoryStream stream;
        KXWriteWord(stream, version);
        KXWriteWord(stream, 0);
        for (int i = 0; i < 4; ++i)
            KXWriteInteger(stream, 1000);
        KXWriteLongWord(stream, 0);
        KXWriteByte(stream, 0);
        KXWriteString(stream, "Old");
        KXWriteBoolean(stream, false);
        if (version >= 1) KXWriteWord(stream, 0);
        stream.SetPosition(0);
        TKXDialogComponent view;
        view.LoadFromStream(stream);
        EXPECT_EQ(stream.Position(), stream.Size());
        EXPECT_FALSE(view.Visible);
        EXPECT_EQ(view.ParentControl, "");
    }
}

TEST_F(DialogsStarted, ComponentDrawsAsA28PixelGlyph) {
    TKXDialogComponent view;
    view.SetspBounds(10, 10, 5, 5);
    int w = 0, h = 0;
    view.GetDefaultSize(w, h);
    EXPECT_EQ(w, 28);
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    view.Draw(canvas);
    // Drawing replaced the 5 by 5 bounds, so the component now covers pixels 10 to 37 both ways:
    // (36, 30) lies inside it and (50, 50) outside.
    EXPECT_EQ(view.GetspCoord(kxciWidth), 28);
    EXPECT_EQ(QColorToColor(image.pixelColor(36, 30)), ColorToRGB(clBtnFace)); // beside the glyph
    EXPECT_EQ(image.pixel(22, 17), qRgb(0, 0, 128)); // the library glyph at left + 2, top + 2
    EXPECT_EQ(QColorToColor(image.pixelColor(50, 50)), clWhite);
}

TEST_F(DialogsStarted, UniqueNamesAvoidComponentsOfTheHiddenForm) {
    FakeReport report;
    FakePage page(&report);
    TComponent owned(KXDialogForm);
    // Differs in case from the generated "Query1" and sits on the form, not on the page, so the
    // name search must ignore case and look in both places.
    owned.SetName("QUERY1");
    TKXDialogComponent view;
    view.BaseName = "Query";
    view.SetParentPage(&page);
    EXPECT_EQ(view.Name(), "Query2");
}

struct LabelControl : TKXDialogControl {
    LabelControl() { SetControl(new QLabel("x")); }
};

TEST_F(DialogsStarted, ControlsSizeTheirWidgetAndDrawIt) {
    LabelControl control;
    ASSERT_NE(control.Control(), nullptr);
    // The label was created without a parent, so it must have been put on the hidden form by now.
    EXPECT_EQ(control.Control()->parentWidget(), KXDialogForm->Widget());
    control.SetspBounds(5, 5, 30, 20);
    EXPECT_EQ(control.Control()->width(), 30);
    EXPECT_EQ(control.Control()->height(), 20);

    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    TCanvas canvas(&image);
    control.Draw(canvas);
    EXPECT_NE(QColorToColor(image.pixelColor(20, 15)), clRed);
    EXPECT_EQ(QColorToColor(image.pixelColor(50, 50)), clRed);

    Variant value;
    script::ScriptArgs none;
    EXPECT_FALSE(control.GetPropValue(&control, "MEMO", none, value)) << "only published properties";
}

TEST_F(DialogsStarted, MovingAContainerMovesItsChildren) {
    struct Panel : LabelControl {
        bool IsContainer() const override { return true; }
    };
    FakeReport report;
    FakeDesigner designer;
    report.OpenDesigner = &designer;
    FakePage page(&report);
    Panel panel;
    panel.SetParentPage(&page);
    panel.SetName("Panel1");
    LabelControl child;
    child.SetParentPage(&page);
    // The child is tied to its container by name only, and the match ignores case. Moving the
    // panel by 15 takes the child from 20 to 35.
    child.ParentControl = "panel1";
    child.SetspBounds(20, 20, 10, 10);
    panel.SetZoomedCoord(kxciLeft, 15);
    EXPECT_EQ(child.GetspCoord(kxciLeft), 35);
}

} // namespace
