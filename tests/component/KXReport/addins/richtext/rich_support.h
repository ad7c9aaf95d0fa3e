#pragma once
// What the rich-text tests share: the fixtures under fixtures/addins/richtext.
#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>

#include <string>

inline QByteArray RichFixture(const std::string& name) {
    QFile file(QString::fromStdString(std::string(KX_TEST_FIXTURES) + "/addins/richtext/" + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "missing fixture " << name;
    return file.readAll();
}
