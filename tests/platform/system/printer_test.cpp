#include "platform/system/printer.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/open_printer.hpp"
#include "platform/system/trap_error.hpp"

namespace {
struct PrinterTest : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        char pattern[] = "/tmp/tunedek-printer-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A spooler standing in for lp: a script that does what `body` says with the listing.
    std::string spooler(const std::string& body) {
        const auto path = dir / "fake-lp";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        return path.string();
    }
    int16_t number_of(Printer& printer, const std::string& bytes, std::string& detail) {
        try {
            printer.print(bytes);
        } catch (const TrapError& error) {
            detail = error.what();
            return error.number;
        }
        return 0;
    }
};
}  // namespace

TEST_F(PrinterTest, AFileTakesEachListingAfterTheLast) {
    FilePrinter printer((dir / "printer.txt").string());
    printer.print("one\r\n\f");
    printer.print("two\r\n\f");
    EXPECT_EQ(read(dir / "printer.txt"), "one\r\n\ftwo\r\n\f");
}

TEST_F(PrinterTest, AListingThatDoesNotFitLeavesTheFileAsItWas) {
    // A file size limit stands in for a full disk: the write stops part way through the listing.
    const auto file = dir / "printer.txt";
    FilePrinter printer(file.string());
    printer.print("old\r\n\f");
    const std::string listing(300, 'x');
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    std::string detail;
    const int16_t number = number_of(printer, listing, detail);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(number, ERR_DEVICE_FAULT);
    EXPECT_EQ(read(file), "old\r\n\f");
    // The retry then gives the listing once.
    printer.print(listing);
    EXPECT_EQ(read(file), "old\r\n\f" + listing);
}

TEST_F(PrinterTest, APrinterThatCannotTakeTheListingIsNotReady) {
    std::string detail;
    FilePrinter nowhere((dir / "gone" / "printer.txt").string());
    EXPECT_EQ(number_of(nowhere, "x", detail), ERR_DEVICE_FAULT);
    EXPECT_NE(detail.find("gone/printer.txt"), std::string::npos);
    // A FIFO nobody reads is a printer switched off: refused at once, not waited on.
    const auto fifo = dir / "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FilePrinter off(fifo.string());
    EXPECT_EQ(number_of(off, "x", detail), ERR_DEVICE_TIMEOUT);
    FilePrinter folder(dir.string());
    EXPECT_EQ(number_of(folder, "x", detail), ERR_DEVICE_FAULT);
}

TEST_F(PrinterTest, TheSpoolerGetsTheListingOnItsInput) {
    SpoolerPrinter printer(spooler("cat > '" + (dir / "spooled").string() + "'"));
    printer.print("Disc\r\n\f");
    EXPECT_EQ(read(dir / "spooled"), "Disc\r\n\f");
}

TEST_F(PrinterTest, ASpoolerThatRefusesOrIsMissingRaisesThePrinterErrors) {
    std::string detail;
    SpoolerPrinter refusing(spooler("echo 'lp: The printer or class does not exist.' >&2; exit 1"));
    EXPECT_EQ(number_of(refusing, "x", detail), ERR_DEVICE_FAULT);
    EXPECT_NE(detail.find("The printer or class does not exist."), std::string::npos) << detail;
    SpoolerPrinter missing((dir / "no-lp").string());
    EXPECT_EQ(number_of(missing, "x", detail), ERR_DEVICE_TIMEOUT);
    SpoolerPrinter stuck(spooler("exec sleep 30"), 0.2);
    EXPECT_EQ(number_of(stuck, "x", detail), ERR_DEVICE_TIMEOUT);
}

TEST_F(PrinterTest, TunedekPrinterWinsOverTheSpooler) {
    const auto path = dir / "listing.txt";
    ::setenv("TUNEDEK_PRINTER", path.c_str(), 1);
    open_printer()->print("x\f");
    ::unsetenv("TUNEDEK_PRINTER");
    EXPECT_EQ(read(path), "x\f");
}
