/*
 * Runs Python through the shell. pythonImports tries an import and looks only at the exit status.
 * runPythonScript writes the script to a file, runs it with its error stream merged into its
 * output, and gives all that text back.
 */
#include "support/python_reader.h"

#include <cstdio>
#include <cstdlib>

#include "support/temp_folder.h"

namespace norvel::testing {

bool pythonImports(std::string_view modules) {
    const std::string command =
        std::string(kPython) + " -c 'import " + std::string(modules) + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string runPythonScript(std::string_view name, std::string_view script,
                            std::string_view arguments) {
    writeBytes(name, script);
    std::string command = std::string(kPython) + " " + std::string(name);
    if (!arguments.empty()) command += " " + std::string(arguments);
    command += " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "cannot run " + command;
    std::string output;
    char buffer[4096];
    // Reads in 4096-byte blocks until fread gives nothing more, so output of any length is kept
    // whole.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

}  // namespace norvel::testing
