// Damaged layouts: a small valid layout cut after every byte, and thousands of random changes to
// it, either load or fail with one of the runtime's exceptions, and in both cases leave a report
// whose objects all sit on its pages and which saves and loads again.
#include "component/KXReport/core/report/report_stream_support.h"

#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>
#include <random>

namespace {

class ReportStreamBadInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterStreamClasses();
        FValid = FileBytes(std::string(KX_TEST_FIXTURES) + "/report_stream/minimal.kxf");
        ASSERT_GT(FValid.size(), 1000u);
    }
    std::string FValid;
};

void ExpectConsistent(TKXReport& report) {
    for (int i = 0; i < report.Pages().Count(); ++i) {
        TKXCustomPage* page = report.Pages().Pages(i);
        ASSERT_EQ(page->OwnerReport(), &report);
        for (int j = 0; j < page->Count(); ++j) {
            ASSERT_EQ(page->Objects(j)->Page(), page);
            ASSERT_EQ(page->Objects(j)->Report(), report.ViewReport());
        }
    }
}

// False when the bytes did not load. Any failure must be an exception of the runtime's classes
// that leaves the report empty.
bool LoadSoundly(const std::string& bytes) {
    TKXReport report;
    BoxRecorder boxes;
    bool loaded = true;
    try {
        LoadBytes(report, bytes);
    } catch (const Exception&) {
        loaded = false;
        EXPECT_EQ(report.Pages().Count(), 0);
    }
    ExpectConsistent(report);
    DumpReport(report);
    const std::string saved = SaveBytes(report);
    TKXReport again;
    EXPECT_NO_THROW(LoadBytes(again, saved));
    EXPECT_EQ(ObjectNames(again), ObjectNames(report));
    return loaded;
}

TEST_F(ReportStreamBadInputTest, LayoutCutAfterEveryByte) {
    int loaded = 0;
    for (size_t length = 0; length < FValid.size(); ++length) {
        SCOPED_TRACE(length);
        loaded += LoadSoundly(FValid.substr(0, length));
        if (HasFatalFailure() || testing::Test::HasFailure()) return;
    }
    // Cuts inside the header or a record fail; cuts between the records of the page data load
    // what came before them.
    EXPECT_GT(loaded, 10);
    EXPECT_LT(loaded, int(FValid.size()) / 2);
}

TEST_F(ReportStreamBadInputTest, RandomChangesToALayout) {
    std::mt19937 random(20051);
    const uint8_t special[] = {0, 1, 0x7F, 0x80, 0xFE, 0xFF};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = FValid;
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = char(special[random() % sizeof(special)]);
                break;
            case 1:
                bytes.erase(at, 1 + random() % 8);
                break;
            case 2:
                bytes.insert(at, 1, char(random()));
                break;
            default:
                bytes[at] = char(random());
            }
        }
        SCOPED_TRACE(round);
        LoadSoundly(bytes);
        if (testing::Test::HasFailure()) return;
    }
}

} // namespace
