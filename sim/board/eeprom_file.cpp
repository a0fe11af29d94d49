#include "board/eeprom_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fx2sim {

void loadEepromFile(EepromContents& eeprom, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read EEPROM file '" + file.string() + "'");
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::runtime_error("cannot read EEPROM file '" + file.string() + "'");
    const std::size_t size = eeprom.contents().size();
    if (bytes.size() > size) {
        throw std::runtime_error("EEPROM file '" + file.string() + "' holds " + std::to_string(bytes.size()) +
                                 " bytes, more than the " + std::string(eeprom.part().name) + " holds (" +
                                 std::to_string(size) + ")");
    }
    eeprom.write(0, bytes);
}

void saveEepromFile(const EepromContents& eeprom, const std::filesystem::path& file) {
    const std::vector<std::uint8_t>& contents = eeprom.contents();
    std::filesystem::path temporary = file;
    temporary += ".fx2sim-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(contents.data()),
                  static_cast<std::streamsize>(contents.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw std::runtime_error("cannot write EEPROM file '" + file.string() + "'");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::runtime_error("cannot write EEPROM file '" + file.string() + "': " + ec.message());
    }
}

}  // namespace fx2sim
