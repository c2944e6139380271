// COLMAP databases and HDF5 feature files from and to arrays: images as (name, width,
// height, regions N x 5 "x y a b c", angles N or None, descriptors N x D or None),
// pairs as (index1, index2, matches M x 2).
#include <cstdint>
#include <string>

#include <regdesc/interchange/feature_exchange.h>

#include "bindings.h"

namespace regdesc::python {

namespace {

// Converts between the Python tuples that describe images and matches and the library's exchange
// structs, and wraps the COLMAP and HDF5 readers and writers around that. An export first turns
// its iterables into C++ values with the GIL held, then releases the GIL while the library writes.
// An import runs the other way: the library fills the structs without the GIL, and imagesToPython
// builds arrays from them once it is held again. A failure reported by the library is raised as
// OSError after the GIL is back.
ExchangeImage exchangeImageOf(const py::handle& item) {
  // The tuple constructor accepts other sequences too, so an image may also be given as a list of
  // six fields.
  const py::tuple fields = py::tuple(py::reinterpret_borrow<py::object>(item));
  if (fields.size() != 6) throw py::value_error("an image is (name, width, height, regions, angles, descriptors)");
  ExchangeImage image;
  image.name = py::str(fields[0]);
  // wholeArgument refuses booleans and fractions, countArgument negative values and those above
  // 2^30; 0 passes.
  image.width = static_cast<std::uint32_t>(countArgument("width", wholeArgument("width", fields[1]), 1 << 30));
  image.height = static_cast<std::uint32_t>(countArgument("height", wholeArgument("height", fields[2]), 1 << 30));
  const auto regions = realMatrix(fields[3], 5, "regions");
  const auto n = static_cast<std::size_t>(regions.shape(0));
  for (std::size_t i = 0; i < n; ++i) {
    // realMatrix gives C-contiguous rows of five, so region 2 starts at element 10.
    const double* r = regions.data() + 5 * i;
    image.regions.push_back(ellipseRegion(static_cast<float>(r[0]), static_cast<float>(r[1]), r[2], r[3], r[4]));
  }
  if (!fields[4].is_none()) {
    const auto angles = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(fields[4]);
    // ensure gives a null array instead of throwing when the conversion fails, so that is tested
    // before the shape. The length must equal n because the assign below reads n floats.
    if (!angles || angles.ndim() != 1 || static_cast<std::size_t>(angles.shape(0)) != n)
      throw py::value_error("angles must be a vector of one angle per region");
    image.angles.assign(angles.data(), angles.data() + n);
  }
  // None comes back as an n x 0 matrix, which leaves length at 0 and values empty without a
  // separate case. A given matrix must have one row per region.
  const auto descriptors = floatMatrix(fields[5], static_cast<py::ssize_t>(n), "descriptors");
  image.length = static_cast<int>(descriptors.shape(1));
  image.values.assign(descriptors.data(), descriptors.data() + n * static_cast<std::size_t>(image.length));
  return image;
}

std::vector<ExchangeImage> imagesOf(const py::iterable& images) {
  std::vector<ExchangeImage> converted;
  for (const py::handle item : images) converted.push_back(exchangeImageOf(item));
  return converted;
}

std::vector<ExchangePair> pairsOf(const py::iterable& pairs) {
  std::vector<ExchangePair> converted;
  for (const py::handle item : pairs) {
    const py::tuple fields = py::tuple(py::reinterpret_borrow<py::object>(item));
    if (fields.size() != 3) throw py::value_error("a pair is (index1, index2, matches)");
    ExchangePair pair;
    pair.image1 = static_cast<std::size_t>(wholeArgument("index1", fields[0]));
    pair.image2 = static_cast<std::size_t>(wholeArgument("index2", fields[1]));
    const auto matches = realMatrix(fields[2], 2, "matches");
    for (py::ssize_t k = 0; k < matches.shape(0); ++k) {
      const double i1 = matches.at(k, 0), i2 = matches.at(k, 1);
      // The negated comparisons also refuse NaN, for which i1 >= 0 is false; a plain i1 < 0 would
      // let it through.
      if (!(i1 >= 0) || !(i2 >= 0)) throw py::value_error("matches must hold indices from 0");
      DescriptorMatch match;
      // The indices arrive as doubles, and the cast drops a fraction: 3.7 becomes 3.
      match.index1 = static_cast<std::size_t>(i1);
      match.index2 = static_cast<std::size_t>(i2);
      pair.matches.push_back(match);
    }
    converted.push_back(std::move(pair));
  }
  return converted;
}

// Consumes the images: angles, and values unless bytes is set, are moved into the arrays, so the
// caller must not use them afterwards. With bytes set, each descriptor value is converted from
// float to uint8 in a new vector.
py::list imagesToPython(std::vector<ExchangeImage>& images, bool bytes) {
  py::list result;
  for (ExchangeImage& image : images) {
    // Taken before anything is moved, as it gives the first dimension of all three arrays.
    const std::size_t n = image.regions.size();
    std::vector<double> regions;
    for (const RegionEllipse& r : image.regions) regions.insert(regions.end(), {r.x, r.y, r.a, r.b, r.c});
    const auto length = static_cast<py::ssize_t>(image.length);
    py::object descriptors;
    if (bytes) {
      std::vector<std::uint8_t> values(image.values.begin(), image.values.end());
      descriptors = arrayOf(std::move(values), {static_cast<py::ssize_t>(n), length});
    } else {
      descriptors = arrayOf(std::move(image.values), {static_cast<py::ssize_t>(n), length});
    }
    result.append(py::make_tuple(image.name, image.width, image.height,
                                 arrayOf(std::move(regions), {static_cast<py::ssize_t>(n), 5}),
                                 arrayOf(std::move(image.angles), {static_cast<py::ssize_t>(n)}), descriptors));
  }
  return result;
}

void exportColmapArrays(const std::string& path, const py::iterable& images, const py::iterable& pairs,
                        bool singleCamera) {
  // Both iterables are read to the end before the library is called, so a malformed item raises
  // before any writing starts.
  const std::vector<ExchangeImage> converted = imagesOf(images);
  const std::vector<ExchangePair> convertedPairs = pairsOf(pairs);
  ColmapExportOptions options;
  options.singleCamera = singleCamera;
  std::string error;
  bool written;
  {
    // From here to the end of the block no Python object may be touched; the call works on
    // converted C++ values alone.
    py::gil_scoped_release unlocked;
    written = exportColmap(path, converted, convertedPairs, options, error);
  }
  // raiseOSError needs the GIL, so the result is carried out of the block in written and error.
  if (!written) raiseOSError(path + ": " + error);
}

py::list importColmapArrays(const std::string& path) {
  std::vector<ExchangeImage> images;
  std::string error;
  bool read;
  {
    py::gil_scoped_release unlocked;
    read = importColmap(path, images, error);
  }
  if (!read) raiseOSError(error);
  // COLMAP descriptors are returned as uint8, while importH5Arrays passes false and keeps them
  // float.
  return imagesToPython(images, true);
}

void exportH5Arrays(const std::string& featuresPath, const std::string& matchesPath, const py::iterable& images,
                    const py::iterable& pairs) {
  const std::vector<ExchangeImage> converted = imagesOf(images);
  const std::vector<ExchangePair> convertedPairs = pairsOf(pairs);
  std::string error;
  bool written;
  {
    py::gil_scoped_release unlocked;
    written = exportH5(featuresPath, matchesPath, converted, convertedPairs, error);
  }
  if (!written) raiseOSError(error);
}

py::list importH5Arrays(const std::string& path, double radius) {
  // Checked before the file is opened; zero is refused, as is a radius so small that it becomes
  // zero in float.
  const float r = positiveArgument("radius", radius, false);
  std::vector<ExchangeImage> images;
  std::string error;
  bool read;
  {
    py::gil_scoped_release unlocked;
    read = importH5(path, r, images, error);
  }
  if (!read) raiseOSError(error);
  return imagesToPython(images, false);
}

}  // namespace

// No argument has a default, so the Python caller has to pass every one, by position or by these
// names.
void bindInterchange(py::module_& module) {
  module.def("export_colmap", &exportColmapArrays, py::arg("path"), py::arg("images"), py::arg("pairs"),
             py::arg("single_camera"));
  module.def("import_colmap", &importColmapArrays, py::arg("path"));
  module.def("export_h5", &exportH5Arrays, py::arg("features_path"), py::arg("matches_path"), py::arg("images"),
             py::arg("pairs"));
  module.def("import_h5", &importH5Arrays, py::arg("path"), py::arg("radius"));
}

}  // namespace regdesc::python
