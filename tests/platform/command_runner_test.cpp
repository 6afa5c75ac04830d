#include "platform/system/command_runner.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(SplitCommandWords, SplitsAsAShellSplitsWordsWithoutExpandingAnything) {
    using Words = std::vector<std::string>;
    const std::pair<std::string, Words> cases[] = {
        {"setfont  -C /dev/tty1\tlat.psf ", {"setfont", "-C", "/dev/tty1", "lat.psf"}},
        {"", {}},
        {"   ", {}},
        {"load 'My Fonts/big one.psf'", {"load", "My Fonts/big one.psf"}},
        {"load \"a \\\"b\\\" \\$HOME \\x\"", {"load", "a \"b\" $HOME \\x"}},
        {"load My\\ Font.psf", {"load", "My Font.psf"}},
        {"a'b'\"c\"d", {"abcd"}},
        {"a '' \"\"", {"a", "", ""}},
        // What a shell would act on stays text: no variables, globs, redirections or lists.
        {"echo $HOME *.psf >out; rm -rf ~ && x|y", {"echo", "$HOME", "*.psf", ">out;", "rm", "-rf", "~", "&&", "x|y"}},
        {"open 'unclosed quote", {"open", "unclosed quote"}},
        {"trailing\\", {"trailing\\"}},
    };
    for (const auto& [line, words] : cases) EXPECT_EQ(split_command_words(line), words) << line;
}

TEST(ExecCommandRunner, RunsWithoutAShellAndReportsTheExitStatus) {
    ExecCommandRunner runner;
    EXPECT_EQ(runner.run({"sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(runner.run({"/nonexistent/program"}), 127);
    EXPECT_EQ(runner.run({}), -1);
    // One word is one program name, whatever it holds.
    EXPECT_EQ(runner.run({"true; false"}), 127);
}

TEST(ExecCommandRunner, AQuietRunKeepsTheProgramsOutputAndErrorsOffTheTerminal) {
    const fs::path dir = fs::temp_directory_path() / ("command_runner_test." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string seen = (dir / "seen").string(), marker = (dir / "ran").string();
    // The test's own output and error go to a file while the program runs.
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = ::dup(STDOUT_FILENO), saved_err = ::dup(STDERR_FILENO);
    FILE* capture = std::fopen(seen.c_str(), "w");
    ASSERT_NE(capture, nullptr);
    ::dup2(::fileno(capture), STDOUT_FILENO);
    ::dup2(::fileno(capture), STDERR_FILENO);
    ExecCommandRunner runner;
    const int status = runner.run_quietly({"sh", "-c", "echo out; echo err >&2; echo yes > \"$0\"", marker});
    ::dup2(saved_out, STDOUT_FILENO);
    ::dup2(saved_err, STDERR_FILENO);
    ::close(saved_out);
    ::close(saved_err);
    std::fclose(capture);
    EXPECT_EQ(status, 0);
    std::ifstream in(seen);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "");
    EXPECT_TRUE(fs::exists(marker));
    fs::remove_all(dir);
}

TEST(ExecCommandRunner, AQuietRunReadsNothingOfThePlayersInput) {
    // The test's input is a pipe holding a key, as the terminal would.
    int keys[2];
    ASSERT_EQ(::pipe(keys), 0);
    ASSERT_EQ(::write(keys[1], "\x1bOQ\n", 4), 4);
    const int saved_in = ::dup(STDIN_FILENO);
    ::dup2(keys[0], STDIN_FILENO);
    ExecCommandRunner runner;
    const int status = runner.run_quietly({"sh", "-c", "read key && exit 4; exit 0"});
    ::dup2(saved_in, STDIN_FILENO);
    ::close(saved_in);
    EXPECT_EQ(status, 0);
    // The key is still there for the player.
    ::close(keys[1]);
    char left[8] = {};
    EXPECT_EQ(::read(keys[0], left, sizeof left), 4);
    ::close(keys[0]);
}
