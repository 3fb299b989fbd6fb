#pragma once
// The service's HTTP side: routes, the bearer token, CORS for the named origins, the 1 MiB
// body limit, and one access-log line a request.
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "service.h"

namespace httplib {
class Server;
}

namespace fptr::serve {

struct HttpSettings {
  std::string token;                       // empty: none asked for
  std::vector<std::string> allowOrigins;   // CORS answers only these
  std::map<std::string, std::string> paperRolls;  // printer id -> its virtual paper roll file
  std::ostream* accessLog = nullptr;
};

// The largest request body taken.
constexpr size_t kMaxBody = 1 << 20;

// Puts the service's routes on the server.
void AddRoutes(httplib::Server& server, Service& service, const HttpSettings& settings);

// Whether a host to listen on is the loopback interface only.
bool IsLoopback(const std::string& host);

}  // namespace fptr::serve
