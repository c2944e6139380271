// Feature files into and out of COLMAP databases and HDF5 files.
#include <regdesc/interchange/feature_exchange.h>

#include <cmath>
#include <set>

#include <regdesc/features/descriptor_lines.h>
#include <regdesc/interchange/colmap_database.h>
#include <regdesc/interchange/h5_features.h>
#include <regdesc/matching/descriptor_set.h>
#include <regdesc/support/general_format.h>
#include <regdesc/support/regular_file.h>
#include <regdesc/support/text_number_reader.h>

namespace regdesc {

namespace {

constexpr float upright = 0.0f;

// angles is either empty, which makes each region upright, or has one entry per region; nothing
// checks i here.
float angleOf(const ExchangeImage& image, std::size_t i) { return image.angles.empty() ? upright : image.angles[i]; }

// Both exporters run this before they open their output, so a bad pair leaves no half-written
// file. Their later indexing by pair.image1, pair.image2 and match.index1 has no checks of its own
// and relies on this one. An image paired with itself is refused as well.
bool checkPairs(const std::vector<ExchangeImage>& images, const std::vector<ExchangePair>& pairs, std::string& error) {
  for (const ExchangePair& pair : pairs) {
    if (pair.image1 >= images.size() || pair.image2 >= images.size() || pair.image1 == pair.image2) {
      error = "a pair of matches names an image that is not exported";
      return false;
    }
    const ExchangeImage &first = images[pair.image1], &second = images[pair.image2];
    for (const DescriptorMatch& match : pair.matches) {
      if (match.index1 >= first.regions.size() || match.index2 >= second.regions.size()) {
        error = "match " + std::to_string(match.index1) + " " + std::to_string(match.index2) + " of " + first.name +
                " and " + second.name + " is beyond their regions";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Takes name, width and height from image as the caller set them and fills in the rest. The result
// is built in a separate object, so image is unchanged on failure. Without an angle file, angles
// stays empty and the regions count as upright.
bool readExchangeImage(const std::string& descriptorFile, const std::string& angleFile, ExchangeImage& image,
                       std::string& error) {
  DescriptorSet set;
  if (!readDescriptorSet(descriptorFile.c_str(), set, error)) return false;
  ExchangeImage read;
  read.name = image.name;
  read.width = image.width;
  read.height = image.height;
  for (const DescriptorRegion& region : set.regions)
    read.regions.push_back(ellipseRegion(region.x, region.y, region.a, region.b, region.c));
  read.length = set.length;
  read.values = std::move(set.values);
  if (!angleFile.empty()) {
    std::string text;
    if (!isRegularFile(angleFile.c_str()) || !TextNumberReader::loadFile(angleFile.c_str(), text)) {
      error = "cannot open angle file " + angleFile;
      return false;
    }
    TextNumberReader input(std::move(text));
    // Each record is an angle and a scale; the scale is read only to get past it. Reading stops at
    // the first record that does not parse, so a damaged line shows up as too few angles in the
    // count below.
    float angle = 0, scale = 0;
    while (input >> angle >> scale) read.angles.push_back(angle);
    if (read.angles.size() != read.regions.size()) {
      error = "angle file " + angleFile + " has " + std::to_string(read.angles.size()) + " lines for " +
              std::to_string(read.regions.size()) + " records of " + descriptorFile;
      return false;
    }
  }
  image = std::move(read);
  return true;
}

// Pairs and camera sizes are checked before the database is opened. All rows then go into one
// transaction, so a return before commit, for a bad region or descriptor halfway through, leaves
// none of them in the database. The images are added to whatever the database already holds, so a
// name already there makes the export fail.
bool exportColmap(const std::string& path, const std::vector<ExchangeImage>& images,
                  const std::vector<ExchangePair>& pairs, const ColmapExportOptions& options, std::string& error) {
  if (!checkPairs(images, pairs, error)) return false;
  for (const ExchangeImage& image : images) {
    if (options.singleCamera && (image.width != images[0].width || image.height != images[0].height)) {
      error = "one camera for images of different sizes: " + images[0].name + " and " + image.name;
      return false;
    }
  }
  ColmapDatabase db;
  if (!db.open(path, error) || !db.begin(error)) return false;
  // ids[i] is the database id of images[i]. Pairs refer to images by position, so they can be
  // written only after this list is complete.
  std::vector<std::uint32_t> ids;
  std::uint32_t camera = 0;
  for (const ExchangeImage& image : images) {
    // With a single camera only the first image, when ids is still empty, adds a row, and camera
    // keeps that id for the later ones. Three images thus give one camera row, or three without
    // the option.
    if ((!options.singleCamera || ids.empty()) &&
        !db.addCamera(defaultColmapCamera(image.width, image.height), camera, error))
      return false;
    std::uint32_t id = 0;
    if (!db.addImage(image.name, camera, id, error)) return false;
    ids.push_back(id);
    std::vector<ColmapKeypoint> keypoints(image.regions.size());
    for (std::size_t i = 0; i < image.regions.size(); ++i) {
      if (!colmapKeypoint(image.regions[i], angleOf(image, i), keypoints[i])) {
        error = "region " + std::to_string(i) + " of " + image.name + " is not an ellipse";
        return false;
      }
    }
    if (!db.writeKeypoints(id, keypoints, error)) return false;
    // An image without descriptors is still exported, with its keypoints but no descriptors row.
    if (image.length <= 0) continue;
    std::vector<std::uint8_t> bytes(image.values.size());
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      const float v = image.values[k];
      // Checked before the cast, because converting a float outside the range of uint8 is
      // undefined. 254.5 and 256 are refused rather than rounded or clamped, and the negated form
      // refuses NaN too.
      if (!(v >= 0 && v <= 255 && v == std::floor(v))) {
        error = "descriptors of " + image.name + " are not whole numbers 0..255, as COLMAP stores them";
        return false;
      }
      bytes[k] = static_cast<std::uint8_t>(v);
    }
    if (!db.writeDescriptors(id, image.length, bytes, error)) return false;
  }
  for (const ExchangePair& pair : pairs) {
    std::vector<ColmapMatch> matches;
    for (const DescriptorMatch& match : pair.matches)
      matches.push_back({static_cast<std::uint32_t>(match.index1), static_cast<std::uint32_t>(match.index2)});
    // The ids need not be in increasing order: writeMatches swaps the columns itself when the
    // first is larger. Only raw matches are stored, no two-view geometry.
    if (!db.writeMatches(ids[pair.image1], ids[pair.image2], matches, error)) return false;
  }
  return db.commit(error);
}

// Reads the images by increasing id, with their sizes taken from their cameras. One bad image
// fails the whole import, and images is replaced only after everything has been read.
bool importColmap(const std::string& path, std::vector<ExchangeImage>& images, std::string& error) {
  ColmapDatabase db;
  std::vector<ColmapImage> found;
  if (!db.openExisting(path, error) || !db.readImages(found, error)) return false;
  std::vector<ExchangeImage> read;
  for (const ColmapImage& entry : found) {
    ExchangeImage image;
    image.name = entry.name;
    ColmapCamera camera;
    if (!db.readCamera(entry.cameraId, camera, error)) return false;
    image.width = camera.width;
    image.height = camera.height;
    std::vector<ColmapKeypoint> keypoints;
    std::vector<std::uint8_t> bytes;
    if (!db.readKeypoints(entry.id, keypoints, error) || !db.readDescriptors(entry.id, image.length, bytes, error))
      return false;
    // Descriptors belong to keypoints by position, so the counts must agree: 5 keypoints of length
    // 128 need 640 bytes. A length of 0 means no descriptors; it skips the check and with it the
    // division in the message.
    if (image.length > 0 && bytes.size() != keypoints.size() * static_cast<std::size_t>(image.length)) {
      error = "image " + entry.name + " of COLMAP database " + path + " has " + std::to_string(keypoints.size()) +
              " keypoints but " + std::to_string(bytes.size() / static_cast<std::size_t>(image.length)) +
              " descriptors";
      return false;
    }
    image.regions.resize(keypoints.size());
    image.angles.resize(keypoints.size());
    for (std::size_t i = 0; i < keypoints.size(); ++i) {
      if (!colmapKeypointRegion(keypoints[i], image.regions[i], image.angles[i])) {
        error = "keypoint " + std::to_string(i) + " of image " + entry.name + " in COLMAP database " + path +
                " is not an ellipse's frame";
        return false;
      }
    }
    // Widens each byte to one number, the reverse of the cast in exportColmap; whole numbers up to
    // 255 are exact in a float.
    image.values.assign(bytes.begin(), bytes.end());
    read.push_back(std::move(image));
  }
  images = std::move(read);
  return true;
}

// Writes the features file first and the matches file only when a path for it is given. If the
// matches fail, the features file has already been written.
bool exportH5(const std::string& featuresPath, const std::string& matchesPath,
              const std::vector<ExchangeImage>& images, const std::vector<ExchangePair>& pairs, std::string& error) {
  if (!checkPairs(images, pairs, error)) return false;
  std::vector<H5ImageFeatures> features;
  for (const ExchangeImage& image : images) {
    H5ImageFeatures entry;
    entry.name = image.name;
    entry.width = image.width;
    entry.height = image.height;
    entry.length = image.length;
    entry.descriptors = image.values;
    for (std::size_t i = 0; i < image.regions.size(); ++i) {
      const RegionEllipse& region = image.regions[i];
      // Flat arrays: region i has its position at 2 * i and its ellipse at 3 * i, the strides
      // importH5 reads with. Positions go out as they are, without COLMAP's half pixel.
      entry.keypoints.insert(entry.keypoints.end(), {region.x, region.y});
      entry.ellipses.insert(entry.ellipses.end(), {region.a, region.b, region.c});
      entry.angles.push_back(angleOf(image, i));
    }
    // No score is taken from the regions, so each gets the same value, 1.
    entry.scores.assign(image.regions.size(), 1.0f);
    features.push_back(std::move(entry));
  }
  if (!writeH5Features(featuresPath, features, error)) return false;
  if (matchesPath.empty()) return true;
  std::vector<H5PairMatches> matchPairs;
  for (const ExchangePair& pair : pairs) {
    H5PairMatches entry;
    entry.name1 = images[pair.image1].name;
    entry.name2 = images[pair.image2].name;
    // One entry per region of the first image, -1 where it has no match. With 4 regions and the
    // single match 2 to 7 this becomes -1, -1, 7, -1. If two matches share index1, the later one
    // replaces the earlier.
    entry.matches0.assign(images[pair.image1].regions.size(), -1);
    entry.scores0.assign(entry.matches0.size(), 0.0f);
    for (const DescriptorMatch& match : pair.matches) {
      entry.matches0[match.index1] = static_cast<std::int32_t>(match.index2);
      // The score grows as the best distance falls below the second best: 0.3 against 0.6 gives
      // 0.5, equal distances give 0. A second distance of 0 would divide by zero, so it counts as
      // 1.
      entry.scores0[match.index1] =
          match.secondDistance > 0 ? static_cast<float>(1.0 - match.distance / match.secondDistance) : 1.0f;
    }
    matchPairs.push_back(std::move(entry));
  }
  return writeH5Matches(matchesPath, matchPairs, error);
}

bool importH5(const std::string& featuresPath, float defaultRadius, std::vector<ExchangeImage>& images,
              std::string& error) {
  std::vector<H5ImageFeatures> features;
  if (!readH5Features(featuresPath, features, error)) return false;
  // The ellipse entry a = c = 1 / r^2 of a circle, for images stored without ellipses: radius 4
  // gives 0.0625. The radius must not be 0.
  const double circle = 1.0 / (static_cast<double>(defaultRadius) * defaultRadius);
  std::vector<ExchangeImage> read;
  for (H5ImageFeatures& entry : features) {
    ExchangeImage image;
    image.name = entry.name;
    image.width = entry.width;
    image.height = entry.height;
    image.length = entry.length;
    image.values = std::move(entry.descriptors);
    const std::size_t n = entry.count();
    for (std::size_t i = 0; i < n; ++i) {
      const float x = entry.keypoints[2 * i], y = entry.keypoints[2 * i + 1];
      image.regions.push_back(entry.ellipses.empty()
                                  ? ellipseRegion(x, y, circle, 0, circle)
                                  : ellipseRegion(x, y, entry.ellipses[3 * i], entry.ellipses[3 * i + 1],
                                                  entry.ellipses[3 * i + 2]));
    }
    // Missing angles become one upright entry per region, so angles has the length of regions
    // either way.
    image.angles = entry.angles.empty() ? std::vector<float>(n, upright) : std::move(entry.angles);
    read.push_back(std::move(image));
  }
  images = std::move(read);
  return true;
}

std::string exchangeDescriptorText(const ExchangeImage& image) {
  // A header dimension of 1 stands for "no values".
  std::string text =
      std::to_string(image.length > 1 ? image.length : 1) + "\n" + std::to_string(image.regions.size()) + "\n";
  // Without descriptors this is 0, so each line below appends no values and ends after the
  // ellipse.
  const std::size_t length = image.length > 0 ? static_cast<std::size_t>(image.length) : 0;
  for (std::size_t i = 0; i < image.regions.size(); ++i) {
    // The ellipse as it was read or converted, not recomputed from scale and shape.
    const RegionEllipse& r = image.regions[i];
    const double fields[] = {r.x, r.y, r.a, r.b, r.c};
    for (std::size_t k = 0; k < 5; ++k) {
      char number[general_format_max_chars];
      if (k > 0) text += ' ';
      // An infinity or NaN is written as 0, so that each field stays a plain number. The returned
      // length bounds the append, so the buffer needs no terminating zero.
      text.append(number, formatGeneral(number, std::isfinite(fields[k]) ? fields[k] : 0.0));
    }
    appendValues(text, image.values.data() + i * length, static_cast<int>(length));
    text += '\n';
  }
  return text;
}

// One line per region in the order of exchangeDescriptorText, because readExchangeImage joins the
// two files by position alone and refuses a differing count.
std::string exchangeAngleText(const ExchangeImage& image) {
  std::string text;
  for (std::size_t i = 0; i < image.regions.size(); ++i) appendAngleLine(text, angleOf(image, i), image.regions[i].s);
  return text;
}

}  // namespace regdesc
