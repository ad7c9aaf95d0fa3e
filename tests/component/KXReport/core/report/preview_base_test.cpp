/*
 * Checks that preview options start from fixed defaults, are copied by value through Assign and
 * SetOptions, and can be read by a dotted property path.
 */
#include "core/report/preview_base.h"
#include "support/idle_windows.h"

#include "core/base/prop_access.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

namespace {

using SamplePreview = TKXIdlePreview;

TEST(PreviewOptions, DefaultsAndAssign) {
    TKXPreviewOptions options;
    EXPECT_EQ(options.RulerUnit, kxutScreenPixels);
    EXPECT_FALSE(options.RulerVisible);
    EXPECT_FALSE(options.DrawBorder);
    EXPECT_EQ(options.BorderPen()->Color(), clBlue);
    EXPECT_EQ(options.BorderPen()->Style(), psDash);
    EXPECT_EQ(options.BorderPen()->Width(), 1);

    // Each value set here differs from its default, so a field that Assign skipped would show
    // below; the pen's width is copied, not its pointer.
    TKXPreviewOptions source;
    ASSERT_TRUE(KXSetPropValue(&source, "RulerUnit", Variant("kxutMillimeters")));
    source.RulerVisible = true;
    source.DrawBorder = true;
    source.BorderPen()->SetWidth(3);
    options.Assign(&source);
    EXPECT_EQ(options.RulerUnit, kxutMillimeters);
    EXPECT_TRUE(options.RulerVisible);
    EXPECT_TRUE(options.DrawBorder);
    EXPECT_EQ(options.BorderPen()->Width(), 3);
    EXPECT_NE(options.BorderPen(), source.BorderPen());

    // An object of an unrelated class must raise a conversion error, not be ignored.
    TPen pen;
    EXPECT_THROW(options.Assign(&pen), EConvertError);
}

// The local options are destroyed before the preview, so a kept pointer would dangle.
TEST(CustomPreview, OptionsArePublishedAndCopiedOnAssignment) {
    SamplePreview preview;
    TKXPreviewOptions options;
    options.DrawBorder = true;
    preview.SetOptions(&options);
    EXPECT_TRUE(preview.Options()->DrawBorder);
    EXPECT_NE(preview.Options(), &options);

    // The path is resolved first, then the same two variables serve the lookup; true reads back as
    // 1.
    TObject* object = &preview;
    AnsiString name = "Options.DrawBorder";
    ASSERT_TRUE(KXResolvePropPath(object, name));
    Variant value;
    ASSERT_TRUE(KXGetPropValue(object, name, value));
    EXPECT_EQ(value.AsInteger(), 1);
    preview.BuildCancelled(); // the one operation with a body: it does nothing
}

} // namespace
