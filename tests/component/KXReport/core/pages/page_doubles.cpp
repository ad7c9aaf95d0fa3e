/*
 * Rebuilds a stored view through the object factory and its own loader, then saves it again to
 * compare bytes.
 */
#include "page_doubles.h"

#include "core/base/object_factory.h"
#include "core/base/stream_io.h"

#include <gtest/gtest.h>

std::unique_ptr<TKXCustomView> LoadObjectFile(const std::string& path, bool roundTrip) {
    TMemoryStream file;
    file.LoadFromFile(path);
    const uint8_t code = KXReadByte(file);
    std::unique_ptr<TKXCustomView> object = KXCreateObject(code, {});
    // A type code the factory does not know gives null, which the caller has to check.
    if (!object) return nullptr;
    auto& view = dynamic_cast<TKXView&>(*object);
    view.LoadFromStream(file);
    EXPECT_EQ(file.Position(), file.Size()) << path;
    TMemoryStream out;
    // The type code is written separately, because the view's own record does not contain it.
    KXWriteByte(out, code);
    view.SaveToStream(out);
    if (roundTrip) {
        EXPECT_EQ(StreamBytes(out), StreamBytes(file)) << path;
    }
    return object;
}
