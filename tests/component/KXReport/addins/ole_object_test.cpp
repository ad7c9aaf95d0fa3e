// The OLE object: its document's stored picture placed by each size mode, an empty object's
// placeholder only while designing, and the editor applying its copy only on Close.
#include "addin_support.h"
#include "addins/ole/ole_form.h"
#include "addins/ole/ole_view.h"
#include "core/report/report.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/codepage.h"
#include "platform/script/adapter.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The object with the fixture's document: a 64 x 32 pixel picture, red left, blue right.
void LoadDocument(TKXOLEView& view) {
    LoadBytes(view, RecordWithSection(view, "ole_dib.bin"));
}

// The object 100 x 100 pixels at (20, 20) drawn on a white picture at 96 dpi.
QImage Drawn(TKXOLEView& view) {
    view.CornerMarks = false;
    view.SetspBounds(20, 20, 100, 100);
    QImage image(140, 140, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    view.Draw(canvas);
    return image;
}

bool Red(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}
bool Blue(QRgb pixel) {
    return qBlue(pixel) > 200 && qRed(pixel) < 80 && qGreen(pixel) < 80;
}
bool White(QRgb pixel) {
    return qGray(pixel) > 240;
}

} // namespace

// Each size mode places the 64 x 32 picture in the 100 x 100 rectangle at (20, 20): the drawn
// picture is red in its left half, blue in its right half, and white around it.
TEST(OleObject, SizeModesPlaceThePicture) {
    struct Case {
        TSizeMode Mode;
        QRect Target;
    };
    const Case cases[] = {
        {smClip, {20, 20, 64, 32}},      {smCenter, {38, 54, 64, 32}},   {smScale, {20, 45, 100, 50}},
        {smStretch, {20, 20, 100, 100}}, {smAutoSize, {20, 20, 64, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        TKXOLEView view;
        LoadDocument(view);
        view.OleContainer().SizeMode = c.Mode;
        const QImage image = Drawn(view);
        image.save(QString("/tmp/kx_ole_mode_%1.png").arg(int(c.Mode)));
        const QRect& t = c.Target;
        EXPECT_TRUE(Red(image.pixel(t.left() + 3, t.center().y())));
        EXPECT_TRUE(Blue(image.pixel(t.right() - 3, t.center().y())));
        if (t.top() > 22) EXPECT_TRUE(White(image.pixel(t.center().x(), t.top() - 3)));
        if (t.right() < 117) EXPECT_TRUE(White(image.pixel(t.right() + 3, t.center().y())));
    }
}

// A picture larger than the rectangle shows its top-left part, cut at the rectangle.
TEST(OleObject, ClipModeCutsALargePicture) {
    TKXOLEView view;
    LoadDocument(view);
    view.OleContainer().SizeMode = smClip;
    view.CornerMarks = false;
    view.SetspBounds(20, 20, 40, 20);
    QImage image(100, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    view.Draw(canvas);
    EXPECT_TRUE(Red(image.pixel(50, 30)));
    EXPECT_TRUE(White(image.pixel(61, 30)));
    EXPECT_TRUE(White(image.pixel(30, 41)));
}

// An empty object shows "[OLE]" and the empty glyph while designing, nothing in preview.
TEST(OleObject, EmptyObjectShowsAPlaceholderOnlyWhileDesigning) {
    TKXReport report;
    auto* view = new TKXOLEView;
    view->SetParentPage(report.Pages().AddReportPage());
    auto ink = [](const QImage& image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    report.State = 0;
    EXPECT_GT(ink(Drawn(*view)), 20);
    report.State = 2;
    EXPECT_EQ(ink(Drawn(*view)), 0);
}

// The editor works on a copy: Close puts the copy back into the object, the window's close box
// leaves the object as it was. Insert explains that there is no document server.
TEST(OleObject, EditorAppliesOnlyOnClose) {
    for (bool closeButton : {true, false}) {
        SCOPED_TRACE(closeButton ? "Close" : "close box");
        TKXOLEView view;
        LoadDocument(view);
        QString message;
        PushModalAnswer([&](QDialog& dialog) {
            auto& form = dynamic_cast<TKXOleForm&>(dialog);
            EXPECT_TRUE(form.Container().HasObject());
            PushModalAnswer([&](QDialog& box) {
                message = static_cast<QMessageBox&>(box).text();
                return mrOk;
            });
            QPushButton* insert = nullptr;
            QPushButton* close = nullptr;
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                if (button->text().contains("(&I)")) insert = button;
                if (button->text().contains("(&C)")) close = button;
            }
            EXPECT_TRUE(insert && close);
            if (!insert || !close) return mrCancel;
            QTest::mouseClick(insert, Qt::LeftButton);
            form.Container().DestroyObject(); // what an edit would change
            if (closeButton)
                QTest::mouseClick(close, Qt::LeftButton);
            else
                dialog.close();
            return mrCancel;
        });
        view.ShowEditor();
        EXPECT_EQ(PendingModalAnswers(), 0);
        EXPECT_TRUE(message.contains("OLE"));
        EXPECT_EQ(view.OleContainer().HasObject(), !closeButton);
    }
}

// What scripts reach: the size-mode constants, LoadFromFile embedding an existing file (a
// picture file shows as itself) or emptying the object for a missing one, and LoadFromOle
// copying another container's document.
TEST(OleObject, ScriptMethods) {
    RegisterAddInsOnce();
    script::Adapter& adapter = script::GlobalAdapter();
    const auto* constant = adapter.FindGlobal("smStretch", "Kalvexitronia");
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->Value.AsInteger(), 3);
    const TClassInfo& cls = TKXOLEView::StaticClassInfo();
    const auto* loadFromFile = adapter.FindMember(cls, script::MemberKind::Get, "LoadFromFile");
    const auto* loadFromOle = adapter.FindMember(cls, script::MemberKind::Get, "LoadFromOle");
    ASSERT_TRUE(loadFromFile && loadFromOle);

    QTemporaryDir dir;
    const QString picture = dir.filePath("picture.png");
    QImage image(48, 24, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    TKXOLEView view;
    auto call = [&](const script::AdapterFunction& function, const Variant& argument) {
        script::ScriptArgs args;
        args.Obj = Variant::FromObject(&view);
        args.ObjectKind = script::ObjKind::Object;
        args.Values = {argument};
        Variant result;
        function.Get(result, args);
    };
    call(*loadFromFile, Variant(cp936::FromUnicode(picture)));
    ASSERT_TRUE(view.OleContainer().HasObject());
    EXPECT_EQ(view.OleContainer().Extent(), (TSize{1270, 635}));
    call(*loadFromFile, Variant(cp936::FromUnicode(dir.filePath("missing.png"))));
    EXPECT_FALSE(view.OleContainer().HasObject());

    TKXOLEView other;
    LoadDocument(other);
    call(*loadFromOle, Variant::FromObject(&other.OleContainer()));
    EXPECT_EQ(view.OleContainer().Document(), other.OleContainer().Document());
}
