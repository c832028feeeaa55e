/*
 * Holds an OpenSSL Ed25519 key and turns it into PEM text, raw public-key bytes and signatures.
 * Static helpers check a raw public key, verify a signature and derive a fingerprint without
 * needing a SigningKey. Every OpenSSL object is held by a unique_ptr with its matching free call,
 * so each early return releases it. When an OpenSSL call fails, takeOpenSslError drains the error
 * queue, either into a message or discarded, so the error does not linger for a later check on the
 * same thread.
 */
#include "bundle/SigningKey.h"

#include <QCryptographicHash>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace tokala::bundle {

namespace {

struct BioDeleter final {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct MdContextDeleter final {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct PkeyDeleter final {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// OpenSSL's most recent error as text, for the developer; clears its error queue either way so
// that a later, unrelated check does not pick it up.
QString takeOpenSslError()
{
    // ERR_error_string_n truncates the text to fit the 256-byte buffer and ends it with a NUL.
    const unsigned long code = ERR_peek_last_error();
    QString text;
    if (code != 0) {
        char buffer[256] = {};
        ERR_error_string_n(code, buffer, sizeof buffer);
        text = QString::fromLatin1(buffer);
    }
    ERR_clear_error();
    return text;
}

// Refuses every passphrase request, so that an encrypted key fails at once instead of OpenSSL
// asking on the terminal.
int noPassphrase(char *, int, int, void *)
{
    // A negative length tells OpenSSL the passphrase callback failed.
    return -1;
}

bool isEd25519(const EVP_PKEY *key)
{
    return EVP_PKEY_get_id(key) == EVP_PKEY_ED25519;
}

} // namespace

// The header sees EVP_PKEY only as an incomplete type, so the free call is made here, where
// OpenSSL's declarations are visible.
void SigningKey::KeyDeleter::operator()(EVP_PKEY *key) const
{
    EVP_PKEY_free(key);
}

SigningKey::SigningKey(EVP_PKEY *key)
    : m_key(key)
{ }

SigningKey::SigningKey(SigningKey &&) noexcept = default;
SigningKey &SigningKey::operator=(SigningKey &&) noexcept = default;
SigningKey::~SigningKey() = default;

Expected<SigningKey, QString> SigningKey::generate()
{
    // A null library context and property string select OpenSSL's defaults; the new SigningKey
    // owns the returned key.
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (key == nullptr)
        return unexpected(QStringLiteral("无法生成 Ed25519 密钥：%1").arg(takeOpenSslError()));
    return SigningKey(key);
}

Expected<SigningKey, QString> SigningKey::fromPrivatePem(QByteArrayView pem)
{
    // Checking the bound first also keeps the size within the int that BIO_new_mem_buf takes.
    if (pem.size() > maxPemBytes)
        return unexpected(QStringLiteral("私钥文件太大"));
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return unexpected(QStringLiteral("无法读取私钥：%1").arg(takeOpenSslError()));
    // The callback makes an encrypted PEM fail at once instead of prompting.
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
    if (!key)
        return unexpected(
            QStringLiteral("读不出私钥（需要未加密的 PEM）：%1").arg(takeOpenSslError()));
    // Any other key type the PEM reader accepts, such as RSA, is refused here and freed by the
    // Pkey holder.
    if (!isEd25519(key.get()))
        return unexpected(QStringLiteral("私钥不是 Ed25519 密钥"));
    // release() hands ownership over, so the Pkey holder does not free the key.
    return SigningKey(key.release());
}

QByteArray SigningKey::privatePem() const
{
    // A null cipher and no passphrase write the key unencrypted, as PKCS #8.
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio
        || PEM_write_bio_PrivateKey(bio.get(), m_key.get(), nullptr, nullptr, 0, nullptr, nullptr)
            != 1) {
        takeOpenSslError();
        return {};
    }
    char *data = nullptr;
    // data points into the BIO's buffer, which the QByteArray copies before the BIO is freed on
    // return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

QByteArray SigningKey::publicKey() const
{
    QByteArray raw(publicKeyBytes, Qt::Uninitialized);
    // size is in and out: the buffer size going in and the key length coming out; any length but
    // 32 counts as failure.
    size_t size = static_cast<size_t>(raw.size());
    if (EVP_PKEY_get_raw_public_key(
            m_key.get(), reinterpret_cast<unsigned char *>(raw.data()), &size)
            != 1
        || size != static_cast<size_t>(publicKeyBytes)) {
        takeOpenSslError();
        return {};
    }
    return raw;
}

QByteArray SigningKey::sign(QByteArrayView message) const
{
    MdContext context(EVP_MD_CTX_new());
    QByteArray signature(signatureBytes, Qt::Uninitialized);
    size_t size = static_cast<size_t>(signature.size());
    // Ed25519 signs the whole message in one EVP_DigestSign call with no separate digest, hence
    // the null digest type in the init.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
               reinterpret_cast<const unsigned char *>(message.data()),
               static_cast<size_t>(message.size()))
            != 1
        || size != static_cast<size_t>(signatureBytes)) {
        takeOpenSslError();
        return {};
    }
    return signature;
}

bool SigningKey::isValidPublicKey(QByteArrayView publicKey)
{
    // A wrong length fails without touching OpenSSL.
    if (publicKey.size() != publicKeyBytes)
        return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
        reinterpret_cast<const unsigned char *>(publicKey.data()),
        static_cast<size_t>(publicKey.size())));
    if (!key)
        takeOpenSslError();
    return key != nullptr;
}

bool SigningKey::verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature)
{
    // The length checks come first, so malformed input returns false before any OpenSSL object is
    // made.
    if (publicKey.size() != publicKeyBytes || signature.size() != signatureBytes)
        return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
        reinterpret_cast<const unsigned char *>(publicKey.data()),
        static_cast<size_t>(publicKey.size())));
    MdContext context(EVP_MD_CTX_new());
    // Any failure along the chain makes the result false, including a null key for a rejected
    // public key and a signature that does not match.
    const bool valid = key && context
        && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(),
               reinterpret_cast<const unsigned char *>(signature.data()),
               static_cast<size_t>(signature.size()),
               reinterpret_cast<const unsigned char *>(message.data()),
               static_cast<size_t>(message.size()))
            == 1;
    if (!valid)
        takeOpenSslError();
    return valid;
}

QString SigningKey::fingerprint(QByteArrayView publicKey)
{
    if (publicKey.size() != publicKeyBytes)
        return {};
    // toHex gives lower-case digits, 64 of them for the 32-byte digest.
    return QString::fromLatin1(
        QCryptographicHash::hash(publicKey, QCryptographicHash::Sha256).toHex());
}

void SigningKey::releaseThreadState()
{
    // Frees the calling thread's OpenSSL state now rather than at thread exit.
    OPENSSL_thread_stop();
}

} // namespace tokala::bundle
