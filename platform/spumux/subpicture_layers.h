// Rewrites a spumux description so that every spu element's three pictures
// are four-colour copies in `workFolder`.
#pragma once

#include <string>

bool PrepareDescription(const std::string& description, const std::string& workFolder,
                        std::string* preparedDescription, std::string* error);
