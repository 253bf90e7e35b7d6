#pragma once
// The normalisation of a configuration document into a settings snapshot.

#include <string>

#include "catalogue/config.h"
#include "catalogue/findings.h"
#include "json/json.h"

namespace brivatag {

// Builds a snapshot from the document (the normalisation alone). With `report`, also what a person
// would want to fix in it, as findings (catalogue/findings.h); the snapshot is the same.
Config normalise(const Json& document, DocumentReport* report = nullptr);

// The code an entry of `produtos` is catalogued under: its `codbarras` as text, trimmed. Empty
// when the entry is passed over (not an object, no code, or only blanks).
std::string catalogue_key(const Json& entry);

}  // namespace brivatag
