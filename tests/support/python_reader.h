// Python scripts that read the run's files with third-party readers, for the
// suites that check the files against an independent reading.
#pragma once

#include <string>
#include <string_view>

namespace norvel::testing {

inline constexpr const char* kPython = "/usr/bin/python3";

// Whether Python imports the modules, e.g. "networkx" or "dbfread, statsmodels".
bool pythonImports(std::string_view modules);

// Writes the script into the current folder under `name` and runs it there
// with the arguments; gives what it printed on its output and error streams,
// or "cannot run ..." when it could not be started.
std::string runPythonScript(std::string_view name, std::string_view script,
                            std::string_view arguments = "");

}  // namespace norvel::testing
