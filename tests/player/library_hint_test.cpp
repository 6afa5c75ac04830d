/*
 * Checks which file names make folder_holds_library take a folder for a disc library, by putting
 * one file at a time into a fresh temporary folder.
 */
#include "player/library_hint.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

TEST(LibraryHint, AFolderHoldsALibraryByItsFilesNames) {
    struct Case {
        const char* name;
        bool library;
    };
    const Case cases[] = {
        {"CD218267.CD", true},  {"cd218267.t05", true}, {"CD218267.ALB", true}, {"TUNEDEK.CFG", true},
        {"CD218267.T5", false}, {"notes.txt", false},   {"CATALOG.TXT", false}, {"samples.zip", false},
    };
    for (const Case& c : cases) {
        char pattern[] = "/tmp/td-hint-XXXXXX";
        const std::filesystem::path dir = ::mkdtemp(pattern);
        // The content is a single byte, so the name alone decides the answer.
        std::ofstream(dir / c.name) << "x";
        EXPECT_EQ(folder_holds_library(dir.string() + "/"), c.library) << c.name;
        std::filesystem::remove_all(dir);
    }
}
