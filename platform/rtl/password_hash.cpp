/*
 * Derives a salted digest from a password, packs it with its parameters into one text, and checks
 * an answer by deriving again. KXCheckPassword takes the iteration count and salt from the stored
 * text, then compares the two digests byte by byte.
 */
#include "platform/rtl/password_hash.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace {

constexpr char Scheme[] = "pbkdf2-sha256";
// Written into each new hash and read back from it, so changing this leaves existing hashes
// checkable.
constexpr int Iterations = 20000;
// A multiple of 4, because the salt is filled as 32-bit words.
constexpr int SaltBytes = 16;

// Compares without stopping at the first difference.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

QByteArray KXPbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // The suffix is the block number 1 as four big-endian bytes, as PBKDF2 requires.
    mac.addData(salt + QByteArray::fromHex("00000001"));
    QByteArray block = mac.result();
    QByteArray result = block;
    // Starts at 1 because the first round is already in `result`; a count of 1 skips the loop.
    for (int i = 1; i < iterations; ++i) {
        // Clears the message but keeps the password as key.
        mac.reset();
        mac.addData(block);
        block = mac.result();
        for (qsizetype j = 0; j < result.size(); ++j)
            result[j] = char(result[j] ^ block[j]);
    }
    return result;
}

QString KXHashPassword(const QString& password) {
    QByteArray salt(SaltBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), SaltBytes / 4);
    const QByteArray digest = KXPbkdf2Sha256(password.toUtf8(), salt, Iterations);
    return QString("%1$%2$%3$%4")
        .arg(Scheme)
        .arg(Iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(digest.toHex()));
}

bool KXIsPasswordHash(const QString& stored) {
    return stored.startsWith(QString(Scheme) + "$") && stored.split('$').size() == 4;
}

bool KXCheckPassword(const QString& answer, const QString& stored) {
    if (!KXIsPasswordHash(stored)) return false;
    const QStringList parts = stored.split('$');
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // Bounded before deriving, since the work grows with this stored number.
    if (!ok || iterations < 1 || iterations > 10'000'000) return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray digest = QByteArray::fromHex(parts[3].toLatin1());
    // A SHA-256 digest is 32 bytes, or 64 hex digits.
    if (salt.isEmpty() || digest.size() != 32) return false;
    return SameBytes(KXPbkdf2Sha256(answer.toUtf8(), salt, iterations), digest);
}
