// HDF5 feature and match files through the HDF5 C library.
#include <regdesc/interchange/h5_features.h>

#include <hdf5.h>

#include <algorithm>
#include <set>

namespace regdesc {

namespace {

// An HDF5 identifier closed by its own close function when it goes out of scope.
class Handle {
 public:
  // Takes ownership of id. A negative id, HDF5's mark of failure, is accepted as well: ok() then
  // says false and nothing is closed, so a call that creates or opens an object can be wrapped
  // directly and tested afterwards.
  Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  ~Handle() {
    if (id_ >= 0) close_(id_);
  }
  // A copy would close the same id a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  hid_t get() const { return id_; }
  bool ok() const { return id_ >= 0; }
  // Gives up ownership: the caller closes the id.
  hid_t release() {
    // With id_ at -1 the destructor has nothing left to close, so the id outlives this object.
    const hid_t id = id_;
    id_ = -1;
    return id;
  }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

// HDF5 prints a stack of its own on every failure; our messages say what failed.
class QuietErrors {
 public:
  // Saves the handler in force and its data before switching printing off, so the destructor can
  // put back what the application had set. The readers and writers below declare it ahead of their
  // handles; it is therefore destroyed last, and failures while closing are silent too.
  QuietErrors() {
    H5Eget_auto2(H5E_DEFAULT, &function_, &data_);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  }
  ~QuietErrors() { H5Eset_auto2(H5E_DEFAULT, function_, data_); }

