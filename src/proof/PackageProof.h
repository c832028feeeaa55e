#pragma once

#include "proof/ProofEntry.h"

namespace tokala::proof::PackageProof {

// Unpacks the package and proves the application folder in it: exactly one real "*.app" folder,
// a valid signature, and the same signer as the running folder. Reads every byte of both, so it
// runs on a worker thread; it leaves no OpenSSL state behind on that thread.
[[nodiscard]] ProofOutcome prove(const ProofRequest &request);

} // namespace tokala::proof::PackageProof
