#include "support/drive_fixtures.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

DriveFixtureDir::DriveFixtureDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tunedek-drives-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

DriveFixtureDir::~DriveFixtureDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string DriveFixtureDir::write(const std::string& name, const std::string& text) const {
    const std::string file = path + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out << text;
    return file;
}
