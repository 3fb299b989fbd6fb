// The JSON records of fptr run and fptr status against the schema in docs/: every record of a
// run with calls, an event, a directive and a rejected line, and the status object, checked
// by python3-jsonschema.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "sim_fixture.h"
#include "subprocess.h"

namespace fptr::testing {
namespace {

// Debian's python3, with its python3-jsonschema.
constexpr const char* kPython = "/usr/bin/python3";

constexpr const char* kValidate = R"(import json, sys
import jsonschema
validator = jsonschema.Draft202012Validator(json.load(open(sys.argv[1])))
failed = 0
for number, line in enumerate(open(sys.argv[2], encoding="utf-8"), 1):
    errors = list(validator.iter_errors(json.loads(line)))
    for e in errors:
        print(f"record {number}: {e.message}: {line.strip()}")
    failed += bool(errors)
sys.exit(1 if failed else 0)
)";

class JsonRecords : public SimTest {};

TEST_F(JsonRecords, MatchTheSchemaInTheDocs) {
  if (RunToEnd({kPython, "-c", "import jsonschema"}, "").status != 0) GTEST_SKIP() << "python3-jsonschema is missing";
  const std::string control = (folder_ / "control").string();
  StartSim({"--control", control});
  const std::string registry = Registry("\"StatusPingPeriod\"=dword:00000064\n");
  // The status first, while the paper is in.
  const Finished status = RunToEnd({kBin + "/fptr", "status", "--json", "--registry", registry, "--user-registry",
                                    (folder_ / "user.reg").string(), "SIM"},
                                   "");
  ASSERT_EQ(status.status, 0) << status.err;
  // The paper runs out once the device is enabled: the monitor's event comes during the sleep.
  const std::string script = std::string(kOpenClaimEnable) +
                             "PrintXReport\n"
                             ".sleep 400\n"
                             "PrintRecItm x\n"
                             "GetData 3 0\n"
                             "ReleaseDevice\n"
                             "Close\n";
  Finished f = RunToEnd({kBin + "/fptr", "run", "--json", "--keep-going", "--registry", registry, "--user-registry",
                         (folder_ / "user.reg").string()},
                        script, [&](const std::string& line) {
                          if (line.find("\"call\":\"PrintXReport\"") != std::string::npos)
                            std::ofstream(control) << "paper-out 1\n";
                        });
  EXPECT_EQ(f.status, 2) << f.err;
  std::string records = status.out + f.out;

  // Every kind of record is there, each line with its number.
  std::istringstream in(records);
  std::set<std::string> kinds;
  for (std::string line; std::getline(in, line);) {
    const Json j = Json::parse(line);
    EXPECT_EQ(j["version"], 1) << line;
    for (const char* kind : {"call", "event", "directive", "rejected", "device"})
      if (j.contains(kind)) kinds.insert(kind);
    if (j.contains("rejected")) {
      EXPECT_EQ(j["line"], 6) << line;
    } else if (j.contains("directive")) {
      EXPECT_EQ(j["line"], 5) << line;
    } else if (j.value("call", "") == "PrintXReport") {
      EXPECT_EQ(j["line"], 4) << line;
    }
    if (j.contains("device")) {
      EXPECT_TRUE(j["lastReceiptNumber"].is_number_integer()) << line;
      EXPECT_TRUE(j["zReports"].is_number_integer()) << line;
    }
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"call", "event", "directive", "rejected", "device"})) << records;

  const std::string file = (folder_ / "records.jsonl").string();
  std::ofstream(file) << records;
  const Finished check =
      RunToEnd({kPython, "-c", kValidate, std::string(FPTR_SOURCE_DIR) + "/docs/json-records.schema.json", file}, "");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
}  // namespace fptr::testing
