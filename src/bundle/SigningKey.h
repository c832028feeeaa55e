#pragma once

#include "util/Expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

using EVP_PKEY = struct evp_pkey_st;

namespace tokala::bundle {

// An Ed25519 key pair (OpenSSL), the developer's signing identity.
class SigningKey final
{
public:
    static constexpr qsizetype publicKeyBytes = 32;
    static constexpr qsizetype signatureBytes = 64;
    // Longer PEM text is refused unread; an Ed25519 key takes about 120 bytes.
    static constexpr qsizetype maxPemBytes = 64 * 1024;

    [[nodiscard]] static Expected<SigningKey, QString> generate();
    // A private key in PEM (PKCS #8, as `openssl genpkey -algorithm ed25519` writes it). An
    // encrypted key, another algorithm or broken text fails; nothing is ever asked on a terminal.
    [[nodiscard]] static Expected<SigningKey, QString> fromPrivatePem(QByteArrayView pem);

    SigningKey(SigningKey &&) noexcept;
    SigningKey &operator=(SigningKey &&) noexcept;
    ~SigningKey();
    Q_DISABLE_COPY(SigningKey)

    // The private key in unencrypted PEM (PKCS #8); keep it out of reach (mode 0600).
    [[nodiscard]] QByteArray privatePem() const;
    // The raw 32-byte public key.
    [[nodiscard]] QByteArray publicKey() const;
    // The 64-byte signature of `message`; empty if OpenSSL fails.
    [[nodiscard]] QByteArray sign(QByteArrayView message) const;

    // Whether OpenSSL takes `publicKey` as a raw Ed25519 public key (it checks the length only;
    // a point off the curve shows when a signature is checked).
    [[nodiscard]] static bool isValidPublicKey(QByteArrayView publicKey);
    // Whether `signature` is `message` signed by the key whose raw public key is `publicKey`.
    [[nodiscard]] static bool verify(
        QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature);
    // The developer identity a public key stands for: the lower-case hex SHA-256 of its raw bytes
    // (64 characters); empty unless `publicKey` is 32 bytes long.
    [[nodiscard]] static QString fingerprint(QByteArrayView publicKey);

    // Frees what OpenSSL keeps for the calling thread (its error queue and the like). A pool
    // thread that checked signatures calls it before it goes back to the pool: otherwise that
    // state is freed only when the thread ends, which at exit may come after OpenSSL's own
    // clean-up, and is then lost.
    static void releaseThreadState();

private:
    struct KeyDeleter final {
        void operator()(EVP_PKEY *key) const;
    };
    explicit SigningKey(EVP_PKEY *key);

    std::unique_ptr<EVP_PKEY, KeyDeleter> m_key;
};

} // namespace tokala::bundle
