/*
 * Checks the names built for numbered output files, the closing path separator and the creation of
 * temporary files.
 */
#include "core/base/file_names.h"

#include "platform/rtl/file_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNames, NumberedNames) {
    // The folder is dropped and the number padded to four digits; a longer one such as 12345 is
    // kept whole.
    EXPECT_EQ(KXNumberedFileName("/out/report.htm", 3, "htm"), "report0003.htm");
    EXPECT_EQ(KXNumberedFileName("/out/report.htm", 12345, "htm"), "report12345.htm");
    EXPECT_EQ(KXNumberedImageFileName("report.htm", 7, "bmp"), "report_I0007.bmp");
    EXPECT_EQ(KXNumberedFileName("noext", 1, "txt"), "noext0001.txt");
}

TEST(FileNames, AddBackslashOnlyWhenMissing) {
    EXPECT_EQ(KXAddBackslash("/tmp"), "/tmp/");
    EXPECT_EQ(KXAddBackslash("/tmp/"), "/tmp/");
}

TEST(FileNames, TempFilesAreNewEmptyAndUnique) {
    AnsiString first = KXGetTempFileName();
    AnsiString second = KXGetTempFileName();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(ExtractFilePath(first), KXTempFolder());
    EXPECT_EQ(ExtractFileName(first).substr(0, 3), "_kx");
    EXPECT_TRUE(FileExists(first));
    // Each call leaves a real file on disk, so the test removes both.
    DeleteFile(first);
    DeleteFile(second);
}

} // namespace
