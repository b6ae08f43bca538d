#pragma once
// The terminal side of the command line: the status log, boxes and errors on standard error
// (standard output is kept for results), control bytes escaped.
#include <chrono>
#include <memory>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

#include "feedback.h"
#include "interrupts.h"

namespace zyvora::cli {

// A device's text or a file name may hold control bytes (escape sequences among them); the
// terminal gets them escaped, line by line.
std::string terminal_text(const std::string& text);

// How much of the status log is shown.
struct LogSetup {
    bool quiet = false;    // failures only
    bool verbose = false;  // every line, even on a terminal
};

// Whether standard error is a terminal that takes escape sequences: not with TERM=dumb, nor
// when NO_COLOR asks for plain output.
bool escapes_wanted();

// The status log, boxes and errors on standard error, with the window's texts; errors start with
// "zyvora-cli: ". On a terminal the page lines of a transfer become one line updated in place.
// The last log line or box is held back until something follows it: when an operation fails,
// the failure line says it once, in place of it.
class ConsoleFeedback : public Feedback {
public:
    ConsoleFeedback() : ConsoleFeedback(LogSetup{}) {}
    explicit ConsoleFeedback(const LogSetup& setup);
    ~ConsoleFeedback() override;
    ConsoleFeedback(const ConsoleFeedback&) = delete;
    ConsoleFeedback& operator=(const ConsoleFeedback&) = delete;

    void info(const std::string& text) override { show(text, true); }
    void message(const std::string& text) override { show(text, true); }
    void error(const std::string& text) override { show("zyvora-cli: " + text, false); }
    void warning(const std::string& text) override;
    void log(const std::string& line) override;
    void progress_range(int, int maximum) override;
    void progress_position(int position) override;
    int progress() const override { return position_; }
    int interrupts() const override { return held_ ? held_->count() : 0; }
    // While a device operation runs, Ctrl+C and the like are counted for it to decide on.
    void hold_interrupts() { held_ = std::make_unique<HeldInterrupts>(); }

    // The closing line of a failed operation, "zyvora-cli: OPERATION failed[ at page N of M]: WHY",
    // unless standard error already ends with why. `why` empty: the last status log line.
    void failed(const std::string& operation, const std::string& why = {});
    // What the last failure line said after "OPERATION failed": "at page N of M: WHY", or WHY;
    // empty when an error on standard error had already said it.
    const std::string& failure() const { return failure_; }
    // Ends a line left pending or in place.
    void finish();

private:
    // Standard output and what others write to standard error pass through here while this lives:
    // what is written there first ends what is held back, so that everything keeps its order.
    class Settler : public std::streambuf {
    public:
        Settler(ConsoleFeedback& console, std::streambuf* to) : console_(console), to_(to) {}
        std::streambuf* to() const { return to_; }

    protected:
        int overflow(int c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override { return to_->pubsync(); }

    private:
        ConsoleFeedback& console_;
        std::streambuf* to_;
    };

    // A box (`box`), or an error line that is final as it stands.
    void show(const std::string& text, bool box);
    void print_log(const std::string& line);
    void clear_progress();
    void clear_line();
    void draw_progress();
    // Writes out what is held back, or ends a log line where it stands on the terminal.
    void settle();
    // Takes back the log line held back: the failure line says it.
    void unsay();

    LogSetup setup_;
    bool in_place_ = false;  // the log goes to a terminal and page lines are drawn in place
    bool escapes_ = false;   // ... which takes escape sequences; else a line is cleared with spaces
    std::size_t drawn_width_ = 0;
    // What was said last and is held back: a box, or a log line (on a terminal drawn without its
    // newline, else not written yet).
    struct Said {
        std::string text;
        bool box = false;
    };
    std::optional<Said> held_said_;
    Settler out_settler_{*this, std::cout.rdbuf()};
    Settler err_settler_{*this, std::cerr.rdbuf()};
    std::ostream err_{err_settler_.to()};  // standard error, for this console's own lines
    std::unique_ptr<HeldInterrupts> held_;
    int position_ = 0;
    // The transfer under way: its pages, the last page line, and a log line that is a page line
    // when the next progress step follows it.
    bool transfer_ = false;
    int total_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::string page_line_;
    std::optional<std::string> pending_;
    bool drawn_ = false;  // a progress line stands on the terminal, to be cleared
    // What the failure line needs: the last log line, and whether standard error has the last word.
    std::string last_log_;
    bool last_on_stderr_ = false;
    std::string failure_;
    std::vector<Said> held_messages_;  // --quiet: shown only when the operation fails
};

}  // namespace zyvora::cli
