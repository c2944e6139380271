// The export command: inputs read, the database or HDF5 files written beside their
// names and renamed into place.
#include <regdesc/tool/export_command.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <regdesc/interchange/feature_exchange.h>
#include <regdesc/matching/match_file.h>
#include <regdesc/tool/image_input.h>

namespace regdesc {

namespace {

// A fresh empty file beside target for a library that writes by path; removed unless
// published.
class TemporaryBeside {
 public:
  // Creates the file right away, so the name is reserved and a folder that cannot be written shows
  // up before the export runs. A failed mkstemp leaves path_ empty, which callers must test before
  // using the object.
  explicit TemporaryBeside(const std::string& target) : target_(target) {
    // The file lies in the target's own folder so that the later rename stays on one file system.
    // mkstemp needs the six trailing X's and overwrites them in place, so pattern then holds the
    // real name.
    std::string pattern = target + ".tmpXXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor >= 0) {
      // Only the name is needed from here on, since the exporters open the file by path.
      close(descriptor);
      path_ = pattern;
    }
  }
  // Runs on every early return of the command, so a failed export leaves the old target as it was
  // and no temporary behind.
  ~TemporaryBeside() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  // A copy would hold the same path, and the first destructor to run would remove the file under
  // the other.
  TemporaryBeside(const TemporaryBeside&) = delete;
  TemporaryBeside& operator=(const TemporaryBeside&) = delete;
  const std::string& path() const { return path_; }
  // The permissions of any other output (the umask's), then the rename over target.
  bool publish() {
    // The mask can only be read by setting it, so it is set to 0 and put back at once. mkstemp
    // makes files with mode 0600; with a umask of 022 the chmod gives 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    if (chmod(path_.c_str(), 0666 & ~mask) != 0 || std::rename(path_.c_str(), target_.c_str()) != 0) return false;
    // An empty path tells the destructor that nothing is left to remove. After a failure the path
    // stays set and the temporary is still cleaned up.
    path_.clear();
    return true;
  }

 private:
  std::string target_, path_;
};

bool fileExists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Fills images first and pairs second, because a pair refers to its images by their index in that
// vector. On false, error is set and the vectors may be partly filled.
bool readInputs(const CommandLine& line, RunContext& context, std::vector<ExchangeImage>& images,
                std::vector<ExchangePair>& pairs, std::string& error) {
  // An empty folder stays empty, so names are then taken as they stand; "pics" becomes "pics/" and
  // "pics/" is unchanged.
  const std::string folder = line.image.empty() || line.image.back() == '/' ? line.image : line.image + "/";
  // Words come in twos, image name then descriptor file. Testing k + 1 < size() avoids size() - 1,
  // which would wrap around on an empty list.
  for (std::size_t k = 0; k + 1 < line.exchangeFiles.size(); k += 2) {
    ExchangeImage image;
    image.name = line.exchangeFiles[k];
    const std::string& descriptors = line.exchangeFiles[k + 1];
    // The picture is decoded only for its width and height and is freed at the end of each round,
    // so one picture at a time is in memory.
    std::unique_ptr<ImageContent> picture = readImage(folder + image.name, context.maxPixels, error);
    if (picture == nullptr) return false;
    image.width = picture->width;
    image.height = picture->height;
    const std::string angles = descriptors + ".angle";
    if (!readExchangeImage(descriptors, fileExists(angles) ? angles : "", image, error)) return false;
    // Names must be unique, since the pairs below look images up by name.
    for (const ExchangeImage& earlier : images) {
      if (earlier.name == image.name) {
        error = "image " + image.name + " is named twice";
        return false;
      }
    }
    images.push_back(std::move(image));
  }
  // Words come in threes: two image names and their matches file.
  for (std::size_t k = 0; k + 2 < line.exchangeMatches.size(); k += 3) {
    ExchangePair pair;
    bool found1 = false, found2 = false;
    for (std::size_t i = 0; i < images.size(); ++i) {
      if (images[i].name == line.exchangeMatches[k]) pair.image1 = i, found1 = true;
      if (images[i].name == line.exchangeMatches[k + 1]) pair.image2 = i, found2 = true;
    }
    if (!found1 || !found2) {
      // The first name not found is reported: word k when image1 is missing, even if both are,
      // otherwise word k + 1.
      error = "--matches names an image that is not exported: " +
              line.exchangeMatches[found1 ? k + 1 : k];
      return false;
    }
    if (!readMatchFile(line.exchangeMatches[k + 2].c_str(), pair.matches, error)) return false;
    pairs.push_back(std::move(pair));
  }
  return true;
}

}  // namespace

int runExportCommand(const CommandLine& line, RunContext& context) {
  std::vector<ExchangeImage> images;
  std::vector<ExchangePair> pairs;
  std::string error;
  if (!readInputs(line, context, images, pairs, error)) return context.error(error);
  // Made only after all inputs were read, so bad input never creates a temporary.
  TemporaryBeside output(line.output);
  if (output.path().empty()) return context.error("cannot write " + line.output);
  // Stays null unless a match file was asked for, which only the HDF5 branch looks at.
  std::unique_ptr<TemporaryBeside> matches;
  if (line.exchangeFormat == "colmap") {
    ColmapExportOptions options;
    options.singleCamera = line.singleCamera;
    if (!exportColmap(output.path(), images, pairs, options, error)) return context.error(line.output + ": " + error);
  } else {
    if (!line.matchesOutput.empty()) {
      matches = std::make_unique<TemporaryBeside>(line.matchesOutput);
      if (matches->path().empty()) return context.error("cannot write " + line.matchesOutput);
    }
    if (!exportH5(output.path(), matches ? matches->path() : "", images, pairs, error))
      return context.error(line.output + ": " + error);
  }
  // Renaming starts only when every file has been written in full.
  if (!output.publish()) return context.error("cannot write " + line.output);
  if (matches && !matches->publish()) return context.error("cannot write " + line.matchesOutput);
  std::size_t regions = 0;
  for (const ExchangeImage& image : images) regions += image.regions.size();
  context.console() << images.size() << " images, " << regions << " regions, " << pairs.size()
                    << " pairs of matches" << std::endl;
  return 0;
}

}  // namespace regdesc
