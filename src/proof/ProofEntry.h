#pragma once

#include <QString>

// The one door into the proof module (tokala_proof.so), which the installer loads only when an
// update is being installed: libarchive and OpenSSL come with it, so a program that never
// installs an update never loads them. Only Qt Core types cross the door, through a function with
// C linkage.
namespace tokala::proof {

inline constexpr char moduleFileName[] = "tokala_proof.so";
inline constexpr char proveFunctionName[] = "tokala_prove_package";

enum class ProofProblem {
    none,
    unpackFailed, // `detail` says why, for the log
    noBundle,
    signatureUnreadable,
    signatureInvalid,
    identityMissing,
    otherDeveloper, // the two identities are in the outcome
};

struct ProofRequest final {
    QString package; // the downloaded zip, its digest already checked
    QString unpackInto; // must not exist yet
    QString runningBundle; // whose signer the new folder must share
};

struct ProofOutcome final {
    ProofProblem problem = ProofProblem::none;
    QString app; // the new application folder, when every proof passed
    QString detail;
    QString runningIdentity;
    QString newIdentity;
};

using ProveFunction = void (*)(const ProofRequest *request, ProofOutcome *outcome);

} // namespace tokala::proof
