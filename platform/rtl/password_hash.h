#pragma once
// Passwords kept as settings are stored as salted PBKDF2-HMAC-SHA256 digests, never as they
// were typed: "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>".
#include <QByteArray>
#include <QString>

// The stored form of `password` under a fresh random salt.
QString KXHashPassword(const QString& password);
// True when `answer` is the password behind `stored`; false for an empty or unreadable value.
bool KXCheckPassword(const QString& answer, const QString& stored);
// True when `stored` is a digest made by KXHashPassword (not a password kept as typed).
bool KXIsPasswordHash(const QString& stored);
// PBKDF2-HMAC-SHA256 (RFC 8018), one 32-byte block.
QByteArray KXPbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations);
