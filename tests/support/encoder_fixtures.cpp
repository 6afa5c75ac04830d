/*
 * Finds and runs outside encoders for the tests. ffmpeg_encode goes through run_encoder, which
 * forks, silences the child and turns its exit into a plain true or false.
 */
#include "support/encoder_fixtures.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

bool have_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // Empty PATH entries are skipped, so the current folder is not searched through them.
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool run_encoder(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, 0);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait; giving up then would leave the child unreaped.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // A child killed by a signal counts as failed, and so does one whose exec failed, since it
    // exits with 127.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ffmpeg_encode(const std::string& source, const std::vector<std::string>& codec, const std::string& target) {
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source};
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.push_back(target);
    return run_encoder(argv) && std::filesystem::exists(target);
}
