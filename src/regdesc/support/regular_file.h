// Input files must be regular files. A directory opens as a stream that reads nothing,
// and a FIFO or a device can block or never end; readers check a name with this before
// they open it, and treat a false answer as a file that cannot be opened.
#pragma once

#include <string>

namespace regdesc {

// True when path names a regular file, after following symbolic links.
bool isRegularFile(const char* path);

// Why path cannot be read as a regular file: an errno value (ENOENT, EISDIR, EACCES,
// ...), -1 for a file that is no regular file (a FIFO, a device), 0 when nothing is
// found wrong.
int fileProblemCode(const char* path);

// Why path cannot be read as a regular file, as ": REASON" (": No such file or
// directory", ": Is a directory", ": Permission denied", ": not a regular file"), for
// the end of a "cannot read" message; empty when nothing is found wrong.
std::string fileProblem(const char* path);

}  // namespace regdesc
