#pragma once
// Small on-disk fixtures for drive tests: a temporary folder removed at the end of the test.
#include <string>

struct DriveFixtureDir {
    std::string path;
    DriveFixtureDir();
    ~DriveFixtureDir();
    DriveFixtureDir(const DriveFixtureDir&) = delete;
    DriveFixtureDir& operator=(const DriveFixtureDir&) = delete;
    // Writes `text` to `name` in the folder and returns the file's path.
    std::string write(const std::string& name, const std::string& text) const;
};
