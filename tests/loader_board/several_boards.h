#pragma once

#include <string>
#include <vector>

#include "board_run.h"

namespace board_test {

// fx2sim options for one more board with a 24LC02 whose contents file is `name`.bin in the
// run's board folder; `extra` are further options of that board.
inline std::vector<std::string> board24LC02(const BoardRun& run, const std::string& ids,
                                            const std::string& name,
                                            const std::vector<std::string>& extra = {}) {
    std::vector<std::string> options{"--board", ids,        "--eeprom-type",
                                     "24LC02",  "--eeprom", (run.board / (name + ".bin")).string()};
    options.insert(options.end(), extra.begin(), extra.end());
    return options;
}

inline std::vector<std::string> joined(const std::vector<std::vector<std::string>>& parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes contentsOf(const BoardRun& run, const std::string& name) {
    const std::string text = run.board.read(name + ".bin");
    return {text.begin(), text.end()};
}

inline void setContents(const BoardRun& run, const std::string& name, const Bytes& bytes) {
    run.board.write(name + ".bin", std::string(bytes.begin(), bytes.end()));
}

// The lines of `text`, without their ends.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace board_test
