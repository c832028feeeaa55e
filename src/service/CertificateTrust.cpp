/*
 * Adds certificate authorities from a PEM file to the process-wide default TLS configuration. The
 * file is read on the first https request or when asked for directly. A read or parse failure is
 * logged, returns 0 and leaves the configuration as it was.
 */
#include "service/CertificateTrust.h"

#include "platform/SafeFile.h"
#include "util/Logging.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

namespace tokala {

int CertificateTrust::trustCertificatesFromEnvironment()
{
    const QString path = qEnvironmentVariable(certificateFileVariable);
    if (path.isEmpty())
        return 0;
    return trustCertificatesFrom(path);
}

void CertificateTrust::prepareFor(const QUrl &url)
{
    static bool applied = false;
    if (applied || url.scheme() != QLatin1String("https"))
        return;
    // The flag is set before the read, so a file that fails to load is not retried on later https
    // requests. Plain http addresses leave the flag unset.
    applied = true;
    trustCertificatesFromEnvironment();
}

int CertificateTrust::trustCertificatesFrom(const QString &path)
{
    const Expected<QByteArray, SafeFile::ReadProblem> text = SafeFile::read(path, maxFileBytes);
    if (!text) {
        qCWarning(lcApp).noquote() << QStringLiteral("读不了证书文件 ") + path;
        return 0;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(*text, QSsl::Pem);
    if (certificates.isEmpty()) {
        qCWarning(lcApp).noquote() << QStringLiteral("证书文件里没有证书：") + path;
        return 0;
    }
    // Starts from the current default and writes it back, so authorities already there stay
    // trusted, including ones added by an earlier call.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return static_cast<int>(certificates.size());
}

} // namespace tokala
