/*
 * Runs the proof steps in a fixed order: unpack, find the single application folder, verify its
 * signature, then compare signers. It stops at the first step that fails and names it as a
 * ProofProblem. A failure returns an outcome with only the problem set, plus the log detail when
 * unpacking failed.
 */
#include "proof/PackageProof.h"

#include "bundle/BundleSignature.h"
#include "bundle/SigningKey.h"
#include "proof/PackageUnpacker.h"

namespace tokala::proof {
namespace {

ProofOutcome failure(ProofProblem problem, QString detail = {})
{
    ProofOutcome outcome;
    outcome.problem = problem;
    outcome.detail = std::move(detail);
    return outcome;
}

ProofOutcome proveFolder(const ProofRequest &request)
{
    if (const Expected<void, QString> done
        = PackageUnpacker::unpack(request.package, request.unpackInto);
        !done)
        return failure(ProofProblem::unpackFailed, done.error());
    const QString app = PackageUnpacker::findBundle(request.unpackInto);
    if (app.isEmpty())
        return failure(ProofProblem::noBundle);

    const Expected<QString, bundle::BundleSignature::Problem> signer
        = bundle::BundleSignature::verify(app);
    if (!signer) {
        // Only an unreadable signature maps to signatureUnreadable, and every other verification
        // problem counts as signatureInvalid.
        return failure(signer.error() == bundle::BundleSignature::Problem::unreadable
                ? ProofProblem::signatureUnreadable
                : ProofProblem::signatureInvalid);
    }
    ProofOutcome outcome;
    outcome.runningIdentity = bundle::BundleSignature::identity(request.runningBundle);
    outcome.newIdentity = *signer;
    // An empty identity on either side never counts as a match, so two empty strings are not the
    // same signer. `app` is set only when both identities are present and equal.
    if (outcome.runningIdentity.isEmpty() || outcome.newIdentity.isEmpty())
        outcome.problem = ProofProblem::identityMissing;
    else if (outcome.runningIdentity != outcome.newIdentity)
        outcome.problem = ProofProblem::otherDeveloper;
    else
        outcome.app = app;
    return outcome;
}

} // namespace

ProofOutcome PackageProof::prove(const ProofRequest &request)
{
    ProofOutcome outcome = proveFolder(request);
    // Sits after the call rather than inside proveFolder, so the thread state is released on every
    // path out of it, early failures included.
    bundle::SigningKey::releaseThreadState();
    return outcome;
}

} // namespace tokala::proof
