// What every command runs with: its threads and pixel limit, where its text goes, and
// the messages it reported. A command writes progress and counts to out, and every error
// and warning through error() and warning(), never to std::cout or std::cerr directly,
// so that the jobs of a batch can run side by side with their results kept apart.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace regdesc {

// Largest image the tool reads by default, in pixels (about 1 GB of working planes).
constexpr long long default_max_pixels = 1LL << 28;

struct RunContext {
  int threads = 0;  // 0: every core the process may use
  std::uint64_t maxPixels = static_cast<std::uint64_t>(default_max_pixels);
  std::ostream* out = &std::cout;  // progress, names and counts; null: none
  std::ostream* err = &std::cerr;  // errors and warnings; null: kept in messages only
  bool quiet = false;              // no progress, names or counts: errors and warnings only
  std::vector<std::string> messages;  // every error and warning line, without "error: "

  // Writes "error: " and text on err and keeps text; returns the exit status 1.
  int error(const std::string& text);
  // Writes "warning: " and text on err and keeps it.
  void warning(const std::string& text);
  // The stream for names and counts (a stream that discards them when there is none or
  // when quiet).
  std::ostream& console();
  // The same, or the discarding stream when quiet.
  std::ostream& progress();
};

// A stream that takes everything and keeps nothing.
std::ostream& nullConsole();

}  // namespace regdesc
