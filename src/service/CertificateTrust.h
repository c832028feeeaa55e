#pragma once

#include <QString>

class QUrl;

namespace tokala::CertificateTrust {

inline constexpr char certificateFileVariable[] = "SSL_CERT_FILE";
// A bundle of every public authority is about 200 KiB; anything far larger is not one.
inline constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

// Trusts, for every TLS connection of this process, the certificate authorities in the PEM file
// that SSL_CERT_FILE names, beside the system's own, as OpenSSL's tools do. This is how a test
// service on 127.0.0.1 with its own authority, or a company's proxy, is reached without root.
// A missing, odd (not a regular file, too large) or certificate-free file changes nothing and
// is reported in the log. Returns how many certificates were added.
int trustCertificatesFromEnvironment();

// Called before every request: the first time an https address is asked for, applies
// trustCertificatesFromEnvironment(). Reading and parsing a system-wide bundle costs about
// 100 ms of CPU and loads OpenSSL, which a session that never speaks TLS (a service on
// 127.0.0.1 over plain HTTP) should not pay at start. Main thread only, as every request is.
void prepareFor(const QUrl &url);

// The same for a given file.
int trustCertificatesFrom(const QString &path);

} // namespace tokala::CertificateTrust
