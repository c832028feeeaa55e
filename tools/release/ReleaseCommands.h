#pragma once

#include <QString>
#include <QStringList>

namespace tokala::release {

// What the command line asked for, already split into its parts.
struct ReleaseOptions final {
    QString key; // --key: the private key's PEM file
    QString version; // --version: dotted numbers
    QString notes; // --notes
    QString urlBase; // --url-base: "https://…" or "{packages}"
    bool force = false; // --force: replace an existing package
    QStringList arguments; // the positional arguments after the command's name
};

// The subcommands of tokala-release. Each returns the exit status: 0 on success, 1 when the
// work failed (the reason went to stderr), 2 when the command line was wrong.
namespace ReleaseCommands {

[[nodiscard]] int keygen(const ReleaseOptions &options);
[[nodiscard]] int sign(const ReleaseOptions &options);
[[nodiscard]] int verify(const ReleaseOptions &options);
[[nodiscard]] int identity(const ReleaseOptions &options);
// Prints the manifest text that signing covers, to see what a signature failure is about.
[[nodiscard]] int manifest(const ReleaseOptions &options);
[[nodiscard]] int pack(const ReleaseOptions &options);

} // namespace ReleaseCommands

} // namespace tokala::release
