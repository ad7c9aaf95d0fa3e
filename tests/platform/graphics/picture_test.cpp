/*
 * Puts pictures through a round trip from file to TPicture and back, and checks that graphic
 * classes are chosen by the leading bytes or by the extension. Fixture bytes are the yardstick: a
 * graphic that was loaded and not changed must save exactly what it was loaded from. The last
 * tests follow the graphic a picture holds, which accessors and Assign replace, so a pointer taken
 * earlier is not used after the next replacement.
 */
#include "platform/graphics/picture.h"

#include "picture_fixtures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

#include <QDir>
#include <fstream>
#include <gtest/gtest.h>

using namespace picture_fixtures;

namespace {

AnsiString FixturePath(const std::string& name) {
    return AnsiString(KX_TEST_FIXTURES) + "/graphics/" + name;
}

// Binary mode keeps line ends untranslated; a file that can't be opened gives an empty string, so
// a copy that was not written shows up as a difference from its fixture.
AnsiString FileBytes(const AnsiString& path) {
    std::ifstream file(path, std::ios::binary);
    return AnsiString(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST(PictureFile, LoadsByExtensionAndSavesTheSameBytes) {
    struct Case {
        const char* File;
        const char* Class;
        int Width;
    } cases[] = {{"bmp24.bmp", "TBitmap", 3},
                 {"gray16x8.jpg", "TJPEGImage", 16},
                 {"two_images.ico", "TIcon", 32},
                 {"shapes.emf", "TMetafile", 100},
                 {"shapes.wmf", "TMetafile", 100}};
    // Paths travel as code page 936 strings, so Qt's Unicode temp path is converted here and
    // converted back for each QDir call.
    const AnsiString folder = cp936::FromUnicode(QDir::tempPath()) + "/kx_picture_test";
    QDir().mkpath(cp936::ToUnicode(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TPicture picture;
        picture.LoadFromFile(FixturePath(c.File));
        ASSERT_NE(picture.Graphic(), nullptr);
        EXPECT_EQ(picture.Graphic()->ClassName(), c.Class);
        EXPECT_EQ(picture.Width(), c.Width);
        // The prefix goes in front so that the copy keeps its extension, as in copy_shapes.wmf.
        const AnsiString copy = folder + "/copy_" + c.File;
        picture.SaveToFile(copy);
        EXPECT_EQ(FileBytes(copy), FixtureBytes(c.File));
    }
    QDir(cp936::ToUnicode(folder)).removeRecursively();
}

TEST(PictureFile, UnknownExtensionRaisesAndKeepsThePicture) {
    TPicture picture;
    picture.LoadFromFile(FixturePath("bmp24.bmp"));
    // A plain try is used because the message is checked as well as the type; ADD_FAILURE covers
    // the case where nothing is thrown.
    try {
        picture.LoadFromFile(FixturePath("picture.gif"));
        ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), KX_ANSI("不认识的图片文件扩展名（.gif）。"));
    }
    // The .jpg extension is a known one, so this load gets as far as opening the file. Both
    // failures must leave the bitmap loaded first.
    EXPECT_THROW(picture.LoadFromFile(FixturePath("bmp24.jpg")), EFOpenError); // a missing file
    EXPECT_EQ(picture.Graphic()->ClassName(), "TBitmap");
}

TEST(PictureKinds, RecognisedBySignatureAndByExtension) {
    struct Case {
        const char* Name;
        AnsiString Data;
        // Null means that the data must not be recognised. The 40-byte case stops just before the
        // signature field of an enhanced metafile header, so a plausible first record alone is not
        // enough.
        const TClassInfo* Class;
    } cases[] = {
        {"bitmap", FixtureBytes("bmp24.bmp"), &TBitmap::StaticClassInfo()},
        {"JPEG", FixtureBytes("gray16x8.jpg"), &TJPEGImage::StaticClassInfo()},
        {"icon", FixtureBytes("two_images.ico"), &TIcon::StaticClassInfo()},
        {"enhanced metafile", FixtureBytes("shapes.emf"), &TMetafile::StaticClassInfo()},
        {"placeable metafile", FixtureBytes("shapes.wmf"), &TMetafile::StaticClassInfo()},
        {"GIF", "GIF89a", nullptr},
        {"header record without signature", FixtureBytes("shapes.emf").substr(0, 40), nullptr},
        {"nothing", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GraphicClassOfData(c.Data), c.Class);
        // Two foreign bytes stand before the data, so the check passes only if reading starts at
        // the current position, not at 0, and the position is put back to 2 afterwards.
        TStringStream stream("xy" + c.Data);
        stream.SetPosition(2);
        EXPECT_EQ(GraphicClassOfStream(stream), c.Class);
        EXPECT_EQ(stream.Position(), 2);
    }
    // The extension may come with or without its dot and in either case.
    EXPECT_EQ(GraphicClassOfExtension(".BMP"), &TBitmap::StaticClassInfo());
    EXPECT_EQ(GraphicClassOfExtension("jpeg"), &TJPEGImage::StaticClassInfo());
    EXPECT_EQ(GraphicClassOfExtension(".ico"), &TIcon::StaticClassInfo());
    EXPECT_EQ(GraphicClassOfExtension(".wmf"), &TMetafile::StaticClassInfo());
    EXPECT_EQ(GraphicClassOfExtension(".gif"), nullptr);
}

TEST(PictureKinds, FileDialogFiltersAndExtensions) {
    // A class with one extension gets a single entry; one with several, such as TMetafile, gets a
    // joint "All" entry first. Asking for TGraphic itself gathers the masks of its descendants.
    EXPECT_EQ(GraphicFilter(&TBitmap::StaticClassInfo()), "Bitmaps (*.bmp)|*.bmp");
    EXPECT_EQ(GraphicFilter(&TMetafile::StaticClassInfo()),
              "All (*.emf;*.wmf)|*.emf;*.wmf|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
    EXPECT_EQ(GraphicFileMask(&TGraphic::StaticClassInfo()), "*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf");
    EXPECT_EQ(GraphicExtension(&TBitmap::StaticClassInfo()), "bmp");
    EXPECT_EQ(GraphicExtension(&TIcon::StaticClassInfo()), "ico");
}

TEST(PictureGraphic, AccessorsReplaceAnotherKindWithAnEmptyOne) {
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    picture.LoadFromFile(FixturePath("two_images.ico"));
    TIcon* icon = picture.Icon(); // already an icon: kept
    EXPECT_EQ(icon->Width(), 32);
    // The picture holds an icon, so asking for a bitmap swaps in an empty one, which becomes the
    // picture's graphic.
    TBitmap* bitmap = picture.Bitmap();
    EXPECT_TRUE(bitmap->Empty());
    EXPECT_EQ(picture.Graphic(), bitmap);
    // Counted after the load and the swap, so that only the two size changes below can raise it.
    // How many notifications they send is left open.
    int before = changes;
    bitmap->SetWidth(4);
    bitmap->SetHeight(2);
    EXPECT_GT(changes, before); // the graphic's changes reach the picture
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_TRUE(picture.Metafile()->Empty());
}

TEST(PictureGraphic, AssignCopiesTheGraphicOrEmpties) {
    TBitmap bitmap;
    LoadBytes(bitmap, FixtureBytes("bmp24.bmp"));
    TPicture picture;
    picture.Assign(&bitmap);
    // A different address with the same saved bytes shows that the picture took a copy.
    ASSERT_NE(picture.Graphic(), &bitmap);
    EXPECT_EQ(SavedBytes(*picture.Graphic()), FixtureBytes("bmp24.bmp"));

    TPicture other;
    other.Assign(&picture);
    EXPECT_EQ(other.Graphic()->ClassName(), "TBitmap");
    EXPECT_NE(other.Graphic(), picture.Graphic());

    TBitmap target;
    target.Assign(&other); // a picture assigns its bitmap to a bitmap
    EXPECT_EQ(target.Width(), 3);
    TIcon icon;
    // The picture holds a bitmap, which an icon can't take over.
    EXPECT_THROW(icon.Assign(&other), EConvertError);

    other.Assign(nullptr);
    EXPECT_EQ(other.Graphic(), nullptr);
    // With no graphic the width is 0 rather than an error.
    EXPECT_EQ(other.Width(), 0);
}
