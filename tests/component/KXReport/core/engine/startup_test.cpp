#include "core/engine/startup.h"

#include "core/base/application.h"
#include "core/base/object_factory.h"
#include "core/base/registries.h"
#include "core/base/variables.h"
#include "core/expr/text_tables.h"
#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "platform/script/program.h"

#include "platform/graphics/canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// What a started engine offers: the process values, the function library with its texts, the
// script library and report binding, the object factories and the printer.
void ExpectStarted() {
    EXPECT_TRUE(KXClassStarted());
    ASSERT_NE(KXApplicationInstance, nullptr);
    ASSERT_NE(KXGlobalVariables, nullptr);
    ASSERT_NE(KXDialogForm, nullptr);
    EXPECT_EQ(FindGlobalComponent("KXDialogForm"), KXDialogForm);
    EXPECT_EQ(KXFunctionLibraryCount(), 1);
    EXPECT_FALSE(KXTextTables().Categories[0].empty());
    EXPECT_NE(KXCreateObject(kxtcMemo, {}), nullptr);
    EXPECT_NE(KXCreateBand(kxbtChild), nullptr);

    script::Program program;
    AnsiString emitted;
    program.OnGetValue = [&](script::Program&, std::string_view name, Variant& value,
                             script::ScriptArgs& args, bool& done) {
        if (!SameText(name, "Emit")) return;
        emitted = VarToStr(args.Arg(0));
        value = Variant();
        done = true;
    };
    program.SetSource("begin Emit(Length('abc') + kxbtChild) end.");
    program.RunMain();
    EXPECT_EQ(emitted, "19");

    TKXReport report;
    EXPECT_NE(report.Pages().AddReportPage(), nullptr);
}

void ExpectStopped() {
    EXPECT_FALSE(KXClassStarted());
    EXPECT_EQ(KXApplicationInstance, nullptr);
    EXPECT_EQ(KXGlobalVariables, nullptr);
    EXPECT_EQ(KXDialogForm, nullptr);
    EXPECT_EQ(FindGlobalComponent("KXDialogForm"), nullptr);
    EXPECT_EQ(KXFunctionLibraryCount(), 0);
    EXPECT_TRUE(KXTextTables().Categories[0].empty());
    EXPECT_TRUE(KXExtendFormPath.empty());
}

// The process as the library left it after loading: static construction made none of the
// engine's values. Tests run before this one in the same process may have started the engine,
// so the check runs in a fresh process of this program that runs nothing else.
TEST(EngineStartup, NothingExistsBeforeTheStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ExpectStopped();
            KXClassShutdown(); // a stop without a start does nothing
            ExpectStopped();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EngineStartup, StartsAndStopsTwiceInOneProcess) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        KXClassStartup();
        ExpectStarted();
        KXClassShutdown();
        ExpectStopped();
    }
}

TEST(EngineStartup, ASecondStartChangesNothing) {
    KXClassStartup();
    TKXApplication* application = KXApplicationInstance;
    KXGlobalVariables->SetValue("Kept", Variant(1));
    KXClassStartup();
    EXPECT_EQ(KXApplicationInstance, application);
    EXPECT_EQ(KXGlobalVariables->GetValue("Kept").AsInteger(), 1);
    EXPECT_EQ(KXFunctionLibraryCount(), 1);
    KXClassShutdown();
    ExpectStopped();
}

// The stop frees the bitmaps all bands share in the designer; after a new start a band makes
// them again and draws its checkerboard as before.
TEST(EngineStartup, BandsDrawAgainAfterARestart) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        KXClassStartup();
        const std::unique_ptr<TKXCustomView> band = KXCreateBand(kxbtMasterData);
        auto& view = static_cast<TKXView&>(*band);
        view.SetspBounds(0, 0, 100, 40);
        QImage image(120, 60, QImage::Format_RGB32);
        image.fill(Qt::black);
        TCanvas canvas(&image);
        view.Draw(canvas);
        EXPECT_EQ(image.pixel(10, 20), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(11, 20), qRgb(192, 192, 192));
        KXClassShutdown();
    }
}

} // namespace
