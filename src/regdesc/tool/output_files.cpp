// Publishing a command's files together.
#include <regdesc/tool/output_files.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include <regdesc/tool/atomic_file.h>

namespace regdesc {

namespace {

// Decides where each output name's bytes go, and puts a command's regular files in place as a
// group that can be undone. Both the check made before the work and the publishing resolve names
// through resolveOutput, which follows symbolic links. Publishing then goes in passes over one
// index: resolve the names, fill the temporary files, put them in place while hard links keep the
// old ones, and last write devices and standard output. A failure comes back as false with a text,
// for which errno is cleared before the step and read after it.
constexpr int max_link_depth = 40;  // as the system's own limit on nested links

// Keeps the trailing slash so that a name can be appended directly: "a/b.txt" gives "a/", "/b"
// gives "/", and "b" gives "".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// Writes all of data to a file descriptor; false on any failure.
bool writeAll(int descriptor, const char* data, std::size_t length) {
  // write may take fewer bytes than asked: when 6 of 10 go out, data moves on by 6 and 4 remain
  // for the next round.
  while (length > 0) {
    const ssize_t written = ::write(descriptor, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// A hard link to target under a fresh name beside it, to bring the file back if the
// publication fails after target was replaced. Empty when target does not exist or the
// file system cannot link (then there is nothing, or no way, to bring back).
std::string keepOldFile(const std::string& target) {
  struct stat status {};
  if (lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return "";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For process 812 the first name tried is out.txt.old812.0. link refuses a name that exists,
    // so no other file is overwritten.
    const std::string name =
        target + ".old" + std::to_string(getpid()) + "." + std::to_string(attempt);
    if (link(target.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) return "";
  }
  return "";
}

std::string errnoText(int code) { return std::string(": ") + std::strerror(code); }

}  // namespace

bool checkOutputPaths(const std::vector<std::string>& paths, std::string& error) {
  for (const std::string& path : paths) {
    if (path.empty() || path == standard_output_name) continue;
    OutputKind kind;
    std::string target, reason;
    if (!resolveOutput(path, kind, target, reason)) {
      error = "cannot write " + path +
              (reason == "a folder" ? errnoText(EISDIR) : ": " + reason);
      return false;
    }
    // A replaced file is made beside its target: that folder must take new files.
    const std::string folder = kind == OutputKind::replaced ? folderOf(target) : target;
    // A bare name such as out.txt has an empty folder part, on which stat would fail; "." names
    // the current folder instead.
    const char* checked = folder.empty() ? "." : folder.c_str();
    struct stat status {};
    if (stat(checked, &status) != 0) {
      error = "cannot write " + path + errnoText(errno);
      return false;
    }
    if (kind == OutputKind::replaced && !S_ISDIR(status.st_mode)) {
      error = "cannot write " + path + errnoText(ENOTDIR);
      return false;
    }
    // Making an entry in a folder takes write and search permission; a device or FIFO is opened
    // itself and needs write permission.
    const int access_mode = kind == OutputKind::replaced ? (W_OK | X_OK) : W_OK;
    if (access(checked, access_mode) != 0) {
      error = "cannot write " + path + errnoText(errno);
      return false;
    }
  }
  return true;
}

bool resolveOutput(const std::string& path, OutputKind& kind, std::string& target, std::string& reason) {
  if (path == standard_output_name) {
    kind = OutputKind::standardOutput;
    target.clear();
    return true;
  }
  target = path;
  // depth counts the links followed so far: 40 are followed and one more is refused, which also
  // ends a loop of links.
  for (int depth = 0;; ++depth) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0) {
      kind = OutputKind::replaced;  // a new file
      return true;
    }
    if (S_ISLNK(status.st_mode)) {
      if (depth == max_link_depth) {
        reason = "too many symbolic links";
        return false;
      }
      std::string link(PATH_MAX, '\0');
      const ssize_t length = readlink(target.c_str(), link.data(), link.size());
      if (length < 0) {
        reason = "unreadable symbolic link";
        return false;
      }
      // readlink adds no terminating zero; its result is the length to cut the buffer to.
      link.resize(static_cast<std::size_t>(length));
      // A relative link counts from the folder that holds it: dir/link pointing to real/t becomes
      // dir/real/t.
      target = !link.empty() && link[0] == '/' ? link : folderOf(target) + link;
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      reason = "a folder";
      return false;
    }
    kind = S_ISREG(status.st_mode) ? OutputKind::replaced : OutputKind::direct;
    return true;
  }
}

void OutputFiles::add(const std::string& path, ContentWriter writer) {
  files_.push_back({path, std::move(writer)});
}

void OutputFiles::add(const std::string& path, std::string content) {
  // std::function needs a copyable callable; copies of this writer share one string instead of
  // duplicating the content.
  auto shared = std::make_shared<std::string>(std::move(content));
  add(path, [shared](const ByteSink& write) { return write(shared->data(), shared->size()); });
}

bool OutputFiles::publish(std::ostream& standardOutput, std::string& failedPath) {
  struct Resolved {
    OutputKind kind;
    std::string target;
    std::unique_ptr<AtomicFile> file;
    std::string oldCopy;
    bool placed = false;
  };
  std::vector<Resolved> resolved(files_.size());
  // Names are resolved before any temporary file is made, so a folder or a link loop among them
  // ends the run with nothing to undo.
  for (std::size_t k = 0; k < files_.size(); ++k) {
    std::string reason;
    if (!resolveOutput(files_[k].path, resolved[k].kind, resolved[k].target, reason)) {
      failedPath = files_[k].path + (reason == "a folder" ? errnoText(EISDIR) : ": " + reason);
      return false;
    }
  }
  // Every replaced file is written completely before any is put in place.
  for (std::size_t k = 0; k < files_.size(); ++k) {
    Resolved& r = resolved[k];
    if (r.kind != OutputKind::replaced) continue;
    r.file = std::make_unique<AtomicFile>();
    AtomicFile& file = *r.file;
    // Cleared so that a writer that fails without a system error yields the bare name, not the
    // text of an older error.
    errno = 0;
    const bool written =
        file.open(r.target) &&
        files_[k].writer([&](const char* data, std::size_t length) { return file.write(data, length); }) &&
        file.finish();
    if (!written) {
      failedPath = files_[k].path + (errno != 0 ? errnoText(errno) : std::string());
      return false;  // the AtomicFiles remove their temporary files
    }
  }
  for (std::size_t k = 0; k < files_.size(); ++k) {
    Resolved& r = resolved[k];
    if (r.kind != OutputKind::replaced) continue;
    r.oldCopy = keepOldFile(r.target);
    errno = 0;
    if (!r.file->publish()) {
      // Saved first, because the calls that undo the work may change errno.
      const int code = errno;
      // Take back what was put in place, and bring back the files it replaced.
      for (std::size_t j = 0; j <= k; ++j) {
        Resolved& back = resolved[j];
        if (back.kind != OutputKind::replaced) continue;
        if (!back.oldCopy.empty()) {
          if (back.placed) {
            std::rename(back.oldCopy.c_str(), back.target.c_str());
          } else {
            // While target is still the old file, both names are links to it, and POSIX rename
            // does nothing between such names; the extra one must be removed.
            std::remove(back.oldCopy.c_str());
          }
        } else if (back.placed) {
          std::remove(back.target.c_str());
        }
      }
      failedPath = files_[k].path + (code != 0 ? errnoText(code) : std::string());
      return false;
    }
    r.placed = true;
  }
  // The kept copies go only once every replaced file is in place, since until then a later failure
  // may need them.
  for (Resolved& r : resolved)
    if (!r.oldCopy.empty()) std::remove(r.oldCopy.c_str());

  // Bytes sent to a device, a FIFO or standard output cannot be taken back, so these come last.
  // Replaced entries pass through with written still true.
  for (std::size_t k = 0; k < files_.size(); ++k) {
    Resolved& r = resolved[k];
    bool written = true;
    errno = 0;
    if (r.kind == OutputKind::direct) {
      // Without O_CREAT or O_TRUNC this opens only what exists. On a FIFO the call waits until a
      // reader has opened the other end.
      const int descriptor = ::open(r.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      written = descriptor >= 0 &&
                files_[k].writer([&](const char* data, std::size_t length) {
                  return writeAll(descriptor, data, length);
                });
      if (descriptor >= 0 && ::close(descriptor) != 0) written = false;
    } else if (r.kind == OutputKind::standardOutput) {
      written = files_[k].writer([&](const char* data, std::size_t length) {
        standardOutput.write(data, static_cast<std::streamsize>(length));
        return static_cast<bool>(standardOutput);
      });
      // Flushing here brings out errors the stream's buffer would hide until after the result is
      // returned.
      standardOutput.flush();
      written = written && static_cast<bool>(standardOutput);
    }
    if (!written) {
      failedPath = files_[k].path + (errno != 0 ? errnoText(errno) : std::string());
      return false;
    }
  }
  return true;
}

}  // namespace regdesc
