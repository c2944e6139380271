// Shared by the fuzz harnesses: the readers take file names, so every input is written
// to a scratch file of this process first; console output of the readers is sent
// nowhere, so that the fuzzer spends its time reading, not printing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace regdesc::fuzz {

// Sends std::cout and std::cerr (and C stdout) nowhere. Sanitizer and fuzzer reports
// are written to the error descriptor directly and still appear.
void silenceConsole();

// A folder of this process (under $TMPDIR, /dev/shm when there is one), made on first
// use and removed at exit.
const std::string& scratchFolder();

// Writes bytes to scratchFolder()/name and returns the path.
std::string writeScratchFile(const char* name, const std::uint8_t* data, std::size_t size);

// Stops the run (a crash the fuzzer records) when condition is false: an invariant of
// a reader that the input broke.
void require(bool condition, const char* what);

}  // namespace regdesc::fuzz
