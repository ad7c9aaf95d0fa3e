// Passwords kept as settings: PBKDF2 against known answers, digests that check the right
// answer only, and stored values that are not digests.
#include "platform/rtl/password_hash.h"

#include <gtest/gtest.h>

TEST(PasswordHash, Pbkdf2MatchesKnownAnswers) {
    EXPECT_EQ(KXPbkdf2Sha256("passwd", "salt", 1).toHex(),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    EXPECT_EQ(KXPbkdf2Sha256("Password", "NaCl", 3).toHex(),
              "2cbf669a7229a97b4823c88db2edc2bc37e84c55a40ea0dd548b22141c820da8");
}

TEST(PasswordHash, DigestsCheckOnlyTheirPasswordAndNeverHoldIt) {
    const QString stored = KXHashPassword("20240601");
    EXPECT_TRUE(KXIsPasswordHash(stored));
    EXPECT_FALSE(stored.contains("20240601"));
    EXPECT_NE(stored, KXHashPassword("20240601")); // a fresh salt each time
    EXPECT_TRUE(KXCheckPassword("20240601", stored));
    for (const char* wrong : {"2024060", "202406010", "", "20240602"})
        EXPECT_FALSE(KXCheckPassword(wrong, stored)) << wrong;
}

TEST(PasswordHash, ValuesThatAreNotDigestsCheckNothing) {
    const QString digest = QString(64, 'a');
    for (const QString& stored :
         {QString(), QString("20240601"), "pbkdf2-sha256$x$00$" + digest, "pbkdf2-sha256$1$$" + digest,
          QString("pbkdf2-sha256$1$00$abcd"), "pbkdf2-sha256$99999999999$00$" + digest}) {
        EXPECT_FALSE(KXCheckPassword("20240601", stored)) << stored.toStdString();
    }
}
