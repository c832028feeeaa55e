// The proof module's door (see ProofEntry.h): the installer resolves this function by name.
#include "proof/PackageProof.h"

extern "C" Q_DECL_EXPORT void tokala_prove_package(
    const tokala::proof::ProofRequest *request, tokala::proof::ProofOutcome *outcome)
{
    *outcome = tokala::proof::PackageProof::prove(*request);
}
