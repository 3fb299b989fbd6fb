#pragma once
// The OpenAPI 3 description of the service, served at /openapi.json.
#include <string>

namespace fptr::serve {

const std::string& OpenApiJson();

}  // namespace fptr::serve
