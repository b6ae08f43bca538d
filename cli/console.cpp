#include "console.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "files.h"

namespace zyvora::cli {

namespace {

// The window's line breaks inside a message ("\r\n", or a lone "\r"); a terminal wants a
// plain newline.
std::string plain_lines(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    for (char& c : text) {
        if (c == '\r') c = '\n';
    }
    return text;
}

// A box's lines as one line, for the failure line that says it.
std::string one_line(const std::string& text) {
    std::string joined;
    std::size_t from = 0;
    const std::string lines = plain_lines(text);
    while (from <= lines.size()) {
        std::size_t to = lines.find('\n', from);
        if (to == std::string::npos) to = lines.size();
        std::string_view line = std::string_view(lines).substr(from, to - from);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (!line.empty()) joined += (joined.empty() ? "" : " ") + std::string(line);
        from = to + 1;
    }
    return joined;
}

}  // namespace

std::string terminal_text(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
        out += printable(std::string_view(text).substr(from, at - from)) + '\n';
    }
    return out + printable(std::string_view(text).substr(from));
}

bool escapes_wanted() {
    const char* term = std::getenv("TERM");
    const char* no_color = std::getenv("NO_COLOR");
    return !(term && std::string_view(term) == "dumb") && !(no_color && *no_color);
}

ConsoleFeedback::ConsoleFeedback(const LogSetup& setup)
    : setup_(setup),
      in_place_(!setup.quiet && !setup.verbose && ::isatty(STDERR_FILENO)),
      escapes_(escapes_wanted()) {
    err_.setf(std::ios::unitbuf);
    std::cout.rdbuf(&out_settler_);
    std::cerr.rdbuf(&err_settler_);
}

ConsoleFeedback::~ConsoleFeedback() {
    finish();
    std::cerr.rdbuf(err_settler_.to());
    std::cout.rdbuf(out_settler_.to());
}

int ConsoleFeedback::Settler::overflow(int c) {
    console_.settle();
    return c == traits_type::eof() ? traits_type::not_eof(c) : to_->sputc(traits_type::to_char_type(c));
}

std::streamsize ConsoleFeedback::Settler::xsputn(const char* text, std::streamsize count) {
    console_.settle();
    return to_->sputn(text, count);
}

namespace {
// Back to the start of the line, and the line cleared.
constexpr const char* kClearLine = "\r\033[K";
}  // namespace

void ConsoleFeedback::log(const std::string& line) {
    last_log_ = line;
    last_on_stderr_ = false;
    if (setup_.quiet) return;
    // A page line is known by the progress step that follows it.
    if (in_place_ && transfer_) {
        if (pending_) print_log(*pending_);
        pending_ = line;
        return;
    }
    print_log(line);
}

void ConsoleFeedback::print_log(const std::string& line) {
    settle();
    held_said_ = Said{line, false};
    if (!in_place_) return;
    // On a terminal the line shows at once; its newline waits for what follows.
    const std::string text = terminal_text(line);
    drawn_width_ = text.size();
    err_ << text << std::flush;
}

void ConsoleFeedback::settle() {
    if (drawn_) clear_line();
    if (!held_said_) return;
    const Said said = std::move(*held_said_);
    held_said_.reset();
    if (said.box) err_ << terminal_text(plain_lines(said.text)) << '\n';
    else if (in_place_) err_ << '\n';
    else err_ << terminal_text(said.text) << '\n';
    err_.flush();
}

void ConsoleFeedback::unsay() {
    if (!held_said_) return;
    const bool drawn = !held_said_->box && in_place_;
    held_said_.reset();
    if (!drawn) return;
    drawn_ = true;
    clear_line();
}

void ConsoleFeedback::progress_range(int, int maximum) {
    clear_progress();
    // Work goes on: what was held back is not the failure's last word.
    if (maximum > 0) settle();
    transfer_ = maximum > 0;
    total_ = maximum;
    started_ = std::chrono::steady_clock::now();
}

void ConsoleFeedback::progress_position(int position) {
    position_ = position;
    if (position == 0) {
        // The end of a transfer (or the start of the next).
        clear_progress();
        transfer_ = false;
        return;
    }
    if (!in_place_) settle();
    if (!transfer_ || !pending_) return;
    page_line_ = *pending_;
    pending_.reset();
    draw_progress();
}

void ConsoleFeedback::draw_progress() {
    using namespace std::chrono;
    const auto per_page = (steady_clock::now() - started_) / std::max(position_, 1);
    const auto left = ceil<seconds>(per_page * std::max(total_ - position_, 0)).count();
    const std::string text = terminal_text(page_line_) + ", " + std::to_string(left) + " s left";
    settle();
    err_ << text << std::flush;
    drawn_ = true;
    drawn_width_ = text.size();
}

void ConsoleFeedback::clear_progress() {
    if (pending_) print_log(*pending_);
    pending_.reset();
    if (!drawn_) return;
    clear_line();
    err_ << std::flush;
}

void ConsoleFeedback::clear_line() {
    drawn_ = false;
    // A terminal without escape sequences gets the line overwritten with spaces.
    if (escapes_) err_ << kClearLine;
    else err_ << '\r' << std::string(drawn_width_, ' ') << '\r';
}

void ConsoleFeedback::warning(const std::string& text) {
    clear_progress();
    settle();
    err_ << terminal_text(plain_lines("zyvora-cli: warning: " + text)) << '\n';
    last_on_stderr_ = true;
}

void ConsoleFeedback::show(const std::string& text, bool box) {
    last_on_stderr_ = true;
    if (setup_.quiet) {
        held_messages_.push_back(Said{text, box});
        return;
    }
    clear_progress();
    settle();
    if (box) held_said_ = Said{text, true};
    else err_ << terminal_text(plain_lines(text)) << '\n';
}

void ConsoleFeedback::failed(const std::string& operation, const std::string& why) {
    clear_progress();
    // A transfer stopped at a page by a fault, not by the user, names the page.
    const bool at_page = transfer_ && interrupts() == 0;
    // The box said last is why, and becomes the failure line; an error line already is one.
    const Said* box = nullptr;
    if (why.empty() && last_on_stderr_) {
        const Said* last = setup_.quiet ? (held_messages_.empty() ? nullptr : &held_messages_.back())
                                        : (held_said_ ? &*held_said_ : nullptr);
        if (last && last->box) box = last;
    }
    const bool said = why.empty() && last_on_stderr_ && !box && !at_page;
    const std::string reason = !why.empty() ? why : box ? one_line(box->text) : last_log_;
    if (box && setup_.quiet) held_messages_.pop_back();
    else if (box || (!said && held_said_ && held_said_->text == reason)) unsay();
    settle();
    for (const Said& held : held_messages_) err_ << terminal_text(plain_lines(held.text)) << '\n';
    held_messages_.clear();
    if (said) return;
    const std::string page = at_page ? "at page " + std::to_string(position_ + 1) + " of " + std::to_string(total_) : "";
    failure_ = page + (!page.empty() && !reason.empty() ? ": " : "") + reason;
    std::string line = "zyvora-cli: " + operation + " failed";
    if (at_page) line += " " + page;
    if (!reason.empty()) line += ": " + reason;
    err_ << terminal_text(line) << '\n';
    last_on_stderr_ = true;
}

void ConsoleFeedback::finish() {
    clear_progress();
    settle();
    std::cout << std::flush;
}

}  // namespace zyvora::cli
