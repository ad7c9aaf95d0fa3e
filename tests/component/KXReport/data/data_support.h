#pragma once
// What the data component tests share: the engine started and the data components registered
// once, as the library's start does; the common dialog-object record of an object followed by
// a fixture section; and reading and writing objects through streams.
#include "core/base/application.h"
#include "core/engine/startup.h"
#include "data/data.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

#include <string>

inline void StartDataComponents() {
    static const bool started = [] {
        KXClassStartup();
        KXRegisterDataComponents();
        return true;
    }();
    (void)started;
}

// The object's dialog-object record as it stands, followed by the fixture's section.
inline std::string RecordWithSection(TKXDialogComponent& object, const std::string& fixture) {
    TMemoryStream stream;
    object.TKXDialogComponent::SaveToStream(stream);
    const std::string section = ReadFixtureBytes("data/" + fixture);
    EXPECT_FALSE(section.empty()) << "missing fixture " << fixture;
    return StreamBytes(stream) + section;
}

// Reads the bytes as the report's reader does: the record, then the name and the deferred
// settings once everything is read.
inline void LoadObject(TKXDialogComponent& object, const std::string& bytes) {
    TMemoryStream stream;
    FillStream(stream, bytes);
    object.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size()) << "the section was not read to its end";
    object.NameChanged();
    object.AfterLoad();
}

inline std::string SavedObject(TKXDialogComponent& object) {
    TMemoryStream stream;
    object.SaveToStream(stream);
    return StreamBytes(stream);
}
