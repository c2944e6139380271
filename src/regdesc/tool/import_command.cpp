// The import command: the features read, one descriptor and angle file per image.
#include <regdesc/tool/import_command.h>

#include <sys/stat.h>

#include <cerrno>

#include <regdesc/interchange/feature_exchange.h>
#include <regdesc/tool/output_files.h>

namespace regdesc {

namespace {

// A name that stays inside the output folder: relative, without empty, "." or ".."
// parts.
bool safeName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    // Without a further slash find gives npos, which min turns into the end of the name, so the
    // last part is checked like the others.
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    // For "a/b" start goes 0, 2, 4 and the loop ends. For "a/" it reaches 2, equal to the size, so
    // one more round sees the empty last part and refuses the name.
    start = slash + 1;
  }
  return true;
}

// Makes folder and every missing parent; false when one cannot be made.
bool makeFolders(const std::string& folder) {
  // Searching from 1 skips a leading slash, which would give an empty first part. "out/a/b" makes
  // "out", "out/a" and "out/a/b" in that order.
  for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    // A folder that is already there is fine, as images often share parents.
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

int runImportCommand(const CommandLine& line, RunContext& context) {
  std::vector<ExchangeImage> images;
  std::string error;
  // For an import line.output holds the file to read, and line.image the folder to write into.
  const bool read = line.exchangeFormat == "colmap" ? importColmap(line.output, images, error)
                                                    : importH5(line.output, line.importRadius, images, error);
  if (!read) return context.error(error);
  std::string folder = line.image;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  OutputFiles files;
  for (const ExchangeImage& image : images) {
    // Names come from the file being read, so each is checked before any folder is made for it.
    if (!safeName(image.name)) return context.error("image name " + image.name + " would leave " + folder);
    const std::string path = folder + "/" + image.name + ".desc";
    // Everything up to the last slash: image "a/b.png" in "out" needs "out/a".
    if (!makeFolders(path.substr(0, path.rfind('/')))) return context.error("cannot make folder for " + path);
    files.add(path, exchangeDescriptorText(image));
    files.add(path + ".angle", exchangeAngleText(image));
  }
  std::string failed;
  // Publishing waits until the names of all images have passed.
  if (!files.publish(std::cout, failed)) return context.error("cannot write " + failed);
  context.console() << images.size() << " images" << std::endl;
  return 0;
}

}  // namespace regdesc
