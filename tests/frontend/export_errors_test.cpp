// What reaches a Qt host through the three exports when the layouts cannot be read: the
// product's words, naming the key or the database file, instead of the driver's.
#include "host_fixture.h"

#include "core/base/resource_manager.h"
#include "core/engine/startup.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "support/expect_raises.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kxtest;

namespace {

// Tests steer the exports through the global GConnect_SYS, which they may repoint freely because
// TearDown restores it.
class ExportErrorsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { KXClassStartup(); }
    // The global outlives the test body, so without this it would keep pointing at the destroyed
    // local `gone`.
    void TearDown() override { GConnect_SYS = &FHost.System; }

    TestHost FHost;
    RunnerLog FLog;
    // Declared after FLog because members are built in declaration order and this one is built
    // from the log.
    RecordingRunners FRunners{FLog};
};

TEST_F(ExportErrorsTest, AnUnreadableSystemDatabaseIsNamedByEveryExport) {
    QTemporaryDir dir;
    // The folder "gone" is never made; SQLite can create a missing file but not its folder, so
    // opening fails.
    const AnsiString missing = cp936::FromUnicode(QDir(dir.path()).filePath("gone/system.db"));
    TADOConnection gone;
    gone.SetConnectionString("Provider=SQLite;Data Source=" + missing);
    struct Case {
        const char* Name;
        TADOConnection* Connection;
        AnsiString Message;
    };
    // With no connection there is no path to name, so that message carries the key "books"
    // instead.
    const Case cases[] = {
        {"no connection", nullptr, Format(KXLoadText(47837), {"books"})},
        {"no database file", &gone, Format(KXLoadText(47836), {missing})},
    };
    const std::pair<const char*, std::function<bool()>> exports[] = {
        {"PrintForReturn", [&] { return FHost.PrintForReturn(nullptr, "books", nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"AutoPrintByName",
         [&] { return FHost.AutoPrintByName(nullptr, "books", "list", nullptr, nullptr, nullptr, nullptr, nullptr, true); }},
        {"PrintForGrid", [&] { return FHost.PrintForGrid(nullptr, "books", "", nullptr, nullptr, true); }},
    };
    for (const Case& c : cases)
        for (const auto& [name, call] : exports) {
            SCOPED_TRACE(std::string(c.Name) + ", " + name);
            GConnect_SYS = c.Connection;
            ExpectRaises<EDatabaseError>([&] { call(); }, c.Message);
        }
    // The log is not cleared between calls, so this one check covers all six (two cases by three
    // exports): none reached a runner.
    EXPECT_TRUE(FLog.Calls.empty());
}

} // namespace
