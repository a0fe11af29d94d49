#pragma once

#include <string>
#include <utility>

// The folder that a run's relative file names count from: the user's HEX file, Vend_Ax.hex and
// Vend_Ax.cpp, the backups and the -r output. The program's is its working directory, where the
// system resolves the names itself; a test gives each run a folder of its own, so that runs in
// one process never share files. Messages always show a name as it was given.
class RunFolder {
public:
    // The working directory: names reach the system as they are.
    static RunFolder workingDirectory() { return RunFolder(); }
    explicit RunFolder(std::string folder) : folder_(std::move(folder)) {}

    // The path for the system of the file that `name` names: a relative name in the folder, any
    // other as it is.
    std::string pathOf(const std::string& name) const;
    // The name to show for `path`, one that pathOf gave or that the file layer made from one (the
    // file a link leads to, a numbered name beside it): as the working directory would name it.
    std::string nameOf(const std::string& path) const;

private:
    RunFolder() = default;

    std::string folder_;  // empty for the working directory
};
