#pragma once
// Where a listing is printed: the print spooler (lp) when it is installed, or the file or device
// named by TUNEDEK_PRINTER, which wins when it is set. A printer that does not take the listing
// throws TrapError with the printer's numbers (24 time-out, 25 fault), so the user may retry.
#include <string>

class Printer {
public:
    virtual ~Printer() = default;
    // Takes a whole listing, bytes as they are.
    virtual void print(const std::string& bytes) = 0;
};

// Appends each listing to a file, or writes it to a device (a printer port, a FIFO a spooler
// reads): opened without waiting, written within a bounded time.
class FilePrinter final : public Printer {
public:
    explicit FilePrinter(std::string path) : path_(std::move(path)) {}
    void print(const std::string& bytes) override;

private:
    std::string path_;
};

// Hands each listing to a spooler program on its standard input (lp, found on PATH when it is
// printed, so a spooler installed meanwhile serves a retry). Its refusal is the printer's fault.
class SpoolerPrinter final : public Printer {
public:
    explicit SpoolerPrinter(std::string program = "lp", double time_limit_seconds = 30)
        : program_(std::move(program)), time_limit_(time_limit_seconds) {}
    void print(const std::string& bytes) override;

private:
    std::string program_;
    double time_limit_;
};

// Takes nothing: every listing fails as a printer that is not ready.
Printer& no_printer();
