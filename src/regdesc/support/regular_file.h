// Input files must be regular files. A directory opens as a stream that reads nothing,
// and a FIFO or a device can block or never end; readers check a name with this before
// they open it, and treat a false answer as a file that cannot be opened.
#pragma once

namespace regdesc {

// True when path names a regular file, after following symbolic links.
bool isRegularFile(const char* path);

}  // namespace regdesc
