// Object and page records whose own part is random bytes load or raise the runtime's errors,
// and never crash or read past their stream.
#include "component/KXReport/core/printer/printer_fixture.h"
#include "core/base/object_factory.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "page_doubles.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>
#include <random>

namespace {

class RecordGarbageTest : public FakePrintersTest {
  protected:
    void SetUp() override {
        FakePrintersTest::SetUp();
        Install({Printer("Office", {9}, {{2100, 2970}})});
        KXRegisterBandClasses();
        KXRegisterPictureClasses();
    }
};

std::string Garbage(std::mt19937& random, size_t size) {
    std::string bytes(size, '\0');
    for (char& ch : bytes)
        ch = char(random());
    return bytes;
}

// Loads `record` into the object or page made by `make`; any runtime error is fine.
template <class Make> void LoadSurvives(const std::string& record, Make make) {
    TMemoryStream stream;
    stream.WriteBuffer(record.data(), int64_t(record.size()));
    stream.SetPosition(0);
    auto object = make();
    try {
        object->LoadFromStream(stream);
    } catch (const Exception&) {
    }
    EXPECT_LE(stream.Position(), stream.Size());
}

TEST_F(RecordGarbageTest, ObjectSectionsOfRandomBytes) {
    std::mt19937 random(1113);
    for (uint8_t code : {1, 2, 6, 7, 50, 60, 61, 64}) {
        // The common part of a real record, then the object's own part in random bytes.
        std::string common;
        if (code != 7) {
            TMemoryStream stream;
            const std::unique_ptr<TKXCustomView> object = KXCreateObject(code, {});
            dynamic_cast<TKXReportView&>(*object).TKXReportView::SaveToStream(stream);
            common = StreamBytes(stream);
        }
        for (int i = 0; i < 200; ++i) {
            const std::string record = common + Garbage(random, random() % 120);
            LoadSurvives(record, [code] {
                std::unique_ptr<TKXCustomView> object = KXCreateObject(code, {});
                return std::unique_ptr<TKXView>(static_cast<TKXView*>(object.release()));
            });
        }
    }
}

TEST_F(RecordGarbageTest, PageRecordsOfRandomBytes) {
    std::mt19937 random(1113);
    FakePageReport report;
    for (int i = 0; i < 300; ++i) {
        std::string record = Garbage(random, random() % 160);
        if (record.size() >= 2) record[1] = 0; // small versions, so that more fields are read
        LoadSurvives(record,
                     [&] { return std::make_unique<TKXReportPage>(&report, 9, 2100, 2970, 0xFFFF, 0); });
        LoadSurvives(record, [&] { return std::make_unique<TKXDialogPage>(&report); });
    }
}

} // namespace
