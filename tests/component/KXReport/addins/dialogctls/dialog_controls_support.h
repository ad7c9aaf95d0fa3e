#pragma once
// What the dialog-control tests share: the engine started with the add-ins registered, as the
// library starts, and stored control records read from the fixtures.
#include "../addin_support.h"
#include "addins/dialogctls/dialog_controls.h"
#include "core/engine/startup.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <string>

class DialogControlsTest : public testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        RegisterAddInsOnce();
    }
};

inline std::string ControlFixture(const std::string& name) {
    return ReadFixture("dialogctls/" + name);
}

// Pictures the tests take to be looked at, in the temporary folder's "kx-dialogctls".
inline void SaveShot(const QImage& image, const char* name) {
    const QString folder = QDir::temp().filePath("kx-dialogctls");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/" + name + ".png")) << name;
}
