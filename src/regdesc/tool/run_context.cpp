// Reporting through a run's context.
#include <regdesc/tool/run_context.h>

#include <ostream>
#include <streambuf>

namespace regdesc {

// Keeps every error and warning in messages even when no stream is set. Progress and counts go to
// the caller's stream or, when that is null or quiet is on, to one that discards them, so commands
// can write without testing for null.
std::ostream& nullConsole() {
  struct NullBuffer : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  };
  // Declared before the stream that holds its address; each thread gets its own pair.
  thread_local NullBuffer buffer;
  thread_local std::ostream stream(&buffer);
  return stream;
}

int RunContext::error(const std::string& text) {
  messages.push_back("error: " + text);
  if (out != nullptr) out->flush();  // the progress so far comes first
  if (err != nullptr) *err << "error: " << text << std::endl;
  return 1;
}

void RunContext::warning(const std::string& text) {
  messages.push_back("warning: " + text);
  if (err != nullptr) *err << "warning: " << text << '\n';
}

std::ostream& RunContext::console() { return out != nullptr && !quiet ? *out : nullConsole(); }

std::ostream& RunContext::progress() {
  return out != nullptr && !quiet ? *out : nullConsole();
}

}  // namespace regdesc
