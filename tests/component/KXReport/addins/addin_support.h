#pragma once
// What the add-in tests share: the add-in classes registered once, as the library's start
// registers them, and a fixture section read after a common object record.
#include "addins/addins.h"
#include "core/objects/report_view.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

inline void RegisterAddInsOnce() {
    static const bool registered = [] {
        KXRegisterAddIns();
        return true;
    }();
    (void)registered;
}

inline std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(KX_TEST_FIXTURES) + "/addins/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << "missing fixture " << name;
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The common object record of `view` as it stands, followed by the fixture's section.
inline std::string RecordWithSection(TKXReportView& view, const std::string& fixture) {
    TMemoryStream stream;
    view.TKXReportView::SaveToStream(stream);
    std::string bytes(size_t(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.Read(bytes.data(), stream.Size());
    return bytes + ReadFixture(fixture);
}

inline void LoadBytes(TKXView& view, const std::string& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    view.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size()) << "the section was not read to its end";
}

inline std::string SavedBytes(TKXView& view) {
    TMemoryStream stream;
    view.SaveToStream(stream);
    std::string bytes(size_t(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.Read(bytes.data(), stream.Size());
    return bytes;
}