 private:
  H5E_auto2_t function_ = nullptr;
  void* data_ = nullptr;
};

// Creates the group path (every missing level) under file; the innermost is returned.
hid_t createGroups(hid_t file, const std::string& path) {
  // Without the intermediate-group property, creating "seq/b.png" would fail while "seq" does not
  // exist. The innermost group must be new, since HDF5 refuses to create a path that is already
  // there; both writers refuse repeated names beforehand. Returns a negative id on failure,
  // otherwise one that the caller closes.
  Handle properties(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
  if (!properties.ok() || H5Pset_create_intermediate_group(properties.get(), 1) < 0) return -1;
  return H5Gcreate2(file, path.c_str(), properties.get(), H5P_DEFAULT, H5P_DEFAULT);
}

// fileType is the type stored on disk and memoryType that of data; HDF5 converts between them, so
// the file has the same layout whatever the machine's byte order. dims holds rank sizes. With a
// zero among them the dataset is still created with its shape but nothing is written, as an empty
// vector's data pointer may be null.
bool writeDataset(hid_t group, const char* name, hid_t fileType, hid_t memoryType, int rank,
                  const hsize_t* dims, const void* data) {
  Handle space(H5Screate_simple(rank, dims, nullptr), H5Sclose);
  if (!space.ok()) return false;
  Handle dataset(H5Dcreate2(group, name, fileType, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Dclose);
  if (!dataset.ok()) return false;
  hsize_t total = 1;
  for (int i = 0; i < rank; ++i) total *= dims[i];
  return total == 0 || H5Dwrite(dataset.get(), memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) >= 0;
}

// Reads a whole dataset converted to memoryType; dims receives its shape. False when it
// is missing, of more than two dimensions or cannot be converted.
template <class T>
bool readDataset(hid_t group, const char* name, hid_t memoryType, std::vector<T>& values,
                 std::vector<hsize_t>& dims) {
  // The link is tested first, so a missing name is an ordinary false before anything is opened.
  if (H5Lexists(group, name, H5P_DEFAULT) <= 0) return false;
  Handle dataset(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
  if (!dataset.ok()) return false;
  Handle space(H5Dget_space(dataset.get()), H5Sclose);
  const int rank = space.ok() ? H5Sget_simple_extent_ndims(space.get()) : -1;
  if (rank < 0 || rank > 2) return false;
  // Replaces the shape of an earlier read, so one vector can serve several calls. A scalar dataset
  // has rank 0: dims stays empty, total stays 1 and values gets one element. Callers that need a
  // certain rank check dims.size() themselves.
  dims.assign(static_cast<std::size_t>(rank), 0);
  if (rank > 0 && H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr) < 0) return false;
  hsize_t total = 1;
  for (hsize_t d : dims) total *= d;
  values.resize(static_cast<std::size_t>(total));
  return total == 0 || H5Dread(dataset.get(), memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0;
}

// Lets the readers tell an optional dataset that is absent, which gets a default, from one that is
// present but malformed, which is an error.
bool hasDataset(hid_t group, const char* name) { return H5Lexists(group, name, H5P_DEFAULT) > 0; }

// Every group below root (depth first, names in increasing order), with its path.
herr_t collectGroup(hid_t, const char* name, const H5O_info_t* info, void* data) {
  // H5Ovisit reports the starting group itself as "."; it is left out together with the datasets.
  // Returning 0 continues the visit, while another value would end it early.
  if (info->type == H5O_TYPE_GROUP && std::string(name) != ".")
    static_cast<std::vector<std::string>*>(data)->push_back(name);
  return 0;
}

// The paths are relative to the root and have no leading "/", for example "seq" and "seq/b.png",
// so the readers can use them directly as image and pair names.
bool groupPaths(hid_t file, std::vector<std::string>& paths) {
  return H5Ovisit(file, H5_INDEX_NAME, H5_ITER_INC, collectGroup, &paths) >= 0;
}

// H5F_ACC_TRUNC empties an existing file at once, which is why the writers check their entries
// before calling this.
hid_t createFile(const std::string& path) {
  return H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
}

// The odd-length test comes before the count comparisons because count() rounds down: 7 keypoint
// values would pass as 3 keypoints. Length 0 requires an empty descriptors vector, and ellipses
// and angles may each be empty or complete. On false, reason holds the first mismatch found.
bool checkFeatures(const H5ImageFeatures& image, std::string& reason) {
  const std::size_t n = image.count();
  if (image.name.empty()) reason = "an image without a name";
  else if (image.keypoints.size() % 2 != 0) reason = "keypoints of " + image.name + " are not N x 2";
  else if (image.scores.size() != n) reason = "scores of " + image.name + " do not match its keypoints";
  else if (image.length < 0 || image.descriptors.size() != n * static_cast<std::size_t>(image.length))
    reason = "descriptors of " + image.name + " do not match its keypoints";
  else if (!image.ellipses.empty() && image.ellipses.size() != 3 * n)
    reason = "ellipses of " + image.name + " do not match its keypoints";
  else if (!image.angles.empty() && image.angles.size() != n)
    reason = "angles of " + image.name + " do not match its keypoints";
  else return true;
  return false;
}

// Opens an HDF5 file for reading and lists the paths of its groups: the file's id (the
// caller closes it), or -1 with "cannot read HDF5 file PATH" when it is no HDF5 file or
// cannot be read.
hid_t openForReading(const std::string& path, std::vector<std::string>& paths, std::string& error) {
  // The message is set up front, so each early return below carries it; it is cleared once the
  // file is open and listed.
  error = "cannot read HDF5 file " + path;
  // The result is 0 for a file in another format and negative when the file cannot be examined;
  // both are refused here.
  if (H5Fis_hdf5(path.c_str()) <= 0) return -1;
  Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
  if (!file.ok() || !groupPaths(file.get(), paths)) return -1;
  error.clear();
  return file.release();
}

}  // namespace

// All entries are checked before the file is created, so inconsistent input leaves an existing
// file at path untouched. A failure after that point leaves a file holding part of the images.
bool writeH5Features(const std::string& path, const std::vector<H5ImageFeatures>& images, std::string& error) {
  std::set<std::string> names;
  for (const H5ImageFeatures& image : images) {
    std::string reason;
    // The name is inserted only when the entry is consistent, so an empty reason on this branch
    // means that the name was already taken.
    if (!checkFeatures(image, reason) || !names.insert(image.name).second) {
      error = "cannot write HDF5 features " + path + ": " + (reason.empty() ? "repeated name " + image.name : reason);
      return false;
    }
  }
  QuietErrors quiet;
  Handle file(createFile(path), H5Fclose);
  if (!file.ok()) {
    error = "cannot create HDF5 file " + path;
    return false;
  }
  for (const H5ImageFeatures& image : images) {
    const hsize_t n = image.count(), d = static_cast<hsize_t>(image.length);
    // Transposes the descriptors from one row per keypoint to one column per keypoint. With n = 5
    // and d = 128, value j = 3 of keypoint i = 2 moves from index 2 * 128 + 3 = 259 to 3 * 5 + 2 =
    // 17.
    std::vector<float> columns(image.descriptors.size());  // D x N
    for (hsize_t i = 0; i < n; ++i)
      for (hsize_t j = 0; j < d; ++j) columns[j * n + i] = image.descriptors[i * d + j];
    const std::int64_t size[2] = {image.width, image.height};
    const hsize_t keypointDims[2] = {n, 2}, descriptorDims[2] = {d, n}, scoreDims[1] = {n}, sizeDims[1] = {2},
                  ellipseDims[2] = {n, 3};
    Handle group(createGroups(file.get(), image.name), H5Gclose);
    // The chain stops at the first write that fails. Descriptors are left out when the length is
    // 0, and ellipses and angles when empty, so a reader sees them as absent; an image without
    // keypoints still gets its keypoints dataset, of shape 0 x 2.
    if (!group.ok() ||
        !writeDataset(group.get(), "keypoints", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, 2, keypointDims,
                      image.keypoints.data()) ||
        (d > 0 && !writeDataset(group.get(), "descriptors", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, 2, descriptorDims,
                                columns.data())) ||
        !writeDataset(group.get(), "scores", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, 1, scoreDims, image.scores.data()) ||
        !writeDataset(group.get(), "image_size", H5T_STD_I64LE, H5T_NATIVE_INT64, 1, sizeDims, size) ||
        (!image.ellipses.empty() && !writeDataset(group.get(), "ellipses", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, 2,
                                                  ellipseDims, image.ellipses.data())) ||
        (!image.angles.empty() &&
         !writeDataset(group.get(), "angles", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, 1, scoreDims, image.angles.data()))) {
      error = "cannot write the features of " + image.name + " into HDF5 file " + path;
      return false;
    }
  }
  // Pushes buffered data out while a failure can still be reported; the handle's destructor
  // discards the result of the close.
  if (H5Fflush(file.get(), H5F_SCOPE_GLOBAL) < 0) {
    error = "cannot write HDF5 file " + path;
    return false;
  }
  return true;
}

// Results gather in a local list that replaces images at the very end, so a failure leaves the
// caller's images as they were. One malformed group fails the whole read.
bool readH5Features(const std::string& path, std::vector<H5ImageFeatures>& images, std::string& error) {
  QuietErrors quiet;
  std::vector<std::string> paths;
  Handle file(openForReading(path, paths, error), H5Fclose);
  if (!file.ok()) return false;
  std::vector<H5ImageFeatures> read;
  for (const std::string& name : paths) {
    Handle group(H5Gopen2(file.get(), name.c_str(), H5P_DEFAULT), H5Gclose);
    // Groups that exist just as levels of a nested name, such as "seq" above "seq/b.png", hold no
    // keypoints and are passed over.
    if (!group.ok() || !hasDataset(group.get(), "keypoints")) continue;
    H5ImageFeatures image;
    image.name = name;
    std::vector<hsize_t> dims;
    const std::string where = "group " + name + " of HDF5 file " + path;
    if (!readDataset(group.get(), "keypoints", H5T_NATIVE_FLOAT, image.keypoints, dims) || dims.size() != 2 ||
        dims[1] != 2) {
      error = "keypoints of " + where + " are not an N x 2 array";
      return false;
    }
    // Kept apart because the reads that follow overwrite dims.
    const std::size_t n = static_cast<std::size_t>(dims[0]);
    if (hasDataset(group.get(), "scores")) {
      // The number of values is compared, not the rank, so scores stored as N x 1 are accepted
      // too.
      if (!readDataset(group.get(), "scores", H5T_NATIVE_FLOAT, image.scores, dims) || image.scores.size() != n) {
        error = "scores of " + where + " do not match its keypoints";
        return false;
      }
    } else {
      image.scores.assign(n, 1.0f);
    }
    if (hasDataset(group.get(), "descriptors")) {
      std::vector<float> columns;
      if (!readDataset(group.get(), "descriptors", H5T_NATIVE_FLOAT, columns, dims) || dims.size() != 2 ||
          dims[1] != n) {
        error = "descriptors of " + where + " are not a D x N array for its " + std::to_string(n) + " keypoints";
        return false;
      }
      // D comes from the file's first dimension, so the length survives even when there are no
      // keypoints: a 128 x 0 array gives length 128.
      image.length = static_cast<int>(dims[0]);
      const std::size_t d = static_cast<std::size_t>(image.length);
      image.descriptors.resize(columns.size());
      // The inverse of the transposition in writeH5Features.
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < d; ++j) image.descriptors[i * d + j] = columns[j * n + i];
    }
    if (hasDataset(group.get(), "ellipses") &&
        (!readDataset(group.get(), "ellipses", H5T_NATIVE_DOUBLE, image.ellipses, dims) || dims.size() != 2 ||
         dims[0] != n || dims[1] != 3)) {
      error = "ellipses of " + where + " are not an N x 3 array for its keypoints";
      return false;
    }
    if (hasDataset(group.get(), "angles") &&
        (!readDataset(group.get(), "angles", H5T_NATIVE_FLOAT, image.angles, dims) || image.angles.size() != n)) {
      error = "angles of " + where + " do not match its keypoints";
      return false;
    }
    // Read as signed 64-bit and range-checked before narrowing, since a negative or larger value
    // would wrap into a plausible size. Without image_size the width and height stay 0.
    std::vector<std::int64_t> size;
    if (hasDataset(group.get(), "image_size")) {
      if (!readDataset(group.get(), "image_size", H5T_NATIVE_INT64, size, dims) || size.size() != 2 ||
          size[0] < 0 || size[1] < 0 || size[0] > UINT32_MAX || size[1] > UINT32_MAX) {
        error = "image_size of " + where + " is not width, height";
        return false;
      }
      image.width = static_cast<std::uint32_t>(size[0]);
      image.height = static_cast<std::uint32_t>(size[1]);
    }
    read.push_back(std::move(image));
  }
  images = std::move(read);
  return true;
}

// Replacing "/" inside the names leaves exactly one in the result, which is where readH5Matches
// splits it.
std::string h5PairName(const std::string& name1, const std::string& name2) {
  std::string a = name1, b = name2;
  std::replace(a.begin(), a.end(), '/', '-');
  std::replace(b.begin(), b.end(), '/', '-');
  return a + "/" + b;
}

bool writeH5Matches(const std::string& path, const std::vector<H5PairMatches>& pairs, std::string& error) {
  std::set<std::string> names;
  for (const H5PairMatches& pair : pairs) {
    // Uniqueness is tested on the group name, not on the original names: "a/b" and "a-b" both
    // become "a-b", and two pairs that differ in nothing else would need the same group.
    const std::string name = h5PairName(pair.name1, pair.name2);
    // Emptiness here concerns the names; a pair with zero entries in matches0 is valid and is
    // written as a zero-length dataset.
    if (pair.name1.empty() || pair.name2.empty() || pair.scores0.size() != pair.matches0.size() ||
        !names.insert(name).second) {
      error = "cannot write HDF5 matches " + path + ": pair " + name + " is empty, repeated or its scores do not match";
      return false;
    }
  }
  QuietErrors quiet;
  Handle file(createFile(path), H5Fclose);
  if (!file.ok()) {
    error = "cannot create HDF5 file " + path;
    return false;
  }
  for (const H5PairMatches& pair : pairs) {
    const hsize_t dims[1] = {pair.matches0.size()};
    Handle group(createGroups(file.get(), h5PairName(pair.name1, pair.name2)), H5Gclose);
    if (!group.ok() ||
        !writeDataset(group.get(), "matches0", H5T_STD_I32LE, H5T_NATIVE_INT32, 1, dims, pair.matches0.data()) ||
        !writeDataset(group.get(), "matching_scores0", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, 1, dims,
                      pair.scores0.data())) {
      error = "cannot write pair " + h5PairName(pair.name1, pair.name2) + " into HDF5 file " + path;
      return false;
    }
  }
  if (H5Fflush(file.get(), H5F_SCOPE_GLOBAL) < 0) {
    error = "cannot write HDF5 file " + path;
    return false;
  }
  return true;
}

bool readH5Matches(const std::string& path, std::vector<H5PairMatches>& pairs, std::string& error) {
  QuietErrors quiet;
  std::vector<std::string> paths;
  Handle file(openForReading(path, paths, error), H5Fclose);
  if (!file.ok()) return false;
  std::vector<H5PairMatches> read;
  for (const std::string& name : paths) {
    const std::size_t slash = name.find('/');
    // A pair's path holds exactly one "/". The outer NAME1 groups have none and deeper groups have
    // more, so both are skipped.
    if (slash == std::string::npos || name.find('/', slash + 1) != std::string::npos) continue;
    Handle group(H5Gopen2(file.get(), name.c_str(), H5P_DEFAULT), H5Gclose);
    if (!group.ok()) continue;
    H5PairMatches pair;
    pair.name1 = name.substr(0, slash);
    pair.name2 = name.substr(slash + 1);
    const std::string where = "pair " + name + " of HDF5 file " + path;
    std::vector<hsize_t> dims;
    // The dense matches0 layout takes precedence; a `matches` list is looked at when matches0 is
    // absent.
    if (hasDataset(group.get(), "matches0")) {
      if (!readDataset(group.get(), "matches0", H5T_NATIVE_INT32, pair.matches0, dims) || dims.size() != 1) {
        error = "matches0 of " + where + " is not a vector";
        return false;
      }
      if (hasDataset(group.get(), "matching_scores0")) {
        if (!readDataset(group.get(), "matching_scores0", H5T_NATIVE_FLOAT, pair.scores0, dims) ||
            pair.scores0.size() != pair.matches0.size()) {
          error = "matching_scores0 of " + where + " does not match matches0";
          return false;
        }
      } else {
        pair.scores0.assign(pair.matches0.size(), 1.0f);
      }
    } else if (hasDataset(group.get(), "matches")) {
      // M x 2 index pairs: matches0 as long as the largest index of image 1 needs.
      std::vector<std::int32_t> list;
      if (!readDataset(group.get(), "matches", H5T_NATIVE_INT32, list, dims) || dims.size() != 2 || dims[1] != 2) {
        error = "matches of " + where + " is not an M x 2 array";
        return false;
      }
      std::vector<float> scores;
      if (hasDataset(group.get(), "scores") &&
          (!readDataset(group.get(), "scores", H5T_NATIVE_FLOAT, scores, dims) || scores.size() != list.size() / 2)) {
        error = "scores of " + where + " do not match its matches";
        return false;
      }
      // Starting from -1 makes an empty list give vectors of size 0. Rows (3, 1) and (0, 4) give
      // largest = 3, hence 4 entries: matches0 = {4, -1, -1, 1}. Unmatched keypoints after the
      // largest index do not appear, so the vector may be shorter than image 1's keypoint list.
      std::int32_t largest = -1;
      for (std::size_t k = 0; k < list.size(); k += 2) {
        // The indices are used as positions below, where a negative one would fall outside the
        // vectors.
        if (list[k] < 0 || list[k + 1] < 0) {
          error = "matches of " + where + " hold a negative index";
          return false;
        }
        largest = std::max(largest, list[k]);
      }
      pair.matches0.assign(static_cast<std::size_t>(largest + 1), -1);
      pair.scores0.assign(pair.matches0.size(), 0.0f);
      // k steps through the flattened rows, so row k / 2 holds the score. If an index of image 1
      // occurs in several rows, the last row wins.
      for (std::size_t k = 0; k < list.size(); k += 2) {
        pair.matches0[static_cast<std::size_t>(list[k])] = list[k + 1];
        pair.scores0[static_cast<std::size_t>(list[k])] = scores.empty() ? 1.0f : scores[k / 2];
      }
    } else {
      // A two-level group with neither layout is no pair, for instance an image group "seq/b.png"
      // of a features file.
      continue;
    }
    read.push_back(std::move(pair));
  }
  pairs = std::move(read);
  return true;
}

}  // namespace regdesc
